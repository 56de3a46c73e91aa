/*
 * Tallies the audio sub-streams of private stream 1 in one walk over a program stream.
 * SurveyProgramStream reads the sub-stream header from each unit's head and picks a record by
 * type, number and position relative to the end codes; Count adds the packet to it. AudioStartPts
 * then takes such a finished record and works back from its first stamp to the time the audio
 * itself begins.
 */
#include "reelhound/movies/stream_survey.h"

#include <algorithm>

namespace reelhound::movies {

namespace {

// Sony's sub-stream header (type, a byte, stream number, a byte) opens the packet's payload;
// an AC-3 packet of private stream 1 opens with its id, the frame count and a 2-byte pointer.
constexpr int64_t kSubStreamHeader = 4;

bool IsSonyAudio(uint8_t type, uint8_t number) { return type == 0xA0 || type == 0xA1 || (type == 0x90 && number == 1); }

void Count(SubStream& s, uint8_t type, const media::mpeg::Unit& unit) {
    const int64_t payload = unit.payloadSize - kSubStreamHeader;
    if (!s.seen) {
        s.seen = true;
        s.type = type;
        s.firstPayload = unit.payloadOffset + kSubStreamHeader;
        s.firstPayloadSize = payload;
    }
    if (s.firstPts == kNoTime) {
        if (unit.pts != media::mpeg::kNoTimeStamp) {
            s.firstPts = unit.pts;
        } else {
            s.bytesBeforePts += payload;
        }
    }
    s.payloadBytes += payload;
    ++s.packets;
}

}  // namespace

StreamSurvey SurveyProgramStream(const media::mpeg::ProgramStreamWalker::ReadAt& read, int64_t size) {
    StreamSurvey survey;
    media::mpeg::ProgramStreamWalker walker(read, size);
    media::mpeg::Unit unit;
    bool ended = false;
    int64_t partStart = -1;  // the first unit after the latest end code
    while (walker.Next(unit) && unit.skipped == 0) {
        if (unit.kind == media::mpeg::UnitKind::ProgramEnd) {
            ended = true;
            partStart = -1;
            continue;
        }
        // Set at the first unit after an end code, whatever its kind, so the part starts there
        // even when its Sony audio comes later.
        if (ended && partStart < 0) partStart = unit.offset;
        const int64_t sub = unit.payloadOffset - unit.offset;
        if (unit.code != media::mpeg::kPrivateStream1 || unit.payloadSize < kSubStreamHeader ||
            sub + kSubStreamHeader > static_cast<int64_t>(unit.headSize)) {
            continue;
        }
        const uint8_t type = unit.head[sub], number = unit.head[sub + 2];
        if (ended) {
            if (!IsSonyAudio(type, number)) continue;
            // Comparing starts opens one entry per part, and a part without Sony audio adds none.
            if (survey.joined.empty() || survey.joined.back().start != partStart) survey.joined.push_back({partStart, {}});
            Count(survey.joined.back().sony[number], type, unit);
        } else if (IsSonyAudio(type, number)) {
            Count(survey.sony[number], type, unit);
        } else if (type >= 0x80 && type <= 0x87) {
            Count(survey.ac3[type - 0x80], type, unit);
        }
    }
    survey.readFailed = walker.ReadFailed();
    return survey;
}

int64_t AudioStartPts(const SubStream& stream, int64_t headerBytes, bool adpcm, int channels, int rate) {
    if (stream.firstPts == kNoTime || rate <= 0 || channels <= 0) return stream.firstPts;
    const int64_t audio = std::max<int64_t>(stream.bytesBeforePts - headerBytes, 0);
    const int64_t samples = adpcm ? audio / 16 * 28 / channels : audio / 2 / channels;
    // With 2016 bytes before the stamp, 40 of them header, stereo ADPCM at 48000 Hz: 1976 / 16 =
    // 123 blocks, 3444 samples, 1722 per channel, so 3228 ticks are taken off. The result is held
    // at 0.
    return std::max<int64_t>(stream.firstPts - samples * 90000 / rate, 0);
}

}  // namespace reelhound::movies
