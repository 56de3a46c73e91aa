// Reelhound.exe from outside: the progress bar under the list during a job, Browse and Open
// folder for the save path, the image plugin's disc image beside the plugin box, and the Alt
// letters of the main buttons.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <cctype>

#include "reelhound/win/test/gui_harness.h"
#include "tests/support/temp_dir.h"

using namespace rhwin;
using namespace rhwin::test;
using testsupport::AnswerDialog;
using testsupport::MessageBoxText;
using testsupport::WaitUntil;
using testsupport::WindowText;

namespace {

class Tools : public ::testing::Test {
protected:
    void SetUp() override { ClearSettings(); }
    void TearDown() override { ClearSettings(); }
};

void PrepareSlowFolder(ProgramFolder& folder) {
    folder.AddProgram();
    folder.AddTestPlugin("rhtest_slow.dll", "slow.dll");
}

int BarPosition(Reelhound& app) { return static_cast<int>(SendMessageA(app.Item(prgJob), PBM_GETPOS, 0, 0)); }
bool BarShown(Reelhound& app) { return IsWindowVisible(app.Item(prgJob)) != FALSE; }

// The bar follows the caption: both say the same percentage, which is the caption's sector over
// the disc's last sector; before and after the job the bar is not shown.
TEST_F(Tools, ProgressBarShowsTheJobsPercentage) {
    ProgramFolder folder;
    PrepareSlowFolder(folder);
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    EXPECT_FALSE(BarShown(app));
    int range[2] = {-1, -1};
    app.Click(cmdStart);
    ASSERT_TRUE(WaitUntil([&] { return BarShown(app); }, 30000));
    const std::regex line(R"(^Searching\.\.\. sector (\d+) of (\d+) \((\d+)\.(\d\d)%\))");
    int agreed = 0;
    int lastPosition = -1;
    for (int tries = 0; tries < 200 && agreed < 3; ++tries) {
        // A caption read between two equal bar positions belongs to them.
        const int before = BarPosition(app);
        const std::string caption = WindowText(app.Window());
        const int after = BarPosition(app);
        std::smatch match;
        if (before != after || before == lastPosition || !std::regex_search(caption, match, line)) {
            Sleep(100);
            continue;
        }
        const double sector = std::stod(match[1].str()), last = std::stod(match[2].str());
        ASSERT_EQ(last, 999999.0);
        // Hundredths of a percent, as the caption writes them.
        const int captionHundredths = std::stoi(match[3].str()) * 100 + std::stoi(match[4].str());
        EXPECT_NEAR(before, captionHundredths, 1) << caption;
        EXPECT_NEAR(before, sector * 10000.0 / last, 1.0) << caption;
        lastPosition = before;
        ++agreed;
    }
    EXPECT_EQ(agreed, 3) << "the bar never settled on the caption's percentage";
    EXPECT_GT(lastPosition, 0);
    range[0] = static_cast<int>(SendMessageA(app.Item(prgJob), PBM_GETRANGE, TRUE, 0));
    range[1] = static_cast<int>(SendMessageA(app.Item(prgJob), PBM_GETRANGE, FALSE, 0));
    EXPECT_EQ(range[0], 0);
    EXPECT_EQ(range[1], 10000);
    app.Click(cmdStop);
    ASSERT_TRUE(app.WaitIdle());
    EXPECT_TRUE(WaitUntil([&] { return !BarShown(app); }));
    EXPECT_EQ(BarPosition(app), 0);
    ASSERT_TRUE(app.Close());
}

// The shell's "open" of a folder goes to the recorder for the test, put back afterwards.
class FolderOpener {
public:
    explicit FolderOpener(const std::string& record) {
        saved_ = Read();
        std::string command = "\"";
        command.append(BinFolder()).append("rhwin_record_open.exe\" \"").append(record).append("\" \"%1\"");
        RegSetKeyValueA(HKEY_LOCAL_MACHINE, kKey, nullptr, REG_SZ, command.c_str(),
                        static_cast<DWORD>(command.size() + 1));
    }
    ~FolderOpener() {
        if (saved_.empty()) {
            RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kKey, nullptr);
        } else {
            RegSetKeyValueA(HKEY_LOCAL_MACHINE, kKey, nullptr, REG_SZ, saved_.c_str(),
                            static_cast<DWORD>(saved_.size() + 1));
        }
    }

private:
    static constexpr char kKey[] = "Software\\Classes\\Folder\\shell\\open\\command";
    static std::string Read() {
        char value[1024] = "";
        DWORD size = sizeof value;
        if (RegGetValueA(HKEY_LOCAL_MACHINE, kKey, nullptr, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                         nullptr, value, &size) != ERROR_SUCCESS) {
            return "";
        }
        return value;
    }
    std::string saved_;
};

// Open folder is offered once an extraction wrote a file, and opens the folder it wrote into;
// a folder removed since is said to be gone.
TEST_F(Tools, OpenFolderOpensTheFolderAnExtractionWroteInto) {
    ProgramFolder folder;
    PrepareImageFolder(folder, FixtureFolder() + "disc.iso");
    StoreSetting("DetectSectors", "FALSE");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    EXPECT_FALSE(app.Enabled(cmdOpenFolder));
    testsupport::TempDir out;
    const std::string target = out.File("saved here");
    ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
    app.SetText(txtFSect, "16");
    app.SetText(txtLSect, "17");

    // A range that cannot be written (a folder holds its name) offers nothing.
    ASSERT_TRUE(CreateDirectoryA((target + "\\blocked_16_17.bin").c_str(), nullptr));
    app.SetText(txtEPath, target + "\\blocked");
    app.Click(cmdRange);
    ASSERT_TRUE(app.WaitForLog("Done."));
    ASSERT_TRUE(app.WaitIdle());
    if (HWND box = app.WaitForBox(2000)) AnswerDialog(box, IDOK);
    EXPECT_FALSE(app.Enabled(cmdOpenFolder));

    app.SetText(txtEPath, target + "\\part");
    app.Click(cmdRange);
    ASSERT_TRUE(app.WaitForLog("Extraction Finished."));
    ASSERT_TRUE(app.WaitIdle());
    ASSERT_TRUE(FileThere(target + "\\part_16_17.bin"));
    EXPECT_TRUE(app.Enabled(cmdOpenFolder));

    // The box may say anything now: the folder stays the one written into.
    app.SetText(txtEPath, "C:\\elsewhere\\");
    const std::string record = out.File("opened.txt");
    {
        FolderOpener opener(record);
        app.Click(cmdOpenFolder);
        EXPECT_TRUE(WaitUntil([&] { return FileThere(record); }, 20000));
    }
    EXPECT_EQ(ReadBytes(record), target);

    std::filesystem::remove_all(target);
    app.Click(cmdOpenFolder);
    HWND box = app.WaitForBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box).rfind("Couldn't open the folder " + target + "\r\n\r\nReason:\r\n", 0), 0u)
        << MessageBoxText(box);
    AnswerDialog(box, IDOK);
    ASSERT_TRUE(app.Close());
}

// Picks path in the folder chooser as a click in its tree would (empty: leaves the folder it opened
// at) and confirms. The path goes into the program's memory, where the chooser reads it.
bool AnswerFolderChooser(Reelhound& app, const std::string& path) {
    HWND chooser = app.WaitForBox(15000);
    if (!chooser) return false;
    // The chooser fills its tree and selects the folder it opens at before it takes a pick.
    HWND tree = nullptr;
    WaitUntil([&] {
        tree = FindWindowExA(chooser, nullptr, WC_TREEVIEWA, nullptr);
        if (!tree) tree = testsupport::FindControlByText(chooser, WC_TREEVIEWA, "");
        return tree && SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0) != 0;
    });
    if (!path.empty()) {
        HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, app.ProcessId());
        if (!process) return false;
        void* remote = VirtualAllocEx(process, nullptr, path.size() + 1, MEM_COMMIT, PAGE_READWRITE);
        const bool put = remote && WriteProcessMemory(process, remote, path.c_str(), path.size() + 1, nullptr);
        if (put) SendMessageA(chooser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(remote));
        if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
        CloseHandle(process);
        if (!put) return false;
    }
    testsupport::PostClick(GetDlgItem(chooser, IDOK));
    return WaitUntil([&] { return !IsWindow(chooser); }, 15000);
}

TEST_F(Tools, BrowseFillsTheSavePathAndKeepsItsPrefix) {
    ProgramFolder folder;
    PrepareImageFolder(folder, "");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    testsupport::TempDir out;
    const std::string first = out.File("first"), second = out.File("second place");
    ASSERT_TRUE(CreateDirectoryA(first.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(second.c_str(), nullptr));
    struct Case {
        std::string typed, picked, expected;  // picked empty: OK at once
    } cases[] = {
        {"C:\\FMV\\mygame", first, first + "\\mygame"},
        {first + "\\", second, second + "\\"},
        {first + "\\", "", first + "\\"},                 // the chooser opens at the folder the box names
        {second + "\\mygame", first, first + "\\mygame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed + " -> " + c.picked);
        app.SetText(txtEPath, c.typed);
        app.Click(cmdBrowsePath);
        ASSERT_TRUE(AnswerFolderChooser(app, c.picked));
        EXPECT_TRUE(WaitUntil([&] { return app.Text(txtEPath) == c.expected; })) << app.Text(txtEPath);
    }
    // Cancel leaves the box as it was.
    app.SetText(txtEPath, "C:\\kept\\x");
    app.Click(cmdBrowsePath);
    HWND chooser = app.WaitForBox(15000);
    ASSERT_NE(chooser, nullptr);
    testsupport::PostClick(GetDlgItem(chooser, IDCANCEL));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(chooser); }, 15000));
    EXPECT_EQ(app.Text(txtEPath), "C:\\kept\\x");
    ASSERT_TRUE(app.Close());
}

// lblImage names the image the image plugin is set to; another plugin shows nothing. It follows
// the plugin list, a dropped image and the plugin's Configure.
TEST_F(Tools, ImageNameFollowsThePluginAndItsImage) {
    ProgramFolder folder;
    PrepareImageFolder(folder, "C:\\discs\\First Disc.iso");
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "disc.dll"));
    StoreSetting("Reader", "ReelhoundImage.dll");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.Text(lblImage), "First Disc.iso");
    HWND list = app.Item(cboPlugins);
    auto indexOf = [&](const std::string& display) {
        return static_cast<int>(SendMessageA(list, CB_FINDSTRING, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(display.c_str())));
    };
    const int image = indexOf("Reelhound Disc Image v"), other = indexOf("Test Disc v");
    ASSERT_GE(image, 0);
    ASSERT_GE(other, 0);

    app.PickPlugin(other);
    EXPECT_TRUE(WaitUntil([&] { return app.Text(lblImage).empty(); }));
    // A drop for another plugin is refused, and the name stays empty.
    ASSERT_TRUE(testsupport::DropFile(app.Window(), "C:\\discs\\refused.iso"));
    HWND refused = app.WaitForBox();
    ASSERT_NE(refused, nullptr);
    AnswerDialog(refused, IDOK);
    EXPECT_EQ(app.Text(lblImage), "");

    app.PickPlugin(image);
    EXPECT_TRUE(WaitUntil([&] { return app.Text(lblImage) == "First Disc.iso"; })) << app.Text(lblImage);
    const std::string dropped = FixtureFolder() + "disc.iso";
    ASSERT_TRUE(testsupport::DropFile(app.Window(), dropped));
    EXPECT_TRUE(WaitUntil([&] { return app.Text(lblImage) == "disc.iso"; })) << app.Text(lblImage);

    app.Click(cmdConfig);
    testsupport::TempDir out;
    const std::string configured = out.File("Configured & Named.iso");
    std::ofstream(configured, std::ios::binary) << "not read here";
    ASSERT_TRUE(app.AnswerFileDialog(configured));
    EXPECT_TRUE(WaitUntil([&] { return app.Text(lblImage) == "Configured & Named.iso"; })) << app.Text(lblImage);
    ASSERT_TRUE(app.Close());
}

BOOL CALLBACK Collect(HWND window, LPARAM param) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

// Each main button shows one letter underlined (a '&' before it); the words stay as written and no
// two buttons share a letter.
struct Shortcut {
    int id;
    const char* words;
    char letter;
};
const Shortcut kShortcuts[] = {
    {cmdConfig, "Configure", 'G'},        {cmdTest, "Test", 'E'},
    {cmdAbout, "About", 'A'},             {cmdStart, "Start Searching", 'S'},
    {cmdStop, "Stop Current Process", 'T'}, {cmdExtract, "Extract Checked", 'C'},
    {cmdRange, "Extract Sector Range", 'R'}, {cmdImport, "Import FMV List", 'I'},
    {cmdExport, "Export FMV List", 'P'},  {cmdExit, "Exit", 'X'},
    {cmdBrowsePath, "Browse...", 'B'},    {cmdOpenFolder, "Open folder", 'O'},
    {cmdPathsNote, "Note about paths", 'N'}, {cmdClearLog, "Clear Log Window", 'L'},
};

TEST_F(Tools, MainButtonsHaveTheirOwnAltLetters) {
    ProgramFolder folder;
    PrepareImageFolder(folder, "");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    std::set<char> letters;
    for (const Shortcut& s : kShortcuts) {
        const std::string caption = app.Text(s.id);
        const size_t mark = caption.find('&');
        ASSERT_NE(mark, std::string::npos) << caption;
        ASSERT_LT(mark + 1, caption.size()) << caption;
        std::string words = caption;
        words.erase(mark, 1);
        EXPECT_EQ(words, s.words);
        EXPECT_EQ(std::toupper(static_cast<unsigned char>(caption[mark + 1])), s.letter) << caption;
        EXPECT_EQ(caption.find('&', mark + 1), std::string::npos) << caption;
    }
    // No other control of the window claims a letter of these.
    std::vector<HWND> all;
    EnumChildWindows(app.Window(), Collect, reinterpret_cast<LPARAM>(&all));
    for (HWND child : all) {
        const std::string caption = WindowText(child);
        const size_t mark = caption.find('&');
        if (mark == std::string::npos || mark + 1 >= caption.size()) continue;
        if (testsupport::ClassOf(child) == "Static" && (GetWindowLongA(child, GWL_STYLE) & SS_NOPREFIX)) continue;
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(caption[mark + 1])));
        EXPECT_TRUE(letters.insert(letter).second) << "two controls use Alt+" << letter << ": " << caption;
    }
    EXPECT_EQ(letters.size(), std::size(kShortcuts));
    ASSERT_TRUE(app.Close());
}

// Alt and the letter press the button, as a click would: what each button opens is there.
TEST_F(Tools, AltLettersPressTheButtons) {
    ProgramFolder folder;
    PrepareImageFolder(folder, FixtureFolder() + "disc.iso");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    BringToTop(app.Window());
    struct Case {
        char letter;
        const char* boxPart;  // part of the window or box text that the button opens; empty: none
        const char* logPart;  // part of the log it leads to; empty: none
        int answer;           // the button that closes the box
    } cases[] = {
        {'N', "All the characters after the last", "", IDOK},
        {'E', "Test returned: 0", "", IDOK},
        {'I', "", "", IDCANCEL},             // the list file dialog
        {'B', "", "", IDCANCEL},             // the folder chooser
        {'S', nullptr, "Done searching. Streams Found: 3", 0},
        {'L', nullptr, nullptr, 0},          // Clear Log empties the box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Alt+") + c.letter);
        testsupport::PressKey(app.Window(), static_cast<WORD>(c.letter), VK_MENU);
        if (c.boxPart != nullptr) {
            HWND box = app.WaitForBox();
            ASSERT_NE(box, nullptr);
            if (*c.boxPart) {
                EXPECT_NE(MessageBoxText(box).find(c.boxPart), std::string::npos) << MessageBoxText(box);
            }
            AnswerDialog(box, c.answer);
            ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 15000));
        } else if (c.logPart != nullptr) {
            EXPECT_TRUE(app.WaitForLog(c.logPart));
            EXPECT_TRUE(app.WaitIdle());
        } else {
            EXPECT_TRUE(WaitUntil([&] { return app.Log().empty(); })) << app.Log();
        }
    }
    EXPECT_EQ(app.RowCount(), 3);
    // Alt+X: Exit.
    testsupport::PressKey(app.Window(), 'X', VK_MENU);
    EXPECT_TRUE(app.Program().WaitForExit(20000));
}

}  // namespace
