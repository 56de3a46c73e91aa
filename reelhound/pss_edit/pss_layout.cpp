/*
 * Walks a PSS movie unit by unit and records where its packs, video packets and audio payloads
 * lie. LearnLayout drives the walk and hands Sony audio packets to AddAudioPacket, which opens a
 * track at a stream's first packet and extends it with later ones. Anything unreadable or out of
 * bounds stops the walk with an error, and the layout is then only partly filled, so it may be
 * used only after a true return.
 */
#include "reelhound/pss_edit/pss_layout.h"

#include <algorithm>

#include "media/program_stream.h"
#include "platform/system.h"
#include "quavern/formats/header_formats.h"
#include "quavern/formats/pss_units.h"

namespace reelhound::pss {

namespace {

using media::mpeg::UnitKind;

constexpr uint8_t kVideoStream = 0xE0;

// The sub-stream header's type byte and the packet's time stamp, from the packet's head.
bool ReadPacketHead(platform::ByteSource& source, const quavern::PssUnit& unit, uint8_t& type, int64_t& pts) {
    // The 14 bytes are the start code (4), packet length (2), flags (2), header length (1) and a
    // time stamp (5). Fewer than 9 means the fixed part is missing.
    uint8_t head[14] = {};
    const int64_t got =
        source.ReadAt(unit.offset, head, static_cast<size_t>(std::min<int64_t>(unit.size, sizeof head)));
    if (got < 9) return false;
    pts = -1;
    // A time stamp is read only if the marker bits are 10, the flag for it is set and the header
    // has room for its 5 bytes; otherwise pts stays -1.
    if (got == 14 && (head[6] & 0xC0) == 0x80 && (head[7] & 0x80) != 0 && head[8] >= 5) {
        pts = media::mpeg::ReadTimeStamp(head + 9);
    }
    return source.ReadAt(unit.payloadOffset, &type, 1) == 1;
}

// The caller has checked that the payload covers the sub-stream header, so left is never negative.
// Spans start after that header, and in a stream's first packet after the SS2 header as well.
bool AddAudioPacket(platform::ByteSource& source, const quavern::PssUnit& unit, Layout& layout, std::string& error) {
    uint8_t type = 0;
    int64_t pts = -1;
    if (!ReadPacketHead(source, unit, type, pts)) {
        error = "the movie cannot be read at byte " + std::to_string(unit.offset);
        return false;
    }
    const int64_t payload = unit.payloadOffset + quavern::kPssSubStreamHeaderBytes;
    const int64_t left = unit.payloadSize - quavern::kPssSubStreamHeaderBytes;
    auto track = std::find_if(layout.tracks.begin(), layout.tracks.end(),
                              [&](const AudioTrack& t) { return t.number == unit.streamNumber; });
    if (track == layout.tracks.end()) {
        AudioTrack fresh;
        fresh.number = unit.streamNumber;
        fresh.type = type;
        fresh.firstPacketOffset = unit.offset;
        fresh.headerOffset = payload;
        // Zeroed so that a packet shorter than the probe is parsed with zeros behind its bytes,
        // not with stray memory.
        uint8_t header[quavern::kHeaderProbeSize] = {};
        const int64_t got = source.ReadAt(payload, header, static_cast<size_t>(std::min<int64_t>(left, sizeof header)));
        quavern::ReadStatus parsed =
            got < 0 ? quavern::ReadStatus::Refused("unreadable") : quavern::ParseSs2Header(fresh.shape, header);
        // The whole SS2 header must fit in the first packet. If it ran on into the next one, that
        // packet's span would start with header bytes and be overwritten as audio.
        if (!parsed.ok() || fresh.shape.dataOffset > left) {
            error = "audio stream " + std::to_string(unit.streamNumber) + " has no valid SS2 header at byte " +
                    std::to_string(payload);
            return false;
        }
        fresh.headerSize = fresh.shape.dataOffset;
        // From here the stream carries the PSS form of its format; whatever is not SS2 PCM is
        // taken as ADPCM.
        fresh.shape.format = fresh.shape.format == quavern::FMT_SS2_PCM ? quavern::FMT_PSS_PCM : quavern::FMT_PSS_ADPCM;
        fresh.shape.streamId = unit.streamNumber;
        layout.tracks.push_back(fresh);
        // The iterator is taken again because push_back may have moved the tracks.
        track = layout.tracks.end() - 1;
        if (left > fresh.headerSize) track->spans.push_back({payload + fresh.headerSize, left - fresh.headerSize});
    } else if (left > 0) {
        track->spans.push_back({payload, left});
    }
    // Added even when the packet gave no span, so the size of pts is the packet count, while spans
    // may have fewer entries.
    track->pts.push_back(pts);
    return true;
}

}  // namespace

bool LearnLayout(platform::ByteSource& source, Layout& layout, std::string& error) {
    layout = Layout();
    layout.fileSize = source.Size();
    if (layout.fileSize < 0) {
        error = "the movie cannot be read";
        return false;
    }
    int64_t pos = 0, lastPack = -1;
    bool packsAlike = true;
    for (;;) {
        quavern::PssUnit unit;
        const quavern::PssUnitRead read = quavern::ReadPssUnit(source, pos, unit);
        if (read == quavern::PssUnitRead::Failed) {
            error = "the movie cannot be read at byte " + std::to_string(pos);
            return false;
        }
        if (read == quavern::PssUnitRead::End) {
            // A program end code in the file's last four bytes is too short for a unit read.
            uint8_t end[4] = {};
            // A read that fails or comes up short just leaves programEnd false; the walk still
            // counts as finished.
            layout.programEnd = source.ReadAt(pos, end, sizeof end) == 4 && end[0] == 0 && end[1] == 0 && end[2] == 1 &&
                                end[3] == media::mpeg::kProgramEnd;
            break;
        }
        if (read == quavern::PssUnitRead::NotAUnit) {
            error = "no MPEG unit starts at byte " + std::to_string(pos) + "; not a PSS movie, or a damaged one";
            return false;
        }
        if (unit.kind == UnitKind::ProgramEnd) {
            layout.programEnd = true;
            break;
        }
        // A size of zero or less would keep pos from advancing and loop forever.
        if (unit.size <= 0 || unit.offset + unit.size > layout.fileSize) {
            error = "the movie ends inside the unit at byte " + std::to_string(pos);
            return false;
        }
        if (unit.kind == UnitKind::Pack) {
            if (lastPack >= 0) {
                const int64_t step = unit.offset - lastPack;
                // The second pack sets the distance and later ones are measured against it. Packs
                // at 0, 2048 and 4096 give 2048; a next one at 6000 is 1904 away, clears
                // packsAlike, and packSize ends as 0.
                if (layout.packSize == 0 && layout.packs == 1) layout.packSize = step;
                packsAlike = packsAlike && step == layout.packSize;
            }
            if (lastPack < 0) layout.firstPackOffset = unit.offset;
            lastPack = unit.offset;
            ++layout.packs;
        } else if (unit.kind == UnitKind::SystemHeader && layout.systemHeaderOffset < 0) {
            layout.systemHeaderOffset = unit.offset;
            layout.systemHeaderSize = unit.size;
        } else if (unit.sonyAudio && unit.payloadSize >= quavern::kPssSubStreamHeaderBytes) {
            if (!AddAudioPacket(source, unit, layout, error)) return false;
        } else if (unit.kind == UnitKind::Packet && unit.code == kVideoStream) {
            ++layout.videoPackets;
        }
        pos += unit.size;
    }
    if (!packsAlike) layout.packSize = 0;
    // Totals are summed once the walk is over, so audioBytes is still 0 while packets are being
    // added.
    for (AudioTrack& track : layout.tracks) {
        for (const ByteSpan& span : track.spans) track.audioBytes += span.length;
    }
    if (layout.packs == 0) {
        error = "no MPEG pack header: not a PSS movie";
        return false;
    }
    return true;
}

// Opens the file for LearnLayout and puts the path before its message, which by itself names only
// byte positions.
bool LearnLayoutFile(const std::string& path, Layout& layout, std::string& error) {
    uint32_t systemError = 0;
    auto source = platform::FileByteSource::Open(path, systemError);
    if (!source) {
        error = "cannot open " + path + " (" + platform::SystemErrorText(systemError) + ")";
        return false;
    }
    if (LearnLayout(*source, layout, error)) return true;
    error = path + ": " + error;
    return false;
}

// The pointer leads into layout.tracks, so the layout must outlive it and its tracks must not
// change meanwhile.
const AudioTrack* FindTrack(const Layout& layout, int number) {
    for (const AudioTrack& track : layout.tracks) {
        if (track.number == number) return &track;
    }
    return nullptr;
}

// Gives "none" for a movie without audio streams, so the message around it still reads as a
// sentence.
std::string TrackNumbers(const Layout& layout) {
    std::string text;
    for (const AudioTrack& track : layout.tracks) text += (text.empty() ? "" : ", ") + std::to_string(track.number);
    return text.empty() ? "none" : text;
}

}  // namespace reelhound::pss
