// Reelhound.exe from outside with faults put in its way: plugins that give no buffer or fail to
// open a disc in the middle of a session, a log file held by another program, folders where the
// output files should go, and settings the registry refuses. Each time the log says what
// happened, nothing the user had is lost, and the window goes on working.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/system.h"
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

// The messages of a log text, stamps ("[hh:mm:ss] ") removed.
std::vector<std::string> Messages(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.size() >= 11 && line[0] == '[' && line.substr(9, 2) == "] ") line = line.substr(11);
        lines.push_back(line);
        at = end + 2;
    }
    return lines;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The test plugins' disc, by the rule the plugin builds it with: a counting pattern of bytes
// 0x10..0x8F, with one MPEG program stream of 5000 bytes from sector 3, offset 100 (pack header
// first, end code last).
std::string PluginDiscBytes(uint64_t from, uint64_t count) {
    const uint64_t start = 3 * 2048 + 100, end = start + 5000;
    const std::string head("\x00\x00\x01\xBA\x44\x00\x04\x00", 8), tail("\xFF\xFF\xFF\xFF\x00\x00\x01\xB9", 8);
    std::string bytes;
    for (uint64_t p = from; p < from + count; ++p) {
        if (p >= start && p < start + 8) {
            bytes += head[p - start];
        } else if (p >= end - 8 && p < end) {
            bytes += tail[p - (end - 8)];
        } else {
            bytes += static_cast<char>(0x10 + (p * 7 + p / 2048) % 0x80);
        }
    }
    return bytes;
}
const std::string kStreamName = "stream_3_100.mpg";
std::string PluginStream() { return PluginDiscBytes(3 * 2048 + 100, 5000); }

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The entry of the plugin list showing display, or -1; the selection is left as it was.
int EntryOf(const Reelhound& app, const std::string& display) {
    HWND list = app.Item(cboPlugins);
    const LRESULT was = SendMessageA(list, CB_GETCURSEL, 0, 0);
    int found = -1;
    const int count = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count && found < 0; ++i) {
        SendMessageA(list, CB_SETCURSEL, i, 0);  // no notification: the program does not see it
        if (WindowText(list) == display) found = i;
    }
    SendMessageA(list, CB_SETCURSEL, was, 0);
    return found;
}

class Faults : public ::testing::Test {
protected:
    void SetUp() override {
        ClearSettings();
        StoreSetting("Animation", "FALSE");
    }
    void TearDown() override { ClearSettings(); }

    // Clears the log box, runs a job by its button and waits until it has ended.
    // With replaceAnswer, the job's "Replace the existing file?" box is expected and answered so.
    static bool RunJob(Reelhound& app, int button, const std::string& lastLine = "Done.", int replaceAnswer = 0) {
        app.Click(cmdClearLog);
        if (!WaitUntil([&] { return app.Log().empty(); })) return false;
        app.Click(button);
        if (replaceAnswer != 0) {
            HWND box = app.WaitForBox();
            if (box == nullptr || MessageBoxText(box).rfind("Replace the existing file?", 0) != 0) return false;
            AnswerDialog(box, replaceAnswer);
        }
        return WaitUntil([&] {
            const auto lines = Messages(app.Log());
            return !lines.empty() && lines.back() == lastLine;
        }, 60000) && app.WaitIdle();
    }
    static void SetDetect(Reelhound& app, bool on) {
        if (app.Checked(chkDetectSectors) != on) app.Click(chkDetectSectors);
        EXPECT_TRUE(WaitUntil([&] { return app.Checked(chkDetectSectors) == on; }));
    }
    static bool NoBoxOpen(const Reelhound& app) {
        return testsupport::TopWindows(app.ProcessId(), "#32770").empty();
    }
    // The box a failed extraction ends with, answered.
    static std::string TakeBox(Reelhound& app) {
        HWND box = app.WaitForBox();
        if (box == nullptr) return "";
        const std::string said = WindowText(box) + ": " + MessageBoxText(box);
        AnswerDialog(box, IDOK);
        return said;
    }
};

// CDVDreadTrack succeeds but CDVDgetBuffer gives nothing: no job may take the missing data for
// the disc's (a file of zeros reported as finished). Each job says which sector gave nothing,
// writes no file, keeps an older file of the same name and closes the disc; the other plugin
// then does the same jobs right.
TEST_F(Faults, PluginGivingNoBufferIsLoggedAndNothingIsWritten) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.AddProgram());
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_nullbuffer.dll", "nobuf.dll"));
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "disc.dll"));
    StoreSetting("Reader", "nobuf.dll");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    ASSERT_EQ(WindowText(app.Item(cboPlugins)), "No Buffer v1.5");

    testsupport::TempDir out, lists;
    app.SetText(txtEPath, out.path().string() + "\\");
    app.SetText(txtFSect, "0");
    app.SetText(txtLSect, "2");
    WriteFile(out.File("range_0_2.bin"), "older");
    WriteFile(lists.File("one.fls"), "\"S3_100\",3,100,5000\r\n");
    app.Click(cmdImport);
    ASSERT_TRUE(app.AnswerFileDialog(lists.File("one.fls")));
    ASSERT_TRUE(WaitUntil([&] { return app.RowCount() == 1; }));
    app.Click(cmdCAll);
    ASSERT_TRUE(WaitUntil([&] { return app.Rows()[0].checked; }));

    struct Case {
        const char* what;
        int button;
        bool detect;
        std::vector<std::string> tail;  // the last lines of the job's log
        bool failed;                    // a file was begun and is not written: said in a box too
    };
    const std::string failed = "Extraction failed: 1 of 1 files could not be written.";
    const std::string closing[] = {"Closing disc...", "Done."};
    const Case cases[] = {
        {"search, size from the disc", cmdStart, true,
         {"ERROR: The plugin gave no data for sector 16.", closing[0], closing[1]}, false},
        {"range, size from the disc", cmdRange, true,
         {"ERROR: The plugin gave no data for sector 16.", closing[0], closing[1]}, false},
        {"range 0 to 2", cmdRange, false,
         {"Extracting to '" + out.File("range_0_2.bin") + "'...", "ERROR: The plugin gave no data for sector 0.",
          failed, closing[0], closing[1]},
         true},
        {"checked stream", cmdExtract, false,
         {"Extracting to '" + out.File(kStreamName) + "'...", "ERROR: The plugin gave no data for sector 3.",
          failed, closing[0], closing[1]},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetDetect(app, c.detect);
        // The older range file is there; it is to be kept whatever happens, so the job may go on.
        const int replace = c.button == cmdRange && !c.detect ? IDYES : 0;
        ASSERT_TRUE(RunJob(app, c.button, "Done.", replace)) << app.Log();
        const auto lines = Messages(app.Log());
        ASSERT_GE(lines.size(), c.tail.size());
        EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(c.tail.size()), lines.end()),
                  c.tail)
            << app.Log();
        EXPECT_EQ(app.Text(txtLSect), "2");  // no size was made up from the missing sector
        if (c.failed) {
            EXPECT_EQ(TakeBox(app), "Reelhound: " + failed);
        }
        EXPECT_TRUE(NoBoxOpen(app));
    }
    // Nothing was written, and the older file is whole.
    EXPECT_EQ(FolderEntries(out.path().string()), std::vector<std::string> {"range_0_2.bin"});
    EXPECT_EQ(ReadBytes(out.File("range_0_2.bin")), "older");

    // The good plugin, picked in the same window, copies the same range and stream.
    const int good = EntryOf(app, "Test Disc v1.5");
    ASSERT_GE(good, 0);
    app.PickPlugin(good);
    ASSERT_TRUE(WaitUntil([&] { return StoredSetting("Reader") == "disc.dll"; }));
    ASSERT_TRUE(RunJob(app, cmdRange, "Done.", IDYES));
    EXPECT_TRUE(ReadBytes(out.File("range_0_2.bin")) == PluginDiscBytes(0, 3 * 2048));
    ASSERT_TRUE(RunJob(app, cmdExtract));
    EXPECT_TRUE(ReadBytes(out.File(kStreamName)) == PluginStream());
    ASSERT_TRUE(app.Close());

    // log.txt holds what the window said, errors included.
    const std::string file = ReadBytes(folder.File("log.txt"));
    EXPECT_EQ(Count(file, "] ERROR: The plugin gave no data for sector 16.\r\n"), 2u) << file;
    EXPECT_EQ(Count(file, "] ERROR: The plugin gave no data for sector 0.\r\n"), 1u) << file;
    EXPECT_EQ(Count(file, "] ERROR: The plugin gave no data for sector 3.\r\n"), 1u) << file;
    EXPECT_EQ(Count(file, "] Extraction Finished.\r\n"), 2u) << file;
    EXPECT_EQ(Count(file, "] " + failed + "\r\n"), 2u) << file;
    // The import opened the disc once to name its row, then each of the four jobs.
    EXPECT_EQ(ReadBytes(folder.File("nobuf.dll.trace")),
              "init\nopen\nclose\nopen\nclose\nopen\nclose\nopen\nclose\nopen\nclose\nshutdown\n");
    EXPECT_EQ(ReadBytes(folder.File("disc.dll.trace")), "init\nopen\nclose\nopen\nclose\nshutdown\n");
}

// Reads the plugin reports as failed are used as the buffer holds them (the range file keeps its
// bytes), but the job is not left to pass for a clean one: a line after it counts them and names
// the first. A plugin whose reads succeed gets no such line.
TEST_F(Faults, FailedReadsAreCountedAfterTheJob) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.AddProgram());
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_failread.dll", "failread.dll"));
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "disc.dll"));
    StoreSetting("Reader", "failread.dll");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    testsupport::TempDir out;
    app.SetText(txtEPath, out.path().string() + "\\");

    struct Case {
        const char *plugin, *file;
        int button;
        bool detect;
        const char *first, *last;
        const char* warning;  // empty: none
    };
    const Case cases[] = {
        // Sectors 2 to 11, all failing.
        {"Failing Read v1.5", "failread.dll", cmdRange, false, "2", "11", "10 (the first: sector 2)"},
        // The search stops before the last sector: 2 to 10.
        {"Failing Read v1.5", "failread.dll", cmdStart, false, "2", "11", "9 (the first: sector 2)"},
        // The size comes from sector 16, which fails; the buffer's bytes make no sector to search.
        {"Failing Read v1.5", "failread.dll", cmdStart, true, "2", "11", "1 (the first: sector 16)"},
        {"Test Disc v1.5", "disc.dll", cmdRange, false, "2", "11", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.plugin) + " " + c.warning);
        if (WindowText(app.Item(cboPlugins)) != c.plugin) {
            const int entry = EntryOf(app, c.plugin);
            ASSERT_GE(entry, 0);
            app.PickPlugin(entry);
            ASSERT_TRUE(WaitUntil([&] { return StoredSetting("Reader") == c.file; }));
        }
        SetDetect(app, c.detect);
        app.SetText(txtFSect, c.first);
        app.SetText(txtLSect, c.last);
        const std::string warning = *c.warning ? std::string(text::kFailedReads) + c.warning +
                                                     "; the data used for them is what its buffer held."
                                               : "Done.";
        // The good plugin's range replaces the failing one's: asked first.
        const int replace = std::string(c.file) == "disc.dll" ? IDYES : 0;
        ASSERT_TRUE(RunJob(app, c.button, warning, replace)) << app.Log();
        const auto lines = Messages(app.Log());
        if (*c.warning) {
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[lines.size() - 2], "Done.");
        }
        EXPECT_EQ(Count(app.Log(), "WARNING: "), *c.warning ? 1u : 0u) << app.Log();
    }
    // The good plugin's range replaced the failing one's with the disc's bytes.
    EXPECT_TRUE(ReadBytes(out.File("range_2_11.bin")) == PluginDiscBytes(2 * 2048, 10 * 2048));
    ASSERT_TRUE(app.Close());
    const std::string file = ReadBytes(folder.File("log.txt"));
    EXPECT_EQ(Count(file, "] WARNING: Reads the plugin reported as failed: "), 3u) << file;
}

// A disc that opens twice and then fails to open (the third job), then opens again: the failure
// is said in a box and in the log, the failed range job writes nothing, and the list buttons and
// the next job work.
TEST_F(Faults, DiscThatFailsToOpenOnTheThirdJobLeavesTheWindowWorking) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.AddProgram());
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_openthird.dll", "third.dll"));
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    testsupport::TempDir out;
    app.SetText(txtEPath, out.path().string() + "\\");

    ASSERT_TRUE(RunJob(app, cmdStart));  // 1: the search finds the stream
    ASSERT_EQ(app.RowCount(), 1);
    EXPECT_EQ(app.Text(txtLSect), "63");
    app.Click(cmdCAll);
    ASSERT_TRUE(WaitUntil([&] { return app.Rows()[0].checked; }));
    ASSERT_TRUE(RunJob(app, cmdExtract));  // 2: the stream is copied
    EXPECT_TRUE(ReadBytes(out.File(kStreamName)) == PluginStream());

    app.Click(cmdClearLog);
    ASSERT_TRUE(WaitUntil([&] { return app.Log().empty(); }));
    app.Click(cmdRange);  // 3: the open fails
    HWND box = app.WaitForBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), "Failed to Open the disc");
    EXPECT_EQ(WindowText(box), "Fatal Error");
    AnswerDialog(box, IDOK);
    ASSERT_TRUE(app.WaitIdle());
    EXPECT_EQ(Messages(app.Log()),
              (std::vector<std::string> {"Checking Extraction Path...",
                                         " *** Destination: '" + out.path().string() + "\\'; Prefix: 'range'",
                                         "Opening Disc...", "FATAL ERROR: Failed to Open the disc."}));
    EXPECT_EQ(FolderEntries(out.path().string()), std::vector<std::string> {kStreamName});

    // The list buttons answer, and the fourth job opens the disc and copies the range.
    app.Click(cmdCNone);
    EXPECT_TRUE(WaitUntil([&] { return !app.Rows()[0].checked; }));
    app.SetText(txtFSect, "0");
    ASSERT_TRUE(RunJob(app, cmdRange));
    const std::string range = ReadBytes(out.File("range_0_63.bin"));
    ASSERT_EQ(range.size(), 64u * 2048);
    EXPECT_TRUE(range.substr(0, 16 * 2048) == PluginDiscBytes(0, 16 * 2048));
    ASSERT_TRUE(app.Close());

    const std::string file = ReadBytes(folder.File("log.txt"));
    EXPECT_EQ(Count(file, "] Opening Disc...\r\n"), 4u) << file;
    EXPECT_EQ(Count(file, "] FATAL ERROR: Failed to Open the disc.\r\n"), 1u) << file;
    EXPECT_EQ(Count(file, "] Closing disc...\r\n"), 3u) << file;
    EXPECT_EQ(ReadBytes(folder.File("third.dll.trace")),
              "init\nopen\nclose\nopen\nclose\nopen\nclose\nopen\nclose\nshutdown\n");
}

// Another program holds log.txt open without sharing: the program cannot keep its log, says so
// with the system's reason and ends, leaving the old log as it was.
TEST_F(Faults, LogFileLockedByAnotherProgramIsReportedAndKeptWhole) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.AddProgram());
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "disc.dll"));
    const std::string older = "[10:00:00] Opening Disc...\r\n";
    WriteFile(folder.File("log.txt"), older);
    HANDLE lock = CreateFileA(folder.File("log.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    Reelhound app(folder);
    HWND box = app.StartExpectingDialog();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), text::kNoLogFile + platform::SystemErrorText(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(WindowText(box), text::kProgramName);
    AnswerDialog(box, IDOK);
    DWORD code = 0;
    ASSERT_TRUE(app.Program().WaitForExit(15000, &code));
    EXPECT_NE(code, 0u);
    CloseHandle(lock);
    EXPECT_EQ(ReadBytes(folder.File("log.txt")), older);
    EXPECT_EQ(ReadBytes(folder.File("disc.dll.trace")), "init\nshutdown\n");
}

// Folders where a list file and a range file should go: the list export and import say they could
// not write or read and name the file, the range job logs that it cannot open its file; the folders and what is in
// them stay, and the next export and job write their files.
TEST_F(Faults, FoldersInTheWayOfOutputFilesAreReportedAndKept) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.AddProgram());
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "disc.dll"));
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(RunJob(app, cmdStart));
    ASSERT_EQ(app.RowCount(), 1);

    testsupport::TempDir out;
    const std::string blocked = out.File("disc1.fls");
    std::filesystem::create_directory(blocked);
    WriteFile(blocked + "\\keep.txt", "kept");
    app.Click(cmdExport);
    ASSERT_TRUE(app.AnswerFileDialog(out.File("disc1")));  // ".fls" is added to a name without a dot
    HWND box = app.WaitForBox();
    ASSERT_NE(box, nullptr);
    const std::string said = MessageBoxText(box);
    EXPECT_EQ(said.rfind(std::string(text::kListWriteFailed) + blocked + text::kReason, 0), 0u) << said;
    EXPECT_GT(said.size(), std::string(text::kListWriteFailed).size() + blocked.size() + 16);  // a reason follows
    AnswerDialog(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    EXPECT_EQ(FolderEntries(blocked), std::vector<std::string> {"keep.txt"});
    EXPECT_EQ(app.RowCount(), 1);

    // The same name to import from: nothing is read, and the list stays as it was.
    app.Click(cmdImport);
    ASSERT_TRUE(app.AnswerFileDialog(out.File("disc1")));
    box = app.WaitForBox();
    ASSERT_NE(box, nullptr);
    const std::string read = MessageBoxText(box);
    EXPECT_EQ(read.rfind(std::string(text::kListReadFailed) + blocked + text::kReason, 0), 0u) << read;
    AnswerDialog(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
    EXPECT_EQ(app.RowCount(), 1);
    EXPECT_EQ(FolderEntries(blocked), std::vector<std::string> {"keep.txt"});

    app.Click(cmdExport);
    ASSERT_TRUE(app.AnswerFileDialog(out.File("disc2")));
    EXPECT_TRUE(WaitUntil([&] { return ReadBytes(out.File("disc2.fls")) == "\"S3_100\",3,100,5000\r\n"; }))
        << ReadBytes(out.File("disc2.fls"));

    const std::string rangeFile = out.File("range_0_2.bin");
    std::filesystem::create_directory(rangeFile);
    WriteFile(rangeFile + "\\keep.txt", "kept");
    SetDetect(app, false);
    app.SetText(txtEPath, out.path().string() + "\\");
    app.SetText(txtFSect, "0");
    app.SetText(txtLSect, "2");
    ASSERT_TRUE(RunJob(app, cmdRange));
    const auto lines = Messages(app.Log());
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()),
              (std::vector<std::string> {"Extracting to '" + rangeFile + "'...",
                                         "ERROR: Cannot Open file. A folder has this name.",
                                         "Extraction failed: 1 of 1 files could not be written.", "Closing disc...",
                                         "Done."}));
    EXPECT_EQ(TakeBox(app), "Reelhound: Extraction failed: 1 of 1 files could not be written.");
    EXPECT_TRUE(NoBoxOpen(app));
    EXPECT_EQ(FolderEntries(rangeFile), std::vector<std::string> {"keep.txt"});

    app.Click(cmdCAll);
    ASSERT_TRUE(WaitUntil([&] { return app.Rows()[0].checked; }));
    ASSERT_TRUE(RunJob(app, cmdExtract));
    EXPECT_TRUE(ReadBytes(out.File(kStreamName)) == PluginStream());

    // A save path on a drive that is not there: the folder cannot be made after "Yes", and the
    // file's error line gives the system's reason; the job ends failed, with a box.
    app.SetText(txtEPath, "Q:\\FMV\\");
    app.Click(cmdClearLog);
    ASSERT_TRUE(WaitUntil([&] { return app.Log().empty(); }));
    app.Click(cmdExtract);
    HWND create = app.WaitForBox();
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(WindowText(create), "Path Check");
    AnswerDialog(create, IDYES);
    EXPECT_EQ(TakeBox(app), "Reelhound: Extraction failed: 1 of 1 files could not be written.");
    ASSERT_TRUE(app.WaitIdle());
    const auto missing = Messages(app.Log());
    const auto error = std::find_if(missing.begin(), missing.end(),
                                    [](const std::string& line) { return line.rfind("ERROR: ", 0) == 0; });
    ASSERT_NE(error, missing.end()) << app.Log();
    const std::string cannot = "ERROR: Cannot Open file. ";
    EXPECT_EQ(error->rfind(cannot, 0), 0u) << *error;
    EXPECT_GT(error->size(), cannot.size() + 4) << *error;  // the system's reason follows
    EXPECT_EQ(missing[missing.size() - 3], "Extraction failed: 1 of 1 files could not be written.");
    EXPECT_EQ(Count(app.Log(), "Extraction Finished."), 0u);
    ASSERT_TRUE(app.Close());
}

// The registry refuses the settings (a volatile key where they belong takes no lasting values):
// the first refusal is said once, with the system's reason, and the window works on with the
// choices made in it.
TEST_F(Faults, SettingsTheRegistryRefusesAreSaidOnceAndTheWindowWorksOn) {
    ClearSettings();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quillmoor.Reelhound", 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ProgramFolder folder;
    ASSERT_TRUE(folder.AddProgram());
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "disc.dll"));
    Reelhound app(folder);
    HWND box = app.StartExpectingDialog();  // the first start stores the plugin's name
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box),
              text::kSettingsWriteFailed + platform::SystemErrorText(ERROR_CHILD_MUST_BE_VOLATILE));
    EXPECT_EQ(WindowText(box), text::kProgramName);
    AnswerDialog(box, IDOK);
    ASSERT_TRUE(app.WaitForMainWindow());
    EXPECT_EQ(WindowText(app.Item(cboPlugins)), "Test Disc v1.5");
    EXPECT_TRUE(app.Checked(optUser));

    for (int choice : {chkAlternative, optFull, chkScrollCon}) app.Click(choice);
    ASSERT_TRUE(WaitUntil([&] {
        return app.Checked(chkAlternative) && app.Checked(optFull) && !app.Checked(chkScrollCon);
    }));
    EXPECT_EQ(app.WaitForBox(1500), nullptr);  // said once a run
    app.Click(cmdStart);  // method 2, as chosen
    ASSERT_TRUE(app.WaitForLog("Done searching. Streams Found: 1"));
    ASSERT_TRUE(app.WaitIdle());
    // The short track list of method 2.
    EXPECT_NE(app.Log().find("]  * 1: 0 - 97 - 00:02:0000\r\n"), std::string::npos) << app.Log();
    DWORD code = 99;
    PostMessageA(app.Window(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(app.Program().WaitForExit(20000, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(StoredSetting("Reader"), std::nullopt);
    EXPECT_EQ(StoredSetting("Alternate"), std::nullopt);
    EXPECT_NE(ReadBytes(folder.File("log.txt")).find("] Done searching. Streams Found: 1\r\n"), std::string::npos);
}

}  // namespace
