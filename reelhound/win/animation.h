#pragma once
// The two wandering lines of the animation panel, without any drawing: positions, velocities,
// bounces and the random numbers that drive them.

#include <cstdint>
#include <random>

namespace rhwin {

// Uniform numbers in [0, 1) from a fixed seed, so every run draws the same sequence.
class AnimationRandom {
public:
    double Next() { return static_cast<double>(engine_()) / 4294967296.0; }

private:
    std::mt19937 engine_ {20050101u};
};

struct AnimationLine {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int32_t dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
    bool started = false;
};

// Starts the line (when not yet started) and moves it one step inside 0..width, 0..height.
void StepLine(AnimationLine& line, int32_t width, int32_t height, AnimationRandom& random);

// The first line's colour for a random number: r x 0xFFFFFF rounded halves to even, 0xBBGGRR.
uint32_t LineColour(double r);

}  // namespace rhwin
