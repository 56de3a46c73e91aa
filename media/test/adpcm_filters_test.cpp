#include "media/adpcm_filters.h"

#include <gtest/gtest.h>

namespace media {
namespace {

// The table of the format's public description: 0, 60/64, 115/64 with -52/64, 98/64 with
// -55/64, 122/64 with -60/64; as doubles 0.9375, 1.796875 -0.8125, 1.53125 -0.859375, 1.90625 -0.9375.
TEST(AdpcmFilters, WeightsAreTheFormatsSixtyFourths) {
    const double previous[kAdpcmFilterCount] = {0.0, 0.9375, 1.796875, 1.53125, 1.90625};
    const double beforePrevious[kAdpcmFilterCount] = {0.0, 0.0, -0.8125, -0.859375, -0.9375};
    for (int f = 0; f < kAdpcmFilterCount; ++f) {
        EXPECT_EQ(AdpcmWeight(kAdpcmFilters[f].previous), previous[f]) << f;
        EXPECT_EQ(AdpcmWeight(kAdpcmFilters[f].beforePrevious), beforePrevious[f]) << f;
    }
}

}  // namespace
}  // namespace media
