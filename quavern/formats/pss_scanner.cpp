/*
 * Lists the Sony audio streams of a PSS movie and later pulls one stream's bytes back out of its
 * packets. The scan steps from unit to unit, and the first packet seen with a given stream number
 * supplies the SS2 header and the position where that stream's audio begins. Reading keeps its
 * place in a ReadCursor, as the file position of the next audio byte and the bytes left in the
 * current packet. ReadPssPayload copies from there and calls NextPssAudioPacket when a packet runs
 * out, so its caller gets one unbroken run of audio.
 */
#include <algorithm>
#include <bitset>

#include "quavern/formats/containers.h"
#include "quavern/formats/file_access.h"
#include "quavern/formats/header_formats.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/pss_units.h"
#include "quavern/formats/scan_progress.h"

namespace quavern {

namespace {

using media::mpeg::UnitKind;

// Records the stream of a Sony audio packet seen first: its SS2 header opens the payload after
// the sub-stream header. False after a failed read.
bool RecordPssStream(StreamList& list, const PssUnit& unit, const std::string& path, const std::string& title,
                     platform::ByteSource& source, const ScanObserver& observer, std::bitset<256>& rejected) {
    const int64_t headerAt = unit.payloadOffset + kPssSubStreamHeaderBytes;
    uint8_t header[kHeaderProbeSize];
    // The probe has a fixed length and may run past the payload into the next unit, so a header
    // that parses is still measured against the payload below.
    if (ReadZeroFilled(source, headerAt, header, sizeof header) < 0) return false;
    AudioStreamDesc desc{};
    ReadStatus parsed = ParseSs2Header(desc, header);
    // A 2000-byte payload with a 40-byte SS2 header leaves 2000 - 4 - 40 = 1956 bytes of audio in
    // this first packet.
    const int64_t left = unit.payloadSize - kPssSubStreamHeaderBytes - desc.dataOffset;
    // A header that does not fit its packet leaves the payload unfound.
    if (parsed.ok() && left < 0) parsed = ReadStatus::Refused(msg::kInvalidSs2);
    if (!parsed.ok()) {
        if (observer.streamRefused) observer.streamRefused(parsed);
        // Without this mark the stream's next packet would be parsed as a header too, and the
        // refusal reported again.
        rejected[unit.streamNumber] = true;
        return true;
    }
    desc.path = path;
    desc.fileTitle = title;
    desc.streamId = unit.streamNumber;
    desc.pssPacketPos = headerAt + desc.dataOffset;
    desc.pssPacketLeft = left;
    desc.format = desc.format == FMT_SS2_PCM ? FMT_PSS_PCM : FMT_PSS_ADPCM;
    list.Add(unit.streamNumber, std::move(desc));
    return true;
}

}  // namespace

ReadStatus ScanPssFile(StreamList& list, const std::string& path, const std::string& title,
                       platform::ByteSource& source, const PlayerSettings& settings, const ScanObserver& observer) {
    if (observer.started) observer.started(msg::kScanningPss);
    int64_t fileSize = source.Size();
    if (fileSize < 0) return ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError());
    ScanProgress progress(observer, settings.PssFullScan ? fileSize : static_cast<int64_t>(settings.PssScanSize));
    std::bitset<256> rejected;  // streams whose header was refused once are not tried again
    int64_t pos = 0;
    for (;;) {
        PssUnit unit;
        const PssUnitRead read = ReadPssUnit(source, pos, unit);
        if (read == PssUnitRead::Failed) return ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError());
        if (read == PssUnitRead::End) break;  // the file ends without a program end code
        if (read == PssUnitRead::NotAUnit) return ReadStatus::RefusedWithReason(msg::kInvalidPss, source.LastError());
        if (unit.sonyAudio) {
            const uint8_t number = unit.streamNumber;
            if (!list.Holds(number) && !rejected[number] && !list.Full() &&
                !RecordPssStream(list, unit, path, title, source, observer, rejected))
                return ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError());
        }
        // The program end is not stepped over: the scan stops on it.
        if (unit.kind != UnitKind::ProgramEnd) pos += unit.size;
        // Tested after the step, so a unit that begins before the limit is still examined when it
        // ends beyond it.
        if (!settings.PssFullScan && pos >= static_cast<int64_t>(settings.PssScanSize)) break;
        progress.Report(pos);
        if (unit.kind == UnitKind::ProgramEnd) break;
    }
    return list.count() != 0 ? ReadStatus::Ok() : ReadStatus::Refused(msg::kPssNoAudio);
}

// The cursor must stand on a unit start, as it does at the end of a used-up payload. On false,
// status tells a failed read from a plain end of the stream, which leaves it untouched.
bool NextPssAudioPacket(const AudioStreamDesc& in, ReadCursor& at, platform::ByteSource& source, ReadStatus& status) {
    for (;;) {
        PssUnit unit;
        const PssUnitRead read = ReadPssUnit(source, at.pssPacketPos, unit);
        if (read == PssUnitRead::Failed) {
            status = ReadStatus::ReadFailed(msg::kUnableReadInput, source.LastError());
            return false;
        }
        // The end of the file, or bytes that are no unit, end the stream like a program end.
        if (read != PssUnitRead::Unit || unit.kind == UnitKind::ProgramEnd) return false;
        if (unit.sonyAudio && unit.streamNumber == in.streamId) {
            at.pssPacketPos = unit.payloadOffset + kPssSubStreamHeaderBytes;
            at.pssPacketLeft = unit.payloadSize - kPssSubStreamHeaderBytes;
            return true;
        }
        at.pssPacketPos = unit.offset + unit.size;
    }
}

// An ok status with copied below count means the stream or the file has ended. With 1956 bytes
// left in the packet and a count of 4096, the first pass copies 1956 and the other 2140 come from
// the packets that follow.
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
        // Moves on even when count is already met, so that between calls the cursor rests on the
        // next packet's payload. A failed read here is returned although the bytes counted in
        // copied have arrived.
        if (at.pssPacketLeft == 0 && !NextPssAudioPacket(in, at, source, status)) return status;
    }
    return status;
}

}  // namespace quavern
