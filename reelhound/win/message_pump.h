#pragma once
// The per-sector yield of a job: handle the messages waiting in the thread's queue.

#include <windows.h>

#include <cstdint>

namespace rhwin {

// Dispatches the pending messages, the window's keys (Tab, Enter, Esc) handled as a dialog's
// (dialog: the main window, or nullptr). A WM_QUIT met on the way is put back for the main loop.
void PumpPendingMessages(HWND dialog);

// The yield a job calls after every sector. Asking the system for messages costs far more than a
// sector (under Wine each ask is a round trip to its server), so the queue is looked at only when
// kIntervalMs have passed since the last look: clicks, repaints and the 25 ms animation timer
// are still served about a hundred times a second.
class SectorYield {
public:
    static constexpr uint64_t kIntervalMs = 10;
    void operator()();
    HWND dialog = nullptr;  // the window whose keys are handled as a dialog's

private:
    uint64_t lastPump_ = 0;
};

}  // namespace rhwin
