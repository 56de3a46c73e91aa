#include <algorithm>

#include "quavern/formats/byte_order.h"
#include "quavern/formats/container_entry.h"
#include "quavern/formats/containers.h"
#include "quavern/formats/file_access.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/scan_progress.h"

namespace quavern {

namespace {
constexpr int64_t kSector = 2048;
constexpr uint32_t kStzInterleave = 0x800;
}  // namespace

bool ScanStzFile(StreamList& list, const std::string& path, const std::string& title, platform::File& file,
                 UserServices& services) {
    services.ShowProgressWindow(msg::kScanningStz);
    int64_t fileSize = file.Size();
    auto readFailed = [&] {
        services.ShowErrorWithReason(msg::kUnableReadInput, file.LastError());
        services.CloseProgressWindow();
        return false;
    };
    if (fileSize < 0) return readFailed();
    ScanProgress progress(services, fileSize);
    int64_t remaining = fileSize, pos = 0;
    while (remaining > 0 && list.count < kMaxStreams) {
        uint8_t header[48];
        if (ReadAt(file, pos, header, sizeof header) < 0) return readFailed();
        int64_t audio = pos + kSector;
        remaining = std::max<int64_t>(0, remaining - kSector);
        int64_t q = audio;
        uint8_t mark[16];
        if (ReadAt(file, q + 48, mark, sizeof mark) < 0) return readFailed();
        // A sector belongs to the audio while its bytes 48-49 are not both 0 (zero past the end).
        while (mark[0] != 0 || mark[1] != 0) {
            q += kSector;
            if (remaining <= kSector) {
                remaining = 0;
                break;
            }
            remaining -= kSector;
            if (ReadAt(file, q + 48, mark, sizeof mark) < 0) return readFailed();
        }
        RecordArchiveEntry(list, FMT_STZ, path, title, static_cast<int32_t>(GetLe32(header + 4)), kStzInterleave,
                           audio, q - audio);
        progress.Report(q);
        pos = q;
    }
    bool found = list.count != 0;
    if (!found) services.ShowError(msg::kStzNoAudio);
    services.CloseProgressWindow();
    return found;
}

}  // namespace quavern
