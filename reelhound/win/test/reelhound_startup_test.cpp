// Reelhound.exe from outside: start-up with its plugins and settings, the plugin buttons and
// plugins that fail.

#include <gtest/gtest.h>

#include <fstream>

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

// Each test builds a program folder of its own, starts Reelhound.exe in it and judges the run by
// what shows outside the process: control states, message boxes, stored settings, log.txt and the
// trace files of the test plugins. Settings, plugins and obstacles are put in place before the
// start, because start-up is where they take effect. The settings outlive a run and are common to
// the tests, so the fixture clears them on both sides of each one. The program answers clicks in
// its own time, so results are polled with WaitUntil. Traces are compared as whole texts, which
// fixes both the order and the number of plugin calls.
std::string SelectedPlugin(const Reelhound& app) {
    // A drop-down list's window text is its selected entry.
    return WindowText(app.Item(cboPlugins));
}

// The trace lies beside the plugin under its name in the folder, not the test plugin's own:
// rhtest_second.dll added as b.dll is read from b.dll.trace. It holds one line per call, and a
// plugin that was not called is expected to give an empty text.
std::string Trace(const ProgramFolder& folder, const std::string& dll) {
    return ReadBytes(folder.File(dll + ".trace"));
}

class Startup : public ::testing::Test {
protected:
    // Clearing before the test as well as after it keeps choices left by an interrupted run from
    // passing for defaults.
    void SetUp() override { ClearSettings(); }
    void TearDown() override { ClearSettings(); }
};

TEST_F(Startup, WithoutAUsablePluginSaysSoAndEndsWithoutALog) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> plugins;  // test plugin, name in the folder
    };
    // DLLs that do not qualify must lead to the same outcome as no plugin at all, so both cases
    // share the checks below.
    const Case cases[] = {
        {"wrapper only", {}},
        {"no CDVD plugin of interface 3",
         {{"rhtest_gsplugin.dll", "gs.dll"}, {"rhtest_v5.dll", "v5.dll"}, {"rhtest_notplugin.dll", "x.dll"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder folder;
        ASSERT_TRUE(folder.AddProgram());
        for (const auto& [plugin, as] : c.plugins) ASSERT_TRUE(folder.AddTestPlugin(plugin, as));
        Reelhound app(folder);
        // The message box comes instead of the main window, so a plain Start, which expects that
        // window, would not fit here.
        HWND box = app.StartExpectingDialog();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(WindowText(box), text::kProgramName);
        EXPECT_EQ(MessageBoxText(box), text::kNoPlugin);
        // The box holds the program up; it has to be answered before the exit can be waited for.
        AnswerDialog(box, IDOK);
        DWORD code = 0;
        ASSERT_TRUE(app.Program().WaitForExit(15000, &code));
        EXPECT_NE(code, 0u);
        // No log file means that the search for a plugin comes before log.txt is created.
        EXPECT_FALSE(FileThere(folder.File("log.txt")));
    }
}

TEST_F(Startup, WithoutTheWrapperSaysWhyAndEnds) {
    ProgramFolder folder;
    // Only the executable is added; AddProgram would bring the wrapper along and the failure would
    // not occur.
    ASSERT_TRUE(folder.Add("Reelhound.exe"));
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "disc.dll"));
    Reelhound app(folder);
    HWND box = app.StartExpectingDialog();
    ASSERT_NE(box, nullptr);
    // rfind with position 0 can match only at the start, so this is a "begins with" test; the rest
    // of the message gives the reason and is left open.
    EXPECT_EQ(MessageBoxText(box).rfind(text::kNoReader, 0), 0u) << MessageBoxText(box);
    EXPECT_NE(MessageBoxText(box).find("reader.dll"), std::string::npos);
    AnswerDialog(box, IDOK);
    ASSERT_TRUE(app.Program().WaitForExit(15000));
    EXPECT_FALSE(FileThere(folder.File("log.txt")));
    // The plugin itself is usable, yet its trace is empty: the missing wrapper ends the program
    // before any plugin is initialised.
    EXPECT_EQ(Trace(folder, "disc.dll"), "");
}

TEST_F(Startup, LogFileThatCannotBeCreatedEndsTheProgram) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.AddProgram());
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "disc.dll"));
    // Windows creates no file under a name that a directory holds, so this makes the log fail
    // whatever rights the account has. It must be done before the start.
    ASSERT_TRUE(CreateDirectoryA(folder.File("log.txt").c_str(), nullptr));  // a folder in its place
    Reelhound app(folder);
    HWND box = app.StartExpectingDialog();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box).rfind(text::kNoLogFile, 0), 0u) << MessageBoxText(box);
    AnswerDialog(box, IDOK);
    DWORD code = 0;
    ASSERT_TRUE(app.Program().WaitForExit(15000, &code));
    EXPECT_NE(code, 0u);
    // The plugin was initialised before the log, and is shut down on the way out.
    EXPECT_EQ(Trace(folder, "disc.dll"), "init\nshutdown\n");
}

TEST_F(Startup, FirstStartShowsTheDefaultsAndStoresThem) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.AddProgram());
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "disc.dll"));
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());

    EXPECT_EQ(WindowText(app.Window()), "Quillmoor's Reelhound - Beta 05 -  \"New Look\"");
    EXPECT_EQ(SelectedPlugin(app), "Test Disc v1.5");
    EXPECT_FALSE(app.Checked(chkAlternative));
    EXPECT_TRUE(app.Checked(chkDetectSectors));
    EXPECT_TRUE(app.Checked(chkAnimation));
    EXPECT_TRUE(app.Checked(chkBlackBg));
    EXPECT_TRUE(app.Checked(chkScrollCon));
    EXPECT_TRUE(app.Checked(optUser));
    EXPECT_FALSE(app.Checked(optFull));
    EXPECT_EQ(app.Text(txtFSect), "0");
    EXPECT_EQ(app.Text(txtLSect), "0");
    EXPECT_EQ(app.Text(txtEPath), "C:\\FMV\\");
    EXPECT_EQ(app.Log(), "Press 'Start' to begin...\r\n");
    EXPECT_FALSE(app.Enabled(cmdStop));
    EXPECT_TRUE(app.Enabled(cmdStart));
    // These two are written by the start itself, without a click: the range choice because nothing
    // valid was stored, and the plugin because the first one was taken.
    EXPECT_EQ(StoredSetting("FullSectors"), "FALSE");
    EXPECT_EQ(StoredSetting("Reader"), "disc.dll");
    EXPECT_EQ(StoredSetting("Alternate"), std::nullopt);  // only clicks store the check boxes

    // Stop with no job does nothing visible.
    app.Click(cmdStop);
    // Stop leaves nothing to wait for, so a second click with a visible effect follows it; the
    // emptied log shows that the window still answers.
    app.Click(cmdClearLog);
    EXPECT_TRUE(WaitUntil([&] { return app.Log().empty(); }));
    EXPECT_FALSE(app.Enabled(cmdStop));

    ASSERT_TRUE(app.Close());
    EXPECT_TRUE(FileThere(folder.File("log.txt")));
    EXPECT_EQ(Trace(folder, "disc.dll"), "init\nshutdown\n");
}

// The stored values mix valid texts with near misses, so the states read at start differ from the
// defaults in both directions. The clicks then turn each of them round.
TEST_F(Startup, StoredChoicesAreReadAndClicksStoreThem) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.AddProgram());
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "a.dll"));
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_second.dll", "b.dll"));
    StoreSetting("Reader", "B.DLL");  // differs only in letter case
    StoreSetting("Alternate", "TRUE");
    StoreSetting("Animation", "FALSE");
    StoreSetting("BlackBg", "true");  // only "TRUE" checks a box
    StoreSetting("DetectSectors", "FALSE");
    StoreSetting("ScrollCon", "TRUE");
    StoreSetting("FullSectors", "true");  // neither text: replaced by FALSE
    StoreSetting("SavePath", "D:\\Movies\\game");

    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.Text(txtEPath), "D:\\Movies\\game");
    EXPECT_EQ(SelectedPlugin(app), "Second Disc v1.5");
    EXPECT_TRUE(app.Checked(chkAlternative));
    EXPECT_FALSE(app.Checked(chkAnimation));
    EXPECT_FALSE(app.Checked(chkBlackBg));
    EXPECT_FALSE(app.Checked(chkDetectSectors));
    EXPECT_TRUE(app.Checked(chkScrollCon));
    EXPECT_TRUE(app.Checked(optUser));
    EXPECT_EQ(StoredSetting("FullSectors"), "FALSE");
    // The name is matched without regard to letter case, but a match does not rewrite the stored
    // text, so the capitals stay.
    EXPECT_EQ(StoredSetting("Reader"), "B.DLL");
    EXPECT_EQ(Trace(folder, "b.dll"), "init\n");
    // Only the chosen plugin is initialised; a.dll is in the list too and must stay untouched
    // until it is picked.
    EXPECT_EQ(Trace(folder, "a.dll"), "");

    struct Click {
        int control;
        const char* setting;
        const char* expected;
    };
    // Each check box entry expects the opposite of the state asserted above: BlackBg was read as
    // unchecked, so its click stores TRUE. The two option buttons share one setting and their
    // order matters: optUser is already on with FALSE stored, so clicking it first would show no
    // change.
    const Click clicks[] = {
        {chkAlternative, "Alternate", "FALSE"}, {chkAnimation, "Animation", "TRUE"},
        {chkBlackBg, "BlackBg", "TRUE"},        {chkDetectSectors, "DetectSectors", "TRUE"},
        {chkScrollCon, "ScrollCon", "FALSE"},   {optFull, "FullSectors", "TRUE"},
        {optUser, "FullSectors", "FALSE"},
    };
    for (const Click& c : clicks) {
        app.Click(c.control);
        // A setting that is not stored compares unequal to any text, so the wait goes on until the
        // value is really there.
        EXPECT_TRUE(WaitUntil([&] { return StoredSetting(c.setting) == c.expected; })) << c.setting;
    }

    // Picking the other plugin shuts the old one down first and stores the pick.
    app.PickPlugin(0);
    EXPECT_TRUE(WaitUntil([&] { return StoredSetting("Reader") == "a.dll"; }));
    EXPECT_TRUE(WaitUntil([&] { return Trace(folder, "a.dll") == "init\n"; }));
    // No wait is needed here: the old plugin is shut down before the new one is initialised, so
    // once a.dll shows its init, this line must already be written.
    EXPECT_EQ(Trace(folder, "b.dll"), "init\nshutdown\n");
    // The save path is kept with the settings when the window closes.
    app.SetText(txtEPath, "E:\\FMV\\");
    ASSERT_TRUE(app.Close());
    EXPECT_EQ(Trace(folder, "a.dll"), "init\nshutdown\n");
    // Read only after Close, since it is the closing that stores the path.
    EXPECT_EQ(StoredSetting("SavePath"), "E:\\FMV\\");
}

TEST_F(Startup, StoredPluginThatIsGoneIsReplacedByTheFirst) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.AddProgram());
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "disc.dll"));
    StoreSetting("Reader", "gone.dll");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(SelectedPlugin(app), "Test Disc v1.5");
    // The replacement is stored as well, so the name of the missing plugin does not come back at
    // the next start.
    EXPECT_EQ(StoredSetting("Reader"), "disc.dll");
    ASSERT_TRUE(app.Close());
}

TEST_F(Startup, PluginButtonsReachThePlugin) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.AddProgram());
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "disc.dll"));
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_failopen.dll", "failopen.dll"));
    StoreSetting("Reader", "disc.dll");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    app.Click(cmdConfig);
    app.Click(cmdAbout);
    // Comparing the whole trace shows that each button reached the plugin exactly once, in the
    // order of the clicks, and that nothing else was called.
    EXPECT_TRUE(WaitUntil([&] { return Trace(folder, "disc.dll") == "init\nconfigure\nabout\n"; }))
        << Trace(folder, "disc.dll");

    struct Case {
        int entry;
        const char* expected;
    };
    for (const Case& c : {Case {0, "Test returned: 0"}, Case {1, "Test returned: -1"}}) {
        app.PickPlugin(c.entry);
        app.Click(cmdTest);
        HWND box = app.WaitForBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(MessageBoxText(box), c.expected);
        EXPECT_EQ(WindowText(box), text::kProgramName);
        // The box must be closed before the next round picks another plugin and waits for a box of
        // its own.
        AnswerDialog(box, IDOK);
    }
    ASSERT_TRUE(app.Close());
}

TEST_F(Startup, FailingInitIsReportedAndJobsStillRun) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.AddProgram());
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_failinit.dll", "failinit.dll"));
    Reelhound app(folder);
    HWND box = app.StartExpectingDialog();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), text::kInitFailed);
    EXPECT_EQ(WindowText(box), text::kProgramName);
    AnswerDialog(box, IDOK);
    // The box appears during start-up, before the main window is ready for use, so the window is
    // waited for only once the box is answered.
    ASSERT_TRUE(app.WaitForMainWindow());

    // The plugin counts as initialised all the same; its disc opens and holds one stream.
    app.Click(cmdStart);
    ASSERT_TRUE(app.WaitForLog("Done searching. Streams Found: 1"));
    ASSERT_TRUE(app.WaitIdle());
    const auto rows = app.Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].segment, "3");
    EXPECT_EQ(rows[0].offset, "100");
    EXPECT_EQ(rows[0].length, "5000");
    ASSERT_TRUE(app.Close());
}

TEST_F(Startup, FailingOpenIsReportedAndTheJobEnds) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.AddProgram());
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_failopen.dll", "failopen.dll"));
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    testsupport::TempDir out;
    app.SetText(txtEPath, out.path().string() + "\\");
    // A search and a range extraction both have to open the disc, so each must report the failure
    // and return to idle by itself.
    for (int job : {cmdStart, cmdRange}) {
        app.Click(job);
        HWND box = app.WaitForBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(MessageBoxText(box), "Failed to Open the disc");
        EXPECT_EQ(WindowText(box), "Fatal Error");
        AnswerDialog(box, IDOK);
        ASSERT_TRUE(app.WaitIdle());
    }
    const std::string log = app.Log();
    // The text begins at the bracket that closes the time stamp, so the time need not be known.
    EXPECT_NE(log.find("] FATAL ERROR: Failed to Open the disc.\r\n"), std::string::npos) << log;
    // The log does not mention closing, although the trace below shows that the plugin's close was
    // called.
    EXPECT_EQ(log.find("Closing disc..."), std::string::npos) << log;
    ASSERT_TRUE(app.Close());
    // Every failed open is followed by a close of the plugin's disc.
    EXPECT_EQ(Trace(folder, "failopen.dll"), "init\nopen\nclose\nopen\nclose\nshutdown\n");
}

TEST_F(Startup, FailingReadsGoUnnoticedAndTheJobFinishes) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.AddProgram());
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_failread.dll", "failread.dll"));
    StoreSetting("DetectSectors", "FALSE");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    testsupport::TempDir out;
    app.SetText(txtLSect, "19");
    app.SetText(txtFSect, "10");
    app.SetText(txtEPath, out.path().string() + "\\");
    app.Click(cmdRange);
    ASSERT_TRUE(app.WaitForLog("Extraction Finished."));
    ASSERT_TRUE(app.WaitIdle());
    // The plugin's buffer after a failed read holds 0xEE bytes; they are written as they are.
    const std::string range = ReadBytes(out.File("range_10_19.bin"));
    // The range includes both ends: sectors 10 to 19 are ten sectors of 2048 bytes, 20480 bytes in
    // all. The file name carries the same two numbers.
    EXPECT_EQ(range, std::string(10 * 2048, '\xEE'));
    app.Click(cmdStart);
    ASSERT_TRUE(app.WaitForLog("Done searching. Streams Found: 0"));
    ASSERT_TRUE(app.WaitIdle());
    ASSERT_TRUE(app.Close());
}

TEST_F(Startup, ListButtonsActOnEveryRow) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.AddProgram());
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "disc.dll"));
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    // Gives one character per row in list order, so "-x-x" means that rows 1 and 3 are checked and
    // the whole list is compared at once.
    auto checks = [&] {
        std::string marks;
        for (const auto& row : app.Rows()) marks += row.checked ? 'x' : '-';
        return marks;
    };
    // On an empty list every button does nothing.
    for (int button : {cmdCAll, cmdCNone, cmdCInvert, cmdCSel, cmdClearList}) app.Click(button);
    EXPECT_EQ(app.RowCount(), 0);

    testsupport::TempDir lists;
    const std::string list = lists.File("four.fls");
    {
        // The inner block closes the stream, so the file is complete on disk before the program
        // reads it. Binary mode keeps each \r\n as written.
        std::ofstream out(list, std::ios::binary);
        // Six lines make four rows: the second S1_0 repeats a key and "broken" is no record, which
        // leaves S1_0, S2_0, S3_5 and S4_0.
        out << "\"S1_0\",1,0,10\r\n\"S2_0\",2,0,20\r\n\"S1_0\",9,9,99\r\n\"S3_5\",3,5,30\r\nbroken\r\n\"S4_0\",4,0,40\r\n";
    }
    app.Click(cmdImport);
    ASSERT_TRUE(app.AnswerFileDialog(list));
    // The repeated key and the broken line are skipped: the first record of a key wins.
    ASSERT_TRUE(WaitUntil([&] { return app.RowCount() == 4; }));
    const auto rows = app.Rows();
    // The length tells the two S1_0 records apart: 10 is the first one's, 99 would be the
    // second's.
    EXPECT_EQ(rows[0].length, "10");
    // S3_5 sits at index 2, right after S2_0, so the skipped duplicate between them left no empty
    // row.
    EXPECT_EQ(rows[2].segment, "3");
    EXPECT_EQ(rows[2].offset, "5");
    EXPECT_EQ(checks(), "----");

    struct Step {
        int button;
        const char* marks;
    };
    // Rows 1 and 3 are selected once, before the steps; the later marks hold only if the buttons
    // leave the selection alone.
    app.SelectRow(1, true);
    app.SelectRow(3, true);
    // Each step starts from the marks the one before it left. From "----", cmdCSel gives "-x-x",
    // the first invert gives "x-x-" and the second brings "-x-x" back; the last cmdCAll then
    // starts from a mixed list.
    const Step steps[] = {{cmdCAll, "xxxx"}, {cmdCNone, "----"}, {cmdCSel, "-x-x"},
                          {cmdCInvert, "x-x-"}, {cmdCInvert, "-x-x"}, {cmdCAll, "xxxx"}};
    for (const Step& step : steps) {
        app.Click(step.button);
        EXPECT_TRUE(WaitUntil([&] { return checks() == step.marks; })) << step.marks << " got " << checks();
    }
    app.SelectRow(1, false);
    app.SelectRow(3, false);
    app.Click(cmdCSel);  // nothing selected: every row unchecked
    EXPECT_TRUE(WaitUntil([&] { return checks() == "----"; })) << checks();
    app.Click(cmdClearList);
    EXPECT_TRUE(WaitUntil([&] { return app.RowCount() == 0; }));
    ASSERT_TRUE(app.Close());
}

TEST_F(Startup, LogBoxKeepsTheUsersSelectionUnlessScrolling) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.AddProgram());
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "disc.dll"));
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    HWND box = app.Item(txtLog);
    auto selection = [&] {
        // EM_GETSEL returns the start of the selection in the low word and its end in the high
        // word, so positions are compared as 16-bit values.
        const LRESULT packed = SendMessageA(box, EM_GETSEL, 0, 0);
        return std::make_pair(LOWORD(packed), HIWORD(packed));
    };
    // The log is not cleared between the first two searches, so waiting for the line alone would
    // be satisfied by the earlier run. Counting its occurrences waits for the given round:
    // search(2) returns only when the line stands there twice.
    auto search = [&](int round) {
        app.Click(cmdStart);
        return WaitUntil([&] {
            // Both counters start afresh at each poll, because the whole log is read and counted
            // again.
            size_t count = 0, at = 0;
            const std::string log = app.Log();
            while ((at = log.find("Done searching.", at)) != std::string::npos) ++count, ++at;
            return static_cast<int>(count) == round;
        }, 60000) && app.WaitIdle();
    };

    app.Click(chkScrollCon);
    ASSERT_TRUE(WaitUntil([&] { return !app.Checked(chkScrollCon); }));
    // Characters 2 to 7 stand for a selection made by the user, which the lines added by the
    // search must not move.
    SendMessageA(box, EM_SETSEL, 2, 7);
    ASSERT_TRUE(search(1));
    EXPECT_EQ(selection(), std::make_pair(WORD {2}, WORD {7}));
    EXPECT_EQ(SendMessageA(box, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

    app.Click(chkScrollCon);
    ASSERT_TRUE(WaitUntil([&] { return app.Checked(chkScrollCon); }));
    ASSERT_TRUE(search(2));
    const WORD end = static_cast<WORD>(app.Log().size());
    // With scrolling on, the selection is empty and stands behind the last character, so its start
    // and its end both equal the length of the log.
    EXPECT_EQ(selection(), std::make_pair(end, end));
    EXPECT_GT(SendMessageA(box, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

    // After Clear Log the next line starts at the top; log.txt keeps the whole run.
    app.Click(cmdClearLog);
    ASSERT_TRUE(WaitUntil([&] { return app.Log().empty(); }));
    app.Click(cmdStart);
    ASSERT_TRUE(app.WaitForLog("Done searching."));
    ASSERT_TRUE(app.WaitIdle());
    const std::string log = app.Log();
    EXPECT_EQ(log.substr(0, 1), "[");
    // The stamp is "[", eight characters of time and "]", which puts the closing bracket at index
    // 9; the 17 characters from there are the rest of the line.
    EXPECT_EQ(log.substr(9, 17), "] Opening Disc...");
    ASSERT_TRUE(app.Close());
    // Read after Close, when the program has finished with the file.
    const std::string file = ReadBytes(folder.File("log.txt"));
    size_t searches = 0, at = 0;
    while ((at = file.find("] Done searching. Streams Found: 1\r\n", at)) != std::string::npos) ++searches, ++at;
    // Two rounds before Clear Log and one after it: clearing empties the box but takes nothing out
    // of the file.
    EXPECT_EQ(searches, 3u);
}

TEST_F(Startup, AnimationDrawsOnlyWhileEnabledAndClearBlanksIt) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.AddProgram());
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "disc.dll"));
    // The animation is on by default, so it has to be switched off before the start for the area
    // to stay untouched.
    StoreSetting("Animation", "FALSE");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    HWND panel = app.Item(picAni);
    // That nothing is drawn cannot be polled for, so the test gives the animation half a second in
    // which a wrong picture would show.
    Sleep(500);
    EXPECT_EQ(LitPixels(panel), 0);  // off at start: the area stays black

    app.Click(chkAnimation);
    EXPECT_TRUE(WaitUntil([&] { return StoredSetting("Animation") == "TRUE"; }));
    // The picture changes all the time, so only a lower bound on its lit pixels is asked for, not
    // an exact number.
    EXPECT_TRUE(WaitUntil([&] { return LitPixels(panel) > 200; }, 5000)) << LitPixels(panel);

    app.Click(chkAnimation);
    EXPECT_TRUE(WaitUntil([&] { return StoredSetting("Animation") == "FALSE"; }));
    // The short pause lets drawing come to rest before the count that the later one must equal.
    Sleep(200);
    const int frozen = LitPixels(panel);
    Sleep(500);
    EXPECT_EQ(LitPixels(panel), frozen);  // disabled: the picture stays as it was
    app.Click(cmdClearAnimation);
    EXPECT_TRUE(WaitUntil([&] { return LitPixels(panel) == 0; }));
    Sleep(500);
    EXPECT_EQ(LitPixels(panel), 0);  // cleared while off: stays empty
    ASSERT_TRUE(app.Close());
}

TEST_F(Startup, InformationBoxesAndExit) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.AddProgram());
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "disc.dll"));
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    app.Click(cmdPathsNote);
    HWND note = app.WaitForBox();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(WindowText(note), "Note about paths");
    EXPECT_EQ(MessageBoxText(note),
              "All the characters after the last '\\' will be used as a prefix instead of 'stream'.\r\n\r\n"
              "So if you enter 'c:\\FMV\\mygame' the program will save the files as mygame_sector_offset.mpg\r\n\r\n"
              "If the path ends with a '\\', then the program will use the default 'stream' prefix.");
    AnswerDialog(note, IDOK);
    // The old box must be gone before the next button is clicked, or the next wait for a box could
    // find this one again.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(note); }));

    app.Click(cmdCredits);
    HWND credits = app.WaitForBox();
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(WindowText(credits), "About...");
    EXPECT_NE(testsupport::FindControlByText(credits, "Button", "Cancel"), nullptr);
    AnswerDialog(credits, IDCANCEL);  // Cancel opens nothing
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(credits); }));

    app.Click(cmdExit);
    // Starting from 99 makes sure that the 0 checked below was set by the wait and is not just the
    // initial value.
    DWORD code = 99;
    ASSERT_TRUE(app.Program().WaitForExit(15000, &code));
    EXPECT_EQ(code, 0u);
    // Leaving through the Exit button must shut the plugin down just as closing the window does.
    EXPECT_EQ(Trace(folder, "disc.dll"), "init\nshutdown\n");
}

}  // namespace
