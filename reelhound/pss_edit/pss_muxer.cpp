/*
 * Rebuilds a movie as a run of equal-sized packs, taking pack size, system header, sub-stream form
 * and audio shape from an existing one. MuxMovie reads that form first, because the encoder needs
 * the audio shape and PlanPackets the header sizes. The plan fixes the byte range and stamps of
 * each pack before anything is written, so the final size is known and can be refused early.
 * WriteMovie then picks the muxing rate and one common time shift, and BuildPack fills a single
 * reused buffer pack by pack. Planner and builder must count header bytes alike, or a planned
 * payload no longer fits its pack.
 */
#include "reelhound/pss_edit/pss_muxer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/byte_source.h"
#include "platform/file.h"
#include "platform/system.h"
#include "quavern/engine/fit_to_original.h"
#include "quavern/formats/detection.h"
#include "quavern/formats/format_table.h"
#include "reelhound/pss_edit/collected_messages.h"
#include "reelhound/pss_edit/pss_layout.h"
#include "reelhound/pss_edit/video_elementary.h"

namespace reelhound::pss {

namespace {

constexpr int64_t kPackHeaderBytes = 14;
constexpr int64_t kPesHeadBytes = 9;  // start code, length, the two flag bytes, header length
constexpr int64_t kSubStreamBytes = 4;
constexpr int64_t kBothStampsBytes = 10;
constexpr int64_t kPaddingHeadBytes = 6;
// Limits the whole PES header data, time stamps included, both when the original's length is taken
// over and when a small gap is stuffed.
constexpr int64_t kMaxHeaderStuffing = 32;
constexpr int64_t kStartMargin = 9000;  // 0.1 s between a packet's arrival and its time
constexpr uint8_t kVideoStream = 0xE0;
constexpr uint8_t kPrivateStream1 = 0xBD;
constexpr uint8_t kPaddingStream = 0xBE;

// What the new movie takes from the original.
struct Original {
    Layout layout;
    AudioTrack track;
    int64_t packSize = 2048;
    std::vector<uint8_t> systemHeader;
    std::vector<uint8_t> ss2Header;
    uint32_t muxRate = 0;         // 50 bytes/s units
    int64_t audioHeaderData = 5;  // PES header data bytes of its audio packets
};

// Opens the file anew on each call and succeeds only on a full read. The buffer is sized and
// zeroed beforehand, so its contents say nothing after a failure.
bool ReadAt(const std::string& path, int64_t offset, int64_t size, std::vector<uint8_t>& bytes) {
    uint32_t error = 0;
    auto source = platform::FileByteSource::Open(path, error);
    bytes.assign(static_cast<size_t>(std::max<int64_t>(size, 0)), 0);
    return source && source->ReadAt(offset, bytes.data(), bytes.size()) == size;
}

bool ReadOriginal(const std::string& path, Original& o, std::string& error) {
    if (!LearnLayoutFile(path, o.layout, error)) return false;
    if (o.layout.tracks.empty()) {
        error = path + " has no Sony audio stream to take the form of";
        return false;
    }
    // Only the first audio track serves as the model; the new movie gets a single audio stream
    // with that track's type and number.
    o.track = o.layout.tracks.front();
    if (o.layout.packSize > 0) o.packSize = o.layout.packSize;
    std::vector<uint8_t> pack, packet;
    // The upper bound keeps the PES length within its 16 bits: a full pack gives at most 65536 -
    // 14 - 6 = 65516. A negative system header offset skips that read and leaves the header empty,
    // which later code takes as none.
    if (o.packSize < 512 || o.packSize > 0x10000 || !ReadAt(path, o.layout.firstPackOffset, kPackHeaderBytes, pack) ||
        (o.layout.systemHeaderOffset >= 0 &&
         !ReadAt(path, o.layout.systemHeaderOffset, o.layout.systemHeaderSize, o.systemHeader)) ||
        !ReadAt(path, o.track.headerOffset, o.track.headerSize, o.ss2Header) ||
        !ReadAt(path, o.track.firstPacketOffset, kPesHeadBytes, packet)) {
        error = path + ": its packs (" + std::to_string(o.packSize) + " bytes) or headers cannot be taken over";
        return false;
    }
    // Top bits 01 mark an MPEG-2 pack header; otherwise the rate stays 0 and WriteMovie works from
    // the movie's own needs. The 22 bits sit above two marker bits: 01 89 C3 gives 16384 + 8768 +
    // 48 = 25200, which is 1,260,000 bytes/s.
    if ((pack[4] & 0xC0) == 0x40) o.muxRate = static_cast<uint32_t>(pack[10] << 14 | pack[11] << 6 | pack[12] >> 2);
    // What lies between the fixed PES head and the sub-stream header is the header data. A packet
    // at 1000 with its SS2 header at 1027 has 1027 - 4 - 1000 - 9 = 14 bytes. Less than 5 could
    // not hold a PTS, so such values leave the default in place.
    const int64_t data = o.track.headerOffset - kSubStreamBytes - o.track.firstPacketOffset - kPesHeadBytes;
    if ((packet[6] & 0xC0) == 0x80 && data >= 5 && data <= kMaxHeaderStuffing) o.audioHeaderData = data;
    // The first pack must still hold a packet with the largest headers after the system header.
    const size_t firstPacket = kPesHeadBytes + kMaxHeaderStuffing + kSubStreamBytes + o.ss2Header.size() + 64;
    // The 64 in the sum leaves some payload beside the headers. Once the system header is cleared,
    // RoomIn and BuildPack both count it as zero bytes and pack 0 is laid out like the rest.
    if (o.systemHeader.size() + kPackHeaderBytes + firstPacket > static_cast<size_t>(o.packSize)) {
        o.systemHeader.clear();
    }
    return true;
}

// One pack's packet: which source, which bytes, its time stamps (-1: none) and header stuffing.
struct PlannedPacket {
    bool audio = false;
    // A half-open range into the video bytes or the encoded audio, depending on the source.
    int64_t from = 0, to = 0;
    int64_t pts = -1, dts = -1;
    int64_t headerData = 0;  // bytes after the PES header's length byte
    bool ss2Header = false;
};

struct Plan {
    std::vector<PlannedPacket> packets;  // one per pack
    int64_t videoPacks = 0, audioPacks = 0;
};

// Bytes left for the PES packet, its headers included: 2048 - 14 = 2034 in a usual pack, less in
// pack 0 when it carries the system header. BuildPack derives the same figure from its write
// position.
int64_t RoomIn(const Original& o, size_t pack) {
    return o.packSize - kPackHeaderBytes - (pack == 0 ? static_cast<int64_t>(o.systemHeader.size()) : 0);
}

// Ticks of the audio before byte at of the encoded stream.
int64_t AudioTicks(const quavern::AudioStreamDesc& shape, int64_t at) {
    const int64_t frameBytes = quavern::IsAdpcmFormat(shape.format) ? 0 : 2 * shape.channels;
    // ADPCM packs 28 samples into 16 bytes per channel, other formats count as 16-bit samples. At
    // 48000 Hz stereo, byte 4096 is 3584 ADPCM frames or 6720 ticks, but 1024 PCM frames or 1920
    // ticks.
    const double frames =
        frameBytes > 0 ? static_cast<double>(at) / frameBytes : static_cast<double>(at) / 16.0 / shape.channels * 28.0;
    return static_cast<int64_t>(frames * 90000.0 / shape.frequency);
}

// Packets in the order of their times, each as large as its pack allows.
Plan PlanPackets(const Original& o, const VideoStream& video, int64_t audioBytes) {
    Plan plan;
    const int64_t videoTotal = static_cast<int64_t>(video.bytes.size());
    // Pictures are stored in decoding order, so the first one shown need not be the first in the
    // list; the sound starts with the earliest PTS. The list must hold at least one picture.
    const int64_t audioStart = std::min_element(video.pictures.begin(), video.pictures.end(), [](auto& a, auto& b) {
                                   return a.pts < b.pts;
                               })->pts;
    int64_t v = 0, a = 0;
    size_t picture = 0;  // the first picture starting at v or later
    while (v < videoTotal || a < audioBytes) {
        const size_t pack = plan.packets.size();
        const int64_t room = RoomIn(o, pack);
        PlannedPacket p;
        // The picture whose data is being continued at v gives the video's current time; before
        // the first picture is passed, that is picture 0.
        const size_t current = picture == 0 ? 0 : picture - 1;
        const int64_t videoTime = video.pictures[current].dts;
        // On equal times audio goes first. Once one source runs out, the other takes the remaining
        // packs.
        p.audio = a < audioBytes && (v >= videoTotal || audioStart + AudioTicks(o.track.shape, a) <= videoTime);
        if (p.audio) {
            p.ss2Header = a == 0;
            p.headerData = o.audioHeaderData;
            p.pts = audioStart + AudioTicks(o.track.shape, a);
            // With a 2034-byte room and 5 bytes of header data this is 2034 - 9 - 5 - 4 = 2016
            // bytes; the first audio packet loses the SS2 header's size as well.
            const int64_t fits = room - kPesHeadBytes - p.headerData - kSubStreamBytes -
                                 (p.ss2Header ? static_cast<int64_t>(o.ss2Header.size()) : 0);
            p.from = a;
            p.to = a + std::min(fits, audioBytes - a);
            a = p.to;
            ++plan.audioPacks;
        } else {
            // The payload if both stamps are present, 2034 - 9 - 10 = 2015 bytes. Sizing for the
            // largest header first ensures that a picture found within this reach still starts in
            // the packet after its header is chosen.
            const int64_t withStamps = room - kPesHeadBytes - kBothStampsBytes;
            p.from = v;
            p.headerData = kBothStampsBytes;
            if (picture < video.pictures.size() && video.pictures[picture].offset < v + withStamps) {
                // Stamps belong to the first picture starting in the packet; further pictures
                // starting in it get none. A DTS equal to the PTS is dropped, which frees five
                // bytes for payload.
                const VideoPicture& first = video.pictures[picture];
                p.pts = first.pts;
                if (first.dts != first.pts) p.dts = first.dts;
                p.headerData = p.dts >= 0 ? kBothStampsBytes : 5;
            } else if (picture >= video.pictures.size() || video.pictures[picture].offset >= v + withStamps + 10) {
                // No picture starts even in the longer payload of a packet without header data, so
                // all 2025 bytes are used. A picture at v + 2020 skips this branch: the header
                // keeps ten stuffing bytes, the packet ends at v + 2015, and the next packet can
                // carry that picture's stamps.
                p.headerData = 0;
            }
            p.to = v + std::min(room - kPesHeadBytes - p.headerData, videoTotal - v);
            v = p.to;
            while (picture < video.pictures.size() && video.pictures[picture].offset < v) ++picture;
            ++plan.videoPacks;
        }
        plan.packets.push_back(p);
    }
    return plan;
}

// Spreads the 33-bit stamp over five bytes as 3, 15 and 15 bits, each group followed by a marker
// bit. With prefix 2, 9000 becomes 21 00 01 46 51.
void PutStamp(uint8_t* p, uint8_t prefix, int64_t ts) {
    p[0] = static_cast<uint8_t>(prefix << 4 | ((ts >> 29) & 0x0E) | 1);
    p[1] = static_cast<uint8_t>(ts >> 22);
    p[2] = static_cast<uint8_t>(((ts >> 14) & 0xFE) | 1);
    p[3] = static_cast<uint8_t>(ts >> 7);
    p[4] = static_cast<uint8_t>(((ts << 1) & 0xFE) | 1);
}

// The clock's 33 bits are split around marker bits and its 27 MHz extension is left at zero, so
// scr counts plain 90 kHz ticks. The last byte declares no pack stuffing.
void PutPackHeader(uint8_t* p, int64_t scr, uint32_t muxRate) {
    const uint8_t bytes[kPackHeaderBytes] = {0,
                                             0,
                                             1,
                                             0xBA,
                                             static_cast<uint8_t>(0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 0x03)),
                                             static_cast<uint8_t>(scr >> 20),
                                             static_cast<uint8_t>(((scr >> 12) & 0xF8) | 0x04 | ((scr >> 13) & 0x03)),
                                             static_cast<uint8_t>(scr >> 5),
                                             static_cast<uint8_t>(((scr << 3) & 0xF8) | 0x04),
                                             0x01,
                                             static_cast<uint8_t>(muxRate >> 14),
                                             static_cast<uint8_t>(muxRate >> 6),
                                             static_cast<uint8_t>((muxRate << 2) | 0x03),
                                             0xF8};
    std::memcpy(p, bytes, sizeof bytes);
}

// Writes one pack: header, (system header), the packet, then padding or header stuffing.
void BuildPack(const Original& o, const VideoStream& video, const std::vector<uint8_t>& audio, const PlannedPacket& p,
               size_t index, int64_t scr, uint32_t muxRate, int64_t shift, std::vector<uint8_t>& pack) {
    // The fill does real work: header stuffing and the body of a padding packet are never written
    // separately and must read FF. It also wipes the previous pack from the shared buffer.
    std::fill(pack.begin(), pack.end(), uint8_t{0xFF});
    PutPackHeader(pack.data(), scr, muxRate);
    int64_t at = kPackHeaderBytes;
    if (index == 0 && !o.systemHeader.empty()) {
        std::memcpy(pack.data() + at, o.systemHeader.data(), o.systemHeader.size());
        at += static_cast<int64_t>(o.systemHeader.size());
    }
    const int64_t room = o.packSize - at;
    const int64_t extra = p.audio ? kSubStreamBytes + (p.ss2Header ? static_cast<int64_t>(o.ss2Header.size()) : 0) : 0;
    const int64_t body = p.to - p.from;
    int64_t headerData = p.headerData;
    // Zero for packets planned to the brim; a gap appears when a source's last bytes do not fill
    // the pack.
    int64_t left = room - kPesHeadBytes - headerData - extra - body;
    // A gap too small for a padding packet goes into the header as stuffing.
    if (left > 0 && left < kPaddingHeadBytes && headerData + left <= kMaxHeaderStuffing) {
        // A padding packet needs six bytes for its own head. With 3 bytes left and 5 of header
        // data, the header grows to 8 and the packet ends exactly at the pack's end.
        headerData += left;
        left = 0;
    }
    uint8_t* q = pack.data() + at;
    // Counts what follows the length field; the 3 are the two flag bytes and the header length
    // byte.
    const int64_t length = 3 + headerData + extra + body;
    q[0] = 0;
    q[1] = 0;
    q[2] = 1;
    q[3] = p.audio ? kPrivateStream1 : kVideoStream;
    q[4] = static_cast<uint8_t>(length >> 8);
    q[5] = static_cast<uint8_t>(length);
    q[6] = 0x81;
    q[7] = p.pts < 0 ? 0x00 : p.dts < 0 ? 0x80 : 0xC0;
    q[8] = static_cast<uint8_t>(headerData);
    // The prefix must agree with the flags above: 2 for a lone PTS, 3 for a PTS followed by a DTS,
    // whose own prefix is 1. Header data beyond the stamps stays FF as stuffing.
    if (p.pts >= 0) PutStamp(q + 9, p.dts < 0 ? 0x2 : 0x3, p.pts + shift);
    if (p.dts >= 0) PutStamp(q + 14, 0x1, p.dts + shift);
    uint8_t* payload = q + kPesHeadBytes + headerData;
    if (p.audio) {
        const uint8_t sub[kSubStreamBytes] = {o.track.type, 0, o.track.number, 0};
        std::memcpy(payload, sub, sizeof sub);
        payload += kSubStreamBytes;
        if (p.ss2Header) {
            std::memcpy(payload, o.ss2Header.data(), o.ss2Header.size());
            payload += o.ss2Header.size();
        }
        std::memcpy(payload, audio.data() + p.from, static_cast<size_t>(body));
    } else {
        std::memcpy(payload, video.bytes.data() + p.from, static_cast<size_t>(body));
    }
    if (left >= kPaddingHeadBytes) {
        uint8_t* pad = payload + body;
        const int64_t padLength = left - kPaddingHeadBytes;
        pad[0] = 0;
        pad[1] = 0;
        pad[2] = 1;
        pad[3] = kPaddingStream;
        pad[4] = static_cast<uint8_t>(padLength >> 8);
        pad[5] = static_cast<uint8_t>(padLength);
    }
}

bool EncodeAudio(const MuxRequest& request, const Original& o, std::vector<uint8_t>& audio, std::string& error) {
    uint32_t systemError = 0;
    auto source = platform::FileByteSource::Open(request.audio, systemError);
    if (!source) {
        error = "cannot open " + request.audio + " (" + platform::SystemErrorText(systemError) + ")";
        return false;
    }
    quavern::AudioStreamDesc sound{};
    quavern::StreamList list;
    quavern::PlayerSettings settings;
    // Without a separator the search gives npos, and adding one wraps to 0, so the whole name is
    // kept.
    const std::string title = request.audio.substr(request.audio.find_last_of("/\\") + 1);
    quavern::ReadStatus status = quavern::IdentifyInput(sound, list, *source, request.audio, title, settings);
    source.reset();
    if (!status.ok()) {
        error = request.audio + ": " + status.message;
        return false;
    }
    settings.Quality = quavern::AdpcmQuality::High;
    CollectedMessages messages;
    quavern::FitNotes notes;
    // The track's shape is the target here, so the sound comes out in the form that the copied SS2
    // header and AudioTicks assume.
    if (quavern::EncodeSoundLike(o.track.shape, sound, settings, messages, audio, notes)) return true;
    error = request.audio + ": " + messages.First();
    return false;
}

std::string FitMessage(const MuxResult& r, const Plan& plan) {
    // Whole packs under the limit after the 4-byte end code, less the audio's and one spare. A
    // limit of 2,048,004 with 2048-byte packs and 100 for audio leaves 1000 - 100 - 1 = 899.
    const int64_t packs = (r.maxSize - 4) / r.packSize - plan.audioPacks - 1;
    // Charges each pack for both stamps, so the suggested rate leans low. 899 packs of 2015 bytes
    // over 10 s give 1449 kbit/s.
    const int64_t perPack = r.packSize - kPackHeaderBytes - kPesHeadBytes - kBothStampsBytes;
    std::string text = "the movie would be " + std::to_string(r.size) + " bytes, " +
                       std::to_string(r.size - r.maxSize) + " over the limit of " + std::to_string(r.maxSize);
    if (packs <= 0 || r.seconds <= 0) return text + "; the audio alone fills it";
    const int64_t kbits = static_cast<int64_t>(static_cast<double>(packs * perPack) * 8 / r.seconds / 1000);
    const int64_t now = static_cast<int64_t>(static_cast<double>(r.videoBytes) * 8 / r.seconds / 1000);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", r.seconds);
    return text + "; the video (" + std::to_string(now) + " kbit/s over " + seconds + " s) would fit at " +
           std::to_string(kbits) + " kbit/s";
}

bool WriteMovie(const MuxRequest& request, const Original& o, const VideoStream& video,
                const std::vector<uint8_t>& audio, const Plan& plan, MuxResult& result) {
    // The muxing rate: the original's, or more when the movie needs it to arrive in time.
    const double bytesPerSecond = static_cast<double>(result.size) / std::max(result.seconds, 0.04);
    // A quarter above the average rate, in units of 50 bytes/s: 2,000,000 bytes in 10 s need
    // 200,000 × 1.25 / 50 + 1 = 5001. The added one also keeps the divisor in scrOf above zero.
    const uint32_t muxRate = std::max<uint32_t>(o.muxRate, static_cast<uint32_t>(bytesPerSecond * 1.25 / 50) + 1);
    // The rate bound is changed in a copy whose header sizes stay the same, so the plan still
    // fits.
    Original header = o;
    if (header.systemHeader.size() >= 9) {
        // The system header's rate bound may not be below the packs' muxing rate.
        uint8_t* bound = header.systemHeader.data() + 6;
        const uint32_t old = (bound[0] & 0x7Fu) << 15 | bound[1] << 7 | bound[2] >> 1;
        if (old < muxRate) {
            bound[0] = static_cast<uint8_t>(0x80 | (muxRate >> 15));
            bound[1] = static_cast<uint8_t>(muxRate >> 7);
            bound[2] = static_cast<uint8_t>((muxRate << 1) | 1);
        }
    }
    // Worked out from the pack's index each time, so rounding does not add up. At rate 25200 and
    // 2048-byte packs, pack 100 arrives at tick 14628.
    auto scrOf = [&](int64_t pack) { return pack * o.packSize * 90000 / (static_cast<int64_t>(muxRate) * 50); };
    // Every packet arrives (its pack read whole) before its time, with a margin.
    int64_t shift = kStartMargin;
    for (size_t k = 0; k < plan.packets.size(); ++k) {
        const PlannedPacket& p = plan.packets[k];
        const int64_t due = p.dts >= 0 ? p.dts : p.pts;
        // Pack 99 is complete at tick 14628; if its packet is due at 3000, the shift must reach
        // 14628 - 3000 + 9000 = 20628. The largest need wins and is added to all stamps alike,
        // which keeps sound and picture together.
        if (due >= 0) shift = std::max(shift, scrOf(static_cast<int64_t>(k) + 1) - due + kStartMargin);
    }
    // The movie grows under a temporary name and takes the real one only after a successful close,
    // so a failed write does not leave a partial file under the output name.
    const std::string part = request.out + ".part";
    platform::File out;
    if (!out.Open(part, platform::OpenMode::CreateWrite)) {
        result.error = "cannot create " + part + " (" + platform::SystemErrorText(out.LastError()) + ")";
        return false;
    }
    std::vector<uint8_t> pack(static_cast<size_t>(o.packSize));
    bool ok = true;
    for (size_t k = 0; ok && k < plan.packets.size(); ++k) {
        BuildPack(header, video, audio, plan.packets[k], k, scrOf(static_cast<int64_t>(k)), muxRate, shift, pack);
        ok = out.Write(pack.data(), pack.size());
    }
    // The program end code, the 4 bytes that MuxMovie adds to the packs in the size.
    const uint8_t end[4] = {0, 0, 1, 0xB9};
    ok = ok && out.Write(end, sizeof end) && out.Close();
    if (ok && platform::RenameFile(part, request.out)) return true;
    result.error = "cannot write " + request.out + " (" + platform::SystemErrorText(out.LastError()) + ")";
    out.Close();
    platform::RemoveFile(part);
    return false;
}

}  // namespace

MuxResult MuxMovie(const MuxRequest& request) {
    MuxResult result;
    // Checked before any reading or encoding, since the final rename would replace the input.
    for (const std::string& input : {request.video, request.audio, request.like}) {
        if (platform::SameFile(request.out, input)) {
            result.error = "the output would overwrite an input: " + request.out;
            return result;
        }
    }
    Original original;
    VideoStream video;
    std::vector<uint8_t> audio;
    if (!ReadOriginal(request.like, original, result.error) || !ReadVideoStream(request.video, video, result.error) ||
        !EncodeAudio(request, original, audio, result.error)) {
        return result;
    }
    result.shape = original.track.shape;
    result.audioStream = original.track.number;
    result.packSize = original.packSize;
    result.videoBytes = static_cast<int64_t>(video.bytes.size());
    result.audioBytes = static_cast<int64_t>(audio.size());
    result.seconds = video.seconds;
    const Plan plan = PlanPackets(original, video, result.audioBytes);
    result.videoPacks = plan.videoPacks;
    result.audioPacks = plan.audioPacks;
    result.size = static_cast<int64_t>(plan.packets.size()) * original.packSize + 4;
    // Only a negative limit means the original's size; 0 is taken literally and refuses any movie.
    result.maxSize = request.maxSize >= 0 ? request.maxSize : original.layout.fileSize;
    if (result.size > result.maxSize) {
        result.error = FitMessage(result, plan);
        return result;
    }
    // The SS2 header's data size: the encoded sound.
    if (original.ss2Header.size() >= 4) {
        // The header's last four bytes take the size in little-endian order: 100000 becomes A0 86
        // 01 00. Doing this after planning is fine because the header's length does not change.
        const auto size = static_cast<uint32_t>(audio.size());
        uint8_t* field = original.ss2Header.data() + original.ss2Header.size() - 4;
        for (int i = 0; i < 4; ++i) field[i] = static_cast<uint8_t>(size >> (8 * i));
    }
    result.ok = WriteMovie(request, original, video, audio, plan, result);
    return result;
}

}  // namespace reelhound::pss
