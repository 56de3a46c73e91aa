/*
 * Walks a file made of entries laid end to end, a 2048-byte header followed by that entry's audio,
 * and hands each one to the stream list. Nothing but the size in an entry's header says where the
 * next begins, so the entries are read strictly in order. The result is a refusal if the list is
 * still empty at the end.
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
constexpr int64_t kVasEntryHeader = 2048;
constexpr uint32_t kVasInterleave = 0x200;
}  // namespace

ReadStatus ScanVasFile(StreamList& list, const std::string& path, const std::string& title,
                       platform::ByteSource& source, const ScanObserver& observer) {
    if (observer.started) observer.started(msg::kScanningVas);
    int64_t fileSize = source.Size();
    if (fileSize < 0) return ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError());
    ScanProgress progress(observer, fileSize);
    int64_t remaining = fileSize, pos = 0;
    // Entries past the 256th are not recorded: the walk ends there.
    while (remaining > 0 && !list.Full()) {
        uint8_t head[16];
        int64_t got = ReadZeroFilled(source, pos, head, sizeof head);
        if (got < 0) return ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError());
        if (got < 8) break;  // a cut-off entry header holds neither size nor frequency
        int64_t size = GetLe32(head);
        RecordArchiveEntry(list, FMT_VAS, path, title, static_cast<int32_t>(GetLe32(head + 4)), kVasInterleave,
                           pos + kVasEntryHeader, size);
        // With a size of 4096 at offset 0, the audio starts at 2048 and the next header at 6144. A
        // size of zero still moves on by 2048, so the walk ends.
        int64_t step = kVasEntryHeader + size;
        pos += step;
        remaining = std::max<int64_t>(0, remaining - step);
        progress.Report(pos);
    }
    return list.count() != 0 ? ReadStatus::Ok() : ReadStatus::Refused(msg::kVasNoAudio);
}

}  // namespace quavern
