#pragma once
// What a reader says when it stops: done, a refused input, or a failed read with the system's
// code. Readers return it instead of showing boxes, so code outside the window can tell the cases
// apart without comparing message texts; the front ends show the message (show_status.h).

#include <cstdint>
#include <functional>
#include <string>

namespace quavern {

enum class ReadError {
    None,
    Refused,     // the input is not what the reader accepts; message says why
    ReadFailed,  // a system call failed; systemError holds its code
};

struct ReadStatus {
    ReadError error = ReadError::None;
    std::string message;       // the exact text the user sees
    uint32_t systemError = 0;  // shown as the reason when withReason is set
    bool withReason = false;

    bool ok() const { return error == ReadError::None; }

    static ReadStatus Ok() { return {}; }
    static ReadStatus Refused(std::string message) { return {ReadError::Refused, std::move(message), 0, false}; }
    static ReadStatus ReadFailed(std::string message, uint32_t systemError) {
        return {ReadError::ReadFailed, std::move(message), systemError, true};
    }
    // A refusal that has always been shown with a reason box (its text and order are pinned).
    static ReadStatus RefusedWithReason(std::string message, uint32_t systemError) {
        return {ReadError::Refused, std::move(message), systemError, true};
    }
};

// Optional hooks of a container scan; any may be empty.
struct ScanObserver {
    std::function<void(const char* caption)> started;          // the scan begins ("Scanning PSS File...")
    std::function<void(int percent)> progress;                 // rising whole percentages
    std::function<void(const ReadStatus& refusal)> streamRefused;  // one stream skipped, the scan goes on
};

}  // namespace quavern
