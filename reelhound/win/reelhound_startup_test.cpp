// Reelhound.exe from outside: start-up with its plugins and settings, the plugin buttons and
// plugins that fail.

#include <gtest/gtest.h>

#include "reelhound/win/gui_harness.h"
#include "reelhound/win/texts.h"
#include "tests/support/temp_dir.h"

using namespace rhwin;
using namespace rhwin::test;
using testsupport::AnswerDialog;
using testsupport::MessageBoxText;
using testsupport::WaitUntil;
using testsupport::WindowText;

namespace {

std::string SelectedPlugin(const Reelhound& app) {
    // A drop-down list's window text is its selected entry.
    return WindowText(app.Item(cboPlugins));
}

// The calls a test plugin received, one per line, from the trace file named after the plugin's
// name in the folder.
std::string Trace(const ProgramFolder& folder, const std::string& dll) {
    return ReadBytes(folder.File(dll + ".trace"));
}

// Settings are kept outside the program folder, so a fresh folder does not reset them; clearing
// before and after keeps one test's choices out of the next.
class Startup : public ::testing::Test {
protected:
    void SetUp() override { ClearSettings(); }
    void TearDown() override { ClearSettings(); }
};

// Starts the program with nothing it can offer and expects a message box in place of the main
// window, then an end with a failure code.
TEST_F(Startup, WithoutAUsablePluginSaysSoAndEndsWithoutALog) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> plugins;  // test plugin, name in the folder
    };
    // The three extra DLLs must all be passed over, so the second case has to end just like the
    // wrapper alone.
    const Case cases[] = {
        {"wrapper only", {}},
        {"no CDVD plugin of interface 3",
         {{"rhtest_gsplugin.dll", "gs.dll"}, {"rhtest_v5.dll", "v5.dll"}, {"rhtest_notplugin.dll", "x.dll"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder folder;
        ASSERT_TRUE(folder.Add("Reelhound.exe"));
        ASSERT_TRUE(folder.Add("reader.dll"));
        for (const auto& [plugin, as] : c.plugins) ASSERT_TRUE(folder.AddTestPlugin(plugin, as));
        Reelhound app(folder);
        HWND box = app.StartExpectingDialog();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(WindowText(box), text::kProgramName);
        EXPECT_EQ(MessageBoxText(box), text::kNoPlugin);
        AnswerDialog(box, IDOK);
        DWORD code = 0;
        ASSERT_TRUE(app.Program().WaitForExit(15000, &code));
        EXPECT_NE(code, 0u);
        EXPECT_FALSE(FileThere(folder.File("log.txt")));
    }
}

// Leaves reader.dll out while a good plugin is present: the plugin can be reached only through the
// wrapper, so the program has to give up.
TEST_F(Startup, WithoutTheWrapperSaysWhyAndEnds) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.Add("Reelhound.exe"));
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "disc.dll"));
    Reelhound app(folder);
    HWND box = app.StartExpectingDialog();
    ASSERT_NE(box, nullptr);
    // rfind from position 0 tests for a prefix: the rest of the message holds the system's own
    // error text, which is not compared.
    EXPECT_EQ(MessageBoxText(box).rfind(text::kNoReader, 0), 0u) << MessageBoxText(box);
    EXPECT_NE(MessageBoxText(box).find("reader.dll"), std::string::npos);
    AnswerDialog(box, IDOK);
    ASSERT_TRUE(app.Program().WaitForExit(15000));
    EXPECT_FALSE(FileThere(folder.File("log.txt")));
    EXPECT_EQ(Trace(folder, "disc.dll"), "");
}

// With the settings cleared, start-up has to choose the only plugin, show its defaults and write
// back just some of them.
TEST_F(Startup, FirstStartShowsTheDefaultsAndStoresThem) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.Add("Reelhound.exe"));
    ASSERT_TRUE(folder.Add("reader.dll"));
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "disc.dll"));
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());

    EXPECT_EQ(WindowText(app.Window()), "Quillmoor's Reelhound - Beta 05 -  \"New Look\"");
    // The version is built from two bytes of the plugin's answer, 1 and 5 here.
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
    EXPECT_EQ(StoredSetting("FullSectors"), "FALSE");
    EXPECT_EQ(StoredSetting("Reader"), "disc.dll");
    EXPECT_EQ(StoredSetting("Alternate"), std::nullopt);  // only clicks store the check boxes

    // Stop with no job does nothing visible.
    app.Click(cmdStop);
    app.Click(cmdClearLog);
    // The emptied log shows that the window has got past these clicks before Stop is looked at
    // again.
    EXPECT_TRUE(WaitUntil([&] { return app.Log().empty(); }));
    EXPECT_FALSE(app.Enabled(cmdStop));

    ASSERT_TRUE(app.Close());
    EXPECT_TRUE(FileThere(folder.File("log.txt")));
    // Probing for the list leaves no mark: one init for the chosen plugin and one shutdown at the
    // end.
    EXPECT_EQ(Trace(folder, "disc.dll"), "init\nshutdown\n");
}

// Seeds the settings with odd spellings, checks what start-up makes of them, then clicks each
// control and switches plugins.
TEST_F(Startup, StoredChoicesAreReadAndClicksStoreThem) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.Add("Reelhound.exe"));
    ASSERT_TRUE(folder.Add("reader.dll"));
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "a.dll"));
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_second.dll", "b.dll"));
    StoreSetting("Reader", "B.DLL");  // differs only in letter case
    StoreSetting("Alternate", "TRUE");
    StoreSetting("Animation", "FALSE");
    StoreSetting("BlackBg", "true");  // only "TRUE" checks a box
    StoreSetting("DetectSectors", "FALSE");
    StoreSetting("ScrollCon", "TRUE");
    StoreSetting("FullSectors", "true");  // neither text: replaced by FALSE

    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(SelectedPlugin(app), "Second Disc v1.5");
    EXPECT_TRUE(app.Checked(chkAlternative));
    EXPECT_FALSE(app.Checked(chkAnimation));
    EXPECT_FALSE(app.Checked(chkBlackBg));
    EXPECT_FALSE(app.Checked(chkDetectSectors));
    EXPECT_TRUE(app.Checked(chkScrollCon));
    EXPECT_TRUE(app.Checked(optUser));
    EXPECT_EQ(StoredSetting("FullSectors"), "FALSE");
    // A match that ignores case leaves the stored spelling alone instead of writing the file's own
    // name.
    EXPECT_EQ(StoredSetting("Reader"), "B.DLL");
    EXPECT_EQ(Trace(folder, "b.dll"), "init\n");
    // Listed but not chosen, so it was probed and never initialised.
    EXPECT_EQ(Trace(folder, "a.dll"), "");

    struct Click {
        int control;
        const char* setting;
        const char* expected;
    };
    // Each expected value differs from the one stored before the click, so a click that stores
    // nothing fails. optFull comes before optUser for that reason: FALSE is already stored, and
    // only after TRUE does its return prove a write.
    const Click clicks[] = {
        {chkAlternative, "Alternate", "FALSE"}, {chkAnimation, "Animation", "TRUE"},
        {chkBlackBg, "BlackBg", "TRUE"},        {chkDetectSectors, "DetectSectors", "TRUE"},
        {chkScrollCon, "ScrollCon", "FALSE"},   {optFull, "FullSectors", "TRUE"},
        {optUser, "FullSectors", "FALSE"},
    };
    for (const Click& c : clicks) {
        app.Click(c.control);
        // The program runs in its own process, so the setting is polled until it changes.
        EXPECT_TRUE(WaitUntil([&] { return StoredSetting(c.setting) == c.expected; })) << c.setting;
    }

    // Picking the other plugin shuts the old one down first and stores the pick.
    app.PickPlugin(0);
    EXPECT_TRUE(WaitUntil([&] { return StoredSetting("Reader") == "a.dll"; }));
    EXPECT_TRUE(WaitUntil([&] { return Trace(folder, "a.dll") == "init\n"; }));
    // No wait here: the shutdown comes before the other plugin's init, which has just been seen.
    EXPECT_EQ(Trace(folder, "b.dll"), "init\nshutdown\n");
    ASSERT_TRUE(app.Close());
    EXPECT_EQ(Trace(folder, "a.dll"), "init\nshutdown\n");
}

// FindPlugin finds no entry for gone.dll, so the first plugin is taken and its name overwrites the
// stored one.
TEST_F(Startup, StoredPluginThatIsGoneIsReplacedByTheFirst) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.Add("Reelhound.exe"));
    ASSERT_TRUE(folder.Add("reader.dll"));
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "disc.dll"));
    StoreSetting("Reader", "gone.dll");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(SelectedPlugin(app), "Test Disc v1.5");
    EXPECT_EQ(StoredSetting("Reader"), "disc.dll");
    ASSERT_TRUE(app.Close());
}

// Checks that Configure, About and Test reach the selected plugin and that Test's result is shown
// as the plugin returned it.
TEST_F(Startup, PluginButtonsReachThePlugin) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.Add("Reelhound.exe"));
    ASSERT_TRUE(folder.Add("reader.dll"));
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "disc.dll"));
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_failopen.dll", "failopen.dll"));
    StoreSetting("Reader", "disc.dll");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    app.Click(cmdConfig);
    app.Click(cmdAbout);
    // Comparing the whole trace also catches a button that calls twice or opens the disc.
    EXPECT_TRUE(WaitUntil([&] { return Trace(folder, "disc.dll") == "init\nconfigure\nabout\n"; }))
        << Trace(folder, "disc.dll");

    struct Case {
        int entry;
        const char* expected;
    };
    // The entry numbers follow the folder listing: 0 is disc.dll, 1 is failopen.dll.
    for (const Case& c : {Case {0, "Test returned: 0"}, Case {1, "Test returned: -1"}}) {
        app.PickPlugin(c.entry);
        app.Click(cmdTest);
        HWND box = app.WaitForBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(MessageBoxText(box), c.expected);
        EXPECT_EQ(WindowText(box), text::kProgramName);
        AnswerDialog(box, IDOK);
    }
    ASSERT_TRUE(app.Close());
}

// A failed init must only warn: after the box is answered the main window appears and a search
// works.
TEST_F(Startup, FailingInitIsReportedAndJobsStillRun) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.Add("Reelhound.exe"));
    ASSERT_TRUE(folder.Add("reader.dll"));
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_failinit.dll", "failinit.dll"));
    Reelhound app(folder);
    HWND box = app.StartExpectingDialog();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), text::kInitFailed);
    EXPECT_EQ(WindowText(box), text::kProgramName);
    AnswerDialog(box, IDOK);
    ASSERT_TRUE(app.WaitForMainWindow());

    // The plugin counts as initialised all the same; its disc opens and holds one stream.
    app.Click(cmdStart);
    ASSERT_TRUE(app.WaitForLog("Done searching. Streams Found: 1"));
    // The log line can come before the job has ended, so the test also waits for idle before it
    // reads the rows.
    ASSERT_TRUE(app.WaitIdle());
    const auto rows = app.Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].segment, "3");
    EXPECT_EQ(rows[0].offset, "100");
    EXPECT_EQ(rows[0].length, "5000");
    ASSERT_TRUE(app.Close());
}

// Runs both the search and the range job on a disc that will not open; each must show the same box
// and leave the program usable.
TEST_F(Startup, FailingOpenIsReportedAndTheJobEnds) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.Add("Reelhound.exe"));
    ASSERT_TRUE(folder.Add("reader.dll"));
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_failopen.dll", "failopen.dll"));
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    testsupport::TempDir out;
    app.SetText(txtEPath, out.path().string() + "\\");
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
    // Matched from the bracket on, so whatever the line begins with is not compared.
    EXPECT_NE(log.find("] FATAL ERROR: Failed to Open the disc.\r\n"), std::string::npos) << log;
    // The closing line belongs to a disc that opened; here the plugin's close is called without
    // it.
    EXPECT_EQ(log.find("Closing disc..."), std::string::npos) << log;
    ASSERT_TRUE(app.Close());
    // Every failed open is followed by a close of the plugin's disc.
    EXPECT_EQ(Trace(folder, "failopen.dll"), "init\nopen\nclose\nopen\nclose\nshutdown\n");
}

// Reads that report failure must stop neither the range job nor the search.
TEST_F(Startup, FailingReadsGoUnnoticedAndTheJobFinishes) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.Add("Reelhound.exe"));
    ASSERT_TRUE(folder.Add("reader.dll"));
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
    // Sectors 10 to 19 inclusive make 10, each of 2048 bytes: 20480 in all.
    EXPECT_EQ(range, std::string(10 * 2048, '\xEE'));
    app.Click(cmdStart);
    ASSERT_TRUE(app.WaitForLog("Done searching. Streams Found: 0"));
    ASSERT_TRUE(app.WaitIdle());
    ASSERT_TRUE(app.Close());
}

}  // namespace
