/*
 * Forwards the engine's user-service calls to the free functions of the same names, adding owner_
 * for plain errors and the progress window.
 */
#include "quavern/ui/win32_user_services.h"

#include "quavern/ui/error_box.h"
#include "quavern/ui/progress_window.h"

namespace quavern::ui {

void Win32UserServices::ShowErrorWithReason(const std::string& message, uint32_t systemError) {
    // Without ui:: the name would find this method and recurse endlessly.
    ui::ShowErrorWithReason(message, systemError);
}

void Win32UserServices::ShowError(const std::string& message) { ui::ShowError(owner_, message); }

void Win32UserServices::ShowProgressWindow(const std::string& message) {
    ui::ShowProgressWindow(owner_, message);
}

void Win32UserServices::SetProgress(int percent) { ui::SetProgress(percent); }

void Win32UserServices::CloseProgressWindow() { ui::CloseProgressWindow(); }

}  // namespace quavern::ui
