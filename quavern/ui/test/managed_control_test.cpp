// The control framework driven inside this test program: real controls, real subclassing, real
// message boxes answered by a second thread.

#include "quavern/ui/managed_control.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <vector>

#include "quavern/ui/test/box_watcher.h"
#include "tests/support/gui_driver.h"

namespace quavern::ui {
namespace {

using test::BoxWatcher;
using test::PumpMessages;

// Filled by TopProc, which is a plain function and so cannot reach the fixture. That is why the
// log is global and has to be emptied before each use.
struct TopLog {
    std::vector<std::pair<HWND, WORD>> commands;  // sender, notification
    std::vector<HWND> commits;
} topLog;

// Logs, then hands on to the default handling. The test controls mostly sit inside group boxes,
// and a child notifies only its own parent, so an entry from a nested control shows that every
// group box in between passed the message up.
LRESULT CALLBACK TopProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) topLog.commands.push_back({reinterpret_cast<HWND>(lParam), HIWORD(wParam)});
    if (message == UM_FIELD_COMMITTED) topLog.commits.push_back(reinterpret_cast<HWND>(wParam));
    return DefWindowProcA(window, message, wParam, lParam);
}

// Counts a notification of any code. A test that cares about one code, such as CBN_SELCHANGE, has
// to walk the log itself.
bool CommandFrom(HWND sender) {
    for (auto& [from, code] : topLog.commands) {
        if (from == sender) return true;
    }
    return false;
}

bool CommitOf(HWND field) {
    for (HWND w : topLog.commits) {
        if (w == field) return true;
    }
    return false;
}

std::string Text(HWND window) { return testsupport::WindowText(window); }

class ManagedControlTest : public testing::Test {
protected:
    void SetUp() override {
        // The fixture is built anew for each test, but a window class stays registered for the
        // whole process. Registering the same name again would fail and trip the assertion below.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA cls {};
            cls.lpfnWndProc = TopProc;
            cls.hInstance = GetModuleHandleA(nullptr);
            cls.lpszClassName = "QuavernControlTestTop";
            cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
            ASSERT_NE(RegisterClassA(&cls), 0);
            registered = true;
        }
        top = CreateWindowExA(0, "QuavernControlTestTop", "Controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                              500, 300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(top, nullptr);
        SetForegroundWindow(top);
        font = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
        const KindStyle group = StyleOfKind(ControlKind::Group), edit = StyleOfKind(ControlKind::Edit),
                        tabButton = StyleOfKind(ControlKind::ButtonTab),
                        button = StyleOfKind(ControlKind::Button), list = StyleOfKind(ControlKind::List);
        // Appends one control to the list and returns its window. The order of these calls is the
        // tab order the tests expect, and the positions are relative to the parent given.
        auto make = [&](const char* name, const char* caption, KindStyle kind, const char* text, HWND parent,
                        int x, int y, int w, int h, uint32_t flags, uint32_t min, uint32_t max, Bound bound,
                        Validator validator = {}) {
            ControlSpec plan {name, caption, kind.exStyle, kind.className, text, kind.style, x, y, w, h,
                              flags, min, max, bound, std::move(validator), "Title", "Tip text"};
            // The low style bits mean different things for each window class, so an edit or list
            // style could match BS_GROUPBOX by chance. The class name settles it. Group boxes then
            // go without a tooltip, which the tooltip test relies on.
            if ((kind.style & BS_TYPEMASK) == BS_GROUPBOX && std::string(kind.className) == "BUTTON") {
                plan.tooltipTitle = plan.tooltipText = nullptr;
            }
            return CreateManagedControl(controls, plan, parent, font);
        };
        frmOuter = make("frmOuter", nullptr, group, "Outer", top, 5, 5, 480, 200, 0, 0, 0, {});
        frmInner = make("frmInner", nullptr, group, "Inner", frmOuter, 5, 15, 470, 100, 0, 0, 0, {});
        // The bound variable is a fixture member passed by address, so the control list must be
        // gone before the fixture is. TearDown sees to that.
        txtDec = make("txtDec", "Test Frequency", edit, "", frmInner, 5, 20, 80, 20,
                      CF_DECIMAL | CF_RANGE, 11025, 48000, {BoundKind::Number, &decValue});
        // CF_SHORT goes with a 16-bit variable. The table in the commit test shows what happens to
        // numbers that do not fit in it.
        txtShort = make("txtShort", "Test Channels", edit, "", frmInner, 90, 20, 80, 20,
                        CF_DECIMAL | CF_SHORT | CF_RANGE, 1, 2, {BoundKind::Number, &shortValue});
        // No CF_RANGE here, so the two zeros are not limits and 1A0 is accepted. The validator
        // notes which window it was given and answers with whatever the test has put in
        // validatorResult.
        txtHex = make("txtHex", "Test Interleave", edit, "", frmInner, 175, 20, 80, 20, CF_HEX, 0, 0,
                      {BoundKind::Number, &hexValue}, [this](HWND w) {
                          validatorSaw = w;
                          return validatorResult;
                      });
        cmdPlain = make("cmdPlain", nullptr, tabButton, "Plain", frmOuter, 5, 130, 80, 25, 0, 0, 0, {});
        // Sits between cmdPlain and cboList in creation order, so that a Tab from cmdPlain has
        // something to skip.
        cmdNoTab = make("cmdNoTab", nullptr, button, "NoTab", top, 5, 210, 80, 25, 0, 0, 0, {});
        cboList = make("cboList", nullptr, list, "", frmInner, 260, 20, 80, 100, 0, 0, 0, {});
        cmdExit = make("cmdExit", nullptr, tabButton, "Exit", top, 100, 210, 80, 25, CF_NO_VALIDATE, 0, 0, {});
        for (const char* item : {"A", "B", "C"}) SendMessageA(cboList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        // The locked list test expects the selection to return to this first entry.
        SendMessageA(cboList, CB_SETCURSEL, 0, 0);
        ASSERT_EQ(controls.Count, 9);
        // Comes last, so notifications sent while the controls were being built and filled do not
        // count in a test.
        topLog = {};
    }

    void TearDown() override {
        // The key state belongs to the thread and outlives the test, so a Shift left down would
        // turn the next test's Tab into Shift+Tab.
        SetShift(false);
        // The controls are released while their windows still exist; destroying the top window
        // then takes the windows themselves.
        DestroyControlList(controls);
        DestroyWindow(top);
        PumpMessages();
    }

    // Changes only the calling thread's key table, which is what GetKeyState reads; no real key is
    // pressed. The high bit, 0x80, means down. The table is read first so that the other keys keep
    // their state.
    static void SetShift(bool down) {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_SHIFT] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    }

    // A key press as the message loop delivers it: the key-down and the character it makes.
    static void PressTab(HWND window) {
        // The last argument is laid out as for a real key: repeat count 1 in the low word and scan
        // code 0x0F, the Tab key, above it.
        PostMessageA(window, WM_KEYDOWN, VK_TAB, 0x000F0001);
        PumpMessages();
    }

    // Sends both halves straight to the window, so each has been dealt with on return; the pump
    // then delivers whatever they posted. A standard button reports a click on release only if it
    // also saw the press, so swallowing the press is enough to stop the command.
    static void Click(HWND window) {
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        PumpMessages();
    }

    HWND top = nullptr;
    HFONT font = nullptr;
    ControlList controls;
    uint32_t decValue = 0, hexValue = 0;
    uint16_t shortValue = 0;
    bool validatorResult = true;
    HWND validatorSaw = nullptr;
    HWND frmOuter, frmInner, txtDec, txtShort, txtHex, cmdPlain, cmdNoTab, cboList, cmdExit;
};

TEST_F(ManagedControlTest, CommitParsesChecksAndRewritesTheField) {
    // Each row types a text into one field, commits it and checks the result, the variable, the
    // text, the message box and the notification to the top window.
    struct Case {
        const char* field;
        const char* typed;
        bool ok;
        // The variables are preset to 0xFFFF, so a row expecting that value shows that text which
        // does not parse leaves the variable alone. A number out of range is stored all the same:
        // 8000 is refused, yet ends up in the variable.
        uint32_t stored;     // value in the bound variable afterwards
        // Once the text parses, the field is rewritten from the stored value: "44 100" becomes
        // 44100 and "1a0" becomes 1A0. In the 16-bit field 65537 is cut to 65537 - 65536 = 1 and
        // shown as 1. It is still refused although 1 is in range, so the check looks at the number
        // before it is cut.
        const char* shown;   // field text afterwards
        const char* caption; // error box, or nullptr for none
        const char* message;
    } cases[] = {
        {"dec", "44 100", true, 44100, "44100", nullptr, nullptr},
        {"dec", "", false, 0, "0", "Test Frequency", "Value must be between 11025 and 48000."},
        {"dec", "8000", false, 8000, "8000", "Test Frequency", "Value must be between 11025 and 48000."},
        {"dec", "4x", false, 0xFFFF, "4x", "Test Frequency", "This field accepts a numerical value only."},
        {"hex", "0x20", false, 0xFFFF, "0x20", "Test Interleave", "This field accepts a hexadecimal value only."},
        {"hex", "1a0", true, 0x1A0, "1A0", nullptr, nullptr},
        {"hex", "00 4 000", true, 0x4000, "4000", nullptr, nullptr},
        {"short", "17", false, 17, "17", "Test Channels", "Value must be between 1 and 2."},
        {"short", "65537", false, 1, "1", "Test Channels", "Value must be between 1 and 2."},
        {"short", "2", true, 2, "2", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- '" + c.typed + "'");
        HWND field = std::string(c.field) == "dec" ? txtDec : std::string(c.field) == "hex" ? txtHex : txtShort;
        decValue = hexValue = 0xFFFF;
        shortValue = 0xFFFF;
        // Without this a commit from an earlier row would satisfy CommitOf for the same field.
        topLog = {};
        SetWindowTextA(field, c.typed);
        bool ok;
        std::vector<test::SeenBox> boxes;
        {
            // Has to be running before the commit, because a message box holds up this thread
            // until the watcher answers it. The list is copied out before the watcher goes.
            BoxWatcher watcher;
            ok = CommitControl(*RecordOf(field));
            PumpMessages();
            boxes = watcher.Boxes();
        }
        EXPECT_EQ(ok, c.ok);
        const uint32_t stored = field == txtShort ? shortValue : field == txtHex ? hexValue : decValue;
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(Text(field), c.shown);
        EXPECT_EQ(CommitOf(field), c.ok);
        if (c.caption) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, c.caption);
            EXPECT_EQ(boxes[0].text, c.message);
            DWORD from = 0, to = 0;
            // After an error the whole text is selected, from 0 to its length, so the next key
            // typed replaces the bad value.
            SendMessageA(field, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
            EXPECT_EQ(from, 0u);
            EXPECT_EQ(to, Text(field).size());
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
}

TEST_F(ManagedControlTest, AFailingValidatorStopsTheCommit) {
    // Hexadecimal, so the number stored is 16. It parses and there is no range to break, which
    // leaves the validator as the only thing that can refuse it.
    SetWindowTextA(txtHex, "10");
    validatorResult = false;
    EXPECT_FALSE(CommitControl(*RecordOf(txtHex)));
    EXPECT_EQ(validatorSaw, txtHex);
    EXPECT_EQ(hexValue, 0x10u);  // stored before the validator looked at it
    EXPECT_FALSE(CommitOf(txtHex));
    validatorResult = true;
    EXPECT_TRUE(CommitControl(*RecordOf(txtHex)));
    EXPECT_TRUE(CommitOf(txtHex));  // relayed through both group boxes
}

TEST_F(ManagedControlTest, TabWalksEnabledTabStopsInCreationOrderAndWraps) {
    // All three fields get values that pass, since Tab commits the field it leaves and a refused
    // one would keep the focus.
    SetWindowTextA(txtDec, "22050");
    SetWindowTextA(txtShort, "1");
    SetWindowTextA(txtHex, "0");
    // The steps do not build on each other; each one sets its own starting focus. The move from
    // txtHex to cmdPlain leaves frmInner for frmOuter, so the walk follows the list of controls
    // and not the children of one parent.
    struct Step {
        HWND from;
        bool shift;
        HWND to;
    } steps[] = {
        {txtDec, false, txtShort},
        {txtHex, false, cmdPlain},
        {cmdPlain, false, cboList},  // the button without a tab stop is skipped
        {cmdExit, false, txtDec},    // wraps past the group boxes
        {txtDec, true, cmdExit},     // Shift+Tab on the first stop goes to the last
        {cboList, true, cmdPlain},
    };
    for (const Step& s : steps) {
        SetShift(s.shift);
        SetFocus(s.from);
        PressTab(s.from);
        EXPECT_EQ(GetFocus(), s.to) << RecordOf(s.from)->Name << (s.shift ? " shift" : "");
    }
    SetShift(false);
    // From cmdPlain the walk now has to pass both cmdNoTab and the disabled list to reach cmdExit.
    EnableWindow(cboList, FALSE);
    SetFocus(cmdPlain);
    PressTab(cmdPlain);
    EXPECT_EQ(GetFocus(), cmdExit);  // a disabled control is no tab stop
}

TEST_F(ManagedControlTest, AnInvalidFieldKeepsTheFocusAndShowsOneMessagePerTab) {
    SetFocus(txtShort);
    SetWindowTextA(txtShort, "3");
    BoxWatcher watcher;
    PressTab(txtShort);
    EXPECT_EQ(GetFocus(), txtShort);
    // A second box would mean that one key press had the field checked twice.
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes()[0].caption, "Test Channels");
    EXPECT_EQ(watcher.Boxes()[0].text, "Value must be between 1 and 2.");
}

TEST_F(ManagedControlTest, TabToAControlWithoutValidationLeavesWithoutACheck) {
    // Far below 11025, so any check on the way out would bring up a box.
    SetWindowTextA(txtDec, "5");
    SetFocus(txtDec);
    SetShift(true);
    // Backwards from txtDec the next stop is cmdExit, which needs no validation.
    BoxWatcher watcher;
    PressTab(txtDec);
    EXPECT_EQ(GetFocus(), cmdExit);
    EXPECT_TRUE(watcher.Boxes().empty());
    // Leaving without a check also means leaving without a commit: the top window hears nothing of
    // the 5.
    EXPECT_FALSE(CommitOf(txtDec));
}

TEST_F(ManagedControlTest, ClicksAreSwallowedWhileTheFocusedFieldIsInvalid) {
    SetWindowTextA(txtDec, "5");
    SetFocus(txtDec);
    BoxWatcher watcher;
    // The press makes the framework check txtDec first. The check fails, so the button neither
    // takes the focus nor sends its command.
    Click(cmdPlain);
    EXPECT_FALSE(CommandFrom(cmdPlain));
    EXPECT_EQ(GetFocus(), txtDec);
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes()[0].text, "Value must be between 11025 and 48000.");

    Click(cmdExit);  // carries CF_NO_VALIDATE
    EXPECT_TRUE(CommandFrom(cmdExit));
    // The watcher keeps every box it has seen, so a count still at one means this click raised
    // none.
    EXPECT_EQ(watcher.Boxes().size(), 1u);

    SetWindowTextA(txtDec, "32000");
    // The click on cmdExit went through and a button takes the focus when clicked, so the field
    // needs it back before the next click can commit it.
    SetFocus(txtDec);
    Click(cmdPlain);
    EXPECT_TRUE(CommandFrom(cmdPlain));  // relayed up through frmOuter
    EXPECT_TRUE(CommitOf(txtDec));
    EXPECT_EQ(decValue, 32000u);
}

TEST_F(ManagedControlTest, ALockedEditIgnoresTypingButIsStillCommitted) {
    SetWindowTextA(txtHex, "10");
    SetFocus(txtHex);
    // Puts the caret behind "10", so the 7 is added at the end.
    SendMessageA(txtHex, EM_SETSEL, 2, 2);
    PostMessageA(txtHex, WM_CHAR, '7', 1);
    PumpMessages();
    EXPECT_EQ(Text(txtHex), "107");  // unlocked, typing works

    SetControlLocked(txtHex, true);
    EXPECT_TRUE(IsControlLocked(txtHex));
    PostMessageA(txtHex, WM_CHAR, '8', 1);
    // Backspace is posted both as a key and as a character, because an edit control erases on the
    // character.
    PostMessageA(txtHex, WM_KEYDOWN, VK_BACK, 1);
    PostMessageA(txtHex, WM_CHAR, VK_BACK, 1);
    PumpMessages();
    EXPECT_EQ(Text(txtHex), "107");
    // The lock stops changes to the text but not Tab, which commits the field as usual: 107 is
    // read as hexadecimal and stored as 0x107.
    PressTab(txtHex);
    EXPECT_EQ(GetFocus(), cmdPlain);
    EXPECT_TRUE(CommitOf(txtHex));
    EXPECT_EQ(hexValue, 0x107u);
    SetControlLocked(txtHex, false);
    EXPECT_FALSE(IsControlLocked(txtHex));
}

TEST_F(ManagedControlTest, ALockedListSnapsBackAndKeepsItsChoiceFromTheWindow) {
    // Plays a user's choice by hand. CB_SETCURSEL changes the selection without notifying anyone,
    // so the notification is sent to frmInner, the list's parent, as the control itself would do.
    // The drop-down comes first, as it does with a real choice.
    auto choose = [&](int index) {
        SendMessageA(cboList, CB_SHOWDROPDOWN, TRUE, 0);  // notifies the drop-down
        SendMessageA(cboList, CB_SHOWDROPDOWN, FALSE, 0);
        SendMessageA(cboList, CB_SETCURSEL, index, 0);
        SendMessageA(frmInner, WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), reinterpret_cast<LPARAM>(cboList));
        PumpMessages();
    };
    SetControlLocked(cboList, true);
    choose(2);
    EXPECT_EQ(SendMessageA(cboList, CB_GETCURSEL, 0, 0), 0);
    // Only the change of selection must be held back; other notifications from the list may still
    // arrive.
    for (auto& [from, code] : topLog.commands) EXPECT_FALSE(from == cboList && code == CBN_SELCHANGE);

    SetControlLocked(cboList, false);
    choose(2);
    EXPECT_EQ(SendMessageA(cboList, CB_GETCURSEL, 0, 0), 2);
    bool relayed = false;
    for (auto& [from, code] : topLog.commands) relayed |= from == cboList && code == CBN_SELCHANGE;
    EXPECT_TRUE(relayed);
}

TEST_F(ManagedControlTest, AControlThatCannotBeCreatedIsReportedWithTheSystemsReason) {
    // The class name is not registered, so the system refuses to create the window.
    ControlSpec plan {"txtBogus", nullptr, 0, "NoSuchControlClass", "", WS_CHILD, 0, 0, 10, 10, 0, 0, 0, {},
                      {}, nullptr, nullptr};
    BoxWatcher watcher;
    EXPECT_EQ(CreateManagedControl(controls, plan, top, font), nullptr);
    // Still the nine from SetUp: the failed control leaves no record behind.
    EXPECT_EQ(controls.Count, 9);
    // The watcher fills its list on its own thread, so the entry may arrive a little later than
    // the box is answered.
    testsupport::WaitUntil([&] { return !watcher.Boxes().empty(); }, 2000);
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    const std::string text = watcher.Boxes()[0].text;
    EXPECT_EQ(watcher.Boxes()[0].caption, "Error");
    const std::string head = "Unable to create: txtBogus\n\nReason:\n";
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    ASSERT_EQ(text.rfind(head, 0), 0u) << text;
    // The wording depends on the language of Windows, so only its presence is checked.
    EXPECT_GT(text.size(), head.size() + 3);  // the system's words follow
}

TEST_F(ManagedControlTest, FieldsCarryBalloonTooltipsWithTitles) {
    HWND tip = RecordOf(txtDec)->Tooltip;
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(GetWindowLongA(tip, GWL_STYLE) & TTS_BALLOON);
    EXPECT_TRUE(GetWindowLongA(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    // Setting a maximum width is also what lets a tooltip break its text into lines. The width is
    // in pixels and the delays below are in milliseconds.
    EXPECT_EQ(SendMessageA(tip, TTM_GETMAXTIPWIDTH, 0, 0), 400);
    EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 1000);
    EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 30000);
    char text[128] = {};
    TOOLINFOA tool {};
    // The common controls reject a structure larger than the version they know, so the size
    // without the newest member is given.
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    tool.hwnd = txtDec;
    // Window and id together pick out the tool, and both are the handle of the control itself.
    tool.uId = reinterpret_cast<UINT_PTR>(txtDec);
    tool.lpszText = text;
    SendMessageA(tip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
    EXPECT_STREQ(text, "Tip text");
    EXPECT_EQ(RecordOf(frmOuter)->Tooltip, nullptr);  // no text, no tooltip
}

TEST_F(ManagedControlTest, DestroyingTheListUnhooksEveryControl) {
    // TearDown calls this again on the list emptied here, so an empty list has to be accepted.
    DestroyControlList(controls);
    EXPECT_EQ(controls.Count, 0);
    EXPECT_EQ(controls.First, nullptr);
    // The windows themselves live on. Each must have lost its record and the framework's
    // procedure, or a later message would be handled for a control that is no longer managed.
    for (HWND w : {txtDec, cboList, frmOuter}) {
        EXPECT_EQ(RecordOf(w), nullptr);
        EXPECT_NE(GetWindowLongPtrA(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(ManagedControlProc));
    }
    SetControlLocked(txtDec, true);  // no record: nothing happens
    EXPECT_FALSE(IsControlLocked(txtDec));
}

TEST(CentreWindow, MakesTheCreationSizeTheClientSizeAndCentres) {
    // The size given here covers caption and border too, so the client area starts out smaller
    // than 613 by 393 and CentreWindow has to enlarge the window.
    HWND window = CreateWindowExA(0, "STATIC", "Centre", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_POPUP,
                                  0, 0, 613, 393, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    CentreWindow(window);
    RECT client, outer;
    GetClientRect(window, &client);
    GetWindowRect(window, &outer);
    EXPECT_EQ(client.right - client.left, 613);
    EXPECT_EQ(client.bottom - client.top, 393);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    // Centred by its outer size on the primary screen, rounded down: a window 619 wide on a screen
    // of 1920 starts at (1920 - 619) / 2 = 650.
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
    DestroyWindow(window);
}

}  // namespace
}  // namespace quavern::ui
