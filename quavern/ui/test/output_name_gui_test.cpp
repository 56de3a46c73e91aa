// The output name in the real window: Save As suggests the input's name with the format's
// extension, a newly loaded input's format takes the name's extension with it, a typed extension
// chooses the format, and an existing file is replaced only after "Replace the existing file?".

#include <gtest/gtest.h>

#include <algorithm>

#include "quavern/formats/audio_stream_desc.h"
#include "quavern/formats/test/format_test_util.h"
#include "quavern/ui/test/audio_fixtures.h"
#include "quavern/ui/test/quavern_driver.h"
#include "quavern/ui/test/registry_reset.h"
#include "tests/support/temp_dir.h"

namespace quavern::ui::test {
namespace {

using testsupport::TempDir;
using testsupport::WaitUntil;

BOOL CALLBACK TakeFirstEdit(HWND child, LPARAM data) {
    if (testsupport::ClassOf(child) != "Edit") return TRUE;
    *reinterpret_cast<HWND*>(data) = child;
    return FALSE;
}

HWND FirstEdit(HWND dialog) {
    HWND found = nullptr;
    EnumChildWindows(dialog, TakeFirstEdit, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::string FirstBytes(const std::string& path, size_t count) {
    const std::vector<uint8_t> bytes = quavern::test::ReadBytes(path);
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes.size())));
}

LRESULT SelectedFormat(const QuavernProcess& q) {
    const int index = q.Selection("cboOutputFormat");
    const std::vector<LRESULT> data = q.ListData("cboOutputFormat");
    return index >= 0 && static_cast<size_t>(index) < data.size() ? data[static_cast<size_t>(index)] : -1;
}

// Process! up to its closing box; returns that box's text.
std::string Process(QuavernProcess& q) {
    testsupport::PostClick(q["cmdProcess"]);
    Box box;
    if (!q.NextBox(box, 60000)) return "";
    return box.text;
}

TEST(QuavernOutputName, FollowsTheFormatAndNeverReplacesUnasked) {
    ResetQuavernSettings();
    TempDir dir;
    const std::string vag = dir.File("voice.vag"), ss2 = dir.File("music.ss2");
    WriteVagFile(vag);
    WriteStereoSs2File(ss2);

    QuavernProcess q;
    ASSERT_TRUE(q.Start());
    ASSERT_TRUE(q.OpenInput(vag));
    ASSERT_EQ(SelectedFormat(q), FMT_VAG);
    // Save As is reached with Tab like the other buttons (from the first field, clicked into).
    q.Click("txtInputFreq");
    ASSERT_TRUE(WaitUntil([&] { return q.Focus() == q["txtInputFreq"]; }));
    bool reached = false;
    for (int i = 0; i < 40 && !reached; ++i) {
        testsupport::PressKey(q.Main(), VK_TAB);
        reached = q.Focus() == q["cmdOutputFile"];
    }
    EXPECT_TRUE(reached);

    // Save As offers the input's name with the output's extension.
    testsupport::PostClick(q["cmdOutputFile"]);
    HWND dialog = testsupport::WaitForWindow(q.ProcessId(), "#32770", "Save As output audio file", 15000);
    ASSERT_NE(dialog, nullptr);
    HWND name = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (name = FirstEdit(dialog)) != nullptr; }));
    EXPECT_EQ(testsupport::WindowText(name), "voice.vag");
    const std::string out = dir.File("out.vag");
    testsupport::SetWindowTextTo(name, out);
    testsupport::PostClick(GetDlgItem(dialog, IDOK));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 15000));
    ASSERT_TRUE(WaitUntil([&] { return q.Text("txtOutputFile") == out; }));

    // Another input resets the output format to SS2: the name follows, never an .vag holding SS2 data.
    ASSERT_TRUE(q.OpenInput(ss2));
    ASSERT_TRUE(SelectedFormat(q) == FMT_SS2_ADPCM || SelectedFormat(q) == FMT_SS2_PCM) << SelectedFormat(q);
    const std::string followed = dir.File("out.ss2");
    ASSERT_TRUE(WaitUntil([&] { return q.Text("txtOutputFile") == followed; })) << q.Text("txtOutputFile");
    EXPECT_EQ(Process(q), "File conversion complete!");
    EXPECT_EQ(FirstBytes(followed, 4), "SShd");  // an SS2 file begins with its "SShd" chunk
    EXPECT_EQ(GetFileAttributesA(out.c_str()), INVALID_FILE_ATTRIBUTES);

    // Process! again: asked first; No keeps the file as it is and converts nothing.
    quavern::test::WriteBytes(followed, {'k', 'e', 'p', 't'});
    testsupport::PostClick(q["cmdProcess"]);
    HWND ask = testsupport::WaitForDialog(q.ProcessId(), 10000);
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(testsupport::MessageBoxText(ask), "Replace the existing file?\r\n\r\n" + followed);
    testsupport::AnswerDialog(ask, IDNO);
    Box none;
    EXPECT_FALSE(q.NextBox(none, 1500)) << none.text;
    EXPECT_EQ(FirstBytes(followed, 8), "kept");
    // Yes replaces it.
    testsupport::PostClick(q["cmdProcess"]);
    ask = testsupport::WaitForDialog(q.ProcessId(), 10000);
    ASSERT_NE(ask, nullptr);
    testsupport::AnswerDialog(ask, IDYES);
    Box done;
    ASSERT_TRUE(q.NextBox(done, 60000));
    EXPECT_EQ(done.text, "File conversion complete!");
    EXPECT_EQ(FirstBytes(followed, 4), "SShd");

    // A typed .wav chooses WAV.
    const std::string wav = dir.File("typed.wav");
    ASSERT_TRUE(q.SaveThroughDialog(wav));
    ASSERT_TRUE(WaitUntil([&] { return SelectedFormat(q) == FMT_WAV; }));
    EXPECT_EQ(q.Text("txtOutputFile"), wav);
    EXPECT_EQ(Process(q), "File conversion complete!");
    EXPECT_EQ(FirstBytes(wav, 4), "RIFF");
    DWORD code = 99;
    ASSERT_TRUE(q.Exit(&code));
    EXPECT_EQ(code, 0u);
}

// A file dropped on the window opens as Open does; a file too short to hold audio (a VAG header
// cut off after 12 bytes) is refused by name, and the input loaded before stays.
TEST(QuavernInput, TinyFileIsRefusedByNameAndTheInputBeforeStays) {
    ResetQuavernSettings();
    TempDir dir;
    const std::string vag = dir.File("voice.vag"), tiny = dir.File("tiny.vag");
    WriteVagFile(vag);
    quavern::test::WriteBytes(tiny, {'V', 'A', 'G', 'p', 0, 0, 0, 0x20, 0, 0, 0, 0});
    QuavernProcess q;
    ASSERT_TRUE(q.Start());
    // Dropped on the window, a file opens as Open does.
    ASSERT_TRUE(testsupport::DropFile(q.Main(), vag));
    ASSERT_TRUE(WaitUntil([&] { return q.Text("txtInputFile") == vag; }));
    ASSERT_TRUE(q.OpenThroughDialog(tiny));
    Box box;
    ASSERT_TRUE(q.NextBox(box));
    EXPECT_EQ(box.text, "The file holds no audio that can be played or converted:\r\n\r\n" + tiny);
    EXPECT_EQ(q.Text("txtInputFile"), vag);
    EXPECT_NE(q.Text("txtInputFreq"), "0");
    DWORD code = 99;
    ASSERT_TRUE(q.Exit(&code));
}

}  // namespace
}  // namespace quavern::ui::test
