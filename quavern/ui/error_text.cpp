#include "quavern/ui/error_text.h"

#include <algorithm>
#include <string_view>

#include "quavern/ui/ui_strings.h"

namespace quavern::ui {

namespace {

constexpr std::string_view kMark = "...";

std::string CutWithMark(std::string text, size_t keep) {
    text.resize(keep);
    // A mark after a line break or space would look like a line of its own.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text + std::string(kMark);
}

}  // namespace

std::string ComposeErrorText(const std::string& message, const std::string& reason) {
    const std::string separator = kReasonSeparator;
    if (reason.empty()) {
        return message.size() <= kMaxErrorText ? message : CutWithMark(message, kMaxErrorText - kMark.size());
    }
    std::string text = message + separator + reason;
    if (text.size() <= kMaxErrorText) return text;
    // Without room for at least one character of the reason, the message alone is shown, marked.
    if (message.size() + separator.size() + 1 + kMark.size() > kMaxErrorText) {
        return CutWithMark(message, std::min(message.size(), kMaxErrorText - kMark.size()));
    }
    return CutWithMark(text, kMaxErrorText - kMark.size());
}

}  // namespace quavern::ui
