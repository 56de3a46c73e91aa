/*
 * Opens the named input, lets IdentifyInput fill the descriptor or the stream list from it, shows
 * the resulting status and closes the file again.
 */
#include "quavern/formats/detection.h"

#include "quavern/formats/file_access.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/show_status.h"

namespace quavern {

bool IdentifyInputFile(AudioStreamDesc& input, StreamList& list, const std::string& path, const std::string& title,
                       const PlayerSettings& settings, UserServices& services) {
    InputFileSource source;
    if (!source.Open(path)) {
        services.ShowErrorWithReason(msg::kUnableOpenInput, source.LastError());
        return false;
    }
    bool windowOpen = false;
    ReadStatus status =
        IdentifyInput(input, list, source, path, title, settings, ProgressWindowObserver(services, windowOpen));
    bool ok = ShowStatus(status, services);
    // Only the observer can have set windowOpen, so a scan that opened no window closes none.
    if (windowOpen) services.CloseProgressWindow();
    // A failed close fails the whole call, even after a successful identification.
    if (!source.Close()) {
        services.ShowErrorWithReason(msg::kUnableCloseInput, source.LastError());
        return false;
    }
    return ok;
}

}  // namespace quavern
