#include "reelhound/preview/stream_preview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "reelhound/preview/first_picture.h"
#include "reelhound/preview/preview_messages.h"

namespace reelhound::preview {

namespace {

using media::mpeg::ProgramStreamWalker;
using media::mpeg::Unit;
using media::mpeg::UnitKind;

constexpr int64_t kStampMask = (int64_t{1} << 33) - 1;
// Longer than any disc holds: a span past it means the stamps restarted, not a long movie.
constexpr int64_t kLongestSpan = int64_t{90000} * 60 * 60 * 10;

uint32_t Le(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The first MPEG audio frame header in the bytes: channels and rate.
void ReadMpegAudioHeader(const uint8_t* p, size_t n, AudioKind& audio) {
    static const int kRates[3] = {44100, 48000, 32000};
    for (size_t i = 0; i + 4 <= n; ++i) {
        if (p[i] != 0xFF || (p[i + 1] & 0xE0) != 0xE0) continue;
        const int version = (p[i + 1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        const int layer = (p[i + 1] >> 1) & 3;
        const int rateIndex = (p[i + 2] >> 2) & 3;
        if (version == 1 || layer == 0 || rateIndex == 3 || (p[i + 2] >> 4) == 15) continue;
        audio.rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
        audio.channels = (p[i + 3] >> 6) == 3 ? 1 : 2;
        return;
    }
}

// Payload bytes of a packet, up to want of them; false on a read failure.
bool ReadPayload(const ProgramStreamWalker::ReadAt& read, const Unit& unit, size_t want, std::vector<uint8_t>& out) {
    const size_t size = static_cast<size_t>(std::min<int64_t>(unit.payloadSize, static_cast<int64_t>(want)));
    out.resize(size);
    size_t got = 0;
    while (got < size) {
        const int64_t n = read(unit.payloadOffset + static_cast<int64_t>(got), out.data() + got, size - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    out.resize(got);
    return got == size;
}

// Notes an audio stream the packet belongs to; the first one met is described.
void NoteAudio(const ProgramStreamWalker::ReadAt& read, const Unit& unit, std::set<int>& seen, AudioKind& audio,
               std::vector<uint8_t>& bytes) {
    if (unit.code >= 0xC0 && unit.code <= 0xDF) {
        if (!seen.insert(unit.code).second) return;
        if (seen.size() > 1) {
            ++audio.otherStreams;
            return;
        }
        audio.kind = AudioKind::Kind::MpegAudio;
        if (ReadPayload(read, unit, 2048, bytes)) ReadMpegAudioHeader(bytes.data(), bytes.size(), audio);
        return;
    }
    // Private stream 1: a 4-byte sub-stream header (type, 0, number, 0 for Sony audio; the AC-3
    // sub-stream id first for AC-3), then Sony's streams open with an "SShd" header.
    if (unit.code != media::mpeg::kPrivateStream1 || unit.payloadSize < 4) return;
    if (!ReadPayload(read, unit, 4 + 20, bytes) || bytes.size() < 4) return;
    const uint8_t type = bytes[0];
    const bool ac3 = type >= 0x80 && type <= 0x87;
    const bool sony = type == 0xA0 || type == 0xA1 || type == 0x90;
    if (!ac3 && !sony) return;
    const int key = ac3 ? 0x1000 | type : (type << 8) | bytes[2];
    if (!seen.insert(key).second) return;
    if (seen.size() > 1) {
        ++audio.otherStreams;
        return;
    }
    if (ac3) {
        audio.kind = AudioKind::Kind::Ac3;
        return;
    }
    audio.kind = AudioKind::Kind::SonyAdpcm;
    if (bytes.size() >= 4 + 20 && std::memcmp(&bytes[4], "SShd", 4) == 0) {
        const uint8_t* header = &bytes[4];
        // Type 16 is ADPCM; 1 and 0 are 16-bit PCM of either byte order.
        if (Le(header + 8, 2) != 16) audio.kind = AudioKind::Kind::SonyPcm;
        audio.rate = static_cast<int>(Le(header + 12, 4));
        audio.channels = static_cast<int>(Le(header + 16, 2));
    }
}

// When the last picture of the video shows, in 90 kHz ticks after firstPts; -1 when the stamps do
// not tell. A packet's stamp belongs to the first picture that starts in it; the pictures after it
// are placed by their temporal reference (display order within the group of pictures), so the
// pictures that carry no stamp count too.
double LastPictureSpan(const ProgramStreamWalker::ReadAt& read, int64_t length, int videoId, int64_t firstPts,
                       double frameRate) {
    const int64_t start = std::max<int64_t>(0, length - kTailBytes);
    // The walk's offsets, and so its packets' payload offsets, count from the start of the tail.
    const ProgramStreamWalker::ReadAt tail = [&](int64_t offset, uint8_t* out, size_t size) {
        return read(start + offset, out, size);
    };
    ProgramStreamWalker walker(tail, length - start);
    struct Stamp {
        size_t at;  // where the packet's payload starts in video
        int64_t pts;
    };
    std::vector<uint8_t> video, payload;
    std::vector<Stamp> stamps;
    Unit unit;
    while (walker.Next(unit)) {
        if (unit.kind != UnitKind::Packet || unit.code != videoId || unit.payloadSize <= 0) continue;
        if (!ReadPayload(tail, unit, static_cast<size_t>(unit.payloadSize), payload)) break;
        if (unit.pts >= 0) stamps.push_back({video.size(), unit.pts});
        video.insert(video.end(), payload.begin(), payload.end());
    }
    const double ticksPerPicture = frameRate > 0 ? 90000.0 / frameRate : 0.0;
    double last = -1, groupLast = -1;
    bool anchored = false, pictures = false;
    int64_t anchorSpan = 0;
    int anchorReference = 0, highestReference = 0;
    // A group without a stamp (the last one often has a single picture) follows the one before.
    auto closeGroup = [&] {
        if (anchored) {
            groupLast = anchorSpan + (highestReference - anchorReference) * ticksPerPicture;
        } else if (pictures && groupLast >= 0) {
            groupLast += (highestReference + 1) * ticksPerPicture;
        }
        last = std::max(last, groupLast);
        anchored = pictures = false;
        highestReference = 0;
    };
    size_t next = 0;
    for (size_t i = 0; i + 6 <= video.size(); ++i) {
        if (video[i] != 0 || video[i + 1] != 0 || video[i + 2] != 1) continue;
        if (video[i + 3] == 0xB8) closeGroup();
        if (video[i + 3] != 0x00) continue;
        const int reference = (video[i + 4] << 2) | (video[i + 5] >> 6);
        highestReference = std::max(highestReference, reference);
        pictures = true;
        const Stamp* stamp = nullptr;
        while (next < stamps.size() && stamps[next].at <= i) stamp = &stamps[next++];
        if (!stamp) continue;
        const int64_t span = (stamp->pts - firstPts) & kStampMask;
        if (span >= kLongestSpan) continue;
        if (!anchored || ticksPerPicture == 0.0) {
            anchored = true;
            anchorSpan = span;
            anchorReference = reference;
        }
        last = std::max(last, static_cast<double>(span));
    }
    closeGroup();
    return last;
}

}  // namespace

StreamPreview MakePreview(const ProgramStreamWalker::ReadAt& read, int64_t length) {
    StreamPreview preview;
    bool readFailed = false;
    const ProgramStreamWalker::ReadAt counted = [&](int64_t offset, uint8_t* out, size_t size) -> int64_t {
        const int64_t n = read(offset, out, size);
        if (n > 0) preview.bytesRead += n;
        if (n < 0) readFailed = true;
        return n;
    };
    FirstPictureDecoder decoder;
    if (!decoder.Ready()) {
        preview.problem = msg::kNoDecoder + decoder.Error();
        return preview;
    }
    const int64_t headSize = std::max<int64_t>(0, std::min(length, kHeadCap));
    ProgramStreamWalker walker(counted, headSize);
    int videoId = -1;
    int64_t firstPts = -1, pictureAt = -1;
    std::set<int> audioSeen;
    std::vector<uint8_t> bytes;
    Unit unit;
    while (walker.Next(unit)) {
        if (unit.kind == UnitKind::ProgramEnd) break;
        if (unit.kind != UnitKind::Packet) continue;
        if (pictureAt >= 0 && unit.offset > pictureAt + kAudioLookAhead) break;
        if (unit.code >= 0xE0 && unit.code <= 0xEF) {
            if (videoId < 0) videoId = unit.code;
            if (unit.code != videoId) continue;
            if (firstPts < 0 && unit.pts >= 0) firstPts = unit.pts;
            if (pictureAt >= 0 || unit.payloadSize <= 0) continue;
            ReadPayload(counted, unit, static_cast<size_t>(unit.payloadSize), bytes);
            if (decoder.Feed(bytes.data(), bytes.size())) pictureAt = unit.offset;
        } else {
            NoteAudio(counted, unit, audioSeen, preview.audio, bytes);
        }
        if (readFailed) break;
    }
    if (readFailed || walker.ReadFailed()) {
        preview.problem = msg::kReadFailed;
        return preview;
    }
    // Pictures refused before the end are damage; one refused at the end is only cut short.
    const int refusedInside = decoder.Refused();
    if (pictureAt < 0 && !decoder.Finish()) {
        if (videoId < 0) {
            preview.problem = headSize < length ? msg::kTooFar : msg::kNoVideo;
        } else if (refusedInside > 0) {
            preview.problem = msg::kNotDecoded;
        } else {
            preview.problem = headSize < length ? msg::kTooFar : msg::kEndsEarly;
        }
        return preview;
    }
    preview.ok = true;
    preview.picture = decoder.Picture();
    if (firstPts >= 0) {
        const double rate = decoder.FrameRate();
        const double span = LastPictureSpan(counted, length, videoId, firstPts, rate);
        if (readFailed) {
            preview.ok = false;
            preview.problem = msg::kReadFailed;
            return preview;
        }
        // A stamp is when a picture starts: the last one still shows for a frame.
        if (span >= 0) preview.seconds = span / 90000.0 + (rate > 0 ? 1.0 / rate : 0.0);
    }
    return preview;
}

std::string DurationText(double seconds) {
    if (!(seconds >= 0.0)) return msg::kUnknownDuration;
    const int64_t tenths = std::llround(seconds * 10.0);
    const int64_t wholeSeconds = tenths / 10;
    char text[48];
    if (wholeSeconds >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%lld", static_cast<long long>(wholeSeconds / 3600),
                      static_cast<long long>(wholeSeconds / 60 % 60), static_cast<long long>(wholeSeconds % 60),
                      static_cast<long long>(tenths % 10));
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld.%lld", static_cast<long long>(wholeSeconds / 60),
                      static_cast<long long>(wholeSeconds % 60), static_cast<long long>(tenths % 10));
    }
    return text;
}

std::string AudioText(const AudioKind& audio) {
    std::string text;
    switch (audio.kind) {
        case AudioKind::Kind::None: return msg::kNoAudio;
        case AudioKind::Kind::SonyAdpcm: text = msg::kSonyAdpcm; break;
        case AudioKind::Kind::SonyPcm: text = msg::kSonyPcm; break;
        case AudioKind::Kind::MpegAudio: text = msg::kMpegAudio; break;
        case AudioKind::Kind::Ac3: text = msg::kAc3; break;
    }
    if (audio.channels == 1) {
        text += std::string(" ") + msg::kMono;
    } else if (audio.channels == 2) {
        text += std::string(" ") + msg::kStereo;
    } else if (audio.channels > 2) {
        text += " " + std::to_string(audio.channels) + " ch";
    }
    if (audio.rate > 0) {
        // 48000 gives "48", 44100 "44.1", 22050 "22.05".
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.3f", audio.rate / 1000.0);
        std::string number = rate;
        while (number.back() == '0') number.pop_back();
        if (number.back() == '.') number.pop_back();
        text += " " + number + " kHz";
    }
    if (audio.otherStreams > 0) text += " (+" + std::to_string(audio.otherStreams) + " more)";
    return text;
}

std::string FactsLine(const StreamPreview& preview) {
    return DurationText(preview.seconds) + "  " + std::to_string(preview.picture.width) + "x" +
           std::to_string(preview.picture.height) + "  " + AudioText(preview.audio);
}

}  // namespace reelhound::preview
