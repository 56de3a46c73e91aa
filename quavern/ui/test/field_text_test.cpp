/*
 * Checks the conversion between a field's text and its 32-bit value in both directions, and the
 * message for a value outside its limits. Parsing is more lenient than formatting: it takes
 * spaces, either letter case and empty text, while formatting yields one plain form.
 */
#include "quavern/ui/field_text.h"

#include <gtest/gtest.h>

namespace quavern::ui {
namespace {

TEST(FieldText, ParsesDigitsOfItsBaseSkippingSpaces) {
    struct Case {
        const char* text;
        FieldBase base;
        bool ok;
        uint32_t value;
    } cases[] = {
        {"44 100", FieldBase::Decimal, true, 44100},
        {"", FieldBase::Decimal, true, 0},
        {"  ", FieldBase::Hex, true, 0},
        {"1a0", FieldBase::Hex, true, 0x1A0},
        {"1 A 0", FieldBase::Hex, true, 0x1A0},
        {"0x20", FieldBase::Hex, false, 0},
        {"-5", FieldBase::Decimal, false, 0},
        {"1a", FieldBase::Decimal, false, 0},
        {"4294967296", FieldBase::Decimal, true, 0},        // 2^32 wraps to 0
        {"4294967301", FieldBase::Decimal, true, 5},
        {"123456789", FieldBase::Hex, true, 0x23456789},    // the top digit falls off
        {"65537", FieldBase::Decimal, true, 65537},
    };
    for (const Case& c : cases) {
        // A starting value that no row expects shows that success really stores a result, even for
        // empty text, which gives 0. After a failure the value is not checked.
        uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(ParseFieldText(c.text, c.base, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(FieldText, FormatsInTheNormalForm) {
    EXPECT_EQ(FormatFieldValue(0x1A0, FieldBase::Hex), "1A0");
    EXPECT_EQ(FormatFieldValue(0, FieldBase::Hex), "0");
    EXPECT_EQ(FormatFieldValue(44100, FieldBase::Decimal), "44100");
}

TEST(FieldText, RangeMessagesFillTheLimits) {
    EXPECT_EQ(RangeMessage(11025, 48000, FieldBase::Decimal), "Value must be between 11025 and 48000.");
    // Equal limits select the single-value wording; hexadecimal limits get a 0x prefix, which
    // FormatFieldValue leaves out.
    EXPECT_EQ(RangeMessage(16, 16, FieldBase::Decimal), "Value can only be 16.");
    EXPECT_EQ(RangeMessage(0, 255, FieldBase::Hex), "Value must be between 0x0 and 0xFF.");
}

}  // namespace
}  // namespace quavern::ui
