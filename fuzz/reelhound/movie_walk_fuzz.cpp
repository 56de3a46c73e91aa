// Any bytes walked as the movie pipeline walks a program stream: the survey of private stream 1
// (Sony audio, AC-3) and every packet's stamps through the repair the muxer's input gets. The
// repaired decoding stamps of each stream never step back, whatever restarts or leaps the input
// holds (a presentation stamp alone may step back by the reorder slack); the audio start never
// lies after the stream's first stamp; Sony audio past an end code goes to the part it opens.
// seed_movie_walk_corpus.sh seeds streams whose clocks restart (two joined, one set back in the middle).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/program_stream.h"
#include "reelhound/movies/stamp_repair.h"
#include "reelhound/movies/stream_survey.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace reelhound::movies;
    auto read = [data, size](int64_t offset, uint8_t* out, size_t n) -> int64_t {
        if (offset < 0 || static_cast<size_t>(offset) > size) return -1;
        const size_t got = std::min(n, size - static_cast<size_t>(offset));
        std::memcpy(out, data + offset, got);
        return static_cast<int64_t>(got);
    };
    const StreamSurvey survey = SurveyProgramStream(read, static_cast<int64_t>(size));
    for (const SubStream& s : survey.sony) {
        if (!s.seen) continue;
        if (s.payloadBytes < 0 || s.bytesBeforePts > s.payloadBytes) std::abort();
        for (int channels : {1, 2}) {
            const int64_t start = AudioStartPts(s, 40, channels == 1, channels, 48000);
            if (s.firstPts != kNoTime && (start < 0 || start > s.firstPts)) std::abort();
        }
    }
    // Parts joined after end codes follow each other and hold only streams they have packets of.
    int64_t partStart = -1;
    for (const JoinedPart& part : survey.joined) {
        if (part.start <= partStart || part.start >= static_cast<int64_t>(size)) std::abort();
        partStart = part.start;
        for (const auto& [number, s] : part.sony) {
            if (number < 0 || number > 255 || s.packets < 1 || s.firstPayload < part.start) std::abort();
            if (s.payloadBytes < 0 || s.bytesBeforePts > s.payloadBytes) std::abort();
        }
    }
    media::mpeg::ProgramStreamWalker walker(data, size);
    media::mpeg::Unit unit;
    StampRepair repair;
    std::vector<int64_t> lastDecoding(256, kUnstamped), last(256, kUnstamped);
    while (walker.Next(unit)) {
        if (unit.kind != media::mpeg::UnitKind::Packet) continue;
        int64_t dts = unit.dts == media::mpeg::kNoTimeStamp ? kUnstamped : unit.dts;
        int64_t pts = unit.pts == media::mpeg::kNoTimeStamp ? kUnstamped : unit.pts;
        repair.Repair(unit.code, dts, pts, static_cast<int64_t>(unit.payloadSize));
        const int64_t stamp = dts != kUnstamped ? dts : pts;
        if (stamp == kUnstamped) continue;
        // Decoding stamps never step back; a presentation stamp alone at most by the reorder slack.
        if (dts != kUnstamped && lastDecoding[unit.code] != kUnstamped && dts < lastDecoding[unit.code]) std::abort();
        if (dts == kUnstamped && last[unit.code] != kUnstamped && pts < last[unit.code] - StampRepair::kReorderSlack) std::abort();
        if (pts != kUnstamped && dts != kUnstamped && pts - dts != unit.pts - unit.dts) std::abort();
        last[unit.code] = stamp;
        if (dts != kUnstamped) lastDecoding[unit.code] = dts;
    }
    return 0;
}
