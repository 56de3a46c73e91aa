#pragma once
// UserServices for a terminal: messages on standard error, the progress window as a bar that is
// drawn only when standard error is a terminal.

#include <cstdio>
#include <string>

#include "quavern/formats/user_services.h"

namespace quavern {

class ConsoleServices : public UserServices {
public:
    ConsoleServices(std::FILE* err, bool showProgress) : err_(err), showProgress_(showProgress) {}
    void ShowErrorWithReason(const std::string& message, uint32_t systemError) override;
    void ShowError(const std::string& message) override;
    void ShowProgressWindow(const std::string& message) override;
    void SetProgress(int percent) override;
    void CloseProgressWindow() override;

    // Field errors carry the field's caption, as the window's boxes do.
    void ShowFieldError(const std::string& caption, const std::string& message);
    int errors() const { return errors_; }

private:
    void EndBar();
    std::FILE* err_;
    bool showProgress_;
    bool barOpen_ = false;
    std::string barText_;
    int errors_ = 0;
};

}  // namespace quavern
