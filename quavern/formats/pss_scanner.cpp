#include <algorithm>
#include <bitset>

#include "quavern/formats/byte_order.h"
#include "quavern/formats/container_entry.h"
#include "quavern/formats/containers.h"
#include "quavern/formats/file_access.h"
#include "quavern/formats/header_formats.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/scan_progress.h"

namespace quavern {

namespace {

constexpr uint8_t kPackHeader = 0xBA;
constexpr uint8_t kPrivateStream1 = 0xBD;
constexpr uint8_t kProgramEnd = 0xB9;

bool IsStartCode(const uint8_t* head) { return head[0] == 0 && head[1] == 0 && head[2] == 1; }

}  // namespace

bool IsPssAudioPacket(uint8_t type, uint8_t number) {
    return type == 0xA0 || type == 0xA1 || (type == 0x90 && number == 1);
}

ReadStatus ScanPssFile(StreamList& list, const std::string& path, const std::string& title,
                       platform::ByteSource& source, const PlayerSettings& settings, const ScanObserver& observer) {
    if (observer.started) observer.started(msg::kScanningPss);
    int64_t fileSize = source.Size();
    if (fileSize < 0) return ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError());
    ScanProgress progress(observer, settings.PssFullScan ? fileSize : static_cast<int64_t>(settings.PssScanSize));
    std::bitset<256> rejected;  // streams whose header was refused once are not tried again
    int64_t pos = 0;
    for (;;) {
        uint8_t head[6];
        int64_t got = ReadZeroFilled(source, pos, head, sizeof head);
        if (got < 0) return ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError());
        if (got < static_cast<int64_t>(sizeof head)) break;  // the file ends without a program end code
        if (!IsStartCode(head)) return ReadStatus::RefusedWithReason(msg::kInvalidPss, source.LastError());
        int64_t length = GetBe16(head + 4);
        uint8_t code = head[3];
        if (code == kPackHeader) {
            pos += 14;
        } else if (code == kPrivateStream1) {
            uint8_t sub[17];
            if (ReadZeroFilled(source, pos + 6, sub, sizeof sub) < 0)
                return ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError());
            int64_t h = sub[2];
            uint8_t type = sub[14], number = sub[16];
            bool known = std::find(list.ids, list.ids + list.count, number) != list.ids + list.count;
            if (IsPssAudioPacket(type, number) && !known && !rejected[number] && list.count < kMaxStreams) {
                uint8_t header[kHeaderProbeSize];
                if (ReadZeroFilled(source, pos + 13 + h, header, sizeof header) < 0)
                    return ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError());
                AudioStreamDesc desc{};
                ReadStatus parsed = ParseSs2Header(desc, header);
                int64_t left = length - h - 7 - desc.dataOffset;
                // A header that does not fit its packet leaves the payload unfound.
                if (parsed.ok() && left < 0) parsed = ReadStatus::Refused(msg::kInvalidSs2);
                if (!parsed.ok()) {
                    if (observer.streamRefused) observer.streamRefused(parsed);
                    rejected[number] = true;
                } else {
                    desc.path = path;
                    desc.fileTitle = title;
                    desc.streamId = number;
                    desc.pssPacketPos = pos + 13 + h + desc.dataOffset;
                    desc.pssPacketLeft = left;
                    desc.format = desc.format == FMT_SS2_PCM ? FMT_PSS_PCM : FMT_PSS_ADPCM;
                    list.ids[list.count] = number;
                    list.streams[list.count] = desc;
                    ++list.count;
                }
            }
            pos += 6 + length;
        } else if (code != kProgramEnd) {
            pos += 6 + length;  // system headers and every other packet
        }
        if (!settings.PssFullScan && pos >= static_cast<int64_t>(settings.PssScanSize)) break;
        progress.Report(pos);
        if (code == kProgramEnd) break;
    }
    return list.count != 0 ? ReadStatus::Ok() : ReadStatus::Refused(msg::kPssNoAudio);
}

bool NextPssAudioPacket(const AudioStreamDesc& in, ReadCursor& at, platform::ByteSource& source, ReadStatus& status) {
    for (;;) {
        uint8_t head[6];
        int64_t got = source.ReadAt(at.pssPacketPos, head, sizeof head);
        if (got < 0) {
            status = ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError());
            return false;
        }
        // The end of the file, or bytes that are no packet, end the stream like a program end.
        if (got < static_cast<int64_t>(sizeof head) || !IsStartCode(head)) return false;
        at.pssPacketPos += 6;
        at.pssPacketLeft = GetBe16(head + 4);
        if (head[3] == kProgramEnd) return false;
        if (head[3] == kPackHeader) {
            at.pssPacketPos += 8;
            continue;
        }
        if (head[3] == kPrivateStream1) {
            uint8_t sub[17];
            if (ReadZeroFilled(source, at.pssPacketPos, sub, sizeof sub) < 0) {
                status = ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError());
                return false;
            }
            int64_t h = sub[2];
            if (IsPssAudioPacket(sub[14], sub[16]) && sub[16] == in.streamId && at.pssPacketLeft >= h + 7) {
                at.pssPacketPos += h + 7;
                at.pssPacketLeft -= h + 7;
                return true;
            }
        }
        at.pssPacketPos += at.pssPacketLeft;
    }
}

ReadStatus ReadPssPayload(const AudioStreamDesc& in, ReadCursor& at, platform::ByteSource& source, uint8_t* dest,
                          size_t count, size_t& copied) {
    copied = 0;
    ReadStatus status;
    while (copied < count) {
        if (at.pssPacketLeft <= 0) {
            if (!NextPssAudioPacket(in, at, source, status)) return status;
            continue;
        }
        size_t take = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count - copied), at.pssPacketLeft));
        int64_t got = source.ReadAt(at.pssPacketPos, dest + copied, take);
        if (got < 0) return ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError());
        copied += static_cast<size_t>(got);
        at.pssPacketPos += got;
        at.pssPacketLeft -= got;
        if (got < static_cast<int64_t>(take)) return status;  // the file ends inside the packet
        if (at.pssPacketLeft == 0 && !NextPssAudioPacket(in, at, source, status)) return status;
    }
    return status;
}

}  // namespace quavern
