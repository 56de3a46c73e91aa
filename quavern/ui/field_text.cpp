/*
 * Turns the digits of a value field into a 32-bit number, turns numbers back into text, and words
 * the message for a value out of range.
 */
#include "quavern/ui/field_text.h"

#include <cstdio>

#include "quavern/ui/ui_strings.h"

namespace quavern::ui {

namespace {

int DigitValue(char c, FieldBase base) {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == FieldBase::Hex) {
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    }
    return -1;
}

template <typename... Args>
std::string Format(const char* pattern, Args... args) {
    char text[260];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

}  // namespace

bool ParseFieldText(std::string_view text, FieldBase base, uint32_t& value) {
    const uint32_t radix = base == FieldBase::Hex ? 16u : 10u;
    uint32_t result = 0;
    for (char c : text) {
        // Spaces are skipped wherever they stand: "1 000" reads as 1000, and spaces alone give 0.
        if (c == ' ') continue;
        const int digit = DigitValue(c, base);
        if (digit < 0) return false;
        result = result * radix + static_cast<uint32_t>(digit);  // wraps, as the field always did
    }
    // Written only after the whole text has passed, so a rejected text leaves the caller's value
    // as it was.
    value = result;
    return true;
}

std::string FormatFieldValue(uint32_t value, FieldBase base) {
    return base == FieldBase::Hex ? Format("%X", value) : Format("%d", static_cast<int>(value));
}

std::string RangeMessage(uint32_t min, uint32_t max, FieldBase base) {
    // A range of one value gets its own wording, in decimal whatever the base.
    if (min == max) return Format(kErrRangeSingle, static_cast<int>(min));
    if (base == FieldBase::Hex) return Format(kErrRangeHex, min, max);
    return Format(kErrRangeDecimal, static_cast<int>(min), static_cast<int>(max));
}

}  // namespace quavern::ui
