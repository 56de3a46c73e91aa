#pragma once
// Quavern's user services for a job that reports in one text: the first message shown, with the
// system's reason when there is one; progress is not shown.

#include <string>

#include "platform/system.h"
#include "quavern/formats/user_services.h"

namespace reelhound::pss {

class CollectedMessages : public quavern::UserServices {
public:
    void ShowErrorWithReason(const std::string& message, uint32_t systemError) override {
        Keep(systemError == 0 ? message : message + " (" + platform::SystemErrorText(systemError) + ")");
    }
    void ShowError(const std::string& message) override { Keep(message); }
    void ShowProgressWindow(const std::string&) override {}
    void SetProgress(int) override {}
    void CloseProgressWindow() override {}

    const std::string& First() const { return first_; }

private:
    void Keep(const std::string& message) {
        if (first_.empty()) first_ = message;
    }
    std::string first_;
};

}  // namespace reelhound::pss
