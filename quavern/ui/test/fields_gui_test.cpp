// Field checks of the real window: each rejected value brings its exact message and caption,
// keeps the focus and swallows clicks until it is mended; Exit always works.

#include <gtest/gtest.h>

#include "quavern/formats/audio_stream_desc.h"
#include "quavern/ui/test/audio_fixtures.h"
#include "quavern/ui/test/quavern_driver.h"
#include "quavern/ui/test/registry_reset.h"
#include "tests/support/temp_dir.h"

namespace quavern::ui::test {
namespace {

using testsupport::TempDir;
using testsupport::WaitUntil;

TEST(QuavernFields, RejectedValuesShowTheirMessageAndKeepTheFocus) {
    ResetQuavernSettings();
    TempDir dir;
    const std::string raw = dir.File("sound.raw"), out = dir.File("out.ss2");
    WriteRawPcmFile(raw);
    QuavernProcess q;
    ASSERT_TRUE(q.Start());
    ASSERT_TRUE(q.OpenInput(raw));
    ASSERT_TRUE(q.SaveThroughDialog(out));
    ASSERT_TRUE(WaitUntil([&] { return q.Enabled("cmdProcess"); }));
    EXPECT_EQ(q.Text("txtOutputFile"), out);

    struct Case {
        LRESULT outputFormat;  // chosen first when not -1
        const char* field;
        const char* typed;
        const char* caption;   // nullptr: accepted
        const char* message;
        const char* shown;     // the field's text afterwards
        const char* mend;      // a value that is then accepted
    } cases[] = {
        {-1, "txtInputFreq", "44 100", nullptr, nullptr, "44100", nullptr},
        {-1, "txtInputInterleave", "0x20", "Input Interleave", "This field accepts a hexadecimal value only.", "0x20",
         "1a0"},
        {-1, "txtInputInterleave", "1a0", nullptr, nullptr, "1A0", nullptr},
        {-1, "txtInputFreq", "", "Input Frequency", "Value must be between 11025 and 48000.", "0", "48000"},
        {-1, "txtInputFreq", "4 4a", "Input Frequency", "This field accepts a numerical value only.", "4 4a", "48000"},
        {-1, "txtInputSamples", "17", "Input Samples", "Value can only be 16.", "17", "16"},
        {-1, "txtInputChannels", "65537", "Input Channels", "Value must be between 1 and 2.", "1", "2"},
        {FMT_VAG, "txtOutputChannels", "2", "Error", "The VAG format is limited to Mono only.", "2", "1"},
        {FMT_SS2_ADPCM, "txtOutputChannels", "3", "Output Channels", "Value must be between 1 and 2.", "3", "2"},
        {-1, "txtOutputInterleave", "18", "Error", "Interleave for ADPCM compression must be a multiple of 0x10.",
         "18", "400"},
        {-1, "txtOutputInterleave", "0", "Error", "Interleave for ADPCM compression must be at least 0x10.", "0",
         "400"},
        {FMT_RAW_PCM, "txtOutputInterleave", "11", "Error", "Interleave must be a multiple of 2 bytes.", "11", "200"},
        {-1, "txtInputHSkip", "FFFFFFF", "Error", "The offset lies beyond the end of the input file.", "FFFFFFF",
         "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- '" + c.typed + "'");
        if (c.outputFormat >= 0) {
            q.ChooseInList("cboOutputFormat", q.ListIndexOf("cboOutputFormat", c.outputFormat));
        }
        const Box box = q.CommitField(c.field, c.typed);
        EXPECT_EQ(q.Text(c.field), c.shown);
        if (c.caption == nullptr) {
            EXPECT_EQ(box.text, "");
            EXPECT_NE(q.Focus(), q[c.field]);
            continue;
        }
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.text, c.message);
        if (std::string(c.field) != "txtInputHSkip") {  // that value passes its check; the file refuses it
            EXPECT_TRUE(WaitUntil([&] { return q.Focus() == q[c.field]; }, 3000));
        }
        const Box mended = q.CommitField(c.field, c.mend);
        EXPECT_EQ(mended.text, "") << "mending with " << c.mend;
    }

    // With an invalid value, a click on Process! or on another field is lost; the message comes again.
    Box box = q.CommitField("txtInputFreq", "5");
    EXPECT_EQ(box.text, "Value must be between 11025 and 48000.");
    for (const char* target : {"cmdProcess", "txtInputChannels"}) {
        q.Click(target);
        ASSERT_TRUE(q.NextBox(box)) << target;
        EXPECT_EQ(box.caption, "Input Frequency");
        EXPECT_EQ(box.text, "Value must be between 11025 and 48000.");
        EXPECT_TRUE(WaitUntil([&] { return q.Focus() == q["txtInputFreq"]; }, 3000)) << target;
    }
    EXPECT_FALSE(q.NextBox(box, 1500)) << box.text;  // no conversion ran
    EXPECT_EQ(GetFileAttributesA(out.c_str()), INVALID_FILE_ATTRIBUTES);

    // Exit needs no valid field.
    DWORD code = 99;
    ASSERT_TRUE(q.Exit(&code));
    EXPECT_EQ(code, 0u);
}

}  // namespace
}  // namespace quavern::ui::test
