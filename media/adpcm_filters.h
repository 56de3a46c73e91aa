#pragma once
// The prediction filters of Sony ADPCM: a block's filter number picks the weights of the two
// previous samples, given in sixty-fourths (so every weight is exact as a double).

#include <array>
#include <cstddef>
#include <cstdint>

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

// One weight of every filter as a table for the sample loops: doubles (sign -1 for the
// negated weights an encoder subtracts), or sixty-fourths for integer arithmetic. A table
// longer than the filter list predicts nothing for the numbers past it, which a block's 4-bit
// filter field can still name.
template <size_t Size = kAdpcmFilterCount>
constexpr std::array<double, Size> AdpcmWeightTable(int AdpcmFilter::*weight, int sign = 1) {
    std::array<double, Size> table{};
    for (size_t f = 0; f < Size && f < kAdpcmFilters.size(); ++f) table[f] = AdpcmWeight(sign * (kAdpcmFilters[f].*weight));
    return table;
}

template <size_t Size = kAdpcmFilterCount>
constexpr std::array<int64_t, Size> AdpcmSixtyFourthsTable(int AdpcmFilter::*weight) {
    std::array<int64_t, Size> table{};
    for (size_t f = 0; f < Size && f < kAdpcmFilters.size(); ++f) table[f] = kAdpcmFilters[f].*weight;
    return table;
}

}  // namespace media
