#include "media/adpcm_filters.h"

#include <gtest/gtest.h>

#include <cmath>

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

TEST(AdpcmFilters, TablesForTheSampleLoops) {
    constexpr auto decoder = AdpcmWeightTable<16>(&AdpcmFilter::previous);
    EXPECT_EQ(decoder[4], 1.90625);
    for (size_t f = 5; f < 16; ++f) EXPECT_EQ(decoder[f], 0.0) << f;  // numbers without a filter
    constexpr auto negated = AdpcmWeightTable(&AdpcmFilter::beforePrevious, -1);
    EXPECT_EQ(negated[2], 0.8125);
    // A negated zero stays +0.0: -0.0 would change the sign of a zero residual.
    EXPECT_FALSE(std::signbit(negated[0]));
    EXPECT_FALSE(std::signbit(AdpcmWeightTable(&AdpcmFilter::previous, -1)[0]));
    constexpr auto integer = AdpcmSixtyFourthsTable(&AdpcmFilter::beforePrevious);
    EXPECT_EQ(integer[4], -60);
}

}  // namespace
}  // namespace media
