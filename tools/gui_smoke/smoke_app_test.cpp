// Proves the GUI test technique: the real program is driven from another process.

#include <gtest/gtest.h>

#include "tests/support/gui_driver.h"

using namespace testsupport;

namespace {

// Expects the program beside the test's own executable, whatever the working folder. The + 1 keeps
// the separator; without one, npos + 1 wraps to 0 and the prefix is empty.
std::string SmokeExe() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string self = path;
    return self.substr(0, self.find_last_of("\\/") + 1) + "gui_smoke_app.exe";
}

}  // namespace

TEST(GuiSmoke, ClicksReachTheProgramAndItsTextsCanBeRead) {
    RunningProgram app;
    ASSERT_TRUE(app.Start(SmokeExe()));
    HWND window = WaitForWindow(app.processId(), "ToolkitSmokeWindow", "Toolkit GUI Smoke");
    ASSERT_NE(window, nullptr);
    HWND label = Control(window, 102);
    EXPECT_EQ(WindowText(label), "Waiting");

    PostClick(Control(window, 100));
    // The click is only posted, so the label is polled until the program has handled it.
    EXPECT_TRUE(WaitUntil([&] { return WindowText(label) == "Clicked 1"; })) << WindowText(label);
    // The same button again, this time found by text. The class comparison is case-sensitive and
    // needs the system's spelling "Button", although the program creates it as "BUTTON".
    PostClick(FindControlByText(window, "Button", "Press"));
    EXPECT_TRUE(WaitUntil([&] { return WindowText(label) == "Clicked 2"; })) << WindowText(label);

    // The default handling of WM_CLOSE destroys the window, and the program then exits with its
    // click count, here 2.
    PostMessageA(window, WM_CLOSE, 0, 0);
    DWORD code = 0;
    ASSERT_TRUE(app.WaitForExit(10000, &code));
    EXPECT_EQ(code, 2u);
}

TEST(GuiSmoke, MessageBoxesAreReadAndAnswered) {
    RunningProgram app;
    ASSERT_TRUE(app.Start(SmokeExe()));
    HWND window = WaitForWindow(app.processId(), "ToolkitSmokeWindow", "Toolkit GUI Smoke");
    ASSERT_NE(window, nullptr);

    PostClick(Control(window, 101));
    // The box is a top-level window of its own, so it is searched for by process and not among the
    // window's children.
    HWND box = WaitForDialog(app.processId());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowText(box), "Smoke");
    EXPECT_EQ(MessageBoxText(box), "Do you like it?");
    AnswerDialog(box, IDYES);
    // The program writes the label after its MessageBoxA call returns, which can be later than the
    // box's disappearance, hence the polling.
    EXPECT_TRUE(WaitUntil([&] { return WindowText(Control(window, 102)) == "Yes"; }));
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(app.WaitForExit(10000));
}
