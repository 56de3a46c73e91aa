// Process! in the real window: its progress box names the file with a percentage, Cancel (or Esc)
// stops the conversion and leaves no file of it behind, and the option "High-quality ADPCM
// encoder" chooses the encoder the command line chooses with --quality.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "quavern/cli/cli_run.h"
#include "quavern/engine/field_rules.h"
#include "quavern/formats/test/format_test_util.h"
#include "quavern/ui/test/audio_fixtures.h"
#include "quavern/ui/test/quavern_driver.h"
#include "quavern/ui/test/registry_reset.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

namespace quavern::ui::test {
namespace {

using namespace testsupport;

constexpr int kProgressText = 1001, kProgressDetail = 1005;

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

HWND ProgressBox(DWORD processId) {
    for (HWND w : TopWindows(processId, "#32770")) {
        if (GetDlgItem(w, kProgressText) != nullptr) return w;
    }
    return nullptr;
}

// The percentage of a "NAME - N%" line, or -1 when the line has another form.
int PercentOf(const std::string& line, const std::string& name) {
    const std::string head = name + " - ";
    if (line.rfind(head, 0) != 0 || line.size() < head.size() + 2 || line.back() != '%') return -1;
    const std::string digits = line.substr(head.size(), line.size() - head.size() - 1);
    if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return -1;
    return std::stoi(digits);
}

// Raw 48000 Hz stereo noise long enough that its conversion takes a while.
void WriteLongRawFile(const std::string& path, double seconds) {
    quavern::test::WriteBytes(path, quavern::test::AsBytes(Noise(48000, seconds, 2, 11, 20000)));
}

void SetUpSs2Output(QuavernProcess& q, const std::string& out) {
    q.ChooseInList("cboOutputFormat", q.ListIndexOf("cboOutputFormat", FMT_SS2_ADPCM));
    EXPECT_EQ(q.CommitField("txtOutputFreq", "22050").text, "");
    EXPECT_EQ(q.CommitField("txtOutputChannels", "1").text, "");
    ASSERT_TRUE(q.SaveThroughDialog(out));
    ASSERT_TRUE(WaitUntil([&] { return q.Enabled("cmdProcess"); }));
}

TEST(QuavernCancel, ProgressNamesTheFileAndCancelLeavesNothingBehind) {
    ResetQuavernSettings();
    TempDir dir;
    const std::string raw = dir.File("long.raw"), out = dir.File("out.ss2");
    WriteLongRawFile(raw, 600.0);
    const std::vector<uint8_t> mine = {'m', 'i', 'n', 'e'};

    QuavernProcess q;
    ASSERT_TRUE(q.Start());
    ASSERT_TRUE(q.OpenInput(raw));
    SetUpSs2Output(q, out);

    struct Case {
        const char* how;
        bool existing;  // a file of the user's is at the output name: it stays as it was
    };
    for (const Case c : {Case {"Cancel button", false}, Case {"Esc", true}}) {
        SCOPED_TRACE(c.how);
        if (c.existing) quavern::test::WriteBytes(out, mine);
        PostClick(q["cmdProcess"]);
        if (c.existing) {
            HWND ask = WaitForDialog(q.ProcessId(), 10000);
            ASSERT_NE(ask, nullptr);
            ASSERT_EQ(MessageBoxText(ask).rfind("Replace the existing file?", 0), 0u);
            AnswerDialog(ask, IDYES);
        }
        HWND box = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (box = ProgressBox(q.ProcessId())) != nullptr; }, 20000));
        HWND detail = GetDlgItem(box, kProgressDetail), cancel = GetDlgItem(box, IDCANCEL);
        ASSERT_NE(detail, nullptr);
        ASSERT_NE(cancel, nullptr);
        EXPECT_TRUE(IsWindowVisible(detail));
        EXPECT_TRUE(IsWindowVisible(cancel));
        EXPECT_EQ(WindowText(cancel), "Cancel");
        // The line follows the bar: the file's name and a percentage that has begun to rise.
        int percent = -1;
        ASSERT_TRUE(WaitUntil([&] {
            percent = PercentOf(WindowText(detail), "long.raw");
            return percent >= 2;
        }, 30000)) << WindowText(detail);
        EXPECT_LT(percent, 100);
        EXPECT_EQ(WindowText(GetDlgItem(box, kProgressText)), "Converting File...");
        if (!c.existing) SaveWindowPicture(box, TestBinFolder() + "..\\quavern-progress.bmp");  // for a person
        // While it runs the main window takes no clicks, and the output is written under a name of its own.
        EXPECT_FALSE(IsWindowEnabled(q.Main()));
        const std::vector<std::string> during = FilesIn(dir.path().string());
        const bool partShown = std::any_of(during.begin(), during.end(), [](const std::string& n) {
            return n.rfind("out.ss2.", 0) == 0 && n.size() > 13 && n.substr(n.size() - 5) == ".part";
        });
        EXPECT_TRUE(partShown) << testing::PrintToString(during);

        const DWORD pressed = GetTickCount();
        if (std::string(c.how) == "Esc") {
            PressKey(box, VK_ESCAPE);
        } else {
            PostClick(cancel);
        }
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 10000));
        const DWORD took = GetTickCount() - pressed;
        EXPECT_LT(took, 3000u) << "the conversion did not stop promptly";
        EXPECT_LT(PercentOf(WindowText(detail), "long.raw"), 100);
        // No box follows a cancel; the window is back.
        EXPECT_EQ(WaitForDialog(q.ProcessId(), 1500), nullptr);
        EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(q.Main()) != FALSE; }));
        EXPECT_TRUE(q.Enabled("cmdProcess"));
        // Nothing of the conversion is left; a file that was there keeps its bytes.
        const std::vector<std::string> expected =
            c.existing ? std::vector<std::string> {"long.raw", "out.ss2"} : std::vector<std::string> {"long.raw"};
        EXPECT_EQ(FilesIn(dir.path().string()), expected);
        if (c.existing) {
            EXPECT_EQ(quavern::test::ReadBytes(out), mine);
        }
    }
    DWORD code = 99;
    ASSERT_TRUE(q.Exit(&code));
    EXPECT_EQ(code, 0u);
}

std::vector<uint8_t> CliConversion(const std::string& quality, const std::string& input, const std::string& output) {
    std::FILE* sink = std::tmpfile();
    const int code =
        RunCli({"--quality", quality, "-OTss2c", input, output}, sink ? sink : stdout, sink ? sink : stderr, false);
    if (sink) std::fclose(sink);
    EXPECT_EQ(code, 0) << quality;
    return quavern::test::ReadBytes(output);
}

HWND HighQualityBox(HWND options) {
    return FindControlByText(options, "Button", "High-quality ADPCM encoder");
}

// Sets the option in the options window and closes it with OK; returns whether it was ticked before.
bool SetHighQuality(QuavernProcess& q, bool on) {
    PostClick(q["cmdOptions"]);
    HWND options = WaitForWindow(q.ProcessId(), "QUAVERN-OPT", "Quavern Options", 15000);
    EXPECT_NE(options, nullptr);
    if (options == nullptr) return false;
    HWND box = HighQualityBox(options);
    EXPECT_NE(box, nullptr);
    if (box == nullptr) return false;
    const bool before = SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (before != on) {
        PostClick(box);
        EXPECT_TRUE(WaitUntil([&] { return (SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED) == on; }));
    }
    PostClick(FindControlByText(options, "Button", "OK"));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(options); }));
    return before;
}

std::string ReadRegistryText(const char* name) {
    char text[64] = {};
    DWORD size = sizeof text;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, kQuavernKey, name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) {
        return "<missing>";
    }
    return text;
}

TEST(QuavernEncoderOption, ProcessEncodesAsTheCommandLineDoesWithTheChosenQuality) {
    ResetQuavernSettings();
    TempDir dir, reference;
    // Mono WAV: the window and the command line derive the same SS2 ADPCM output from it.
    const std::string wav = dir.File("voice.wav");
    {
        AudioStreamDesc desc = quavern::test::Desc(FMT_WAV, 44100, 1, 0, wav);
        quavern::test::RecordingServices services;
        std::vector<int16_t> pcm = Tone(523, 44100, 1.5, 1, 9000);
        const std::vector<int16_t> noise = Noise(44100, 1.5, 1, 3, 3000);
        for (size_t i = 0; i < pcm.size() && i < noise.size(); ++i) pcm[i] = static_cast<int16_t>(pcm[i] + noise[i]);
        ASSERT_TRUE(quavern::test::WriteStream(desc, quavern::test::AsBytes(pcm), 4096, services));
    }
    const std::vector<uint8_t> standard = CliConversion("standard", wav, reference.File("standard.ss2"));
    const std::vector<uint8_t> high = CliConversion("high", wav, reference.File("high.ss2"));
    ASSERT_GT(standard.size(), 1000u);
    ASSERT_NE(standard, high);  // the two encoders can be told apart on this input

    struct Case {
        bool on;
        const char* name;
        const std::vector<uint8_t>* expected;
        const char* stored;
    };
    const Case cases[] = {
        {false, "off.ss2", &standard, "False"},
        {true, "on.ss2", &high, "True"},
        {false, "off-again.ss2", &standard, "False"},
    };
    bool wasOn = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuavernProcess q;
        ASSERT_TRUE(q.Start());
        // The option comes back as the last run left it; off on a first run.
        EXPECT_EQ(SetHighQuality(q, c.on), wasOn);
        ASSERT_TRUE(q.OpenInput(wav));
        q.ChooseInList("cboOutputFormat", q.ListIndexOf("cboOutputFormat", FMT_SS2_ADPCM));
        ASSERT_TRUE(q.SaveThroughDialog(dir.File(c.name)));
        ASSERT_TRUE(WaitUntil([&] { return q.Enabled("cmdProcess"); }));
        PostClick(q["cmdProcess"]);
        Box box;
        ASSERT_TRUE(q.NextBox(box, 60000));
        EXPECT_EQ(box.text, "File conversion complete!");
        const std::vector<uint8_t> written = quavern::test::ReadBytes(dir.File(c.name));
        EXPECT_EQ(written.size(), c.expected->size());
        EXPECT_TRUE(written == *c.expected) << "not the bytes of --quality " << (c.on ? "high" : "standard");
        DWORD code = 99;
        ASSERT_TRUE(q.Exit(&code));
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(ReadRegistryText("High-quality ADPCM encoder"), c.stored);
        wasOn = c.on;
    }
}

}  // namespace
}  // namespace quavern::ui::test
