/*
 * Splits an STZ archive into its streams by walking it in 2048-byte sectors. An entry is one
 * header sector followed by audio sectors, and the first sector after them whose bytes 48-49 are
 * both 0 becomes the next entry's header. The walk ends when no bytes remain or the list is full.
 */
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

ReadStatus ScanStzFile(StreamList& list, const std::string& path, const std::string& title,
                       platform::ByteSource& source, const ScanObserver& observer) {
    if (observer.started) observer.started(msg::kScanningStz);
    int64_t fileSize = source.Size();
    auto readFailed = [&] { return ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError()); };
    if (fileSize < 0) return readFailed();
    ScanProgress progress(observer, fileSize);
    // The two move together: each sector passed is taken off remaining, which stops at 0 on a
    // short last sector.
    int64_t remaining = fileSize, pos = 0;
    while (remaining > 0 && !list.Full()) {
        uint8_t header[48];
        if (ReadZeroFilled(source, pos, header, sizeof header) < 0) return readFailed();
        int64_t audio = pos + kSector;
        remaining = std::max<int64_t>(0, remaining - kSector);
        int64_t q = audio;
        uint8_t mark[16];
        if (ReadZeroFilled(source, q + 48, mark, sizeof mark) < 0) return readFailed();
        // A sector belongs to the audio while its bytes 48-49 are not both 0 (zero past the end).
        while (mark[0] != 0 || mark[1] != 0) {
            q += kSector;
            // This was the last sector, so the entry ends with the file. In an 8192-byte file with
            // one entry, remaining goes 6144, 4096, 2048, 0 and the audio is 6144 bytes long.
            if (remaining <= kSector) {
                remaining = 0;
                break;
            }
            remaining -= kSector;
            if (ReadZeroFilled(source, q + 48, mark, sizeof mark) < 0) return readFailed();
        }
        RecordArchiveEntry(list, FMT_STZ, path, title, static_cast<int32_t>(GetLe32(header + 4)), kStzInterleave,
                           audio, q - audio);
        progress.Report(q);
        pos = q;
    }
    return list.count() != 0 ? ReadStatus::Ok() : ReadStatus::Refused(msg::kStzNoAudio);
}

}  // namespace quavern
