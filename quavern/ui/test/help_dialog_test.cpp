// The help dialog from the program's resources: its text, font and Exit button.

#include "quavern/ui/help_dialog.h"

#include <gtest/gtest.h>

#include <thread>

#include "quavern/ui/resource.h"
#include "quavern/ui/ui_strings.h"
#include "tests/support/gui_driver.h"

namespace quavern::ui {
namespace {

TEST(HelpDialog, ShowsTheOptionListInAFixedFontAndExitClosesItWithOne) {
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_HELP), nullptr,
                                     HelpDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(testsupport::WindowText(dialog), "Quavern Command Line Help");
    HWND text = GetDlgItem(dialog, IDC_HELP_TEXT);
    // The text written out here, line by line, with its tabs and CR LF line ends.
    const std::string expected =
        "Valid command line options:\r\n\r\n/IFnnnnn\tInput frequency\r\n/ICn\tInput channels\r\n"
        "/IIxxxx\tInput interleave (hex)\r\n/IHxxxx\tInput headerskip (hex)\r\n"
        "/OTtttt\tOutput type (WAVU, VAGC,\r\n\t SS2U, SS2C, RAWU, RAWC)\r\n/OFnnnnn\tOutput frequency\r\n"
        "/OCn\tOutput channels\r\n/OIxxxx\tOutput interleave (hex)\r\n"
        "\"InputFile\"\tInput file to play/convert\r\n\"OutputFile\"\tOutput file to convert to";
    EXPECT_EQ(testsupport::WindowText(text), expected);
    EXPECT_EQ(SendMessageA(text, EM_GETLINECOUNT, 0, 0), 13);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(text, WM_GETFONT, 0, 0)), GetStockObject(ANSI_FIXED_FONT));
    EXPECT_TRUE(GetWindowLongA(text, GWL_STYLE) & ES_READONLY);
    DestroyWindow(dialog);

    // Modal, as the command line shows it: Exit ends it with result 1.
    INT_PTR result = -5;
    std::thread clicker([] {
        HWND shown = nullptr;
        testsupport::WaitUntil([&] {
            // Only a shown dialog takes the click: the window exists before its initialisation.
            shown = FindWindowA("#32770", "Quavern Command Line Help");
            return shown != nullptr && IsWindowVisible(shown);
        });
        if (shown) testsupport::PostClick(GetDlgItem(shown, IDC_HELP_EXIT));
    });
    result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_HELP), nullptr, HelpDialogProc, 0);
    clicker.join();
    EXPECT_EQ(result, 1);
}

TEST(HelpDialog, EscAndTheCloseBoxCloseItAsExitDoes) {
    for (bool escape : {true, false}) {
        std::thread closer([escape] {
            HWND shown = nullptr;
            testsupport::WaitUntil([&] {
                shown = FindWindowA("#32770", "Quavern Command Line Help");
                return shown != nullptr && IsWindowVisible(shown);
            });
            if (shown == nullptr) return;
            if (escape) {
                testsupport::PressKey(shown, VK_ESCAPE);
            } else {
                PostMessageA(shown, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
        });
        const INT_PTR result =
            DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_HELP), nullptr, HelpDialogProc, 0);
        closer.join();
        EXPECT_EQ(result, 1) << (escape ? "Esc" : "close box");
    }
}

}  // namespace
}  // namespace quavern::ui
