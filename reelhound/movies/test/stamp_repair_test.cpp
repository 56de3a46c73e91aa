// The stamps a muxer gets: forward only, a restarted clock continued after the latest end.

#include <gtest/gtest.h>

#include "reelhound/movies/stamp_repair.h"

namespace {

using reelhound::movies::kUnstamped;
using reelhound::movies::StampRepair;

// A packet and the stamps it must come out with. Here step is the packet's length in the units of
// the stamps, so dts + step is its end: after 90000 with step 3600, a clock that starts over at
// 3600 must go on at 93600, a shift of 90000.
struct In {
    int stream;
    int64_t dts, pts, step;
    int64_t wantDts, wantPts;
};

// The packets of a case run in order through one StampRepair, so what a row expects depends on the
// rows before it. In the case with two streams, stream 0 brings the shift of 90000 and stream 1's
// 4600 must take it too, giving 94600 with no second restart.
struct Case {
    const char* what;
    std::vector<In> packets;
    int restarts;
};

TEST(StampRepair, StampsRunForwardAcrossRestarts) {
    const Case cases[] = {
        {"clean stamps stay",
         {{0, 100, 3700, 3600, 100, 3700}, {1, 500, 500, 2000, 500, 500}, {0, 3700, 7300, 3600, 3700, 7300}},
         0},
        {"a clock that steps back goes on after the latest end of any stream",
         {{0, 90000, 93600, 3600, 90000, 93600},
          {1, 91000, 91000, 2160, 91000, 91000},
          {0, 3600, 7200, 3600, 93600, 97200},  // the audio ended at 93160, the video at 93600
          {1, 4600, 4600, 2160, 94600, 94600}},
         1},
        {"a leap of more than ten seconds is a restart too",
         {{0, 1000, kUnstamped, 3600, 1000, kUnstamped}, {0, 1000 + 11 * 90000, kUnstamped, 3600, 4600, kUnstamped}},
         1},
        {"a pause within ten seconds stays",
         {{0, 1000, 1000, 3600, 1000, 1000}, {0, 1000 + 9 * 90000, 1000 + 9 * 90000, 3600, 1000 + 9 * 90000, 1000 + 9 * 90000}},
         0},
        {"pictures with a presentation stamp alone, in decoding order, stay",
         {{0, 3600, 10800, 3600, 3600, 10800},
          {0, kUnstamped, 3600 + 3600, 3600, kUnstamped, 7200},
          {0, kUnstamped, 21600, 3600, kUnstamped, 21600},  // a picture that should have had both
          {0, kUnstamped, 14400, 3600, kUnstamped, 14400},
          {0, 18000, 18000, 3600, 18000, 18000}},
         0},
        {"a presentation stamp alone half a second back or more is a restart",
         {{0, kUnstamped, 90000, 3600, kUnstamped, 90000}, {0, kUnstamped, 90000 - 45001, 3600, kUnstamped, 93600}},
         1},
        {"packets without stamps pass as they are",
         {{0, 5000, 5000, 3600, 5000, 5000}, {0, kUnstamped, kUnstamped, 3600, kUnstamped, kUnstamped},
          {0, 10, 10, 3600, 8600, 8600}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, because the shift and the restart count carry over from packet
        // to packet.
        StampRepair repair;
        for (size_t i = 0; i < c.packets.size(); ++i) {
            const In& p = c.packets[i];
            // Repair changes the stamps through its arguments, so it works on copies of the
            // constant row.
            int64_t dts = p.dts, pts = p.pts;
            repair.Repair(p.stream, dts, pts, p.step);
            EXPECT_EQ(dts, p.wantDts) << "packet " << i;
            EXPECT_EQ(pts, p.wantPts) << "packet " << i;
        }
        EXPECT_EQ(repair.Restarts(), c.restarts);
    }
}

}  // namespace
