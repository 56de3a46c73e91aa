#include "quavern/codec/adpcm_encoder_hq.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/adpcm_filters.h"
#include "quavern/codec/adpcm_block.h"

namespace quavern {

namespace {

constexpr int kFilters = media::kAdpcmFilterCount;
// Our decoder's coefficients, and the same in sixty-fourths for the integer decoders.
constexpr auto kC1 = media::AdpcmWeightTable(&media::AdpcmFilter::previous);
constexpr auto kC2 = media::AdpcmWeightTable(&media::AdpcmFilter::beforePrevious);
constexpr auto kI1 = media::AdpcmSixtyFourthsTable(&media::AdpcmFilter::previous);
constexpr auto kI2 = media::AdpcmSixtyFourthsTable(&media::AdpcmFilter::beforePrevious);
constexpr int kTriedFilters = 3;  // by open-loop peak, best first
// Blocks that touch full scale go through the full-scale search below when they cost at least
// this much (an error of some 2700 per sample and decoder) and four times what rounding alone
// would: a missed step, not the noise of a loud, clipped recording, which the search cannot help.
constexpr double kRailSearchCost = 3e7;
constexpr double kRailSearchOverRounding = 8.0;  // in units of kRoundingCostPerStep2 x step^2
constexpr int kRailPaths = 8;
constexpr int kRailCandidates = 2 * kRailPaths;
// Half the expected rounding cost of a block (28 samples, two decoders, step^2/12 each) per step^2.
constexpr double kRoundingCostPerStep2 = 0.5 * 28 * 2 / 12.0;
constexpr int kLargestShift = 12;  // 13..15 only reach -1 and 0; shift 12 already steps by 1

// Our decoder's output rule: add 0.5, truncate toward zero, clamp.
inline int OursOut(double d) {
    const double t = d + 0.5;
    if (t >= 32767.0) return 32767;
    if (t <= -32768.0) return -32768;
    return static_cast<int>(t);
}

inline int Clamp16(int64_t v) { return v > 32767 ? 32767 : v < -32768 ? -32768 : static_cast<int>(v); }

// Both decoders' histories for one path through a block. Ours keeps unrounded doubles; the integer
// decoders of other players and of the console round the prediction toward zero at every sample.
// Neither history is clamped, only the output.
struct Track {
    double s1, s2;
    int64_t i1, i2;
};

// The cost of one sample is the squared error of both decoders, so a stream suits either.
struct Step {
    double pOurs;
    int64_t pInt;
    // The residual that puts our output nearest the input. The integer prediction differs from ours
    // by much less than a step, so the two nibbles around this target are the candidates for both;
    // taking it from ours alone keeps the integer arithmetic off the chain from sample to sample.
    double target;
};

inline Step Predict(const Track& t, int f, double x) {
    Step s;
    s.pOurs = t.s2 * kC2[f] + t.s1 * kC1[f];
    s.pInt = (t.i1 * kI1[f] + t.i2 * kI2[f]) / 64;  // C division: toward zero
    s.target = x - s.pOurs;
    return s;
}

inline double SampleCost(const Step& s, double x, int64_t v) {
    const double eOurs = x - OursOut(s.pOurs + static_cast<double>(v));
    const double eInt = x - Clamp16(s.pInt + v);
    return eOurs * eOurs + eInt * eInt;
}

// How far both histories land from the input: among equal outputs (clamped ones) the nearest wins.
inline double Overshoot(const Step& s, double x, int64_t v) {
    return std::fabs(x - (s.pOurs + static_cast<double>(v))) + std::fabs(x - static_cast<double>(s.pInt + v));
}

inline void Advance(Track& t, const Step& s, int64_t v) {
    t.s2 = t.s1;
    t.s1 = s.pOurs + static_cast<double>(v);
    t.i2 = t.i1;
    t.i1 = s.pInt + v;
}

// The nibble just below the target, as an integer in -8..7 (its neighbour above is the other choice).
inline int NibbleBelow(double target, double inverseStep) {
    const double q = target * inverseStep;
    if (q <= -8.0) return -8;
    if (q >= 7.0) return 7;
    return static_cast<int>(q + 8.0) - 8;  // floor for q > -8
}

// Greedy closed loop: each sample takes the better of its two nearest nibbles. Stops once the cost
// reaches bound, returning it.
double GreedyBlock(const double* x, Track& track, int f, int shift, double bound, int8_t* nibbles) {
    const int64_t stepSize = int64_t{1} << (12 - shift);
    const double inverse = 1.0 / static_cast<double>(stepSize);
    Track t = track;
    double cost = 0;
    for (size_t j = 0; j < kSamplesPerBlock; ++j) {
        const Step s = Predict(t, f, x[j]);
        const int below = NibbleBelow(s.target, inverse);
        int best = below;
        double bestCost = SampleCost(s, x[j], below * stepSize);
        if (below < 7) {
            const int64_t upV = (below + 1) * stepSize;
            const double up = SampleCost(s, x[j], upV);
            if (up < bestCost || (up == bestCost && Overshoot(s, x[j], upV) < Overshoot(s, x[j], below * stepSize))) {
                best = below + 1;
                bestCost = up;
            }
        }
        cost += bestCost;
        if (cost >= bound) return cost;
        nibbles[j] = static_cast<int8_t>(best);
        Advance(t, s, best * stepSize);
    }
    track = t;
    return cost;
}

// Full scale. Where the input sits at full scale, every nibble that overshoots it decodes to the
// same clamped sample, but leaves another history behind; a step to the other rail is only
// reachable from some of them (a second-order filter's history can swing ahead while the output
// stays clamped). A beam of paths through the block at shift 0 keeps the cheapest distinct
// histories; at full-scale samples it tries nibbles spread over the whole range besides the two
// nearest. Paths that cost more than bound are dropped; when none is left, bound is returned.
double RailBlock(const double* x, Track& track, int f, double bound, int8_t* nibbles) {
    struct Path {
        Track t;
        double cost;
    };
    struct Candidate {
        double cost;
        int8_t parent, nibble;
    };
    struct Link {
        int8_t parent, nibble;
    };
    constexpr int64_t kStep = 4096;  // shift 0
    Path paths[kRailPaths], next[kRailPaths];
    Link links[kSamplesPerBlock][kRailPaths];
    int count = 1;
    paths[0] = {track, 0.0};
    for (size_t j = 0; j < kSamplesPerBlock; ++j) {
        Step steps[kRailPaths];
        // The cheapest candidates, sorted; room for twice the beam, as near-equal histories drop out.
        Candidate candidates[kRailCandidates];
        int candidateCount = 0;
        const bool rail = x[j] >= 32767 || x[j] <= -32768;
        for (int p = 0; p < count; ++p) {
            const Step& s = steps[p] = Predict(paths[p].t, f, x[j]);
            const int below = NibbleBelow(s.target, 1.0 / kStep);
            auto consider = [&](int n) {
                const double cost = paths[p].cost + SampleCost(s, x[j], n * kStep);
                if (cost >= bound || (candidateCount == kRailCandidates && cost >= candidates[kRailCandidates - 1].cost))
                    return;
                int at = candidateCount < kRailCandidates ? candidateCount++ : kRailCandidates - 1;
                while (at > 0 && candidates[at - 1].cost > cost) {
                    candidates[at] = candidates[at - 1];
                    --at;
                }
                candidates[at] = {cost, static_cast<int8_t>(p), static_cast<int8_t>(n)};
            };
            consider(below);
            if (below < 7) consider(below + 1);
            if (rail) {
                for (int n : {-8, -5, -2, 1, 4, 7})
                    if (n != below && n != below + 1) consider(n);
            }
        }
        int nextCount = 0;
        Link* row = links[j];
        for (int c = 0; c < candidateCount && nextCount < kRailPaths; ++c) {
            const Candidate& k = candidates[c];
            Track t = paths[k.parent].t;
            Advance(t, steps[k.parent], k.nibble * kStep);
            // Histories within 256 of each other lead to the same place: the cheaper one is kept.
            bool same = false;
            for (int i = 0; i < nextCount && !same; ++i)
                same = std::fabs(next[i].t.s1 - t.s1) < 256 && std::fabs(next[i].t.s2 - t.s2) < 256;
            if (same) continue;
            next[nextCount] = {t, k.cost};
            row[nextCount++] = {k.parent, k.nibble};
        }
        if (nextCount == 0) return bound;  // every path costs more than the bound
        std::copy(next, next + nextCount, paths);
        count = nextCount;
    }
    int at = 0;
    for (size_t j = kSamplesPerBlock; j-- > 0;) {
        nibbles[j] = links[j][at].nibble;
        at = links[j][at].parent;
    }
    track = paths[0].t;
    return paths[0].cost;
}

}  // namespace

void EncodeAdpcmBlockHq(const int16_t* samples, ptrdiff_t stride, AdpcmEncoderState& state, uint8_t flagByte,
                        uint8_t* dest) {
    double x[kSamplesPerBlock];
    for (size_t j = 0; j < kSamplesPerBlock; ++j) x[j] = samples[static_cast<ptrdiff_t>(j) * stride];
    const Track start {state.d1, state.d2, state.i1, state.i2};

    // Each filter's open-loop peak residual from the decoded history gives the shift that just
    // covers it; one finer (clipping a peak) and one coarser are tried too.
    struct Candidate {
        double peak;
        int filter;
    } order[kFilters];
    for (int f = 0; f < kFilters; ++f) {
        double h1 = start.s1, h2 = start.s2, peak = 0;
        for (size_t j = 0; j < kSamplesPerBlock; ++j) {
            peak = std::max(peak, std::fabs(x[j] - (h2 * kC2[f] + h1 * kC1[f])));
            h2 = h1;
            h1 = x[j];
        }
        order[f] = {peak, f};
    }
    std::sort(order, order + kFilters, [](const Candidate& a, const Candidate& b) { return a.peak < b.peak; });

    double bestCost = 1e300;
    int bestFilter = 0, bestShift = kLargestShift;
    Track bestTrack = start;
    int8_t bestNibbles[kSamplesPerBlock] = {};
    for (int rank = 0; rank < kFilters; ++rank) {
        const Candidate& c = order[rank];
        // The two filters that fit worst rarely win, except filter 0, which takes the steps a
        // predictor cannot follow.
        if (rank >= kTriedFilters && c.filter != 0) continue;
        int cover = kLargestShift;
        while (cover > 0 && 7.0 * static_cast<double>(int64_t{1} << (12 - cover)) < c.peak) --cover;
        for (int shift : {cover, cover + 1, cover - 1}) {
            if (shift < 0 || shift > kLargestShift) continue;
            // Rounding alone costs about step^2/12 per sample and decoder: a shift whose step
            // makes that far more than the best cost so far cannot win.
            const double stepSize = static_cast<double>(int64_t{1} << (12 - shift));
            if (kRoundingCostPerStep2 * stepSize * stepSize > bestCost) continue;
            Track t = start;
            int8_t nibbles[kSamplesPerBlock];
            const double cost = GreedyBlock(x, t, c.filter, shift, bestCost, nibbles);
            if (cost >= bestCost) continue;
            bestCost = cost;
            bestFilter = c.filter;
            bestShift = shift;
            bestTrack = t;
            std::memcpy(bestNibbles, nibbles, kSamplesPerBlock);
        }
    }
    const double bestStep = static_cast<double>(int64_t{1} << (12 - bestShift));
    if (bestCost >= kRailSearchCost && bestCost > kRailSearchOverRounding * kRoundingCostPerStep2 * bestStep * bestStep &&
        std::any_of(x, x + kSamplesPerBlock, [](double v) { return v >= 32767 || v <= -32768; })) {
        // Filter 0 has no history to steer. The others go in the order they tend to win on full-scale
        // steps, so the first good path bounds the search of the rest and most of it is cut short.
        for (int f : {3, 2, 4, 1}) {
            Track t = start;
            int8_t nibbles[kSamplesPerBlock];
            const double cost = RailBlock(x, t, f, bestCost, nibbles);
            if (cost >= bestCost) continue;
            bestCost = cost;
            bestFilter = f;
            bestShift = 0;
            bestTrack = t;
            std::memcpy(bestNibbles, nibbles, kSamplesPerBlock);
        }
    }
    state.d1 = bestTrack.s1;
    state.d2 = bestTrack.s2;
    state.i1 = bestTrack.i1;
    state.i2 = bestTrack.i2;
    dest[0] = static_cast<uint8_t>((bestFilter << 4) | bestShift);
    dest[1] = flagByte;
    for (size_t j = 0; j < kSamplesPerBlock; j += 2)
        dest[2 + j / 2] = static_cast<uint8_t>((bestNibbles[j] & 0x0F) | ((bestNibbles[j + 1] & 0x0F) << 4));
}

}  // namespace quavern
