/*
 * Measures elapsed seconds on the steady clock, which setting the system time cannot shift; time
 * stamps use local time.
 */
#include "reelhound/core/clock.h"

#include <chrono>

#include "platform/system.h"

namespace reelhound {

double SystemClock::Seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

TimeOfDay SystemClock::LocalTimeOfDay() {
    platform::LocalTime t = platform::CurrentLocalTime();
    return TimeOfDay{t.hour, t.minute, t.second};
}

}  // namespace reelhound
