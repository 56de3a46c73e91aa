#include <algorithm>

#include "quavern/formats/byte_order.h"
#include "quavern/formats/container_entry.h"
#include "quavern/formats/containers.h"
#include "quavern/formats/file_access.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/scan_progress.h"

namespace quavern {

namespace {
constexpr int64_t kVasEntryHeader = 2048;
constexpr uint32_t kVasInterleave = 0x200;
}  // namespace

bool ScanVasFile(StreamList& list, const std::string& path, const std::string& title, platform::File& file,
                 UserServices& services) {
    services.ShowProgressWindow(msg::kScanningVas);
    int64_t fileSize = file.Size();
    if (fileSize < 0) {
        services.ShowErrorWithReason(msg::kUnableReadInput, file.LastError());
        services.CloseProgressWindow();
        return false;
    }
    ScanProgress progress(services, fileSize);
    int64_t remaining = fileSize, pos = 0;
    // Entries past the 256th are not recorded: the walk ends there.
    while (remaining > 0 && list.count < kMaxStreams) {
        uint8_t head[16];
        int64_t got = ReadAt(file, pos, head, sizeof head);
        if (got < 0) {
            services.ShowErrorWithReason(msg::kUnableReadInput, file.LastError());
            services.CloseProgressWindow();
            return false;
        }
        if (got < 8) break;  // a cut-off entry header holds neither size nor frequency
        int64_t size = GetLe32(head);
        RecordArchiveEntry(list, FMT_VAS, path, title, static_cast<int32_t>(GetLe32(head + 4)), kVasInterleave,
                           pos + kVasEntryHeader, size);
        int64_t step = kVasEntryHeader + size;
        pos += step;
        remaining = std::max<int64_t>(0, remaining - step);
        progress.Report(pos);
    }
    bool found = list.count != 0;
    if (!found) services.ShowError(msg::kVasNoAudio);
    services.CloseProgressWindow();
    return found;
}

}  // namespace quavern
