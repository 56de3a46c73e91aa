#pragma once
// The prediction filters of Sony ADPCM: a block's filter number picks the weights of the two
// previous samples, given in sixty-fourths (so every weight is exact as a double).

#include <array>

namespace media {

inline constexpr int kAdpcmFilterCount = 5;

struct AdpcmFilter {
    int previous;        // weight of the sample before, in sixty-fourths
    int beforePrevious;  // weight of the sample before that
};

inline constexpr std::array<AdpcmFilter, kAdpcmFilterCount> kAdpcmFilters = {{
    {0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60},
}};

inline constexpr double AdpcmWeight(int sixtyFourths) { return sixtyFourths / 64.0; }

}  // namespace media
