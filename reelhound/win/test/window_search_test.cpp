/*
 * Runs both stream searches over a fake disc holding a few hand-placed byte patterns and checks
 * the rows listed, the log, the sectors read and the captions. A table of cases goes through two
 * scanning machines, one working byte by byte and one that skips ahead, and both must give the
 * same rows and log lines. The single tests after it cover what a table cannot show: rereads, the
 * clock, a stop or a cleared list in the middle of a search, and bounds taken from the disc. In
 * each of them the boxes and the disc must be filled before the search is called, as the call
 * returns only when the search is over.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "reelhound/core/jobs.h"
#include "reelhound/core/scan_machine.h"
#include "reelhound/win/test/window_fakes.h"
#include "tests/support/temp_dir.h"

namespace reelhound::test {
namespace {

struct Put {
    int64_t at;  // absolute user-data byte
    std::vector<uint8_t> bytes;
};

// The cells as the list holds them, all text. The key is "S", the sector, an underscore and the
// offset of the stream's start, so it identifies a stream by its place on the disc.
struct Row {
    std::string key, segment, offset, length;
};

// One table entry: what lies on the disc, the two bound boxes, and the rows and log lines expected
// from the search. The name also becomes the test's name, so it must stay unique after punctuation
// is replaced.
struct SearchCase {
    const char* name;
    SearchKind method;
    uint32_t sectors;
    std::vector<Put> puts;
    std::string first, last;
    std::vector<Row> rows;
    std::vector<std::string> lines;  // must appear in this order (other lines may come between)
};

// Found by googletest through the argument's namespace; without it a failing case would be printed
// as a dump of the struct's bytes.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

// Takes the first part by value, so joining onto kStart leaves the shared pattern unchanged.
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void RunSearch(WindowRig& rig, SearchKind method) {
    if (method == SearchKind::WholeStartPattern) {
        SearchStreamsMethod1(rig.session, rig.host);
    } else {
        SearchStreamsMethod2(rig.session, rig.host);
    }
}

// Looks for each wanted line behind the previous match, so the order counts and a line wanted
// twice must be logged twice. A failed ASSERT leaves only this helper; the calling test goes on.
void ExpectInOrder(const std::vector<std::string>& messages, const std::vector<std::string>& wanted) {
    size_t at = 0;
    for (const std::string& line : wanted) {
        while (at < messages.size() && messages[at] != line) ++at;
        ASSERT_LT(at, messages.size()) << "missing or out of order: \"" << line << "\"";
        ++at;
    }
}

// Positions are sector * 2048 + offset, and a length runs from the first byte of the start to the
// last byte of the end pattern. In the first case, start 100 and end 208 with 8 end bytes give 208
// + 8 - 100 = 116. Across a boundary, 1000:2044 to 1001:100 gives 4 + 100 + 8 = 112. Method 2 ends
// on a four-byte code, so 20 + 4 = 24. The last sector box is not scanned: an open stream from
// sector 2 with bound 4 holds sectors 2 and 3, 4096 bytes.
const SearchCase kCases[] = {
    {"stream inside one sector", SearchKind::WholeStartPattern, 16, {{2 * 2048 + 100, kStart}, {2 * 2048 + 208, kEnd}}, "0", "10",
     {{"S2_100", "2", "100", "116"}},
     {"Searching MPEG2 Streams...", "Stream found in sector 2, at offset 100...",
      "Stream End found in sector 2, at offset 208. Stream Length: 116 Bytes", "Done searching. Streams Found: 1"}},
    {"start pattern across a sector boundary", SearchKind::WholeStartPattern, 1100,
     {{1000 * 2048 + 2044, kStart}, {1001 * 2048 + 100, kEnd}}, "990", "1010", {{"S1000_2044", "1000", "2044", "112"}},
     {"Stream found in sector 1000, at offset 2044...",
      "Stream End found in sector 1001, at offset 100. Stream Length: 112 Bytes"}},
    {"end pattern across a sector boundary", SearchKind::WholeStartPattern, 16, {{4 * 2048, kStart}, {4 * 2048 + 2045, kEnd}},
     "0", "10", {{"S4_0", "4", "0", "2053"}},
     {"Stream End found in sector 4, at offset 2045. Stream Length: 2.00 KBytes (2053 bytes)"}},
    {"shortest stream of 16 bytes", SearchKind::WholeStartPattern, 16, {{3 * 2048, Cat(kStart, kEnd)}}, "0", "10",
     {{"S3_0", "3", "0", "16"}}, {"Stream End found in sector 3, at offset 8. Stream Length: 16 Bytes"}},
    {"1024 bytes get no byte count", SearchKind::WholeStartPattern, 16, {{2 * 2048, kStart}, {2 * 2048 + 1016, kEnd}}, "0", "10",
     {{"S2_0", "2", "0", "1024"}}, {"Stream End found in sector 2, at offset 1016. Stream Length: 1.00 KBytes"}},
    {"1025 bytes get the byte count", SearchKind::WholeStartPattern, 16, {{2 * 2048, kStart}, {2 * 2048 + 1017, kEnd}}, "0",
     "10", {{"S2_0", "2", "0", "1025"}},
     {"Stream End found in sector 2, at offset 1017. Stream Length: 1.00 KBytes (1025 bytes)"}},
    {"two starts without an end give one row", SearchKind::WholeStartPattern, 16, {{2 * 2048, kStart}, {2 * 2048 + 100, kStart}},
     "0", "4", {{"S2_0", "2", "0", "4096"}},
     {"Stream found in sector 2, at offset 0...", "Sector Limit Reached! The Stream might not be complete!",
      "Done searching. Streams Found: 1"}},
    {"end pattern with no open stream", SearchKind::WholeStartPattern, 16, {{2 * 2048, kEnd}}, "0", "10", {},
     {"Done searching. Streams Found: 0"}},
    {"restart after the mark finds the second 00", SearchKind::WholeStartPattern, 16,
     {{2048 + 10, Cat(Bytes({0x00}), kStart)}, {2048 + 200, kEnd}}, "0", "10", {{"S1_11", "1", "11", "197"}},
     {"Stream found in sector 1, at offset 11..."}},
    {"restart after a mark in the previous sector", SearchKind::WholeStartPattern, 16,
     {{2046, Cat(Bytes({0x00}), kStart)}, {2048 + 50, kEnd}}, "0", "10", {{"S0_2047", "0", "2047", "59"}},
     {"Stream found in sector 0, at offset 2047..."}},
    {"first sector at the bound", SearchKind::WholeStartPattern, 16, {{5 * 2048, Cat(kStart, kEnd)}}, "5", "5", {},
     {"Searching MPEG2 Streams...", "Done searching. Streams Found: 0"}},
    {"a partial end match is cut at the bound", SearchKind::WholeStartPattern, 16, {{0, kStart}, {2046, Bytes({0xFF, 0xFF})}},
     "0", "1", {{"S0_0", "0", "0", "2047"}}, {"Sector Limit Reached! The Stream might not be complete!"}},
    {"method 1 skips a pack header with a clock", SearchKind::WholeStartPattern, 16,
     {{2048, Bytes({0, 0, 1, 0xBA, 0x44, 0x12, 0x34, 0x56})}, {2048 + 40, kEnd}}, "0", "10", {},
     {"Done searching. Streams Found: 0"}},

    {"MPEG-2 pack header", SearchKind::AnyPackStartCode, 16,
     {{2048, Bytes({0, 0, 1, 0xBA, 0x44, 0x12, 0x34, 0x56})}, {2048 + 20, Bytes({0, 0, 1, 0xB9})}}, "0", "10",
     {{"S1_0", "1", "0", "24"}},
     {" *** Detected possible MPEG2 Stream", "Stream found in sector 1, at offset 0...",
      " Stream End found in sector 1, at offset 20.", "Done searching. Streams Found: 1"}},
    {"MPEG-1 pack header", SearchKind::AnyPackStartCode, 16,
     {{2048, Bytes({0, 0, 1, 0xBA, 0x21, 0, 1, 0})}, {2048 + 8, Bytes({0, 0, 1, 0xB9})}}, "0", "10",
     {{"S1_0", "1", "0", "12"}},
     {" *** Detected possible MPEG1 Stream", "Stream found in sector 1, at offset 0...",
      " Stream End found in sector 1, at offset 8."}},
    {"invalid pack header", SearchKind::AnyPackStartCode, 16, {{2048, Bytes({0, 0, 1, 0xBA, 0x80, 1, 1, 1})}}, "0", "10", {},
     {" *** Detected invalid MPEG1 Stream", "Done searching. Streams Found: 0"}},
    {"0x64 is MPEG-2 and 0x2F is MPEG-1", SearchKind::AnyPackStartCode, 16,
     {{2048, Bytes({0, 0, 1, 0xBA, 0x64, 1, 1, 1, 0, 0, 1, 0xB9})},
      {3 * 2048, Bytes({0, 0, 1, 0xBA, 0x2F, 1, 1, 1, 0, 0, 1, 0xB9})}},
     "0", "10", {{"S1_0", "1", "0", "12"}, {"S3_0", "3", "0", "12"}},
     {" *** Detected possible MPEG2 Stream", " *** Detected possible MPEG1 Stream"}},
    {"concatenated streams give a row each", SearchKind::AnyPackStartCode, 16,
     {{2048, Bytes({0, 0, 1, 0xBA, 0x44, 9, 9, 9, 0, 0, 1, 0xB9, 0, 0, 1, 0xBA, 0x44, 9, 9, 9, 7, 0, 0, 1, 0xB9})}},
     "0", "10", {{"S1_0", "1", "0", "12"}, {"S1_12", "1", "12", "13"}}, {"Done searching. Streams Found: 2"}},
    {"method 2 restarts after the mark", SearchKind::AnyPackStartCode, 16,
     {{2048 + 3, Bytes({0, 0, 0, 1, 0xBA, 0x44, 9, 9, 9, 0, 0, 1, 0xB9})}}, "0", "10", {{"S1_4", "1", "4", "12"}},
     {"Stream found in sector 1, at offset 4..."}},
};

class SearchCases : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchCases, RowsAndLogLinesMatchTheStateTables) {
    const SearchCase& c = GetParam();
    // The rig is rebuilt for each machine, so rows and log lines of the first run cannot satisfy
    // the second.
    for (bool reference : {true, false}) {
        SCOPED_TRACE(reference ? "byte-at-a-time machine" : "skipping machine");
        WindowRig rig(c.sectors);
        for (const Put& put : c.puts) rig.cdvd.Put(put.at, put.bytes);
        rig.host.first = c.first;
        rig.host.last = c.last;
        rig.session.referenceScan = reference;
        RunSearch(rig, c.method);
        // Has to end the test on a difference, because the loop below indexes both lists by the
        // expected count.
        ASSERT_EQ(rig.session.streams.Count(), c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const StreamRow& row = rig.session.streams.Row(i);
            EXPECT_EQ(row.key, c.rows[i].key);
            EXPECT_EQ(row.segment, c.rows[i].segment);
            EXPECT_EQ(row.offset, c.rows[i].offset);
            EXPECT_EQ(row.length, c.rows[i].length);
            // A stream that was just found is listed unticked; choosing it for extraction is left
            // to the user.
            EXPECT_FALSE(row.checked);
        }
        ExpectInOrder(rig.log.Messages(), c.lines);
        EXPECT_EQ(rig.log.Messages().back(), "Done.");
        EXPECT_EQ(rig.host.busyCalls, (std::vector<bool>{true, false}));
    }
}

// Googletest accepts only letters, digits and underscores in a parameter name and needs each name
// to be unique, so two cases must not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Table, SearchCases, ::testing::ValuesIn(kCases), [](const auto& param) {
    std::string name = param.param.name;
    for (char& ch : name) {
        // The cast is needed because isalnum is undefined for a negative char.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
});

TEST(SearchJob, ReadsThePreviousSectorAgainWhenTheMarkLiesThere) {
    WindowRig rig(16);
    // The extra 00 lies at byte 2046 and the real pattern starts at 2047, the last byte of sector
    // 0. After the false match the scan must resume one byte behind its mark, which lies in a
    // sector already left.
    rig.cdvd.Put(2046, Cat(Bytes({0x00}), kStart));
    rig.host.first = "0";
    rig.host.last = "4";
    SearchStreamsMethod1(rig.session, rig.host);
    // Sector 1's first byte fails the match begun at 0:2046; 0 is read again, then 1 again.
    EXPECT_EQ(rig.cdvd.reads, (std::vector<uint32_t>{0, 1, 0, 1, 2, 3}));
    // The two repeated reads count as well: six in all, each asking for user data only.
    EXPECT_EQ(rig.cdvd.modes, std::vector<int32_t>(6, kCdvdModeUserData));
}

// The hook notes the length cell at each yield, so entry i shows the row after sector i. The start
// in sector 2 opens the row with a placeholder, and the end in sector 5 replaces it with the byte
// count.
TEST(SearchJob, OpenStreamShowsProcessingAndStateEightInTheCaption) {
    WindowRig rig(16);
    rig.cdvd.Put(2 * 2048, kStart);
    rig.cdvd.Put(5 * 2048 + 10, kEnd);
    rig.host.first = "0";
    rig.host.last = "10";
    std::vector<std::string> lengthsAtYield;
    rig.host.onYield = [&] {
        lengthsAtYield.push_back(rig.session.streams.Count() ? rig.session.streams.Row(0).length : "");
        rig.clock.now += 1.0;
    };
    SearchStreamsMethod1(rig.session, rig.host);
    // Entries up to number 5 are read below, so a shorter list must end the test here.
    ASSERT_GE(lengthsAtYield.size(), 6u);
    EXPECT_EQ(lengthsAtYield[1], "");
    EXPECT_EQ(lengthsAtYield[2], "Processing...");
    EXPECT_EQ(lengthsAtYield[4], "Processing...");
    // Sectors 2, 3 and 4 are whole, 3 * 2048, plus the 10 bytes before the end pattern in sector 5
    // and its 8 bytes: 6162.
    EXPECT_EQ(lengthsAtYield[5], std::to_string(3 * 2048 + 18));
    // One caption per sector as the clock moves a second per sector; the first after sector 0.
    ASSERT_EQ(rig.host.captions.size(), 10u);
    EXPECT_EQ(rig.host.captions[0], "Searching... sector 0 of 10 (0.00%) --- State: 0 --- Speed: 0.00 Kbytes/s");
    EXPECT_EQ(rig.host.captions[2], "Searching... sector 2 of 10 (20.00%) --- State: 8 --- Speed: 2.00 Kbytes/s");
}

TEST(SearchJob, CaptionAtMostOncePerSecond) {
    WindowRig rig(16);
    rig.host.first = "0";
    rig.host.last = "10";
    // With steps of 0.4 seconds two yields stay under a second and the third passes it (1.2), so
    // every third sector reports.
    rig.host.onYield = [&] { rig.clock.now += 0.4; };
    SearchStreamsMethod1(rig.session, rig.host);
    // Reports after sectors 0 (reference a second back), 3 (1.2 s later), 6 and 9.
    ASSERT_EQ(rig.host.captions.size(), 4u);
    // Only the start of the caption is compared here; the state is left out and the speed is
    // looked for separately.
    EXPECT_EQ(rig.host.captions[1].rfind("Searching... sector 3 of 10 (30.00%)", 0), 0u);
    // 3 sectors of 2 KB in 1.2 seconds.
    EXPECT_NE(rig.host.captions[1].find("Speed: 5.00 Kbytes/s"), std::string::npos);
}

// A stop closes an open stream just as the sector bound does: the same warning is logged and the
// row gets the bytes seen so far. Without tellOutcome the closing line is the ordinary one.
TEST(SearchJob, StopInsideAStreamKeepsTheRowWithTheBytesCounted) {
    WindowRig rig(16);
    rig.cdvd.Put(2 * 2048 + 48, kStart);
    rig.host.first = "0";
    rig.host.last = "10";
    rig.host.onYield = [&] {
        if (rig.host.yields == 4) rig.session.KeepRunning = false;  // after sector 3
    };
    SearchStreamsMethod1(rig.session, rig.host);
    ASSERT_EQ(rig.session.streams.Count(), 1u);
    // From offset 48 sector 2 gives 2000 bytes and sector 3 another 2048, so the cell reads 4048.
    EXPECT_EQ(rig.session.streams.Row(0).length, std::to_string(2048 - 48 + 2048));
    ExpectInOrder(rig.log.Messages(), {"Sector Limit Reached! The Stream might not be complete!",
                                       "Done searching. Streams Found: 1", "Closing disc...", "Done."});
    EXPECT_EQ(rig.cdvd.reads.back(), 3u);
    EXPECT_EQ(rig.cdvd.closes, 1);
}

// With detection on, the size comes from the volume descriptor in sector 16, and the last sector
// becomes the size minus one, 40 - 1 = 39. That number replaces the 7 in the box and is stored in
// the session.
TEST(SearchJob, DetectedSizeBoundsTheSearchAndIsWrittenBack) {
    WindowRig rig(64);
    rig.cdvd.PutVolumeSize(40);
    rig.cdvd.Put(39 * 2048, Cat(kStart, kEnd));  // in the last sector, which is not scanned
    rig.host.detect = true;
    rig.host.last = "7";
    SearchStreamsMethod1(rig.session, rig.host);
    EXPECT_EQ(rig.host.last, "39");
    EXPECT_EQ(rig.session.LastSector, 39);
    EXPECT_TRUE(rig.log.Contains("Disk size detected: 40 sectors."));
    EXPECT_EQ(rig.session.streams.Count(), 0u);
    // Sector 16 is read for the size before the scan starts at 0.
    EXPECT_EQ(rig.cdvd.reads.front(), 16u);
    // The bound itself is left out, so the scan ends with sector 38 and the stream placed in 39 is
    // not listed.
    EXPECT_EQ(rig.cdvd.reads.back(), 38u);
}

// A size of 0 makes the last sector -1, below the first one. No sector is scanned, only the size
// is read, and the job still closes the disc and finishes in the usual order.
TEST(SearchJob, DetectedSizeZeroSkipsTheLoop) {
    WindowRig rig(64);
    rig.cdvd.PutVolumeSize(0);
    rig.host.detect = true;
    SearchStreamsMethod2(rig.session, rig.host);
    EXPECT_EQ(rig.host.last, "-1");
    EXPECT_EQ(rig.session.LastSector, -1);
    EXPECT_EQ(rig.cdvd.reads, (std::vector<uint32_t>{16}));
    ExpectInOrder(rig.log.Messages(), {"Done searching. Streams Found: 0", "Closing disc...", "Done."});
}

// The second run finds the stream at the same place and so under the same key, "S2_0". It must
// update that row and leave the user's tick alone, or a repeated search would lose the selection.
TEST(SearchJob, SecondSearchRefreshesRowsInsteadOfAddingThem) {
    WindowRig rig(16);
    rig.cdvd.Put(2 * 2048, Cat(kStart, kEnd));
    rig.host.last = "10";
    SearchStreamsMethod1(rig.session, rig.host);
    rig.session.streams.SetChecked(0, true);
    SearchStreamsMethod1(rig.session, rig.host);
    ASSERT_EQ(rig.session.streams.Count(), 1u);
    EXPECT_EQ(rig.session.streams.Row(0).length, "16");
    EXPECT_TRUE(rig.session.streams.Row(0).checked);
}

// The row of the stream opened in sector 2 vanishes before its end arrives in sector 4. The search
// must not write to a row that is gone, nor bring it back.
TEST(SearchJob, ListClearedWhileAStreamIsOpen) {
    WindowRig rig(16);
    rig.cdvd.Put(2 * 2048, kStart);
    rig.cdvd.Put(4 * 2048, kEnd);
    rig.cdvd.Put(6 * 2048, Cat(kStart, kEnd));
    rig.host.last = "10";
    rig.host.onYield = [&] {
        if (rig.host.yields == 3) rig.session.streams.Clear();  // after sector 2
    };
    SearchStreamsMethod1(rig.session, rig.host);
    // The cleared row's end changes nothing; the next stream is listed as usual.
    ASSERT_EQ(rig.session.streams.Count(), 1u);
    EXPECT_EQ(rig.session.streams.Row(0).key, "S6_0");
    // The count is of streams the search came across, not of rows left in the list: one was
    // cleared, one remains.
    EXPECT_TRUE(rig.log.Contains("Done searching. Streams Found: 2"));
}

// The first-sector box is read by one rule in the searches and the range extraction: the number
// at the start of the text (blanks before it allowed), rounded, 0 when there is none; only a number
// outside 32 bits is refused.
TEST(SearchJob, FirstSectorTextIsReadAsTheRangeExtractionReadsIt) {
    // The edge values are 1.5, which rounds to 2, and 2147483648, one more than a signed 32-bit
    // number can hold and the only text here that is refused. Text without a number counts as 0.
    struct Case {
        const char* text;
        bool accepted;
        uint32_t sector;
    } cases[] = {{"7", true, 7}, {"  7", true, 7}, {"\t7", true, 7}, {"12abc", true, 12}, {"", true, 0},
                 {"abc", true, 0}, {"1.5", true, 2}, {"+3", true, 3}, {"2147483648", false, 0}};
    for (const Case& c : cases) {
        for (int job = 0; job < 3; ++job) {
            const char* name = job == 0 ? "method 1" : job == 1 ? "method 2" : "range";
            WindowRig rig(16);
            // Each run gets a new folder, so the range extraction finds no file from an earlier
            // one.
            testsupport::TempDir dir;
            rig.host.first = c.text;
            // A search stops before its last sector and a range includes it, so 10 and 9 cover the
            // same sectors, 0 to 9.
            rig.host.last = job == 2 ? "9" : "10";
            // The separator at the end makes the whole text a folder; without it the folder's own
            // name would be taken as the file prefix.
            rig.host.path = dir.path().string() + std::string(1, NativePathSeparator());
            if (job == 0) SearchStreamsMethod1(rig.session, rig.host);
            if (job == 1) SearchStreamsMethod2(rig.session, rig.host);
            if (job == 2) ExtractSectorRange(rig.session, rig.host);
            // Compared in both directions: the error must appear for the refused text and must be
            // absent for the others.
            EXPECT_EQ(rig.log.Contains("ERROR: The first sector is not a whole number."), !c.accepted)
                << name << " '" << c.text << "'";
            if (c.accepted) {
                // A first sector past the last one (12) reads nothing in either job.
                if (c.sector < 9) {
                    ASSERT_FALSE(rig.cdvd.reads.empty()) << name << " '" << c.text << "'";
                    EXPECT_EQ(rig.cdvd.reads.front(), c.sector) << name << " '" << c.text << "'";
                } else {
                    EXPECT_TRUE(rig.cdvd.reads.empty()) << name << " '" << c.text << "'";
                }
            } else {
                // A refused first sector ends the job before any sector is read.
                EXPECT_TRUE(rig.cdvd.reads.empty()) << name << " '" << c.text << "'";
            }
            // Holds for refused texts as well: the job still runs through its closing steps.
            EXPECT_EQ(rig.log.Messages().back(), "Done.") << name;
        }
    }
}

// The check comes before anything else in both searches: no log line, no busy state, no opened
// disc. The rig marks the plugin as initialised, so the flag has to be cleared again here.
TEST(SearchJob, NothingHappensWithoutAnInitialisedPlugin) {
    WindowRig rig(16);
    rig.session.PluginInitialized = false;
    SearchStreamsMethod1(rig.session, rig.host);
    SearchStreamsMethod2(rig.session, rig.host);
    EXPECT_TRUE(rig.log.lines.empty());
    EXPECT_TRUE(rig.host.busyCalls.empty());
    EXPECT_EQ(rig.cdvd.opens, 0);
}

}  // namespace
}  // namespace reelhound::test
