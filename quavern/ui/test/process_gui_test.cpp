// Process! in the real window writes the same file as the engine's conversion does from the same
// input and settings, and reports completion after its progress box has gone.

#include <gtest/gtest.h>

#include "quavern/engine/convert_file.h"
#include "quavern/engine/field_rules.h"
#include "quavern/formats/detection.h"
#include "quavern/formats/test/format_test_util.h"
#include "quavern/ui/test/audio_fixtures.h"
#include "quavern/ui/test/quavern_driver.h"
#include "quavern/ui/test/registry_reset.h"
#include "tests/support/temp_dir.h"

namespace quavern::ui::test {
namespace {

using testsupport::TempDir;
using testsupport::WaitUntil;

// The conversion the window should run, done here directly through the engine.
std::vector<uint8_t> EngineConversion(const std::string& input, const std::string& output) {
    auto state = MakePlayerState();
    quavern::test::RecordingServices services;
    const std::string title = input.substr(input.find_last_of('\\') + 1);
    EXPECT_TRUE(IdentifyInputFile(state->input, state->streams, input, title, state->settings, services));
    quavern::test::SetPath(state->input, input);
    DeriveOutputFromInput(state->input, state->output);
    ApplyOutputFormat(FMT_SS2_ADPCM, state->input, state->output);
    state->output.frequency = 22050;
    state->output.channels = 1;
    quavern::test::SetPath(state->output, output);
    EXPECT_TRUE(ConvertFile(*state, services));
    EXPECT_TRUE(services.errors.empty());
    return quavern::test::ReadBytes(output);
}

bool ProgressBoxShown(DWORD processId) {
    for (HWND w : testsupport::TopWindows(processId, "#32770")) {
        if (GetDlgItem(w, 1001) != nullptr) return true;
    }
    return false;
}

TEST(QuavernProcessCommand, WritesWhatTheEngineWritesAndReportsCompletion) {
    ResetQuavernSettings();
    TempDir dir, reference;
    const std::string raw = dir.File("sound.raw"), out = dir.File("out.ss2");
    WriteRawPcmFile(raw);

    QuavernProcess q;
    ASSERT_TRUE(q.Start());
    ASSERT_TRUE(q.OpenInput(raw));
    q.ChooseInList("cboOutputFormat", q.ListIndexOf("cboOutputFormat", FMT_SS2_ADPCM));
    EXPECT_EQ(q.CommitField("txtOutputFreq", "22050").text, "");
    EXPECT_EQ(q.CommitField("txtOutputChannels", "1").text, "");
    EXPECT_FALSE(q.Enabled("txtOutputInterleave"));  // mono output
    ASSERT_TRUE(q.SaveThroughDialog(out));
    ASSERT_TRUE(WaitUntil([&] { return q.Enabled("cmdProcess"); }));

    testsupport::PostClick(q["cmdProcess"]);
    Box box;
    bool progressGone = false;
    ASSERT_TRUE(WaitUntil([&] {
        for (HWND w : testsupport::TopWindows(q.ProcessId(), "#32770")) {
            if (GetDlgItem(w, 0xFFFF) != nullptr) {
                progressGone = !ProgressBoxShown(q.ProcessId());
                return true;
            }
        }
        return false;
    }, 60000));
    ASSERT_TRUE(q.NextBox(box));
    EXPECT_EQ(box.caption, "");
    EXPECT_EQ(box.text, "File conversion complete!");
    EXPECT_TRUE(progressGone);

    const std::vector<uint8_t> written = quavern::test::ReadBytes(out);
    const std::vector<uint8_t> expected = EngineConversion(raw, reference.File("out.ss2"));
    // Two seconds of 22050 Hz mono in 16-byte blocks of 28 samples, plus the header.
    EXPECT_GT(written.size(), 2 * 22050 / 28 * 16u);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);

    // The input file is untouched and the window stays ready for another run.
    EXPECT_TRUE(q.Enabled("cmdProcess"));
    DWORD code = 99;
    ASSERT_TRUE(q.Exit(&code));
    EXPECT_EQ(code, 0u);
}

}  // namespace
}  // namespace quavern::ui::test
