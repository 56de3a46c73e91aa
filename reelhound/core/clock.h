#pragma once
// The clock of the jobs, injectable so tests can drive the once-a-second progress line and the
// time stamps without sleeping.

namespace reelhound {

struct TimeOfDay {
    int hour = 0, minute = 0, second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds with fraction since an arbitrary origin; only differences are used.
    virtual double Seconds() = 0;
    virtual TimeOfDay LocalTimeOfDay() = 0;
};

class SystemClock : public Clock {
public:
    double Seconds() override;
    TimeOfDay LocalTimeOfDay() override;
};

}  // namespace reelhound
