/*
 * Stores reported errors, progress texts and percentages in public vectors in call order, and
 * counts open progress windows, so a test runs its code first and reads the fields afterwards.
 * Nothing is cleared between calls, so an instance shared by several cases accumulates.
 */
#pragma once
// A UserServices double that records every call, so tests can check the exact messages.

#include <string>
#include <vector>

#include "quavern/formats/user_services.h"

namespace quavern::test {

class RecordingServices : public UserServices {
public:
    struct Error {
        std::string message;
        bool withReason;
        uint32_t code;
    };
    void ShowErrorWithReason(const std::string& message, uint32_t systemError) override {
        errors.push_back({message, true, systemError});
    }
    void ShowError(const std::string& message) override { errors.push_back({message, false, 0}); }
    void ShowProgressWindow(const std::string& message) override {
        progressMessages.push_back(message);
        ++windowsOpen;
    }
    void SetProgress(int percent) override { progress.push_back(percent); }
    void CloseProgressWindow() override { --windowsOpen; }

    std::string LastError() const { return errors.empty() ? std::string() : errors.back().message; }

    std::vector<Error> errors;
    std::vector<std::string> progressMessages;
    std::vector<int> progress;
    // Opens minus closes: 0 when balanced, negative after a close without an open.
    int windowsOpen = 0;
};

}  // namespace quavern::test
