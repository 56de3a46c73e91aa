/*
 * Runs the progress box and the error boxes inside the test process and reads them back with plain
 * window messages. The progress tests drive the single window that ProgressWindow() returns, first
 * through Win32UserServices and then through the free functions. The error box test has a
 * BoxWatcher collect captions and texts while the two calls run, and compares them afterwards.
 */
#include "quavern/ui/progress_window.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include "quavern/ui/resource.h"
#include "quavern/ui/test/box_watcher.h"
#include "quavern/ui/win32_user_services.h"
#include "tests/support/gui_driver.h"

namespace quavern::ui {
namespace {

TEST(ProgressWindow, ShowsItsMessageMovesTheBarAndCloses) {
    Win32UserServices services;
    services.ShowProgressWindow("Converting File...");
    HWND box = ProgressWindow();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(IsWindowVisible(box));
    EXPECT_EQ(testsupport::WindowText(GetDlgItem(box, IDC_PROGRESS_TEXT)), "Converting File...");
    HWND bar = GetDlgItem(box, IDC_PROGRESS_BAR);
    EXPECT_EQ(testsupport::ClassOf(bar), "msctls_progress32");
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, TRUE, 0), 0);   // low end
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 100);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 0);
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so a test for non-zero would pass for a
    // thin border as well as for a caption. The comparison wants the first bit without the second.
    EXPECT_EQ(GetWindowLongA(box, GWL_STYLE) & WS_CAPTION, WS_BORDER);  // a thin border, no caption
    services.SetProgress(37);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 37);
    services.CloseProgressWindow();
    EXPECT_EQ(ProgressWindow(), nullptr);
    // The handle kept from before shows that the window was destroyed, not merely forgotten by
    // ProgressWindow().
    EXPECT_FALSE(IsWindow(box));
    services.SetProgress(50);  // no window: nothing happens
    services.CloseProgressWindow();
}

TEST(ProgressWindow, ASecondShowReplacesTheFirst) {
    ShowProgressWindow(nullptr, "Scanning PSS File...");
    HWND first = ProgressWindow();
    ShowProgressWindow(nullptr, "Converting File...");
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(testsupport::WindowText(GetDlgItem(ProgressWindow(), IDC_PROGRESS_TEXT)), "Converting File...");
    CloseProgressWindow();
}

TEST(ErrorBoxes, TheReasonIsTheSystemsTextForTheCodeGiven) {
    test::BoxWatcher watcher;
    Win32UserServices services;
    // A missing file, as the engine reports it with the code kept from its failed open.
    const HANDLE file = CreateFileA("C:\\no such folder\\missing.vag", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_EQ(file, INVALID_HANDLE_VALUE);
    const DWORD code = GetLastError();
    SetLastError(0);  // whatever ran since, the box uses the code it was given
    services.ShowErrorWithReason("Unable to open input file.", code);
    services.ShowError("File format is unknown - only RAW options are available.");
    const auto boxes = watcher.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Error");
    const std::string head = "Unable to open input file.\n\nReason:\n";
    // rfind from position 0 can match only at the very start, so this is a "begins with" test. It
    // has to stop the test on failure, because substr below throws when the text is shorter than
    // head.
    ASSERT_EQ(boxes[0].text.rfind(head, 0), 0u) << boxes[0].text;
    char expected[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, expected,
                   sizeof expected, nullptr);
    EXPECT_EQ(boxes[0].text.substr(head.size()), expected);
    EXPECT_EQ(boxes[1].caption, "Error");
    EXPECT_EQ(boxes[1].text, "File format is unknown - only RAW options are available.");
}

}  // namespace
}  // namespace quavern::ui
