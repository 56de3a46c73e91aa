// The elapsed-time text of the playback display.

#include "quavern/ui/playback_window.h"

#include <gtest/gtest.h>

namespace quavern::ui {
namespace {

TEST(PlaybackClock, MinutesAndSecondsOfTwoDigitsAtLeast) {
    const std::pair<unsigned, const char*> cases[] = {
        {0, "00:00"}, {1, "00:01"}, {59, "00:59"}, {60, "01:00"}, {61, "01:01"},
        {5999, "99:59"}, {6000, "100:00"}, {60 * 1234 + 5, "1234:05"},
    };
    for (auto [seconds, text] : cases) EXPECT_EQ(ElapsedText(seconds), text) << seconds;
}

}  // namespace
}  // namespace quavern::ui
