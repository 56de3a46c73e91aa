#include "quavern/formats/detection.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "media/ascii.h"
#include "quavern/codec/adpcm_block.h"
#include "quavern/formats/file_access.h"
#include "quavern/formats/format_table.h"
#include "quavern/formats/header_formats.h"
#include "quavern/formats/messages.h"

namespace quavern {

namespace {

constexpr int64_t kRawProbeSize = 16384;
constexpr int64_t kRawStartLimit = 8192;
constexpr int64_t kRawWalkRead = 0x20000;
constexpr int64_t kRawWalkLimit = 0x800000;
constexpr int64_t kMonoDistance = 131072;

bool EqualsNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (media::ToLowerAscii(a[i]) != b[i]) return false;
    return true;
}

// The first offset below 8192 from which every block's flag byte within the probe is below 16.
// Starts of one alignment (offset mod 16) see the same flag bytes from theirs on, so the first
// clean start of an alignment lies one block past its last high flag byte: one pass, not one
// pass per start.
int64_t FindAdpcmStart(const uint8_t* probe) {
    int64_t first = -1;
    for (int64_t alignment = 0; alignment < 16; ++alignment) {
        int64_t clean = alignment;
        for (int64_t b = alignment; b + 1 < kRawProbeSize; b += 16) {
            if (probe[b + 1] >= 16) clean = b + 16;
        }
        if (clean < kRawStartLimit && (first < 0 || clean < first)) first = clean;
    }
    return first;
}

// Magic bytes first, for every format; only then the extensions of the containers that have none.
const FormatRow* RecognisedFormat(const uint8_t* head, const std::string& extension) {
    for (const FormatRow* row = FormatTable; row->displayName != nullptr; ++row)
        if (row->probe != nullptr && row->probe(head)) return row;
    for (const FormatRow* row = FormatTable; row->displayName != nullptr; ++row)
        if (row->probeExtension != nullptr && EqualsNoCase(extension, row->probeExtension)) return row;
    return nullptr;
}

}  // namespace

std::string ExtensionOf(const std::string& title) {
    size_t dot = title.rfind('.');
    return dot == std::string::npos ? std::string() : title.substr(dot + 1);
}

ReadStatus DetectRawAudio(AudioStreamDesc& desc, platform::ByteSource& source, const PlayerSettings& settings) {
    int64_t fileSize = source.Size();
    if (fileSize < 0) return ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError());
    desc.format = FMT_RAW_PCM;
    desc.dataOffset = 0;
    desc.dataSize = fileSize;
    desc.frequency = static_cast<int32_t>(settings.RawPcmFrequency);
    desc.bitsPerSample = 16;
    desc.channels = 2;
    if (fileSize < kRawProbeSize) return ReadStatus::Ok();
    std::vector<uint8_t> probe(kRawProbeSize);
    if (ReadZeroFilled(source, 0, probe.data(), probe.size()) < 0)
        return ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError());
    int64_t start = FindAdpcmStart(probe.data());
    if (start < 0) return ReadStatus::Ok();
    desc.format = FMT_RAW_ADPCM;
    desc.dataOffset = desc.headerSkip = start;
    desc.dataSize = fileSize - start;
    desc.frequency = static_cast<int32_t>(settings.RawAdpcmFrequency);
    desc.interleave = 16;

    // The end flags (bit 0) of the first two blocks that carry one lie one interleave apart in
    // stereo; a single flagged block with audio running far beyond it means mono, and so does a
    // whole file with one flagged block: each channel of a stereo file ends with its own.
    // An end block (flag 7) right behind another channel-ending block closes that same channel,
    // as writers put it after a last, partly filled block flagged 1: it is not a second channel.
    // Both channels of a stereo file carry the same flags, so the second channel's block repeats
    // the first one's flag byte; a mono loop's end (3) followed by the end of the sound does not.
    auto walk = std::make_unique_for_overwrite<uint8_t[]>(kRawWalkRead);
    int64_t p = start, firstFlagged = -1, lastFlagged = -1;
    uint8_t firstFlag = 0;
    bool lastWasEnd = false;
    while (p < fileSize && p < kRawWalkLimit) {
        int64_t got = ReadZeroFilled(source, p, walk.get(), kRawWalkRead);
        if (got < 0) return ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError());
        if (got == 0) break;
        for (int64_t b = 0; b + 1 < got; b += 16) {
            int64_t at = p + b;
            if (firstFlagged >= 0 && at - firstFlagged > kMonoDistance) {
                desc.channels = 1;
                return ReadStatus::Ok();
            }
            if (walk[b + 1] & 1) {
                const bool end = walk[b + 1] == kEndBlockFlag;
                const bool closesPrevious = end && !lastWasEnd && lastFlagged == at - static_cast<int64_t>(kAdpcmBlockSize);
                lastFlagged = at;
                lastWasEnd = end;
                if (closesPrevious) continue;
                if (firstFlagged < 0) {
                    firstFlagged = at;
                    firstFlag = walk[b + 1];
                } else if (walk[b + 1] == firstFlag) {
                    desc.interleave = static_cast<uint32_t>(at - firstFlagged);
                    return ReadStatus::Ok();
                }
            }
        }
        p += got;
    }
    if (firstFlagged >= 0 && p >= fileSize) desc.channels = 1;
    return ReadStatus::Ok();
}

ReadStatus IdentifyInput(AudioStreamDesc& input, StreamList& list, platform::ByteSource& source,
                         const std::string& path, const std::string& title, const PlayerSettings& settings,
                         const ScanObserver& observer) {
    // Only the archive scans fill a stream list; the caller's stays as it was when reading fails.
    StreamList found;
    AudioStreamDesc desc{};
    desc.path = path;
    desc.fileTitle = title;
    std::string extension = ExtensionOf(title);

    uint8_t head[kHeaderProbeSize];
    if (ReadZeroFilled(source, 0, head, sizeof head) < 0)
        return ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError());
    const FormatRow* row = RecognisedFormat(head, extension);
    ReadStatus status = !row         ? DetectRawAudio(desc, source, settings)
                        : row->scan ? row->scan(found, path, title, source, settings, observer)
                                    : row->parse(desc, head, source);
    if (!status.ok()) return status;
    list = std::move(found);
    if (list.count() != 0) {
        list.selected = 0;
        input = list.streams[0];
    } else {
        input = desc;
    }
    return status;
}

}  // namespace quavern
