#pragma once
// The one place a reader's status becomes a box: a failed read (and the refusals that always
// carried one) with the system's reason, any other refusal as a plain error box.

#include "quavern/formats/read_status.h"
#include "quavern/formats/user_services.h"

namespace quavern {

// Shows the status's message unless it is ok; returns status.ok().
inline bool ShowStatus(const ReadStatus& status, UserServices& services) {
    if (status.ok()) return true;
    if (status.withReason)
        services.ShowErrorWithReason(status.message, status.systemError);
    else
        services.ShowError(status.message);
    return false;
}

// A scan observer that drives the progress window and shows skipped streams as they happen.
// opened is set when the scan opened the window, so the caller closes it after the final message.
inline ScanObserver ProgressWindowObserver(UserServices& services, bool& opened) {
    opened = false;
    return ScanObserver{
        [&services, &opened](const char* caption) {
            services.ShowProgressWindow(caption);
            opened = true;
        },
        [&services](int percent) { services.SetProgress(percent); },
        [&services](const ReadStatus& refusal) { ShowStatus(refusal, services); },
    };
}

}  // namespace quavern
