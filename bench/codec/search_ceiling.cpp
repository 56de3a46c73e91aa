// How far any Sony ADPCM encoder could go on a signal, as seen by the integer decoder that the
// console and ffmpeg share: every block tries every filter and shift with a wide beam of paths
// through its nibbles, and keeps the choice with the least squared error.
//
//     search_ceiling FILE.raw [PATHS] [NIBBLES]
//
// FILE.raw holds 16-bit little-endian mono PCM. PATHS (default 32) is the beam width and NIBBLES
// (default 4) the nibbles tried around each sample's target. Prints the SNR in dB. Slow by design
// (some 20 KB/s): it bounds what a search can reach, it is not an encoder.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "media/adpcm_filters.h"
#include "media/byte_order.h"

namespace {

constexpr int kFilters = media::kAdpcmFilterCount;
constexpr int kShifts = 13;
constexpr int kSamples = 28;
constexpr auto kC1 = media::AdpcmSixtyFourthsTable(&media::AdpcmFilter::previous);
constexpr auto kC2 = media::AdpcmSixtyFourthsTable(&media::AdpcmFilter::beforePrevious);

int Clamp16(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -32768, 32767)); }

struct History {
    int64_t s1 = 0, s2 = 0;
    bool operator==(const History&) const = default;
};

struct Path {
    History h;
    double cost;
};

// The least squared error of one block at one filter and shift, and the history it leaves.
double SearchBlock(const int16_t* x, const History& start, int filter, int shift, int width, int nibbles,
                   History& end) {
    const int64_t step = int64_t{1} << (12 - shift);
    std::vector<Path> paths{{start, 0.0}}, next;
    for (int j = 0; j < kSamples; ++j) {
        next.clear();
        for (const Path& p : paths) {
            const int64_t prediction = (p.h.s1 * kC1[filter] + p.h.s2 * kC2[filter]) / 64;
            const int nearest = static_cast<int>(std::lround(static_cast<double>(x[j] - prediction) / step));
            const int first = std::clamp(nearest - (nibbles - 1) / 2, -8, 8 - nibbles);
            for (int n = first; n < first + nibbles; ++n) {
                const int64_t sample = prediction + n * step;
                const double e = x[j] - Clamp16(sample);
                next.push_back({{sample, p.h.s1}, p.cost + e * e});
            }
        }
        std::sort(next.begin(), next.end(), [](const Path& a, const Path& b) { return a.cost < b.cost; });
        paths.clear();
        for (const Path& p : next) {
            if (std::none_of(paths.begin(), paths.end(), [&](const Path& q) { return q.h == p.h; })) paths.push_back(p);
            if (static_cast<int>(paths.size()) == width) break;
        }
    }
    end = paths.front().h;
    return paths.front().cost;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: search_ceiling FILE.raw [PATHS] [NIBBLES]\n");
        return 2;
    }
    const int width = argc > 2 ? std::max(1, std::atoi(argv[2])) : 32;
    const int nibbles = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, 16) : 4;
    std::ifstream file(argv[1], std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    if (!file.eof() && !file) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<int16_t> pcm(bytes.size() / 2 / kSamples * kSamples);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(media::GetLe16(reinterpret_cast<const uint8_t*>(bytes.data()) + 2 * i));

    History history;
    double signal = 0, error = 0;
    for (size_t b = 0; b < pcm.size(); b += kSamples) {
        double best = INFINITY;
        History bestEnd;
        for (int f = 0; f < kFilters; ++f)
            for (int s = 0; s < kShifts; ++s) {
                History end;
                const double cost = SearchBlock(pcm.data() + b, history, f, s, width, nibbles, end);
                if (cost < best) {
                    best = cost;
                    bestEnd = end;
                }
            }
        history = bestEnd;
        error += best;
        for (int j = 0; j < kSamples; ++j) signal += static_cast<double>(pcm[b + j]) * pcm[b + j];
    }
    if (error == 0) std::printf("exact\n");
    else std::printf("%.2f\n", 10 * std::log10(signal / error));
    return 0;
}
