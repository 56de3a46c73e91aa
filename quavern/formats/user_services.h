#pragma once
// What the audio engine asks of its user interface: error boxes and the progress window.
// The Windows program shows real boxes; the command-line tool prints to standard error; tests
// record the calls.

#include <cstdint>
#include <string>

namespace quavern {

class UserServices {
public:
    virtual ~UserServices() = default;
    // A failed system operation: the message, "\n\nReason:\n" and the system's text for
    // systemError (the code kept from the failed call), captioned "Error".
    virtual void ShowErrorWithReason(const std::string& message, uint32_t systemError) = 0;
    // A rejected file or value: a box captioned "Error" with the error icon.
    virtual void ShowError(const std::string& message) = 0;
    virtual void ShowProgressWindow(const std::string& message) = 0;
    virtual void SetProgress(int percent) = 0;  // 0..100, rising
    virtual void CloseProgressWindow() = 0;
};

}  // namespace quavern
