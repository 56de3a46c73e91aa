/*
 * Drains the calling thread's message queue without waiting, at most once per interval, so a long
 * job can call in after every sector and keep its window alive.
 */
#include "reelhound/win/message_pump.h"

#include <windows.h>

namespace rhwin {

void PumpPendingMessages(HWND dialog) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (dialog != nullptr && IsDialogMessageA(dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void SectorYield::operator()() {
    const uint64_t now = GetTickCount64();
    // Zero means never pumped: the first call looks at once.
    if (lastPump_ != 0 && now - lastPump_ < kIntervalMs) return;
    lastPump_ = now;
    PumpPendingMessages(dialog);
}

}  // namespace rhwin
