/*
 * Runs the disc reports against the in-memory fakes and compares the captured log lines, without
 * their stamps, with the exact text expected. What a test puts into the fake disc is what the
 * report functions read back through the session. The type and track reports run in both forms on
 * one rig, so the expected lists hold the two outputs one after the other.
 */
#include <gtest/gtest.h>

#include "reelhound/core/disc_session.h"
#include "reelhound/core/test/fakes.h"

namespace reelhound::test {
namespace {

// The type is printed as a signed decimal: 0x14 appears as 20, and -1 stays -1 instead of becoming
// a large unsigned number.
TEST(DiscSession, DiscTypeLineInBothForms) {
    struct Case {
        int32_t type;
        const char* named;
        const char* number;
    } cases[] = {
        {0x14, "Disc Type: 20 - DVDROM (PlayStation 2)", "Disc Type: 20"},
        {0xFE, "Disc Type: 254 - DVD Video", "Disc Type: 254"},
        {3, "Disc Type: 3 - Detecting DVD (Single Layer)", "Disc Type: 3"},
        {7, "Disc Type: 7 - ", "Disc Type: 7"},  // not in the table: the separator stays
        {-1, "Disc Type: -1 - ", "Disc Type: -1"},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.cdvd.type = c.type;
        ReportDiscType(rig.session, DiscTypeForm::Named);
        ReportDiscType(rig.session, DiscTypeForm::Number);
        EXPECT_EQ(rig.log.Messages(), (std::vector<std::string>{c.named, c.number}));
    }
}

// The 3 in each track line is what GetTrack returns, not a field of the record. The record's
// fourth value picks the name: 97 is 0x61, "Data (Mode2)", while 0 has no name and leaves two
// spaces before its bracket.
TEST(DiscSession, TrackListInBothForms) {
    Rig rig;
    rig.cdvd.trackCount = {1, 2};
    rig.cdvd.tracks[1] = CdvdTrackRecord{{0, 2, 16, 97}};
    rig.cdvd.tracks[2] = CdvdTrackRecord{{61, 5, 123, 0}};
    rig.cdvd.trackResult = 3;
    ReportTrackList(rig.session, TrackListForm::Long);
    ReportTrackList(rig.session, TrackListForm::Short);
    EXPECT_EQ(rig.log.Messages(), (std::vector<std::string>{
                                      "Disc Track List:", " *** First: 1", " *** Last: 2",
                                      " * Track 1: 3 - Data (Mode2) (97) - 00:02:0016",
                                      " * Track 2: 3 -  (0) - 61:05:0123", " *** End Of List",
                                      "Disc Track List:", " *** First: 1", " *** Last: 2", " * 1: 3 - 97 - 00:02:0016",
                                      " * 2: 3 - 0 - 61:05:0123", " *** End Of List"}));
}

TEST(DiscSession, TrackListEdgesOfTheRange) {
    Rig rig;
    rig.cdvd.trackCount = {5, 2};  // first above last: no track lines
    ReportTrackList(rig.session, TrackListForm::Long);
    EXPECT_EQ(rig.log.Messages(), (std::vector<std::string>{"Disc Track List:", " *** First: 5", " *** Last: 2",
                                                            " *** End Of List"}));
    Rig full;
    full.cdvd.trackCount = {254, 255};  // the loop must stop at 255 rather than wrap
    ReportTrackList(full.session, TrackListForm::Short);
    // Heading, first, last, two tracks and the end line make six, so index 4 is track 255. The
    // fake has no record for it, hence the zeros.
    EXPECT_EQ(full.log.Messages().size(), 6u);
    EXPECT_EQ(full.log.Messages()[4], " * 255: 0 - 0 - 00:00:0000");
}

TEST(DiscSession, TrackTypeNames) {
    EXPECT_EQ(TrackTypeName(1), "Audio");
    EXPECT_EQ(TrackTypeName(0x41), "Data (Mode1)");
    EXPECT_EQ(TrackTypeName(0x61), "Data (Mode2)");
    EXPECT_EQ(TrackTypeName(0x40), "");
    EXPECT_EQ(DiscTypeName(0x10), "CDROM (PlayStation)");
    EXPECT_EQ(DiscTypeName(0x13), "CDROM with Audio (PlayStation 2)");
    EXPECT_EQ(DiscTypeName(0xFF), "Illegal");
    EXPECT_EQ(DiscTypeName(6), "");
}

// With LastSector at 0 there is nothing to divide by and the answer is 0; with 200, sector 50
// gives 50 / 200 * 100 = 25.
TEST(DiscSession, ProgressPercentageWithoutABound) {
    Rig rig;
    rig.session.LastSector = 0;
    EXPECT_EQ(ProgressPercentage(rig.session, 50), 0.0);
    rig.session.LastSector = 200;
    EXPECT_EQ(ProgressPercentage(rig.session, 50), 25.0);
}

// No Open comes first here: CloseDisc still calls Close once and logs both lines.
TEST(DiscSession, CloseDiscLogsAroundTheClose) {
    Rig rig;
    CloseDisc(rig.session);
    EXPECT_EQ(rig.log.Messages(), (std::vector<std::string>{"Closing disc...", "Done."}));
    EXPECT_EQ(rig.cdvd.closes, 1);
}

}  // namespace
}  // namespace reelhound::test
