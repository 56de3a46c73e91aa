#include "quavern/codec/adpcm_encoder_hq.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// The trellis over the nibbles keeps this many states. Noise-like blocks go straight to it with
// this many filter and shift choices; other blocks under 36 dB after the greedy pass send its two
// cheapest choices (its last two: the results kept are those that beat every one before them).
// At full scale the greedy pass's two cheapest go through a beam of kBeamPaths paths instead.
constexpr int kTrellisStates = 4;
constexpr int kTrellisChoices = 8;
constexpr int kBeamedChoices = 2;
constexpr int kBeamPaths = 4;
// Blocks whose greedy result is above this ratio of signal to error (both decoders' errors summed,
// so 2000 is an SNR of 4000, 36 dB, for each decoder) skip the trellis and the beam.
constexpr double kBeamBelowSignalOverError = 2000.0;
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
    // Clamping before the truncation gives the same sample and keeps the loops free of branches.
    return static_cast<int>(std::min(std::max(d + 0.5, -32768.0), 32767.0));
}

inline int Clamp16(int64_t v) { return static_cast<int>(std::min<int64_t>(std::max<int64_t>(v, -32768), 32767)); }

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
    const double q = std::min(std::max(target * inverseStep, -8.0), 7.0);
    return static_cast<int>(q + 8.0) - 8;  // floor, as q + 8 is not negative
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

// Beam search over one block at one filter and shift, which the greedy pass may miss: a nibble
// that costs more now can leave a history that makes the next samples cheaper. Every kept path
// goes on with its two nearest nibbles; the K cheapest results with distinct integer histories
// are kept (ours follows from the same nibbles). Both decoders' errors count, as in the greedy
// pass; the output clamp is the decoders'. Paths that cost bound or more are dropped; when none is
// left, bound is returned.
template <int K>
double BeamBlock(const double* x, Track& track, int f, int shift, double bound, int8_t* nibbles) {
    const int64_t stepSize = int64_t{1} << (12 - shift);
    const double inverse = 1.0 / static_cast<double>(stepSize);
    const double c1 = kC1[f], c2 = kC2[f];
    const int64_t w1 = kI1[f], w2 = kI2[f];
    double s1[K], s2[K], costs[K];
    int64_t i1[K], i2[K];
    int8_t parents[kSamplesPerBlock][K], chosen[kSamplesPerBlock][K];
    int count = 1;
    s1[0] = track.s1;
    s2[0] = track.s2;
    i1[0] = track.i1;
    i2[0] = track.i2;
    costs[0] = 0;
    for (size_t j = 0; j < kSamplesPerBlock; ++j) {
        const double xj = x[j];
        double cc[2 * K], over[2 * K], ns1[2 * K];
        int64_t ni1[2 * K];
        int8_t cn[2 * K];
        for (int p = 0; p < count; ++p) {
            const double pOurs = s2[p] * c2 + s1[p] * c1;
            const int64_t pInt = (i1[p] * w1 + i2[p] * w2) / 64;
            const int below = NibbleBelow(xj - pOurs, inverse);
            for (int k = 0; k < 2; ++k) {
                const int n = std::min(below + k, 7);
                const int64_t v = n * stepSize;
                const double d = pOurs + static_cast<double>(v);
                const double eOurs = xj - OursOut(d);
                const double eInt = xj - Clamp16(pInt + v);
                // Below at 7 has no neighbour above: the second candidate is never kept.
                cc[2 * p + k] = k && below == 7 ? 1e300 : costs[p] + eOurs * eOurs + eInt * eInt;
                over[2 * p + k] = std::fabs(xj - d) + std::fabs(xj - static_cast<double>(pInt + v));
                ns1[2 * p + k] = d;
                ni1[2 * p + k] = pInt + v;
                cn[2 * p + k] = static_cast<int8_t>(n);
            }
        }
        const int n = 2 * count;
        double t1[K], t2[K], tc[K];
        int64_t u1[K], u2[K];
        int kept = 0;
        for (int round = 0; round < n && kept < K; ++round) {
            // Among equal costs (clamped outputs) the history nearest the input goes first, as in
            // the greedy pass: one swung far past full scale may not come back in the next block.
            int m = 0;
            double least = cc[0];
            double nearest = over[0];
            for (int c = 1; c < n; ++c) {
                const bool less = cc[c] < least || (cc[c] == least && over[c] < nearest);
                m = less ? c : m;
                least = less ? cc[c] : least;
                nearest = less ? over[c] : nearest;
            }
            if (least >= bound) break;
            cc[m] = 1e300;
            const int p = m >> 1;
            bool same = false;
            for (int i = 0; i < kept; ++i) same |= u1[i] == ni1[m] && u2[i] == i1[p];
            if (same) continue;
            t1[kept] = ns1[m];
            t2[kept] = s1[p];
            u1[kept] = ni1[m];
            u2[kept] = i1[p];
            tc[kept] = least;
            parents[j][kept] = static_cast<int8_t>(p);
            chosen[j][kept++] = cn[m];
        }
        if (kept == 0) return bound;
        for (int i = 0; i < kept; ++i) {
            s1[i] = t1[i];
            s2[i] = t2[i];
            i1[i] = u1[i];
            i2[i] = u2[i];
            costs[i] = tc[i];
        }
        count = kept;
    }
    int at = 0;
    for (size_t j = kSamplesPerBlock; j-- > 0;) {
        nibbles[j] = chosen[j][at];
        at = parents[j][at];
    }
    track = {s1[0], s2[0], i1[0], i2[0]};
    return costs[0];
}


// Lanes of floats for the trellis below: four per SSE2 register where the target has it, else
// one in plain code. Every operation is the same IEEE single-precision operation in each lane, so
// both give the same results.
struct ScalarLanes {
    static constexpr int kCount = 1;
    float v;
    static ScalarLanes Splat(float a) { return {a}; }
    static ScalarLanes Load(const float* a) { return {*a}; }
    void Store(float* a) const { *a = v; }
    friend ScalarLanes operator+(ScalarLanes a, ScalarLanes b) { return {a.v + b.v}; }
    friend ScalarLanes operator-(ScalarLanes a, ScalarLanes b) { return {a.v - b.v}; }
    friend ScalarLanes operator*(ScalarLanes a, ScalarLanes b) { return {a.v * b.v}; }
    friend ScalarLanes Clamp(ScalarLanes a, ScalarLanes lo, ScalarLanes hi) {
        const float m = a.v > lo.v ? a.v : lo.v;
        return {hi.v < m ? hi.v : m};
    }
    friend ScalarLanes Truncate(ScalarLanes a) { return {static_cast<float>(static_cast<int32_t>(a.v))}; }
    friend ScalarLanes Less(ScalarLanes a, ScalarLanes b) { return {a.v < b.v ? 1.0f : 0.0f}; }
    friend ScalarLanes Select(ScalarLanes mask, ScalarLanes a, ScalarLanes b) { return {mask.v != 0 ? a.v : b.v}; }
    friend bool All(ScalarLanes mask) { return mask.v != 0; }
    void StoreMask(uint32_t* a) const { *a = v != 0 ? ~0u : 0u; }
};

#if defined(__SSE2__)
struct Sse2Lanes {
    static constexpr int kCount = 4;
    __m128 v;
    static Sse2Lanes Splat(float a) { return {_mm_set1_ps(a)}; }
    static Sse2Lanes Load(const float* a) { return {_mm_loadu_ps(a)}; }
    void Store(float* a) const { _mm_storeu_ps(a, v); }
    friend Sse2Lanes operator+(Sse2Lanes a, Sse2Lanes b) { return {_mm_add_ps(a.v, b.v)}; }
    friend Sse2Lanes operator-(Sse2Lanes a, Sse2Lanes b) { return {_mm_sub_ps(a.v, b.v)}; }
    friend Sse2Lanes operator*(Sse2Lanes a, Sse2Lanes b) { return {_mm_mul_ps(a.v, b.v)}; }
    friend Sse2Lanes Clamp(Sse2Lanes a, Sse2Lanes lo, Sse2Lanes hi) { return {_mm_min_ps(_mm_max_ps(a.v, lo.v), hi.v)}; }
    // Toward zero, for values well inside 32 bits.
    friend Sse2Lanes Truncate(Sse2Lanes a) { return {_mm_cvtepi32_ps(_mm_cvttps_epi32(a.v))}; }
    friend Sse2Lanes Less(Sse2Lanes a, Sse2Lanes b) { return {_mm_cmplt_ps(a.v, b.v)}; }
    // Where mask is set, a, else b.
    friend Sse2Lanes Select(Sse2Lanes mask, Sse2Lanes a, Sse2Lanes b) { return {_mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v))}; }
    friend bool All(Sse2Lanes mask) { return _mm_movemask_ps(mask.v) == 15; }
    // A mask as it is: all bits of a lane set or none.
    void StoreMask(uint32_t* a) const { _mm_storeu_ps(reinterpret_cast<float*>(a), v); }
};
using Lanes = Sse2Lanes;
#else
using Lanes = ScalarLanes;
#endif

// G registers of lanes side by side: independent chains of operations for the processor to
// overlap.
template <int G, class L = Lanes>
struct Wide {
    static constexpr int kCount = G * L::kCount;
    L r[G];
    template <class F>
    static Wide Each(F f) {
        Wide w;
        for (int g = 0; g < G; ++g) w.r[g] = f(g);
        return w;
    }
    static Wide Splat(float a) { return Each([&](int) { return L::Splat(a); }); }
    static Wide Load(const float* a) { return Each([&](int g) { return L::Load(a + g * L::kCount); }); }
    void Store(float* a) const {
        for (int g = 0; g < G; ++g) r[g].Store(a + g * L::kCount);
    }
    void StoreMask(uint32_t* a) const {
        for (int g = 0; g < G; ++g) r[g].StoreMask(a + g * L::kCount);
    }
    friend Wide operator+(const Wide& a, const Wide& b) { return Each([&](int g) { return a.r[g] + b.r[g]; }); }
    friend Wide operator-(const Wide& a, const Wide& b) { return Each([&](int g) { return a.r[g] - b.r[g]; }); }
    friend Wide operator*(const Wide& a, const Wide& b) { return Each([&](int g) { return a.r[g] * b.r[g]; }); }
    friend Wide Clamp(const Wide& a, const Wide& lo, const Wide& hi) {
        return Each([&](int g) { return Clamp(a.r[g], lo.r[g], hi.r[g]); });
    }
    friend Wide Truncate(const Wide& a) { return Each([&](int g) { return Truncate(a.r[g]); }); }
    friend Wide Less(const Wide& a, const Wide& b) { return Each([&](int g) { return Less(a.r[g], b.r[g]); }); }
    friend Wide Select(const Wide& m, const Wide& a, const Wide& b) {
        return Each([&](int g) { return Select(m.r[g], a.r[g], b.r[g]); });
    }
    friend bool All(const Wide& m) {
        bool all = true;
        for (int g = 0; g < G; ++g) all &= All(m.r[g]);
        return all;
    }
};

// One filter and shift for the trellis, and the nibbles it found with their cost in floats.
struct Choice {
    int filter, shift;
    float cost;
    int8_t nibbles[kSamplesPerBlock];
};

// A trellis over one block's nibbles, for several filters and shifts at once (one a lane): S
// states, each the cheapest path whose last few choices between the two nibbles around the target
// (lower or upper) were the same; a state's bits are those choices, the newest on top. Each sample,
// every state goes on with both nibbles and each new state keeps the cheaper of the two paths
// that reach it, so paths that differ only in choices made long ago meet and the dearer one drops
// out: no sorting, and every state takes the same steps. The search ranks paths by our decoder's
// error before rounding, in floats: both decoders' outputs lie within a sample of that value, and
// ranking by it finds nibbles as good as tracking both rounded outputs does, for a fraction of the
// work. The nibbles found are then replayed through both decoders exactly. Only the cheapest lane's cost and nibbles are filled
// in, the other lanes' costs are set to bound; when every path costs bound or more, all are (the
// search stops once they do).
template <int S, class V>
void TrellisLanes(const double* x, const Track& start, float bound, Choice* choices) {
    static_assert(S >= 2 && S % 2 == 0);
    constexpr int N = V::kCount, kHalf = S / 2;
    float c1a[N], c2a[N], stepa[N], inva[N];
    for (int l = 0; l < N; ++l) {
        const int f = choices[l].filter;
        c1a[l] = static_cast<float>(kC1[f]);
        c2a[l] = static_cast<float>(kC2[f]);
        stepa[l] = static_cast<float>(int64_t{1} << (12 - choices[l].shift));
        inva[l] = 1 / stepa[l];
    }
    const V c1 = V::Load(c1a), c2 = V::Load(c2a), step = V::Load(stepa), inverse = V::Load(inva);
    // The lower nibble stays below 7, so the upper one is always there.
    const V lowest = V::Splat(-8), highest = V::Splat(6.5f), eight = V::Splat(8);
    V s1[S], s2[S], cost[S];
    for (int p = 0; p < S; ++p) {
        s1[p] = V::Splat(static_cast<float>(start.s1));
        s2[p] = V::Splat(static_cast<float>(start.s2));
        cost[p] = V::Splat(p == 0 ? 0.0f : 1e30f);
    }
    // Per sample: each state's lower nibble, and whether each new state came from the odd state
    // of its pair.
    float lower[kSamplesPerBlock][S][N];
    uint32_t odd[kSamplesPerBlock][S][N];
    const V limit = V::Splat(bound);
    for (size_t j = 0; j < kSamplesPerBlock; ++j) {
        const V xj = V::Splat(static_cast<float>(x[j]));
        V cc[2][S], d[2][S];
        for (int p = 0; p < S; ++p) {
            const V target = xj - (s2[p] * c2 + s1[p] * c1);
            const V below = Truncate(Clamp(target * inverse, lowest, highest) + eight) - eight;
            below.Store(lower[j][p]);
            const V e0 = target - below * step, e1 = e0 - step;
            cc[0][p] = cost[p] + e0 * e0;
            cc[1][p] = cost[p] + e1 * e1;
            d[0][p] = xj - e0;
            d[1][p] = xj - e1;
        }
        V t1[S], t2[S];
        for (int k = 0; k < 2; ++k) {
            for (int r = 0; r < kHalf; ++r) {
                const int a = 2 * r, b = 2 * r + 1, to = k * kHalf + r;
                const V second = Less(cc[k][b], cc[k][a]);
                cost[to] = Select(second, cc[k][b], cc[k][a]);
                t1[to] = Select(second, d[k][b], d[k][a]);
                t2[to] = Select(second, s1[b], s1[a]);
                second.StoreMask(odd[j][to]);
            }
        }
        for (int p = 0; p < S; ++p) {
            s1[p] = t1[p];
            s2[p] = t2[p];
        }
        if (j % 7 == 6) {
            bool over = true;
            for (int p = 0; p < S; ++p) over &= All(Less(limit, cost[p]));
            if (over) {
                for (int l = 0; l < N; ++l) choices[l].cost = bound;
                return;
            }
        }
    }
    float costs[S][N];
    for (int p = 0; p < S; ++p) cost[p].Store(costs[p]);
    // Only the cheapest lane's nibbles are traced back.
    int lane = 0, at = 0;
    for (int l = 0; l < N; ++l) {
        for (int p = 0; p < S; ++p) {
            if (costs[p][l] < costs[at][lane]) {
                lane = l;
                at = p;
            }
        }
    }
    for (int l = 0; l < N; ++l) choices[l].cost = bound;
    if (costs[at][lane] >= bound) return;
    choices[lane].cost = costs[at][lane];
    for (size_t j = kSamplesPerBlock; j-- > 0;) {
        const int from = 2 * (at % kHalf) + (odd[j][at][lane] & 1);
        choices[lane].nibbles[j] = static_cast<int8_t>(lower[j][from][lane] + static_cast<float>(at / kHalf));
        at = from;
    }
}

// The exact cost of given nibbles at a filter and shift through both decoders, and the history
// they leave.
double Replay(const double* x, Track& track, int f, int shift, const int8_t* nibbles) {
    const int64_t stepSize = int64_t{1} << (12 - shift);
    Track t = track;
    double cost = 0;
    for (size_t j = 0; j < kSamplesPerBlock; ++j) {
        const Step s = Predict(t, f, x[j]);
        const int64_t v = nibbles[j] * stepSize;
        cost += SampleCost(s, x[j], v);
        Advance(t, s, v);
    }
    track = t;
    return cost;
}

// The whole block, with the trellis in lanes of type L.
template <class L>
void EncodeBlock(const int16_t* samples, ptrdiff_t stride, AdpcmEncoderState& state, uint8_t flagByte, uint8_t* dest) {
    double x[kSamplesPerBlock];
    for (size_t j = 0; j < kSamplesPerBlock; ++j) x[j] = samples[static_cast<ptrdiff_t>(j) * stride];
    const Track start {state.d1, state.d2, state.i1, state.i2};

    // Each filter's open-loop peak residual from the decoded history gives the shift that just
    // covers it; one finer (clipping a peak) is tried too, and one coarser for the best fit.
    struct Candidate {
        double peak;
        int filter;
    } order[kFilters];
    double peaks[kFilters] = {};
    for (size_t j = 0; j < kSamplesPerBlock; ++j) {
        const double h1 = j > 0 ? x[j - 1] : start.s1, h2 = j > 1 ? x[j - 2] : j == 1 ? start.s1 : start.s2;
        for (int f = 0; f < kFilters; ++f) peaks[f] = std::max(peaks[f], std::fabs(x[j] - (h2 * kC2[f] + h1 * kC1[f])));
    }
    for (int f = 0; f < kFilters; ++f) order[f] = {peaks[f], f};
    std::sort(order, order + kFilters, [](const Candidate& a, const Candidate& b) { return a.peak < b.peak; });

    const bool atRail = std::any_of(x, x + kSamplesPerBlock, [](double v) { return v >= 32767 || v <= -32768; });
    auto write = [&](int filter, int shift, const Track& track, const int8_t* nibbles) {
        state.d1 = track.s1;
        state.d2 = track.s2;
        state.i1 = track.i1;
        state.i2 = track.i2;
        dest[0] = static_cast<uint8_t>((filter << 4) | shift);
        dest[1] = flagByte;
        for (size_t j = 0; j < kSamplesPerBlock; j += 2)
            dest[2 + j / 2] = static_cast<uint8_t>((nibbles[j] & 0x0F) | ((nibbles[j + 1] & 0x0F) << 4));
    };
    double energy = 0;
    for (double v : x) energy += v * v;
    // Rounding alone costs about step^2/12 per sample and decoder. Where that, at the step one finer
    // than covers the best filter's residual (the usual winner), already puts the block under
    // 36 dB, the block is noise-like: the trellis takes it straight away, over the best filters
    // by that residual, each with the covering and the finer shift.
    auto coverShift = [&](int rank) {
        int cover = kLargestShift;
        while (cover > 0 && 7.0 * static_cast<double>(int64_t{1} << (12 - cover)) < order[rank].peak) --cover;
        return cover;
    };
    const double finerStep = static_cast<double>(int64_t{1} << (12 - std::min(coverShift(0) + 1, kLargestShift)));
    // A block the best filter predicts exactly (silence) is no noise.
    if (!atRail && order[0].peak > 0 && kRoundingCostPerStep2 * finerStep * finerStep * kBeamBelowSignalOverError > energy) {
        using Search = Wide<kTrellisChoices / L::kCount, L>;
        Choice searched[kTrellisChoices];
        int n = 0;
        for (int rank = 0; rank < kFilters && n < kTrellisChoices; ++rank) {
            const int cover = coverShift(rank);
            for (int shift : {cover + 1, cover}) {
                if (shift > kLargestShift || n == kTrellisChoices) continue;
                searched[n].filter = order[rank].filter;
                searched[n++].shift = shift;
            }
        }
        for (int i = n; i < kTrellisChoices; ++i) searched[i] = searched[n - 1];
        TrellisLanes<kTrellisStates, Search>(x, start, 1e30f, searched);
        int at = 0;
        for (int i = 1; i < n; ++i) at = searched[i].cost < searched[at].cost ? i : at;
        if (searched[at].cost < 1e30f) {
            Track t = start;
            Replay(x, t, searched[at].filter, searched[at].shift, searched[at].nibbles);
            write(searched[at].filter, searched[at].shift, t, searched[at].nibbles);
            return;
        }
    }
    double bestCost = 1e300;
    int bestFilter = 0, bestShift = kLargestShift;
    Track bestTrack = start;
    int8_t bestNibbles[kSamplesPerBlock] = {};
    struct Tried {
        double cost;
        int filter, shift;
    } tried[3 * kFilters];
    int triedCount = 0;
    for (int rank = 0; rank < kFilters; ++rank) {
        const Candidate& c = order[rank];
        int cover = kLargestShift;
        while (cover > 0 && 7.0 * static_cast<double>(int64_t{1} << (12 - cover)) < c.peak) --cover;
        // The finer shift usually wins (clipping a peak or two costs less than a coarser step on
        // every sample), so it goes first and bounds the rest; the coarser one is only worth a
        // try with the filter that fits best. At full scale, where choices tie on clamped
        // outputs and the first tried is kept, the covering shift goes first: it leaves the
        // history nearer the level held.
        const int finer = cover + 1, first = atRail ? cover : finer, second = atRail ? finer : cover;
        for (int shift : {first, second, cover - 1}) {
            if (shift < 0 || shift > kLargestShift || (shift < cover && rank > 0)) continue;
            // Rounding alone costs about step^2/12 per sample and decoder: a shift whose step
            // makes that far more than the best cost so far cannot win.
            const double stepSize = static_cast<double>(int64_t{1} << (12 - shift));
            if (kRoundingCostPerStep2 * stepSize * stepSize > bestCost) continue;
            Track t = start;
            int8_t nibbles[kSamplesPerBlock];
            const double cost = GreedyBlock(x, t, c.filter, shift, bestCost, nibbles);
            if (cost >= bestCost) continue;
            tried[triedCount++] = {cost, c.filter, shift};
            bestCost = cost;
            bestFilter = c.filter;
            bestShift = shift;
            bestTrack = t;
            std::memcpy(bestNibbles, nibbles, kSamplesPerBlock);
        }
    }
    const double bestStep = static_cast<double>(int64_t{1} << (12 - bestShift));
    const bool railSearch = atRail && bestCost >= kRailSearchCost &&
                            bestCost > kRailSearchOverRounding * kRoundingCostPerStep2 * bestStep * bestStep;
    // The greedy results kept are those that beat every one tried before them, so the cheapest
    // come last; the trellis (the beam at full scale) looks at the last two. It gains a fraction
    // of a decibel wherever it runs, but only blocks coded at under 36 dB SNR (noise, the top of a
    // sweep) need it; tonal blocks far above that keep the greedy result and are coded several
    // times faster. A missed step at full scale goes to the search made for it instead.
    const bool worthABeam = bestCost * kBeamBelowSignalOverError > energy;
    if (worthABeam && !atRail) {
        // The last two through the trellis, repeated to fill whole registers of lanes.
        using Pair = Wide<(kBeamedChoices + L::kCount - 1) / L::kCount, L>;
        Choice searched[Pair::kCount];
        for (int l = 0; l < Pair::kCount; ++l) {
            const Tried& c = tried[std::max(triedCount - 1 - l % kBeamedChoices, 0)];
            searched[l].filter = c.filter;
            searched[l].shift = c.shift;
        }
        TrellisLanes<kTrellisStates, Pair>(x, start, static_cast<float>(bestCost), searched);
        for (const Choice& c : searched) {
            Track t = start;
            if (c.cost >= static_cast<float>(bestCost)) continue;
            const double cost = Replay(x, t, c.filter, c.shift, c.nibbles);
            if (cost >= bestCost) continue;
            bestCost = cost;
            bestFilter = c.filter;
            bestShift = c.shift;
            bestTrack = t;
            std::memcpy(bestNibbles, c.nibbles, kSamplesPerBlock);
        }
    }
    for (int i = triedCount - 1; worthABeam && atRail && !railSearch && i >= 0 && i >= triedCount - kBeamedChoices; --i) {
        Track t = start;
        int8_t nibbles[kSamplesPerBlock];
        const double cost = BeamBlock<kBeamPaths>(x, t, tried[i].filter, tried[i].shift, bestCost, nibbles);
        if (cost >= bestCost) continue;
        bestCost = cost;
        bestFilter = tried[i].filter;
        bestShift = tried[i].shift;
        bestTrack = t;
        std::memcpy(bestNibbles, nibbles, kSamplesPerBlock);
    }
    if (railSearch) {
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
    write(bestFilter, bestShift, bestTrack, bestNibbles);
}

}  // namespace

void EncodeAdpcmBlockHq(const int16_t* samples, ptrdiff_t stride, AdpcmEncoderState& state, uint8_t flagByte,
                        uint8_t* dest) {
    EncodeBlock<Lanes>(samples, stride, state, flagByte, dest);
}

void EncodeAdpcmBlockHqPlain(const int16_t* samples, ptrdiff_t stride, AdpcmEncoderState& state, uint8_t flagByte,
                             uint8_t* dest) {
    EncodeBlock<ScalarLanes>(samples, stride, state, flagByte, dest);
}

}  // namespace quavern
