/*
 * Pins down how animated lines move and bounce, how the random source repeats, and how a fraction
 * becomes a colour. One line test sets exact positions to check single steps, and the other runs
 * thousands of steps and checks only the limits.
 */
#include "reelhound/win/animation.h"

#include <gtest/gtest.h>

namespace {

// From 2 with velocity -3 the step would reach -1, so the end is put on 0 and heads right. From 97
// with 3 it lands on 100 exactly and still heads right.
TEST(AnimationLine, OvershootIsPutBackOnTheEdgeAndTurnsRound) {
    struct Case {
        int32_t x1, dx1;  // position and velocity before the step
        int32_t expectedX1;
        bool movesRight;  // direction after the step
    };
    // Width 100: a coordinate equal to the bound stays and keeps its course.
    const Case cases[] = {
        {1, -3, 0, true},  {2, -3, 0, true},     {0, -1, 0, true},  {98, 3, 100, false},
        {100, 3, 100, false}, {97, 3, 100, true}, {50, 2, 52, true}, {3, -3, 0, false},
    };
    for (const Case& c : cases) {
        rhwin::AnimationRandom random;
        rhwin::AnimationLine line;
        line.started = true;
        line.x1 = c.x1;
        line.dx1 = c.dx1;
        // The other coordinates move from 10 to 11, far from any edge, so only x1 can bounce.
        line.y1 = line.x2 = line.y2 = 10;
        line.dy1 = line.dx2 = line.dy2 = 1;
        rhwin::StepLine(line, 100, 50, random);
        EXPECT_EQ(line.x1, c.expectedX1) << c.x1 << " " << c.dx1;
        EXPECT_EQ(line.dx1 > 0, c.movesRight) << c.x1 << " " << c.dx1;
        // The speed after the step is held only to its range, not to an exact value.
        EXPECT_GE(std::abs(line.dx1), 1);
        EXPECT_LE(std::abs(line.dx1), 3);
    }
}

TEST(AnimationLine, StaysInsideTheAreaAndMovesOneToThreeUnits) {
    // No start values are set here, so the limits must hold from the very first step.
    rhwin::AnimationRandom random;
    rhwin::AnimationLine line;
    for (int step = 0; step < 5000; ++step) {
        rhwin::StepLine(line, 37, 23, random);
        for (int32_t c : {line.x1, line.x2}) {
            ASSERT_GE(c, 0);
            ASSERT_LE(c, 37);
        }
        for (int32_t c : {line.y1, line.y2}) {
            ASSERT_GE(c, 0);
            ASSERT_LE(c, 23);
        }
        for (int32_t v : {line.dx1, line.dy1, line.dx2, line.dy2}) {
            ASSERT_TRUE(v != 0 && v >= -3 && v <= 3) << v;
        }
    }
}

// Two separately made generators must agree exactly, which rules out a seed that differs between
// objects.
TEST(AnimationRandom, EveryRunDrawsTheSameSequenceInZeroToOne) {
    rhwin::AnimationRandom a, b;
    for (int i = 0; i < 100; ++i) {
        const double r = a.Next();
        EXPECT_EQ(r, b.Next());
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 1.0);
    }
}

TEST(LineColour, RoundsHalvesToEvenIntoTwentyFourBits) {
    EXPECT_EQ(rhwin::LineColour(0.0), 0u);
    EXPECT_EQ(rhwin::LineColour(0.5), 8388608u);  // 8388607.5 -> even 8388608
    // Just under 1 the product is about 16777214.83, which rounds up to the largest 24-bit value
    // without passing it.
    EXPECT_EQ(rhwin::LineColour(0.99999999), 16777215u);
}

}  // namespace
