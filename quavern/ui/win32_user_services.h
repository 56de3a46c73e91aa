#pragma once
// The audio engine's user services shown as Windows boxes: error boxes with the system's reason,
// plain error boxes owned by the main window, and the progress window.

#include <windows.h>

#include "quavern/formats/user_services.h"

namespace quavern::ui {

class Win32UserServices : public UserServices {
public:
    // Owner of the plain error boxes and the progress window; may change once the window exists.
    void SetOwner(HWND owner) { owner_ = owner; }
    HWND Owner() const { return owner_; }

    void ShowErrorWithReason(const std::string& message, uint32_t systemError) override;
    void ShowError(const std::string& message) override;
    void ShowProgressWindow(const std::string& message) override;
    void SetProgress(int percent) override;
    void CloseProgressWindow() override;

private:
    HWND owner_ = nullptr;
};

}  // namespace quavern::ui
