// The real Quavern.exe driven from outside as a user would: its window, the open and save
// dialogs, field commits, message boxes and Process!.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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

// The order matters: a text's position is its format number, which the tests compare with the
// list's item data 0 to 10 and with the FMT_ values. The expected output list is also picked from
// here by position, so a moved entry breaks both.
const char* const kInputFormats[] = {
    "WAV - Microsoft RIFF - Uncompressed PCM",
    "PSS - PS2 Movie Audio Stream - Uncompressed PCM",
    "PSS - PS2 Movie Audio Stream - Compressed ADPCM",
    "SS2 - Sony PS2 Sound - Uncompressed PCM",
    "SS2 - Sony PS2 Sound - Compressed ADPCM",
    "VAS - SS2 Archive - Compressed ADPCM",
    "STZ - SS2 Archive - Compressed ADPCM",
    "VAG - Sony PSX Sound - Compressed ADPCM",
    "RAW - Raw Sound Data - Uncompressed PCM",
    "RAW - Raw Sound Data - Compressed ADPCM",
    "VAGi - Interleaved VAG - Compressed ADPCM",
};

// Goes one level up from the test program's folder, so the pictures lie beside it.
std::string Picture(const std::string& name) { return TestBinFolder() + "..\\" + name; }

// Starts the program with no input and compares its controls with the table: class, text, parent,
// place, size and enabled state. The focus and the two format lists are checked on the same
// untouched window.
TEST(QuavernWindow, StartsEmptyWithTheControlTable) {
    // Places are relative to the parent's client area, so nested frames add up: txtInputFreq at
    // 72, 19 lies in frmInputParam at 8, 88 inside frmInput at 8, 8, which puts it at 88, 115 in
    // the main window. Moving a frame therefore leaves its children's rows unchanged.
    struct Expected {
        const char* name;
        const char* cls;
        const char* text;
        const char* parent;  // "" for the main window
        int x, y, w, h;      // h < 0: a list, whose window is only its closed part
    } table[] = {
        // The table's places and sizes, but where a text needs more room in the window's font
        // under Wine ("fitted"): the field and label grow just enough to show it whole.
        {"frmInput", "Button", "Input audio file", "", 8, 8, 597, 169},
        {"txtInputFile", "Static", "", "frmInput", 8, 16, 497, 17},
        {"cmdInputFile", "Button", "&Open", "frmInput", 512, 13, 77, 25},
        {"cmdPlay", "Button", "&Play", "frmInput", 512, 43, 77, 25},
        {"cmdStop", "Button", "&Stop", "frmInput", 512, 73, 77, 25},
        {"txtTimer", "Static", "00:00", "frmInput", 512, 103, 77, 17},
        {"lblInputInfo", "Static", "", "frmInput", 508, 125, 85, 30},
        {"frmInputFormat", "Button", "File Format", "frmInput", 8, 40, 497, 41},
        {"cboInputFormat", "ComboBox", "", "frmInputFormat", 8, 15, 481, -1},
        {"frmInputParam", "Button", "File Parameters", "frmInput", 8, 88, 497, 73},
        {"lblInputFreq", "Static", "Frequency:", "frmInputParam", 8, 22, 57, 17},
        {"txtInputFreq", "Edit", "", "frmInputParam", 72, 19, 49, 19},
        {"lblInputFreqHz", "Static", "Hz", "frmInputParam", 128, 22, 17, 17},
        {"lblInputSamples", "Static", "Samples:", "frmInputParam", 183, 22, 57, 17},
        {"txtInputSamples", "Edit", "", "frmInputParam", 247, 19, 25, 19},
        {"lblInputSamplesBits", "Static", "bits", "frmInputParam", 279, 22, 18, 17},  // fitted
        {"lblInputChannels", "Static", "Channels:", "frmInputParam", 358, 22, 57, 17},
        {"txtInputChannels", "Edit", "", "frmInputParam", 422, 19, 25, 19},
        {"lblInputChannelsInfo", "Static", "", "frmInputParam", 449, 22, 41, 17},
        {"lblInputInterleave", "Static", "Interleave:", "frmInputParam", 8, 46, 57, 17},
        {"txtInputInterleave", "Edit", "", "frmInputParam", 72, 43, 70, 19},
        {"lblInputInterleaveBytes", "Static", "Bytes", "frmInputParam", 149, 46, 33, 17},
        {"lblInputHSkip", "Static", "Offset:", "frmInputParam", 186, 46, 54, 17},  // clear of "Bytes"
        {"txtInputHSkip", "Edit", "", "frmInputParam", 247, 43, 70, 19},
        {"lblInputHSkipBytes", "Static", "Bytes", "frmInputParam", 324, 46, 33, 17},
        {"lblInputStream", "Static", "Stream:", "frmInputParam", 374, 46, 41, 17},
        {"cboInputStream", "ComboBox", "", "frmInputParam", 422, 43, 41, -1},
        {"frmOutput", "Button", "Output audio file", "", 8, 184, 597, 169},
        {"txtOutputFile", "Edit", "", "frmOutput", 8, 16, 497, 17},
        {"cmdOutputFile", "Button", "Save &As", "frmOutput", 512, 13, 77, 25},
        {"frmOutputFormat", "Button", "File Format", "frmOutput", 8, 40, 497, 41},
        {"cboOutputFormat", "ComboBox", "", "frmOutputFormat", 8, 15, 481, -1},
        {"frmOutputParam", "Button", "File Parameters", "frmOutput", 8, 88, 497, 73},
        {"lblOutputFreq", "Static", "Frequency:", "frmOutputParam", 8, 22, 57, 17},
        {"txtOutputFreq", "Edit", "", "frmOutputParam", 72, 19, 49, 19},
        {"lblOutputFreqHz", "Static", "Hz", "frmOutputParam", 128, 22, 17, 17},
        {"lblOutputSamples", "Static", "Samples:", "frmOutputParam", 183, 22, 57, 17},
        {"txtOutputSamples", "Edit", "", "frmOutputParam", 247, 19, 25, 19},
        {"lblOutputSamplesBits", "Static", "bits", "frmOutputParam", 279, 22, 18, 17},  // fitted
        {"lblOutputChannels", "Static", "Channels:", "frmOutputParam", 358, 22, 57, 17},
        {"txtOutputChannels", "Edit", "", "frmOutputParam", 422, 19, 25, 19},
        {"lblOutputChannelsInfo", "Static", "", "frmOutputParam", 449, 22, 41, 17},
        {"lblOutputInterleave", "Static", "Interleave:", "frmOutputParam", 8, 46, 57, 17},
        {"txtOutputInterleave", "Edit", "", "frmOutputParam", 72, 43, 70, 19},
        {"lblOutputInterleaveBytes", "Static", "Bytes", "frmOutputParam", 149, 46, 33, 17},
        {"cmdOptions", "Button", "Op&tions", "", 8, 363, 77, 25},
        {"cmdProcess", "Button", "P&rocess!", "", 444, 363, 77, 25},
        {"cmdExit", "Button", "E&xit", "", 528, 363, 77, 25},
    };
    // The reset has to come before Start, so that settings left by an earlier run cannot reach the
    // new process.
    ResetQuavernSettings();
    QuavernProcess q;
    ASSERT_TRUE(q.Start());
    HWND main = q.Main();
    RECT client;
    GetClientRect(main, &client);
    // These are pixel sizes at 96 DPI. The width is the frames' right edge, 8 + 597 = 605, plus
    // the same margin of 8 on the right.
    EXPECT_EQ(client.right, 613);
    EXPECT_EQ(client.bottom, 393);
    // With neither a sizing border nor a maximize box the user cannot stretch the window, which
    // suits the fixed places in the table.
    EXPECT_EQ(GetWindowLongA(main, GWL_STYLE) & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0);

    for (const Expected& e : table) {
        SCOPED_TRACE(e.name);
        HWND w = q[e.name];
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(testsupport::ClassOf(w), e.cls);
        EXPECT_EQ(testsupport::WindowText(w), e.text);
        HWND parent = *e.parent ? q[e.parent] : main;
        EXPECT_EQ(GetParent(w), parent);
        RECT r;
        // GetWindowRect answers in screen coordinates. Mapping the rectangle's two corners from
        // the screen (null) into the parent gives the table's coordinates, wherever the window was
        // placed on the desktop.
        GetWindowRect(w, &r);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, e.x);
        EXPECT_EQ(r.top, e.y);
        EXPECT_EQ(r.right - r.left, e.w);
        if (e.h >= 0) {
            EXPECT_EQ(r.bottom - r.top, e.h);
        }
        // Only the input frame, its file display, Open, Options and Exit are live.
        const std::string name = e.name;
        // The names are compared as std::string because comparing the char pointers would compare
        // addresses.
        const bool live = name == "frmInput" || name == "txtInputFile" || name == "cmdInputFile" ||
                          name == "cmdOptions" || name == "cmdExit";
        EXPECT_EQ(q.Enabled(e.name), live);
    }
    EXPECT_EQ(q.Focus(), q["cmdInputFile"]);

    std::vector<std::string> inputNames(std::begin(kInputFormats), std::end(kInputFormats));
    EXPECT_EQ(q.ListTexts("cboInputFormat"), inputNames);
    EXPECT_EQ(q.ListData("cboInputFormat"), (std::vector<LRESULT> {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // The output list leaves out PSS, VAS, STZ and VAGi, so there position and format number
    // differ: entry 3 is VAG, whose item data is 7. Code that reads this list must go through the
    // item data.
    EXPECT_EQ(q.ListTexts("cboOutputFormat"),
              (std::vector<std::string> {kInputFormats[0], kInputFormats[3], kInputFormats[4], kInputFormats[7],
                                         kInputFormats[8], kInputFormats[9]}));
    EXPECT_EQ(q.ListData("cboOutputFormat"), (std::vector<LRESULT> {0, 3, 4, 7, 8, 9}));

    testsupport::SaveWindowPicture(main, Picture("quavern-empty.bmp"));
    // Starting from 99 keeps an exit code that was not filled in from passing as a clean 0.
    DWORD code = 99;
    ASSERT_TRUE(q.Exit(&code));
    EXPECT_EQ(code, 0u);
}

// How the input group looks after a file was opened.
struct InputView {
    // The name is relative to the test's temporary folder and also labels the failures for this
    // view.
    const char* file;
    int format;                  // selected entry of the input format list
    bool formatLocked, freqLocked, channelsLocked;
    const char* freq;
    const char* channels;
    const char* channelsLabel;
    bool interleaveOn;
    bool interleaveLocked;       // when on
    // Interleaves are shown as hex digits without a prefix: "400" means 0x400, which is 1024
    // bytes.
    const char* interleave;      // when on
    bool offsetOn;
    bool streamOn;
    std::vector<std::string> streams;
    // This is the format number held as item data, not the entry's position in the shorter output
    // list.
    LRESULT outputFormat;
    const char* outputChannels;
};

// Expects an input that was just opened, with no output file chosen yet, since it requires
// Process! to be off. The texts are read before the matching fields are typed into, so the typing
// cannot disturb those comparisons. A failed ASSERT here leaves only this function, and the caller
// goes on.
void ExpectInputView(QuavernProcess& q, const InputView& v) {
    SCOPED_TRACE(v.file);
    EXPECT_EQ(q.Selection("cboInputFormat"), v.format);
    EXPECT_EQ(q.Text("txtInputFreq"), v.freq);
    EXPECT_EQ(q.Text("txtInputSamples"), "16");
    EXPECT_EQ(q.Text("txtInputChannels"), v.channels);
    EXPECT_EQ(q.Text("lblInputChannelsInfo"), v.channelsLabel);
    // Locked differs from disabled: a locked field still shows its value but takes no typing, so
    // it is probed by typing rather than by its enabled state.
    EXPECT_EQ(q.EditIgnoresTyping("txtInputFreq"), v.freqLocked);
    EXPECT_TRUE(q.EditIgnoresTyping("txtInputSamples"));
    EXPECT_EQ(q.EditIgnoresTyping("txtInputChannels"), v.channelsLocked);
    for (const char* name : {"lblInputInterleave", "txtInputInterleave", "lblInputInterleaveBytes"}) {
        EXPECT_EQ(q.Enabled(name), v.interleaveOn) << name;
    }
    // A field that is off must also be empty, so that no value of the file opened before stays
    // behind.
    if (v.interleaveOn) {
        EXPECT_EQ(q.Text("txtInputInterleave"), v.interleave);
        EXPECT_EQ(q.EditIgnoresTyping("txtInputInterleave"), v.interleaveLocked);
    } else {
        EXPECT_EQ(q.Text("txtInputInterleave"), "");
    }
    for (const char* name : {"lblInputHSkip", "txtInputHSkip", "lblInputHSkipBytes"}) {
        EXPECT_EQ(q.Enabled(name), v.offsetOn) << name;
    }
    if (!v.offsetOn) {
        EXPECT_EQ(q.Text("txtInputHSkip"), "");
    }
    EXPECT_EQ(q.Enabled("lblInputStream"), v.streamOn);
    EXPECT_EQ(q.Enabled("cboInputStream"), v.streamOn);
    EXPECT_EQ(q.ListTexts("cboInputStream"), v.streams);
    const int outIndex = q.Selection("cboOutputFormat");
    // With no selection the index would be negative, and the cast to size_t below would turn it
    // into a huge subscript, so the function stops here.
    ASSERT_GE(outIndex, 0);
    EXPECT_EQ(q.ListData("cboOutputFormat")[static_cast<size_t>(outIndex)], v.outputFormat);
    EXPECT_EQ(q.Text("txtOutputChannels"), v.outputChannels);
    EXPECT_EQ(q.Text("txtOutputSamples"), "16");
    EXPECT_TRUE(q.EditIgnoresTyping("txtOutputSamples"));
    EXPECT_TRUE(q.Enabled("cboOutputFormat"));
    EXPECT_TRUE(q.Enabled("cmdOutputFile"));
    EXPECT_FALSE(q.Enabled("cmdProcess"));  // no output file chosen yet

    // A locked format list snaps back; the RAW list answers a non-RAW choice with a message.
    const int before = q.Selection("cboInputFormat");
    if (v.formatLocked) {
        // Asks for one of the two RAW entries, 8 or 9, and picks the one not selected, so the
        // request is a real change. With VAG loaded (7) it asks for 8 and must get 7 back.
        EXPECT_EQ(q.ChooseInList("cboInputFormat", before == 8 ? 9 : 8), before);
    }
}

// One process opens the files in turn, so each view also shows that the fields of the previous
// file were replaced. The folder is declared before the process and is therefore destroyed after
// it.
TEST(QuavernWindow, OpenedFilesSetLocksLabelsStreamsAndTheOutput) {
    TempDir dir;
    const std::string pss = dir.File("movie.pss"), vag = dir.File("voice.vag"), ss2 = dir.File("music.ss2"),
                      raw = dir.File("sound.raw");
    WriteTwoStreamPssFile(pss);
    WriteVagFile(vag);
    WriteStereoSs2File(ss2);
    WriteRawPcmFile(raw);
    // A stereo interleaved VAG (silent runs of 0x800) and a 24-bit WAV: both show 16 bits, the
    // samples every output and playback receive.
    std::vector<uint8_t> vagi(0x800 + 4 * 0x800, 0);
    // The file gets the same .vag extension as the plain VAG, so the expected VAGi format has to
    // come from the content. Two channels of 0x1000 bytes fill the four runs of 0x800 after the
    // first 0x800 bytes.
    std::memcpy(vagi.data(), "VAGi", 4);
    vagi[9] = 0x08;                     // interleave 0x800, little-endian at 8
    vagi[14] = 0x10;                    // 0x1000 bytes a channel, big-endian at 12
    vagi[18] = 0xBB, vagi[19] = 0x80;  // 48000, big-endian at 16
    vagi[0x1E] = 2;
    quavern::test::WriteBytes(dir.File("duet.vag"), vagi);
    std::vector<uint8_t> deep(44 + 6 * 100, 0x11);
    // The data size 0x58, 2 is 0x258 = 600, matching the 100 frames of 6 bytes above. The RIFF
    // size and the byte rate are left at 0, and the file is still expected to open.
    const uint8_t head[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                              1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0, 0, 0, 0, 6, 0, 24, 0, 'd', 'a', 't', 'a', 0x58, 2, 0, 0};
    std::memcpy(deep.data(), head, sizeof head);
    quavern::test::WriteBytes(dir.File("deep.wav"), deep);

    // The output format follows the input where the output list has it; otherwise it falls to SS2
    // with the same coding, PSS PCM to SS2 PCM and VAGi to SS2 ADPCM. The RAW file must stay last,
    // because the steps after the loop work on it.
    const InputView views[] = {
        {"movie.pss", FMT_PSS_PCM, true, true, true, "48000", "1", "(Mono)", false, false, "", false, true,
         {"0A", "1F"}, FMT_SS2_PCM, "1"},
        {"voice.vag", FMT_VAG, true, true, true, "22050", "1", "(Mono)", false, false, "", false, false, {},
         FMT_VAG, "1"},
        {"music.ss2", FMT_SS2_ADPCM, true, true, true, "44100", "2", "(Stereo)", true, true, "400", false, false,
         {}, FMT_SS2_ADPCM, "2"},
        {"duet.vag", FMT_VAGI, true, true, true, "48000", "2", "(Stereo)", true, true, "800", false, false, {},
         FMT_SS2_ADPCM, "2"},
        {"deep.wav", FMT_WAV, true, true, true, "44100", "2", "(Stereo)", false, false, "", false, false, {},
         FMT_WAV, "2"},
        {"sound.raw", FMT_RAW_PCM, false, false, false, "48000", "2", "(Stereo)", true, false, "0", true, false,
         {}, FMT_RAW_PCM, "2"},
    };
    ResetQuavernSettings();
    QuavernProcess q;
    ASSERT_TRUE(q.Start());
    for (const InputView& v : views) {
        const std::string path = dir.File(v.file);
        ASSERT_TRUE(q.OpenInput(path)) << v.file << ": " << q.Text("txtInputFile");
        ExpectInputView(q, v);
        if (std::string(v.file) == "movie.pss") {
            // The second stream: stereo, its interleave locked; the output follows it.
            EXPECT_EQ(q.ChooseInList("cboInputStream", 1), 1);
            // The frequency changes from 48000 to 44100 with the stream, so it serves as the sign
            // that the switch has taken effect. The other fields are read only after that.
            EXPECT_TRUE(WaitUntil([&] { return q.Text("txtInputFreq") == "44100"; }));
            EXPECT_EQ(q.Text("txtInputChannels"), "2");
            EXPECT_EQ(q.Text("lblInputChannelsInfo"), "(Stereo)");
            EXPECT_TRUE(q.Enabled("txtInputInterleave"));
            EXPECT_EQ(q.Text("txtInputInterleave"), "200");
            EXPECT_TRUE(q.EditIgnoresTyping("txtInputInterleave"));
            EXPECT_EQ(q.Text("txtOutputFreq"), "44100");
            EXPECT_EQ(q.Text("txtOutputChannels"), "2");
            EXPECT_EQ(q.ListTexts("cboInputStream"), (std::vector<std::string> {"0A", "1F"}));
        }
        if (std::string(v.file) == "voice.vag") {
            EXPECT_TRUE(testsupport::SaveWindowPicture(q.Main(), Picture("quavern-vag.bmp")));
        }
    }
    EXPECT_TRUE(testsupport::SaveWindowPicture(q.Main(), Picture("quavern-raw.bmp")));

    // RAW: another RAW format may be chosen by hand, nothing else.
    q.ChooseInList("cboInputFormat", FMT_WAV);
    Box box;
    // The box has to be answered before the selection is read, as the list's return to RAW PCM is
    // checked after the message.
    ASSERT_TRUE(q.NextBox(box));
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.text, "File format is unknown - only RAW options are available.");
    EXPECT_EQ(q.Selection("cboInputFormat"), FMT_RAW_PCM);
    EXPECT_EQ(q.ChooseInList("cboInputFormat", FMT_RAW_ADPCM), FMT_RAW_ADPCM);
    // "10" is hex for 16 bytes, the size of one ADPCM block of 28 samples. It replaces the "0"
    // shown for RAW PCM.
    EXPECT_TRUE(WaitUntil([&] { return q.Text("txtInputInterleave") == "10"; })) << q.Text("txtInputInterleave");

    // VAG output forces mono; WAV afterwards gives the stereo input its two channels back.
    q.ChooseInList("cboOutputFormat", q.ListIndexOf("cboOutputFormat", FMT_VAG));
    EXPECT_TRUE(WaitUntil([&] { return q.Text("txtOutputChannels") == "1"; }));
    EXPECT_EQ(q.Text("lblOutputChannelsInfo"), "(Mono)");
    // Off here because the output is mono; after the switch to WAV it stays off although the
    // output is stereo again.
    EXPECT_FALSE(q.Enabled("txtOutputInterleave"));
    q.ChooseInList("cboOutputFormat", q.ListIndexOf("cboOutputFormat", FMT_WAV));
    EXPECT_TRUE(WaitUntil([&] { return q.Text("txtOutputChannels") == "2"; }));
    EXPECT_EQ(q.Text("lblOutputChannelsInfo"), "(Stereo)");
    EXPECT_FALSE(q.Enabled("txtOutputInterleave"));  // WAV has no interleave

    DWORD code = 99;
    ASSERT_TRUE(q.Exit(&code));
    EXPECT_EQ(code, 0u);
}

}  // namespace
}  // namespace quavern::ui::test
