/*
 * Asks Windows for its wording of an error code and shows message boxes; ShowErrorWithReason
 * passes both texts through ComposeErrorText, which bounds the length of what is shown.
 */
#include "quavern/ui/error_box.h"

#include "quavern/ui/error_text.h"
#include "quavern/ui/ui_strings.h"

namespace quavern::ui {

std::string SystemReasonText(DWORD code) {
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&buffer), 0,
        nullptr);
    std::string text;
    if (length != 0 && buffer != nullptr) text.assign(buffer, length);
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the buffer, so it is released with
    // LocalFree once the text has been copied.
    if (buffer != nullptr) LocalFree(buffer);
    return text;
}

void ShowErrorWithReason(const std::string& message, DWORD code) {
    const std::string text = ComposeErrorText(message, SystemReasonText(code));
    MessageBoxA(nullptr, text.c_str(), kErrorCaption, MB_OK | MB_ICONERROR);
}

void ShowError(HWND owner, const std::string& message) {
    MessageBoxA(owner, message.c_str(), kErrorCaption, MB_OK | MB_ICONERROR);
}

}  // namespace quavern::ui
