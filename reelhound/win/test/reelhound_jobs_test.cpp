// Reelhound.exe from outside on real disc images (ffmpeg's program streams in xorriso images,
// through reader.dll and the image plugin): search, extraction, ranges, Stop, list files, the
// log file, closing during a job, and pictures of the window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "reelhound/win/replace_box.h"
#include "reelhound/win/test/gui_harness.h"
#include "reelhound/win/texts.h"
#include "tests/support/temp_dir.h"

using namespace rhwin;
using namespace rhwin::test;
using testsupport::AnswerDialog;
using testsupport::MessageBoxText;
using testsupport::WaitUntil;
using testsupport::WindowText;

namespace {

std::string ScreenFolder() {
    const std::string folder = BinFolder() + "..\\rhwin_screens\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// The stamped lines of a log text, stamps removed, so box and file can be compared.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The lines of the last track list in a log, stamps removed: from "Disc Track List:" to
// " *** End Of List", both included.
std::vector<std::string> LastTrackList(const std::string& log) {
    std::vector<std::string> block;
    for (std::string line : Lines(log)) {
        if (line.size() >= 11 && line[0] == '[') line = line.substr(11);
        if (line == "Disc Track List:") block.clear();
        block.push_back(line);
    }
    const auto end = std::find(block.begin(), block.end(), " *** End Of List");
    if (block.empty() || block[0] != "Disc Track List:" || end == block.end()) return {};
    block.erase(end + 1, block.end());
    return block;
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A length under a mebibyte as the size column writes it: kibibytes with two decimals.
std::string KilobytesText(int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f KBytes", static_cast<double>(bytes) / 1024.0);
    return text;
}

// The disc file of a fixture stream, from how make_disc_fixture.sh lays the disc out: a.mpg and
// b.mpg are files of their own, c.mpg lies 777 bytes into mix.dat. The disc has no Joliet names,
// so its ISO 9660 names are upper case.
std::string FileOnDisc(const FixtureStream& s) {
    std::string name = s.name == "c.mpg" ? "mix.dat" : s.name;
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
    return name;
}

// Its Name cell: the file, and the offset in it when the stream does not start the file.
std::string NameOnDisc(const FixtureStream& s) {
    if (s.name != "c.mpg") return FileOnDisc(s);
    char offset[16];
    std::snprintf(offset, sizeof offset, "%X", 777u);
    return FileOnDisc(s) + " +0x" + offset;
}

void WriteText(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class Jobs : public ::testing::Test {
protected:
    void SetUp() override {
        ClearSettings();
        StoreSetting("Animation", "TRUE");
    }
    void TearDown() override { ClearSettings(); }

    // Searches image with the given method; returns the rows once the search has ended.
    std::vector<ListRow> Search(Reelhound& app, bool method2, size_t expectedStreams) {
        if (app.Checked(chkAlternative) != method2) app.Click(chkAlternative);
        WaitUntil([&] { return app.Checked(chkAlternative) == method2; });
        // The line of an earlier search may be in the box already: wait for one more.
        const std::string done = "Done searching. Streams Found: " + std::to_string(expectedStreams);
        const size_t before = Occurrences(app.Log(), done);
        app.Click(cmdStart);
        EXPECT_TRUE(WaitUntil([&] { return Occurrences(app.Log(), done) > before; }, 60000)) << app.Log();
        EXPECT_TRUE(app.WaitIdle());
        return app.Rows();
    }
};

TEST_F(Jobs, SearchFindsTheStreamsAndExtractionCopiesThemExactly) {
    const auto expected = ReadManifest("disc.txt");
    ASSERT_EQ(expected.size(), 3u) << "fixture missing: run the rhwin_disc_fixture test first";
    ProgramFolder folder;
    PrepareImageFolder(folder, FixtureFolder() + "disc.iso");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());

    for (bool method2 : {false, true}) {
        SCOPED_TRACE(method2 ? "method 2" : "method 1");
        app.Click(cmdClearList);  // Clear List
        ASSERT_TRUE(WaitUntil([&] { return app.RowCount() == 0; }));
        const auto rows = Search(app, method2, expected.size());
        ASSERT_EQ(rows.size(), expected.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].segment, std::to_string(expected[i].sector)) << expected[i].name;
            EXPECT_EQ(rows[i].offset, std::to_string(expected[i].offset)) << expected[i].name;
            EXPECT_EQ(rows[i].length, std::to_string(expected[i].length)) << expected[i].name;
            EXPECT_EQ(rows[i].size, KilobytesText(expected[i].length)) << expected[i].name;
            EXPECT_EQ(rows[i].name, NameOnDisc(expected[i]));
            EXPECT_FALSE(rows[i].checked);
        }
    }
    // The disc's size came from its volume descriptor (ISO 9660: volume space size, 32-bit
    // little-endian at byte 80 of sector 16), less one.
    const std::string image = ReadBytes(FixtureFolder() + "disc.iso");
    ASSERT_GT(image.size(), 17u * 2048);
    uint32_t volumeSize = 0;
    for (int i = 3; i >= 0; --i) volumeSize = volumeSize * 256 + static_cast<uint8_t>(image[16 * 2048 + 80 + i]);
    EXPECT_EQ(app.Text(txtLSect), std::to_string(volumeSize - 1));

    testsupport::TempDir out;
    const std::string destination = out.File("new\\folder") + "\\";
    app.SetText(txtEPath, destination);
    app.Click(cmdCAll);
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& row : app.Rows()) if (!row.checked) return false;
        return true;
    }));
    app.Click(cmdExtract);
    HWND ask = app.WaitForBox();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(WindowText(ask), "Path Check");
    EXPECT_EQ(MessageBoxText(ask), "The path doesn't exist. Do you want to create it?");
    AnswerDialog(ask, IDYES);
    ASSERT_TRUE(app.WaitForLog("Extraction Finished."));
    ASSERT_TRUE(app.WaitIdle());
    for (const auto& s : expected) {
        const std::string file = destination + "stream_" + std::to_string(s.sector) + "_" +
                                 std::to_string(s.offset) + ".mpg";
        ASSERT_TRUE(FileThere(file)) << file;
        EXPECT_TRUE(ReadBytes(file) == ReadBytes(FixtureFolder() + "streams\\" + s.name)) << file;
    }
    EXPECT_EQ(WindowText(app.Window()), text::kWindowCaption);  // the progress caption is gone

    // Again over the same files: each is asked about; No keeps the first, "Yes to all" replaces
    // the second and, unasked, the third.
    std::vector<std::string> files;
    for (const auto& s : expected) {
        files.push_back(destination + "stream_" + std::to_string(s.sector) + "_" + std::to_string(s.offset) + ".mpg");
        WriteText(files.back(), "older");
    }
    app.Click(cmdExtract);
    for (int answer : {IDNO, static_cast<int>(kReplaceAllButton)}) {
        HWND replace = app.WaitForBox();
        ASSERT_NE(replace, nullptr);
        EXPECT_EQ(WindowText(replace), "Reelhound");
        const size_t asked = answer == IDNO ? 0 : 1;
        EXPECT_EQ(MessageBoxText(replace), "Replace the existing file?\r\n\r\n" + files[asked]);
        AnswerDialog(replace, answer);
    }
    ASSERT_TRUE(app.WaitForLog("Extraction Finished."));
    ASSERT_TRUE(app.WaitIdle());
    EXPECT_EQ(app.WaitForBox(500), nullptr);
    EXPECT_EQ(ReadBytes(files[0]), "older");
    EXPECT_TRUE(app.Log().find("The existing file was kept; nothing was written to it.") != std::string::npos);
    for (size_t i = 1; i < files.size(); ++i) {
        EXPECT_TRUE(ReadBytes(files[i]) == ReadBytes(FixtureFolder() + "streams\\" + expected[i].name)) << files[i];
    }
    ASSERT_TRUE(app.Close());
}

TEST_F(Jobs, SectorRangeIsWrittenInBothReadModes) {
    const std::string image = ReadBytes(FixtureFolder() + "disc.iso");
    ASSERT_GT(image.size(), 21u * 2048);
    ProgramFolder folder;
    PrepareImageFolder(folder, FixtureFolder() + "disc.iso");
    StoreSetting("DetectSectors", "FALSE");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    testsupport::TempDir out;
    app.SetText(txtEPath, out.File("disc"));  // prefix "disc"
    app.SetText(txtFSect, "16");
    app.SetText(txtLSect, "20");

    app.Click(cmdRange);
    ASSERT_TRUE(app.WaitForLog("Extraction Finished."));
    ASSERT_TRUE(app.WaitIdle());
    EXPECT_TRUE(ReadBytes(out.File("disc_16_20.bin")) == image.substr(16 * 2048, 5 * 2048));

    app.Click(optFull);
    ASSERT_TRUE(WaitUntil([&] { return app.Checked(optFull); }));
    app.Click(cmdClearLog);
    ASSERT_TRUE(WaitUntil([&] { return app.Log().empty(); }));
    app.Click(cmdRange);
    HWND replace = app.WaitForBox();  // the file of the first run is there: asked before it is replaced
    ASSERT_NE(replace, nullptr);
    EXPECT_EQ(MessageBoxText(replace), "Replace the existing file?\r\n\r\n" + out.File("disc_16_20.bin"));
    AnswerDialog(replace, IDYES);
    ASSERT_TRUE(app.WaitForLog("Extraction Finished."));
    ASSERT_TRUE(app.WaitIdle());
    const std::string raw = ReadBytes(out.File("disc_16_20.bin"));
    ASSERT_EQ(raw.size(), 5u * 2352);
    const std::string sync("\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00", 12);
    for (int i = 0; i < 5; ++i) {
        const std::string sector = raw.substr(static_cast<size_t>(i) * 2352, 2352);
        EXPECT_EQ(sector.substr(0, 12), sync) << i;
        // Header: the address 2 seconds in (150 frames), in BCD minutes, seconds, frames, mode 1.
        const int frames = 150 + 16 + i;
        const int bcd = ((frames % 75) / 10) * 16 + (frames % 75) % 10;
        EXPECT_EQ(static_cast<uint8_t>(sector[12]), 0x00);
        EXPECT_EQ(static_cast<uint8_t>(sector[13]), 0x02);
        EXPECT_EQ(static_cast<uint8_t>(sector[14]), bcd) << i;
        EXPECT_EQ(static_cast<uint8_t>(sector[15]), 0x01);
        EXPECT_TRUE(sector.substr(16, 2048) == image.substr((16 + static_cast<size_t>(i)) * 2048, 2048)) << i;
    }
    ASSERT_TRUE(app.Close());
}

// The slow test plugin's disc: a million sectors read at about 16 a millisecond, with one stream
// at sector 3 and one near the end.
void PrepareSlowFolder(ProgramFolder& folder) {
    folder.AddProgram();
    folder.AddTestPlugin("rhtest_slow.dll", "slow.dll");
}

TEST_F(Jobs, StopEndsALongSearchWithTheRowsFoundSoFar) {
    ProgramFolder folder;
    PrepareSlowFolder(folder);
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    app.Click(cmdStart);
    ASSERT_TRUE(WaitUntil([&] { return app.RowCount() == 1; }, 30000));
    EXPECT_TRUE(app.Enabled(cmdStop));
    EXPECT_FALSE(app.Enabled(cmdStart));
    EXPECT_FALSE(app.Enabled(cmdConfig));
    EXPECT_FALSE(app.Enabled(cboPlugins));
    EXPECT_FALSE(app.Enabled(txtFSect));
    EXPECT_TRUE(app.Enabled(cmdCAll));  // the list buttons stay usable
    // A picture of the window during the search, once the caption shows the progress.
    EXPECT_TRUE(WaitUntil([&] { return WindowText(app.Window()).rfind("Searching... sector ", 0) == 0; }, 10000));
    BringToTop(app.Window());
    EXPECT_TRUE(testsupport::SaveWindowPicture(app.Window(), ScreenFolder() + "main_searching.bmp"));
    app.Click(cmdCAll);  // served during the search
    EXPECT_TRUE(WaitUntil([&] { return app.Rows()[0].checked; }));
    app.Click(cmdStop);
    ASSERT_TRUE(app.WaitIdle());
    // Said as a stop, with how far it got and the stream it did find.
    EXPECT_TRUE(app.WaitForLog(" of 999999. Streams Found: 1\r\n"));
    EXPECT_TRUE(app.Log().find("] Search Stopped at sector ") != std::string::npos) << app.Log();
    EXPECT_TRUE(app.Log().find("Done searching.") == std::string::npos) << app.Log();
    const auto rows = app.Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].segment, "3");
    EXPECT_EQ(rows[0].offset, "100");
    EXPECT_EQ(rows[0].length, "5000");
    EXPECT_EQ(app.Text(txtLSect), "999999");
    EXPECT_EQ(WindowText(app.Window()), text::kWindowCaption);  // restored when the job ended

    // A long range stopped: said so, and no file that looks whole but is cut short.
    testsupport::TempDir out;
    app.SetText(txtEPath, out.path().string() + "\\");
    if (app.Checked(chkDetectSectors)) app.Click(chkDetectSectors);
    ASSERT_TRUE(WaitUntil([&] { return !app.Checked(chkDetectSectors); }));
    app.SetText(txtFSect, "0");
    app.Click(cmdRange);
    ASSERT_TRUE(WaitUntil([&] { return WindowText(app.Window()).rfind("Extracting sector ", 0) == 0; }, 30000));
    testsupport::PressKey(app.Window(), VK_ESCAPE);  // Esc stops, as Stop does
    ASSERT_TRUE(app.WaitForLog("The unfinished file was removed: '" + out.File("range_0_999999.bin") + "'."));
    ASSERT_TRUE(app.WaitIdle());
    EXPECT_TRUE(app.Log().find("] Extraction Stopped at sector ") != std::string::npos) << app.Log();
    EXPECT_TRUE(app.Log().find("Extraction Finished.") == std::string::npos) << app.Log();
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
    EXPECT_EQ(WindowText(app.Window()), text::kWindowCaption);
    ASSERT_TRUE(app.Close());
}

// The window by keyboard alone: Tab and Shift+Tab through the controls in reading order (the
// read-only log box passes Tab on), Enter in a sector box searches and the focus comes back. The
// disc image comes by drag and drop.
TEST_F(Jobs, KeyboardReachesTheControlsAndEnterSearches) {
    ProgramFolder folder;
    PrepareImageFolder(folder, "");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    const std::string image = FixtureFolder() + "disc.iso";
    ASSERT_TRUE(testsupport::DropFile(app.Window(), image));
    ASSERT_TRUE(app.WaitForLog("Disc image for the image plugin: " + image));
    char chosen[MAX_PATH] = "";
    GetPrivateProfileStringA("Image", "File", "", chosen, sizeof chosen, folder.File("ReelhoundImage.ini").c_str());
    EXPECT_EQ(std::string(chosen), image);
    BringToTop(app.Window());
    std::vector<int> order;
    for (int i = 0; i < 60; ++i) {
        testsupport::PressKey(app.Window(), VK_TAB);
        const int id = GetDlgCtrlID(testsupport::FocusOf(app.Window()));
        if (!order.empty() && id == order.front()) break;  // round once
        order.push_back(id);
    }
    auto at = [&](int id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
    const int reading[] = {cboPlugins, cmdConfig, txtFSect, txtLSect, chkAlternative, cmdStart, cmdExit, cmdCredits,
                           txtEPath, cmdPathsNote, cmdCAll, lvwStreams, txtLog, chkScrollCon, cmdClearLog};
    for (size_t i = 0; i < std::size(reading); ++i) {
        ASSERT_LT(at(reading[i]), static_cast<std::ptrdiff_t>(order.size())) << "never reached: " << reading[i];
        if (i > 0) {
            EXPECT_LT(at(reading[i - 1]), at(reading[i])) << reading[i - 1] << " then " << reading[i];
        }
    }
    EXPECT_EQ(at(chkScrollCon), at(txtLog) + 1);  // Tab leaves the log box
    EXPECT_EQ(at(cmdStop), static_cast<std::ptrdiff_t>(order.size()));  // disabled: no stop of Tab

    auto tabTo = [&](int id) {
        for (int i = 0; i < 60 && GetDlgCtrlID(testsupport::FocusOf(app.Window())) != id; ++i) {
            testsupport::PressKey(app.Window(), VK_TAB);
        }
        return GetDlgCtrlID(testsupport::FocusOf(app.Window())) == id;
    };
    // Shift+Tab goes back.
    ASSERT_TRUE(tabTo(chkScrollCon));
    testsupport::PressKey(app.Window(), VK_TAB, VK_SHIFT);
    EXPECT_EQ(GetDlgCtrlID(testsupport::FocusOf(app.Window())), txtLog);

    // Enter in the last-sector box searches; the focus is back on Start Searching afterwards.
    ASSERT_TRUE(tabTo(txtLSect));
    testsupport::PressKey(app.Window(), VK_RETURN);
    ASSERT_TRUE(app.WaitForLog("Done searching. Streams Found: 3"));
    ASSERT_TRUE(app.WaitIdle());
    EXPECT_TRUE(WaitUntil([&] { return testsupport::FocusOf(app.Window()) == app.Item(cmdStart); }));
    EXPECT_EQ(app.RowCount(), 3);
    ASSERT_TRUE(app.Close());
}

TEST_F(Jobs, ExportAndImportRoundTripTheList) {
    const auto expected = ReadManifest("disc.txt");
    ASSERT_EQ(expected.size(), 3u);
    ProgramFolder folder;
    PrepareImageFolder(folder, FixtureFolder() + "disc.iso");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    const auto found = Search(app, false, expected.size());
    ASSERT_EQ(found.size(), 3u);
    app.SelectRow(1, true);
    app.Click(cmdCSel);
    ASSERT_TRUE(WaitUntil([&] { auto r = app.Rows(); return !r[0].checked && r[1].checked && !r[2].checked; }));

    testsupport::TempDir out;
    app.Click(cmdExport);
    ASSERT_TRUE(app.AnswerFileDialog(out.File("disc1")));
    // The line format, checked against the fixture: "key",sector,offset,length CR LF.
    std::string wanted;
    for (const auto& s : expected) {
        wanted += "\"S" + std::to_string(s.sector) + "_" + std::to_string(s.offset) + "\"," +
                  std::to_string(s.sector) + "," + std::to_string(s.offset) + "," + std::to_string(s.length) + "\r\n";
    }
    ASSERT_TRUE(WaitUntil([&] { return ReadBytes(out.File("disc1.fls")) == wanted; }))
        << ReadBytes(out.File("disc1.fls"));

    app.Click(cmdClearList);
    ASSERT_TRUE(WaitUntil([&] { return app.RowCount() == 0; }));
    app.Click(cmdImport);
    ASSERT_TRUE(app.AnswerFileDialog(out.File("disc1.fls")));
    ASSERT_TRUE(WaitUntil([&] { return app.RowCount() == 3; }));
    const auto imported = app.Rows();
    for (size_t i = 0; i < imported.size(); ++i) {
        EXPECT_EQ(imported[i].segment, found[i].segment);
        EXPECT_EQ(imported[i].offset, found[i].offset);
        EXPECT_EQ(imported[i].length, found[i].length);
        EXPECT_EQ(imported[i].name, NameOnDisc(expected[i]));  // named from the plugin's disc
        EXPECT_FALSE(imported[i].checked);  // check marks are not kept
    }
    // Cancelling the dialog leaves the list alone.
    app.Click(cmdImport);
    HWND dialog = app.WaitForBox(15000);
    ASSERT_NE(dialog, nullptr);
    AnswerDialog(dialog, IDCANCEL);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    EXPECT_EQ(app.RowCount(), 3);

    // A plugin whose disc does not open: the same rows, without names.
    ASSERT_TRUE(testsupport::DropFile(app.Window(), out.File("missing.iso")));
    ASSERT_TRUE(WaitUntil([&] { return app.Text(lblImage) == "missing.iso"; }));
    app.Click(cmdImport);
    ASSERT_TRUE(app.AnswerFileDialog(out.File("disc1.fls")));
    ASSERT_TRUE(WaitUntil([&] {
        const auto rows = app.Rows();
        return rows.size() == 3 && rows[0].name.empty() && rows[1].name.empty() && rows[2].name.empty();
    }));
    ASSERT_TRUE(app.Close());
}

// "Save as movies (.mkv)": kept with the settings, and Extract Checked then writes one Matroska
// movie per checked stream named after its disc file, with nothing else left in the folder.
TEST_F(Jobs, SaveAsMoviesIsKeptAndWritesMoviesNamedAfterTheDiscFiles) {
    const auto expected = ReadManifest("disc.txt");
    ASSERT_EQ(expected.size(), 3u);
    ProgramFolder folder;
    PrepareImageFolder(folder, FixtureFolder() + "disc.iso");
    {
        Reelhound app(folder);
        ASSERT_TRUE(app.Start());
        EXPECT_EQ(app.Text(chkMovies), "Save as movies (.mkv)");
        EXPECT_FALSE(app.Checked(chkMovies));  // off when nothing is stored
        app.Click(chkMovies);
        ASSERT_TRUE(WaitUntil([&] { return StoredSetting("SaveMovies") == std::optional<std::string>("TRUE"); }));
        ASSERT_TRUE(app.Close());
    }
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    EXPECT_TRUE(app.Checked(chkMovies));
    Search(app, false, expected.size());
    testsupport::TempDir out;
    const std::string destination = out.File("movies") + "\\";
    CreateDirectoryA(out.File("movies").c_str(), nullptr);
    app.SetText(txtEPath, destination);
    app.Click(cmdCAll);
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& row : app.Rows()) if (!row.checked) return false;
        return true;
    }));
    app.Click(cmdExtract);
    ASSERT_TRUE(app.WaitForLog("Extraction Finished.", 120000)) << app.Log();
    ASSERT_TRUE(app.WaitIdle());
    std::set<std::string> wanted;
    for (const auto& s : expected) {
        const std::string name = FileOnDisc(s) + ".mkv";
        wanted.insert(name);
        EXPECT_NE(app.Log().find("Extracting to '" + destination + name + "'..."), std::string::npos) << app.Log();
        // A Matroska file opens with the EBML magic.
        EXPECT_EQ(ReadBytes(destination + name).substr(0, 4), "\x1A\x45\xDF\xA3") << name;
    }
    std::set<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(out.File("movies"))) {
        written.insert(entry.path().filename().string());
    }
    EXPECT_EQ(written, wanted);
    EXPECT_TRUE(app.Enabled(cmdOpenFolder));

    app.Click(chkMovies);
    ASSERT_TRUE(WaitUntil([&] { return StoredSetting("SaveMovies") == std::optional<std::string>("FALSE"); }));
    ASSERT_TRUE(app.Close());
}

TEST_F(Jobs, LogFileHoldsEveryLineTheBoxShowed) {
    ProgramFolder folder;
    PrepareImageFolder(folder, FixtureFolder() + "disc.iso");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    BringToTop(app.Window());
    EXPECT_TRUE(testsupport::SaveWindowPicture(app.Window(), ScreenFolder() + "main_idle.bmp"));
    Search(app, false, 3);
    Search(app, true, 3);  // the same keys again: rows refreshed, not doubled
    EXPECT_EQ(app.RowCount(), 3);
    const std::string box = app.Log();
    ASSERT_TRUE(app.Close());
    const std::string file = ReadBytes(folder.File("log.txt"));

    const auto boxLines = Lines(box);
    ASSERT_GT(boxLines.size(), 10u);
    EXPECT_EQ(boxLines[0], "Press 'Start' to begin...");
    const std::vector<std::string> logged(boxLines.begin() + 1, boxLines.end());
    EXPECT_EQ(Lines(file), logged);
    // Every logged line carries a time stamp "[hh:mm:ss] ".
    for (const auto& line : logged) {
        ASSERT_GE(line.size(), 11u);
        EXPECT_EQ(line[0], '[');
        EXPECT_EQ(line.substr(9, 2), "] ") << line;
    }
    EXPECT_NE(file.find("] Disc Type: 18 - CDROM (PlayStation 2)\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("] Disc Open Successful.\r\n"), std::string::npos);
}

TEST_F(Jobs, ClosingDuringASearchWaitsForTheDiscToClose) {
    ProgramFolder folder;
    PrepareSlowFolder(folder);
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    app.Click(cmdStart);
    ASSERT_TRUE(WaitUntil([&] { return app.RowCount() == 1; }, 30000));
    ASSERT_TRUE(app.Close());
    // The plugin saw the job close its disc before it was shut down.
    EXPECT_EQ(ReadBytes(folder.File("slow.dll.trace")), "init\nopen\nclose\nshutdown\n");
    const std::string log = ReadBytes(folder.File("log.txt"));
    const auto lines = Lines(log);
    ASSERT_GE(lines.size(), 3u);
    // The job finished its frame and its lines reached log.txt before the log closed.
    // Closing stopped the search, which says so.
    EXPECT_NE(lines[lines.size() - 3].find("] Search Stopped at sector "), std::string::npos) << log;
    EXPECT_NE(lines[lines.size() - 3].find(" of 999999. Streams Found: 1"), std::string::npos) << log;
    EXPECT_NE(lines[lines.size() - 2].find("] Closing disc..."), std::string::npos) << log;
    EXPECT_NE(lines.back().find("] Done."), std::string::npos) << log;
}

TEST_F(Jobs, ImagePluginIsConfiguredTestedAndNamed) {
    ProgramFolder folder;
    PrepareImageFolder(folder, "");  // no image chosen yet
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(WindowText(app.Item(cboPlugins)), "Reelhound Disc Image v1.0");
    auto test = [&] {
        app.Click(cmdTest);
        HWND box = app.WaitForBox();
        if (!box) return std::string("no box");
        const std::string text = MessageBoxText(box);
        AnswerDialog(box, IDOK);
        WaitUntil([&] { return !IsWindow(box); });
        return text;
    };
    EXPECT_EQ(test(), "Test returned: -1");

    // Configure picks the image; the choice is kept beside the plugin.
    const std::string image = FixtureFolder() + "disc.iso";
    app.Click(cmdConfig);
    ASSERT_TRUE(app.AnswerFileDialog(image));
    char stored[MAX_PATH] = "";
    ASSERT_TRUE(WaitUntil([&] {
        GetPrivateProfileStringA("Image", "File", "", stored, MAX_PATH, folder.File("ReelhoundImage.ini").c_str());
        return std::string(stored) == image;
    })) << stored;
    EXPECT_EQ(test(), "Test returned: 0");

    app.Click(cmdAbout);
    HWND about = app.WaitForBox();
    ASSERT_NE(about, nullptr);
    EXPECT_NE(MessageBoxText(about).find("Reelhound Disc Image"), std::string::npos) << MessageBoxText(about);
    AnswerDialog(about, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(about); }));

    // A chosen image that is gone: Test says so, and a search fails to open the disc.
    WritePrivateProfileStringA("Image", "File", (FixtureFolder() + "gone.iso").c_str(),
                               folder.File("ReelhoundImage.ini").c_str());
    EXPECT_EQ(test(), "Test returned: -1");
    app.Click(cmdStart);
    HWND failed = app.WaitForBox();
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(MessageBoxText(failed), "Failed to Open the disc");
    AnswerDialog(failed, IDOK);
    ASSERT_TRUE(app.WaitIdle());
    ASSERT_TRUE(app.Close());
}

// Interface-3 plugins write their track descriptors as minute, second, frame, type (4 bytes, or
// 6); the window's list shows them by the rules of the track list: the long form for method 1,
// the short form for method 2, positions with 2, 2 and 4 digits.
TEST_F(Jobs, TrackListsOfInterfaceThreePluginsReadAsWritten) {
    struct Case {
        const char* plugin;      // test plugin, or empty for the image plugin on disc.iso
        size_t streams;
        std::vector<std::string> longForm, shortForm;  // the track lines only
    };
    const std::vector<std::string> fourLong = {
        " * Track 1: 0 - Data (Mode1) (65) - 00:02:0000", " * Track 2: 0 - Data (Mode2) (97) - 03:25:0017",
        " * Track 3: 0 - Audio (1) - 71:59:0074", " * Track 4: 0 -  (0) - 12:00:0005"};
    const std::vector<std::string> fourShort = {" * 1: 0 - 65 - 00:02:0000", " * 2: 0 - 97 - 03:25:0017",
                                                " * 3: 0 - 1 - 71:59:0074", " * 4: 0 - 0 - 12:00:0005"};
    const Case cases[] = {
        {"rhtest_tracks.dll", 1, fourLong, fourShort},
        {"rhtest_tracks6.dll", 1, fourLong, fourShort},
        // An .iso image: one data track of mode 1 from sector 0, which is 00:02:00.
        {"", 3, {" * Track 1: 0 - Data (Mode1) (65) - 00:02:0000"}, {" * 1: 0 - 65 - 00:02:0000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.plugin ? c.plugin : "image plugin");
        ClearSettings();
        ProgramFolder folder;
        if (*c.plugin) {
            ASSERT_TRUE(folder.AddProgram());
            ASSERT_TRUE(folder.AddTestPlugin(c.plugin));
        } else {
            PrepareImageFolder(folder, FixtureFolder() + "disc.iso");
        }
        Reelhound app(folder);
        ASSERT_TRUE(app.Start());
        for (bool method2 : {false, true}) {
            app.Click(cmdClearLog);
            ASSERT_TRUE(WaitUntil([&] { return app.Log().empty(); }));
            Search(app, method2, c.streams);
            std::vector<std::string> expected = {"Disc Track List:", " *** First: 1",
                                                 " *** Last: " + std::to_string(c.longForm.size())};
            const auto& tracks = method2 ? c.shortForm : c.longForm;
            expected.insert(expected.end(), tracks.begin(), tracks.end());
            expected.push_back(" *** End Of List");
            EXPECT_EQ(LastTrackList(app.Log()), expected) << app.Log();
        }
        ASSERT_TRUE(app.Close());
    }
}

// Clicks posted to the job and plugin buttons while a job runs reach the window although the
// buttons are disabled; they must start nothing: no second job, no dialog, no plugin call.
TEST_F(Jobs, PostedClicksOnDisabledButtonsDoNothingDuringAJob) {
    ProgramFolder folder;
    PrepareSlowFolder(folder);
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    testsupport::TempDir out;
    app.SetText(txtEPath, out.path().string() + "\\");
    app.Click(cmdStart);
    ASSERT_TRUE(WaitUntil([&] { return app.RowCount() == 1; }, 30000));
    ASSERT_FALSE(app.Enabled(cmdStart));
    for (int id : {cmdStart, cmdExtract, cmdRange, cmdImport, cmdExport, cmdConfig, cmdTest, cmdAbout}) {
        testsupport::PostCommand(app.Window(), id);
    }
    // Posted messages are served in order: once Check All has acted, the clicks above have too.
    testsupport::PostCommand(app.Window(), cmdCAll);
    ASSERT_TRUE(WaitUntil([&] { return app.Rows()[0].checked; }));
    EXPECT_EQ(app.WaitForBox(2000), nullptr);
    EXPECT_FALSE(app.Enabled(cmdStart));  // no nested job left the busy state
    EXPECT_TRUE(app.Enabled(cmdStop));
    app.Click(cmdStop);
    ASSERT_TRUE(app.WaitIdle());
    ASSERT_TRUE(app.WaitForLog("Done."));
    const std::string log = app.Log();
    auto count = [&](const std::string& part) {
        size_t n = 0;
        for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("] Opening Disc..."), 1u) << log;
    EXPECT_EQ(count("] Search Stopped at sector "), 1u) << log;
    EXPECT_EQ(count("Checking Extraction Path..."), 0u) << log;
    ASSERT_TRUE(app.Close());
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));  // no range or stream file was written
    EXPECT_EQ(ReadBytes(folder.File("slow.dll.trace")), "init\nopen\nclose\nshutdown\n");
}

// A first sector typed with blanks before it means the same sector to the searches and to the
// range extraction. The test disc: 64 sectors, one stream from sector 3.
TEST_F(Jobs, FirstSectorWithLeadingBlanksIsOneSectorInEveryJob) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.AddProgram());
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "disc.dll"));
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    struct Case {
        const char* first;
        size_t streams;  // from sector 3 the stream is found; from 4 it is not
    } cases[] = {{"  3", 1}, {"  4", 0}};
    for (const Case& c : cases) {
        for (bool method2 : {false, true}) {
            app.Click(cmdClearList);
            ASSERT_TRUE(WaitUntil([&] { return app.RowCount() == 0; }));
            app.Click(cmdClearLog);
            ASSERT_TRUE(WaitUntil([&] { return app.Log().empty(); }));
            app.SetText(txtFSect, c.first);
            Search(app, method2, c.streams);
            EXPECT_EQ(app.Log().find("ERROR: "), std::string::npos) << app.Log();
        }
    }
    // The range from "  4" to the detected last sector 63: 60 sectors, the texts as typed in the name.
    testsupport::TempDir out;
    app.SetText(txtEPath, out.path().string() + "\\");
    app.Click(cmdRange);
    ASSERT_TRUE(app.WaitForLog("Extraction Finished."));
    ASSERT_TRUE(app.WaitIdle());
    EXPECT_EQ(ReadBytes(out.File("range_  4_63.bin")).size(), 60u * 2048) << app.Log();
    ASSERT_TRUE(app.Close());
}

}  // namespace
