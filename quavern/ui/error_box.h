#pragma once
// Error boxes: a failed system operation with the system's reason, and a plain rejected value.

#include <windows.h>

#include <string>

namespace quavern::ui {

// The system's text for an error code, as the system words it; empty when it has none.
std::string SystemReasonText(DWORD code);

// Shows message, "\n\nReason:\n" and the system's text for code, captioned "Error", no owner.
// Callers take code from GetLastError() directly after the failed call.
void ShowErrorWithReason(const std::string& message, DWORD code);

// A rejected file or value: caption "Error", error icon.
void ShowError(HWND owner, const std::string& message);

}  // namespace quavern::ui
