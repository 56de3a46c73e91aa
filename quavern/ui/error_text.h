#pragma once
// The text of an error box for a failed system operation: the program's message, an empty line,
// "Reason:" and the system's own text for the error code.

#include <string>

namespace quavern::ui {

// The longest text an error box shows.
inline constexpr size_t kMaxErrorText = 255;

// message + "\n\nReason:\n" + reason (the separator only when there is a reason). A longer
// result is cut to kMaxErrorText characters ending in "...", so a shortened reason is marked.
std::string ComposeErrorText(const std::string& message, const std::string& reason);

}  // namespace quavern::ui
