/*
 * Moves the two ends of a line as four separate coordinates that bounce between 0 and the panel's
 * width or height. StepLine starts a line on its first call, adds the velocities and lets Bounce
 * correct what left the range. All of them draw from the one generator passed in, so the order of
 * calls decides the sequence.
 */
#include "reelhound/win/animation.h"

#include <cmath>

namespace rhwin {

namespace {

// Gives 1, 2 or 3: a draw of 0.5 becomes floor(1.5) + 1 = 2. Never 0, so no coordinate stands
// still.
int32_t Magnitude(AnimationRandom& random) { return static_cast<int32_t>(std::floor(random.Next() * 3)) + 1; }

int32_t Velocity(AnimationRandom& random) {
    const bool positive = random.Next() > 0.5;
    const int32_t magnitude = Magnitude(random);
    return positive ? magnitude : -magnitude;
}

void Bounce(int32_t& c, int32_t& v, int32_t bound, AnimationRandom& random) {
    if (c < 0) {
        c = 0;
        v = Magnitude(random);
    } else if (c > bound) {
        c = bound;
        v = -Magnitude(random);
    }
}

void Start(AnimationLine& line, int32_t width, int32_t height, AnimationRandom& random) {
    line.x1 = static_cast<int32_t>(std::floor(random.Next() * width));
    line.y1 = static_cast<int32_t>(std::floor(random.Next() * height));
    line.x2 = static_cast<int32_t>(std::floor(random.Next() * width));
    line.y2 = static_cast<int32_t>(std::floor(random.Next() * height));
    line.dx1 = Velocity(random);
    line.dy1 = Velocity(random);
    line.dx2 = Velocity(random);
    line.dy2 = Velocity(random);
    line.started = true;
}

}  // namespace

void StepLine(AnimationLine& line, int32_t width, int32_t height, AnimationRandom& random) {
    if (!line.started) Start(line, width, height, random);
    line.x1 += line.dx1;
    line.y1 += line.dy1;
    line.x2 += line.dx2;
    line.y2 += line.dy2;
    Bounce(line.x1, line.dx1, width, random);
    Bounce(line.y1, line.dy1, height, random);
    Bounce(line.x2, line.dx2, width, random);
    Bounce(line.y2, line.dy2, height, random);
}

uint32_t LineColour(double r) {
    return static_cast<uint32_t>(std::nearbyint(r * 16777215.0));
}

}  // namespace rhwin
