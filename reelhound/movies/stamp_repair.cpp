#include "reelhound/movies/stamp_repair.h"

#include <algorithm>

namespace reelhound::movies {

void StampRepair::Repair(int stream, int64_t& dts, int64_t& pts, int64_t step) {
    if (stream < 0) return;
    const size_t index = static_cast<size_t>(stream);
    if (last_.size() <= index) {
        last_.resize(index + 1, kUnstamped);
        lastDecoding_.resize(index + 1, kUnstamped);
        end_.resize(index + 1, kUnstamped);
    }
    const bool decoding = dts != kUnstamped;
    const int64_t stamp = decoding ? dts : pts;
    if (stamp == kUnstamped) return;
    step = std::max<int64_t>(step, 1);
    // Stamps are 33-bit counts: a shifted one never overflows 64 bits.
    int64_t moved = stamp + shift_;
    const int64_t last = last_[index];
    // Decoding stamps never step back; a presentation stamp alone may, a little.
    const bool back = decoding ? (lastDecoding_[index] != kUnstamped && moved < lastDecoding_[index])
                               : (last != kUnstamped && moved < last - kReorderSlack);
    if (back || (last != kUnstamped && moved > last + kLongestGap)) {
        // Every stream starts again after the latest end of any: none steps back.
        int64_t latest = end_[index];
        for (int64_t end : end_) {
            if (end != kUnstamped) latest = std::max(latest, end);
        }
        shift_ = latest - stamp;
        moved = latest;
        ++restarts_;
    }
    if (dts != kUnstamped) dts += shift_;
    if (pts != kUnstamped) pts += shift_;
    last_[index] = moved;
    if (decoding) lastDecoding_[index] = moved;
    end_[index] = std::max(end_[index] == kUnstamped ? moved : end_[index], moved + step);
}

}  // namespace reelhound::movies
