// The real Quavern.exe's main window from the keyboard and what it shows of a loaded input: Alt
// and a button's underlined letter press that button, Enter in the output path box runs Process!,
// and the input's duration and size stand beside its parameters.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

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

struct Shortcut {
    const char* button;
    const char* words;  // the caption without its marker
};
const Shortcut kButtons[] = {
    {"cmdInputFile", "Open"}, {"cmdPlay", "Play"},       {"cmdStop", "Stop"},  {"cmdOutputFile", "Save As"},
    {"cmdOptions", "Options"}, {"cmdProcess", "Process!"}, {"cmdExit", "Exit"},
};

// The letter after the caption's one '&' (0 when there is not exactly one).
char MarkedLetter(const std::string& caption) {
    const size_t at = caption.find('&');
    if (at == std::string::npos || at + 1 >= caption.size() || caption.find('&', at + 1) != std::string::npos) return 0;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[at + 1])));
}

std::string Unmarked(std::string caption) {
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    return caption;
}

TEST(QuavernKeys, EveryMainButtonHasItsOwnUnderlinedLetter) {
    ResetQuavernSettings();
    QuavernProcess q;
    ASSERT_TRUE(q.Start());
    std::set<char> letters;
    for (const Shortcut& s : kButtons) {
        SCOPED_TRACE(s.button);
        const std::string caption = q.Text(s.button);
        EXPECT_EQ(Unmarked(caption), s.words);
        const char letter = MarkedLetter(caption);
        ASSERT_TRUE(std::isalpha(static_cast<unsigned char>(letter))) << caption;
        EXPECT_TRUE(letters.insert(letter).second) << letter << " is taken twice";
    }
    DWORD code = 99;
    ASSERT_TRUE(q.Exit(&code));
}

// Alt and the letter does what a click does: the dialogs and windows open, Process! converts and
// Exit ends the program.
TEST(QuavernKeys, AltAndTheLetterPressesTheButton) {
    ResetQuavernSettings();
    TempDir dir;
    const std::string vag = dir.File("tone.vag"), out = dir.File("tone.wav");
    WriteVagFile(vag);
    QuavernProcess q;
    ASSERT_TRUE(q.Start());

    auto letterOf = [&](const char* button) { return static_cast<WORD>(MarkedLetter(q.Text(button))); };
    struct Opens {
        const char* button;
        const char* cls;
        const char* title;
    };
    for (const Opens& o : {Opens {"cmdInputFile", "#32770", "Open input audio file"},
                           Opens {"cmdOptions", "QUAVERN-OPT", "Quavern Options"}}) {
        SCOPED_TRACE(o.button);
        PressKey(q.Main(), letterOf(o.button), VK_MENU);
        HWND opened = WaitForWindow(q.ProcessId(), o.cls, o.title, 10000);
        ASSERT_NE(opened, nullptr);
        PostMessageA(opened, WM_CLOSE, 0, 0);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(opened); }));
        ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(q.Main()) != FALSE; }));
    }
    // A switched-off button does nothing: Save As before an input is loaded.
    PressKey(q.Main(), letterOf("cmdOutputFile"), VK_MENU);
    EXPECT_EQ(WaitForWindow(q.ProcessId(), "#32770", "Save As output audio file", 1500), nullptr);

    ASSERT_TRUE(q.OpenInput(vag));
    PressKey(q.Main(), letterOf("cmdOutputFile"), VK_MENU);
    HWND save = WaitForWindow(q.ProcessId(), "#32770", "Save As output audio file", 10000);
    ASSERT_NE(save, nullptr);
    PostMessageA(save, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(save); }));

    ASSERT_TRUE(q.SaveThroughDialog(out));
    ASSERT_TRUE(WaitUntil([&] { return q.Enabled("cmdProcess"); }));
    PressKey(q.Main(), letterOf("cmdProcess"), VK_MENU);
    Box box;
    ASSERT_TRUE(q.NextBox(box, 30000));
    EXPECT_EQ(box.text, "File conversion complete!");
    EXPECT_TRUE(std::filesystem::exists(out));

    PressKey(q.Main(), letterOf("cmdExit"), VK_MENU);
    DWORD code = 99;
    ASSERT_TRUE(q.App().WaitForExit(15000, &code));
    EXPECT_EQ(code, 0u);
}

// Types text into the output path box as a user does: a click into it, the text, then a key.
void TypeIntoOutputBox(QuavernProcess& q, const std::string& text, WORD key) {
    HWND box = q["txtOutputFile"];
    PostMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    PostMessageA(box, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    ASSERT_TRUE(WaitUntil([&] { return q.Focus() == box; }, 5000));
    SetWindowTextTo(box, text);
    PressKey(q.Main(), key);
}

TEST(QuavernKeys, EnterInTheOutputPathBoxRunsProcess) {
    ResetQuavernSettings();
    TempDir dir;
    const std::string vag = dir.File("tone.vag");
    WriteVagFile(vag);
    QuavernProcess q;
    ASSERT_TRUE(q.Start());
    ASSERT_TRUE(q.OpenInput(vag));
    EXPECT_FALSE(q.Enabled("cmdProcess"));

    // An empty box names no output: Enter converts nothing.
    TypeIntoOutputBox(q, "", VK_RETURN);
    EXPECT_EQ(WaitForDialog(q.ProcessId(), 1500), nullptr);
    EXPECT_FALSE(q.Enabled("cmdProcess"));

    struct Case {
        const char* typed;
        AudioFormatId format;  // what the typed extension chooses
    };
    for (const Case& c : {Case {"typed.wav", FMT_WAV}, Case {"typed.vag", FMT_VAG}}) {
        SCOPED_TRACE(c.typed);
        const std::string path = dir.File(c.typed);
        TypeIntoOutputBox(q, path, VK_RETURN);
        Box box;
        ASSERT_TRUE(q.NextBox(box, 30000));
        EXPECT_EQ(box.text, "File conversion complete!");
        EXPECT_EQ(q.Text("txtOutputFile"), path);
        EXPECT_EQ(q.ListData("cboOutputFormat")[static_cast<size_t>(q.Selection("cboOutputFormat"))], c.format);
        // The file is there, of the format its name asks for.
        const std::vector<uint8_t> bytes = quavern::test::ReadBytes(path);
        ASSERT_GT(bytes.size(), 48u);
        const std::string magic(bytes.begin(), bytes.begin() + 4);
        EXPECT_EQ(magic, c.format == FMT_WAV ? "RIFF" : "VAGp");
    }
    // Tab leaves the box with a new name taken, without converting.
    const std::string later = dir.File("later.wav");
    TypeIntoOutputBox(q, later, VK_TAB);
    EXPECT_EQ(WaitForDialog(q.ProcessId(), 1500), nullptr);
    EXPECT_FALSE(std::filesystem::exists(later));
    EXPECT_TRUE(q.Enabled("cmdProcess"));
    DWORD code = 99;
    ASSERT_TRUE(q.Exit(&code));
    EXPECT_EQ(code, 0u);
}

void WriteWav(const std::string& path, int rate, uint16_t channels, double seconds) {
    AudioStreamDesc desc = quavern::test::Desc(FMT_WAV, rate, channels, 0, path);
    quavern::test::RecordingServices services;
    quavern::test::WriteStream(desc, quavern::test::AsBytes(Tone(440, rate, seconds, channels)), 4096, services);
}

TEST(QuavernInputInfo, DurationAndSizeStandBesideTheParameters) {
    ResetQuavernSettings();
    TempDir dir;
    struct Case {
        const char* name;
        int rate;
        uint16_t channels;
        double seconds;
        const char* shown;  // worked out by hand: the samples over the rate, cut to tenths; the file's bytes
    };
    const Case cases[] = {
        // 553455 frames of 44100 Hz are 12.55 s; 2213820 audio bytes make a 2.11 MB file.
        {"stereo.wav", 44100, 2, 12.55, "0:12.5, 2.1 MB"},
        // 1661468 frames of 22050 Hz are 75.35 s; 3322936 audio bytes make a 3.17 MB file.
        {"mono.wav", 22050, 1, 75.35, "1:15.3, 3.2 MB"},
        // 8000 frames of 16000 Hz: half a second in 16000 bytes and the header, 15.7 KB.
        {"short.wav", 16000, 1, 0.5, "0:00.5, 15.7 KB"},
    };
    QuavernProcess q;
    ASSERT_TRUE(q.Start());
    EXPECT_EQ(q.Text("lblInputInfo"), "");  // nothing loaded
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        WriteWav(path, c.rate, c.channels, c.seconds);
        ASSERT_TRUE(q.OpenInput(path));
        EXPECT_EQ(q.Text("lblInputInfo"), c.shown);
        EXPECT_TRUE(q.Enabled("lblInputInfo"));
    }
    DWORD code = 99;
    ASSERT_TRUE(q.Exit(&code));
}

// Run at 144 DPI by tests/support/wine-screen.sh: the main window with an input loaded, saved as a
// picture for a person to look at (quavern-main-144dpi.bmp beside the test folder).
TEST(QuavernPicture, MainWindowWithAnInputLoaded) {
    SetProcessDPIAware();
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (const char* asked = std::getenv("TEST_SCREEN_DPI")) {
        ASSERT_EQ(dpi, std::atoi(asked)) << "the screen's DPI was not set";
    }
    ResetQuavernSettings();
    TempDir dir;
    const std::string wav = dir.File("stereo.wav");
    WriteWav(wav, 44100, 2, 12.55);
    QuavernProcess q;
    ASSERT_TRUE(q.Start());
    ASSERT_TRUE(q.OpenInput(wav));
    EXPECT_EQ(q.Text("lblInputInfo"), "0:12.5, 2.1 MB");
    // The window grows with the DPI: 613 x 393 pixels at 96.
    RECT client;
    GetClientRect(q.Main(), &client);
    EXPECT_EQ(client.right, MulDiv(613, dpi, 96));
    // What the Open dialog covered is painted again before the picture is taken.
    SetForegroundWindow(q.Main());
    RedrawWindow(q.Main(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(1000);
    const std::string picture = TestBinFolder() + "..\\quavern-main-" + std::to_string(dpi) + "dpi.bmp";
    std::filesystem::remove(picture);
    ASSERT_TRUE(SaveWindowPicture(q.Main(), picture));
    // A 24-bit picture of the whole window: rows of 3 bytes a pixel rounded up to 4, after a 54-byte header.
    RECT outer;
    GetWindowRect(q.Main(), &outer);
    const auto width = static_cast<uintmax_t>(outer.right - outer.left), height = static_cast<uintmax_t>(outer.bottom - outer.top);
    EXPECT_EQ(std::filesystem::file_size(picture), 54 + (width * 3 + 3) / 4 * 4 * height);
    DWORD code = 99;
    ASSERT_TRUE(q.Exit(&code));
}

}  // namespace
}  // namespace quavern::ui::test
