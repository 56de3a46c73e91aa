#pragma once
// The time stamps of a program stream's packets made to run forward for a muxer that takes no
// step back. A stream that restarts its clock (two files joined, a row that starts in the middle
// of a stream, a damaged packet header) goes on where it stood: every stream moves by the same
// amount, so their offsets against each other stay as they were after the restart.

#include <cstdint>
#include <vector>

namespace reelhound::movies {

inline constexpr int64_t kUnstamped = INT64_MIN;

class StampRepair {
public:
    // A stamp this far past its stream's last one is a restart too, not a pause (90 kHz).
    static constexpr int64_t kLongestGap = 10 * 90000;
    // A packet with a presentation stamp alone may show before the one read ahead of it (pictures
    // in decoding order): only a step back longer than this is a restart.
    static constexpr int64_t kReorderSlack = 90000 / 2;

    // dts and pts (90 kHz, kUnstamped when missing) of the next packet of stream, in the order
    // read; step is how long the packet lasts (at least one tick is assumed). Both stamps are
    // moved by the same amount.
    void Repair(int stream, int64_t& dts, int64_t& pts, int64_t step);
    // What is added to the stamps read now: a stream read beside these packets moves with them.
    int64_t Shift() const { return shift_; }
    // The restarts found so far.
    int Restarts() const { return restarts_; }

private:
    int64_t shift_ = 0;
    int restarts_ = 0;
    std::vector<int64_t> last_;  // per stream: the last stamp handed out (decoding, else presentation)
    std::vector<int64_t> lastDecoding_;  // per stream: the last decoding stamp handed out
    std::vector<int64_t> end_;   // per stream: where its last packet ends
};

}  // namespace reelhound::movies
