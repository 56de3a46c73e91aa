/*
 * Writes messages and a progress bar to one stream and counts the errors shown. The bar is redrawn
 * in place with a carriage return, so barOpen_ remembers an unfinished line, which messages and
 * the close call end first.
 */
#include "quavern/cli/console_services.h"

#include "platform/system.h"
#include "quavern/formats/messages.h"

namespace quavern {

void ConsoleServices::EndBar() {
    if (barOpen_) std::fputc('\n', err_);
    barOpen_ = false;
}

void ConsoleServices::ShowErrorWithReason(const std::string& message, uint32_t systemError) {
    EndBar();
    std::string text = message;
    // Code 0 has no failure to explain (the packet checks report through here too).
    std::string reason = systemError ? platform::SystemErrorText(systemError) : std::string();
    if (!reason.empty()) text += msg::kReasonSeparator + reason;
    std::fprintf(err_, "%s\n", text.c_str());
    ++errors_;
}

void ConsoleServices::ShowError(const std::string& message) {
    EndBar();
    std::fprintf(err_, "%s\n", message.c_str());
    ++errors_;
}

void ConsoleServices::ShowFieldError(const std::string& caption, const std::string& message) {
    // Passing through ShowError ends an open bar and counts the error once.
    ShowError(caption + ": " + message);
}

void ConsoleServices::ShowProgressWindow(const std::string& message) {
    barText_ = message;
    if (!showProgress_) return;
    SetProgress(0);
}

void ConsoleServices::SetProgress(int percent) {
    if (!showProgress_) return;
    constexpr int kWidth = 40;
    // Rounds down: 50 gives 20 marks and 20 dots, 99 gives 39 marks. percent must stay within 0 to
    // 100, or a count can go negative and turn huge as size_t.
    int filled = percent * kWidth / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kWidth - filled), '.');
    std::fprintf(err_, "\r%s [%s] %3d%%", barText_.c_str(), bar.c_str(), percent);
    std::fflush(err_);
    barOpen_ = true;
}

void ConsoleServices::CloseProgressWindow() { EndBar(); }

}  // namespace quavern
