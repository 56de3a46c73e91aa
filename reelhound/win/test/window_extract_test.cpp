/*
 * Presses the stream and range extraction buttons over a fake disc and checks the files, the log
 * lines and the boxes that result. The disc is filled with a pattern computed from the absolute
 * byte position, so a copy from the wrong place or of the wrong length does not match. The boxes
 * or stream rows are set first, then the job runs to its end inside one call, and only then are
 * the temp folder, the log and the recorded reads examined. Stops and list changes in the middle
 * of a job enter through the host's onYield hook, which the job calls as it works through the
 * sectors.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "reelhound/core/jobs.h"
#include "reelhound/core/test/sector_pattern.h"
#include "reelhound/win/test/window_fakes.h"
#include "tests/support/temp_dir.h"

namespace reelhound::test {
namespace {

// Forty sectors of patterned user data and a path box that names only a folder. With nothing after
// the last separator, the jobs use their own file prefixes, "stream" and "range", which the
// expected names below rely on.
struct ExtractRig : WindowRig {
    ExtractRig() : WindowRig(40) {
        cdvd.Put(0, Pattern(0, 40 * 2048));
        host.path = dir.path().string() + kSep;
    }
    // The count taken before Add is the index of the new row, so it serves both to tick that row
    // and to give it a key of its own.
    void AddRow(const std::string& segment, const std::string& offset, const std::string& length, bool checked = true) {
        size_t index = session.streams.Count();
        session.streams.Add("K" + std::to_string(index), segment, offset, length);
        session.streams.SetChecked(index, checked);
    }
    testsupport::TempDir dir;
};

// A path is refused in two ways: it has no separator at all, or its folder is missing and the user
// answers No to the question. Both must end before the drive is touched.
TEST(Destination, RefusedPathsCancelBeforeTheDiscIsOpened) {
    for (bool noSeparator : {true, false}) {
        ExtractRig rig;
        rig.AddRow("1", "0", "10");
        if (noSeparator) {
            rig.host.path = "nofolder";
        } else {
            rig.host.path = rig.dir.path().string() + kSep + "missing" + kSep + "x";
            rig.host.answer = MessageAnswer::No;
        }
        ExtractCheckedStreams(rig.session, rig.host);
        EXPECT_EQ(rig.log.Messages(), (std::vector<std::string>{"Checking Extraction Path...", "Canceled."}));
        // One box in either case: the plain notice for a path without separator, the question for
        // a missing folder. Only the notice has its wording checked.
        ASSERT_EQ(rig.host.messages.size(), 1u);
        if (noSeparator) {
            EXPECT_EQ(rig.host.messages[0].text, "Invalid Path.");
            EXPECT_EQ(rig.host.messages[0].title, "Reelhound");
            EXPECT_EQ(rig.host.messages[0].icon, MessageIcon::None);
        }
        EXPECT_EQ(rig.cdvd.opens, 0);
        // The window is set busy and released again even when the job is refused, otherwise its
        // buttons would stay locked.
        EXPECT_EQ(rig.host.busyCalls, (std::vector<bool>{true, false}));
        EXPECT_FALSE(std::filesystem::exists(rig.dir.path() / "missing"));
    }
}

TEST(Destination, AFileUnderTheFolderNameIsNotAMissingFolder) {
    // Something exists under that name, so nothing is asked or created; each file then fails.
    ExtractRig rig;
    std::string taken = rig.dir.path().string() + kSep + "taken";
    std::ofstream(taken) << "not a folder";
    rig.host.path = taken + kSep + "x";
    rig.AddRow("1", "0", "10");
    ExtractCheckedStreams(rig.session, rig.host);
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_EQ(rig.session.DestinationBase, taken + kSep + "x");
    EXPECT_TRUE(rig.log.Contains("ERROR: Cannot Open file."));
    EXPECT_TRUE(rig.log.Contains("Extraction Finished."));
    // The 12 bytes of "not a folder" are still there, so the failed attempt did not truncate or
    // replace the file in the way.
    EXPECT_EQ(std::filesystem::file_size(taken), 12u);
}

TEST(ExtractStreams, CopiesEachCheckedRowByTheSectorRules) {
    ExtractRig rig;
    rig.AddRow("3", "100", "5000");   // 1948 + 2048 + 1004 bytes
    rig.AddRow("5", "100", "500");    // inside one sector
    rig.AddRow("7", "0", "4096");     // two whole sectors
    rig.AddRow("9", "0", "0");        // empty file
    // The only unchecked row; its file must not appear, although its cells are valid (offset 2047
    // is the last byte of a sector).
    rig.AddRow("10", "2047", "1", false);
    ExtractCheckedStreams(rig.session, rig.host);
    std::string base = rig.dir.path().string() + kSep + "stream";
    EXPECT_EQ(ReadFile(base + "_3_100.mpg"), Pattern(3 * 2048 + 100, 5000));
    EXPECT_EQ(ReadFile(base + "_5_100.mpg"), Pattern(5 * 2048 + 100, 500));
    EXPECT_EQ(ReadFile(base + "_7_0.mpg"), Pattern(7 * 2048, 4096));
    EXPECT_TRUE(std::filesystem::exists(base + "_9_0.mpg"));
    EXPECT_EQ(std::filesystem::file_size(base + "_9_0.mpg"), 0u);
    EXPECT_FALSE(std::filesystem::exists(base + "_10_2047.mpg"));
    // Sectors 3, 4 and 5 serve the first row, 5 is read again for the second, 7 and 8 serve the
    // third. The empty row reads nothing, and 4096 bytes from offset 0 must not touch sector 9.
    EXPECT_EQ(rig.cdvd.reads, (std::vector<uint32_t>{3, 4, 5, 5, 7, 8}));
    std::vector<std::string> messages = rig.log.Messages();
    EXPECT_EQ(messages[1], " *** Destination: '" + rig.dir.path().string() + kSep + "'; Prefix: 'stream'");
    EXPECT_EQ(messages[4], "Disc Type: 20");
    EXPECT_EQ(messages[5], "Extracting...");
    EXPECT_EQ(messages[6], "Extracting to '" + base + "_3_100.mpg'...");
    // Counted from the end because the number of lines before it depends on the rows; the disc
    // closing line and "Done." follow it.
    EXPECT_EQ(messages[messages.size() - 3], "Extraction Finished.");
}

// The refused values sit just outside their ranges: 4294967296 is one more than 32 unsigned bits
// hold, 2147483648 one more than 32 signed bits hold, and 2048 is the first offset past a sector,
// whose bytes run from 0 to 2047.
TEST(ExtractStreams, BadCellsAreReportedAndSkipped) {
    struct Case {
        const char* segment;
        const char* offset;
        const char* length;
        const char* error;  // nullptr: extracted
    } cases[] = {
        {"abc", "0", "10", "ERROR: Incorrect Sector."},
        {"-1", "0", "10", "ERROR: Incorrect Sector."},
        {"4294967296", "0", "10", "ERROR: Incorrect Sector."},
        {"3", "x", "10", "ERROR: Incorrect Offset."},
        {"3", "2048", "10", "ERROR: Incorrect Offset."},
        {"3", "-1", "10", "ERROR: Incorrect Offset."},
        {"3", "0", "Processing...", "ERROR: Incorrect Length."},
        {"3", "0", "2147483648", "ERROR: Incorrect Length."},
        {"3", "0", "-20", nullptr},
        {" 3 ", "1.4", "9.5", nullptr},  // numbers round to whole ones
    };
    for (const Case& c : cases) {
        ExtractRig rig;
        rig.AddRow(c.segment, c.offset, c.length);
        // A valid row behind the case under test: its three bytes show that the walk went on.
        rig.AddRow("6", "0", "3");
        ExtractCheckedStreams(rig.session, rig.host);
        if (c.error != nullptr) {
            EXPECT_TRUE(rig.log.Contains(c.error)) << c.segment << " " << c.offset << " " << c.length;
        }
        // The job goes on with the next row either way.
        EXPECT_EQ(ReadFile(rig.dir.path().string() + kSep + "stream_6_0.mpg"), Pattern(6 * 2048, 3));
    }
    // Blanks around the number are dropped, 1.4 becomes 1 and 9.5 becomes 10. The file name is
    // built from the rounded numbers, hence "_3_1", not from the cell text.
    ExtractRig rounded;
    rounded.AddRow(" 3 ", "1.4", "9.5");
    ExtractCheckedStreams(rounded.session, rounded.host);
    EXPECT_EQ(ReadFile(rounded.dir.path().string() + kSep + "stream_3_1.mpg"), Pattern(3 * 2048 + 1, 10));
}

TEST(ExtractStreams, NoCheckedRow) {
    ExtractRig rig;
    rig.AddRow("3", "0", "10", false);
    ExtractCheckedStreams(rig.session, rig.host);
    std::vector<std::string> messages = rig.log.Messages();
    // The two lines are neighbours, so no "Extracting to" line came between them.
    EXPECT_EQ(messages[messages.size() - 4], "Extracting...");
    EXPECT_EQ(messages[messages.size() - 3], "Extraction Finished.");
    EXPECT_TRUE(rig.cdvd.reads.empty());
}

// 10000 bytes need five sectors; the stop at the second yield leaves two of them, 4096 bytes. This
// rig leaves tellOutcome alone, so the partial file stays and the log still says finished; with
// the flag set, the unfinished file is removed instead.
TEST(ExtractStreams, StopKeepsTheBytesWrittenAndSkipsTheRest) {
    ExtractRig rig;
    rig.AddRow("2", "0", "10000");
    rig.AddRow("20", "0", "10");
    rig.host.onYield = [&] {
        if (rig.host.yields == 2) rig.session.KeepRunning = false;
    };
    ExtractCheckedStreams(rig.session, rig.host);
    std::string base = rig.dir.path().string() + kSep + "stream";
    EXPECT_EQ(ReadFile(base + "_2_0.mpg"), Pattern(2 * 2048, 4096));
    EXPECT_FALSE(std::filesystem::exists(base + "_20_0.mpg"));
    EXPECT_TRUE(rig.log.Contains("Extraction Finished."));
    EXPECT_EQ(rig.cdvd.closes, 1);
}

// The list is emptied at the first yield, while sector 3 is still to be copied. The full 3000
// bytes show that the running row no longer depends on the list, and the walk ends because row 1
// is gone.
TEST(ExtractStreams, ListClearedDuringTheJobEndsTheWalk) {
    ExtractRig rig;
    rig.AddRow("2", "0", "3000");
    rig.AddRow("20", "0", "10");
    rig.host.onYield = [&] { rig.session.streams.Clear(); };
    ExtractCheckedStreams(rig.session, rig.host);
    std::string base = rig.dir.path().string() + kSep + "stream";
    EXPECT_EQ(ReadFile(base + "_2_0.mpg"), Pattern(2 * 2048, 3000));
    EXPECT_FALSE(std::filesystem::exists(base + "_20_0.mpg"));
}

TEST(ExtractStreams, CaptionShowsTheNextSector) {
    ExtractRig rig;
    rig.session.LastSector = 0;  // no search since start: the percentage shows 0
    rig.AddRow("2", "0", "3000");
    ExtractCheckedStreams(rig.session, rig.host);
    // Two sectors are read, but the test never moves the clock, so only the first one brings a
    // caption. It names sector 3, the one after the sector just copied, and 6.00 equals 3 sectors
    // of 2 KB in one second.
    ASSERT_EQ(rig.host.captions.size(), 1u);
    EXPECT_EQ(rig.host.captions[0], "Extracting... Sector 3 --- 0.00% --- Speed: 6.00 Kbytes/s");
}

// The protected path is exactly the name the row would get. The refusal looks like any file that
// cannot be opened, and the 10 bytes of "disc image" remain.
TEST(ExtractStreams, NeverReplacesAProtectedFile) {
    ExtractRig rig;
    std::string image = rig.dir.path().string() + kSep + "stream_2_0.mpg";
    std::ofstream(image) << "disc image";
    rig.session.protectedFiles.push_back(image);
    rig.AddRow("2", "0", "100");
    ExtractCheckedStreams(rig.session, rig.host);
    EXPECT_TRUE(rig.log.Contains("ERROR: Cannot Open file."));
    EXPECT_EQ(std::filesystem::file_size(image), 10u);
}

// Unlike the searches, a range includes its last sector: 0 to 9 gives ten, 5 to 4 gives none but
// still an empty file. The name keeps the text of the box ("12abc" reads as 12 but stays in the
// name), with path separators turned into underscores so that the file cannot land in another
// folder. With detection on, the last box is ignored and a 40-sector disc ends at 39.
TEST(ExtractRange, FilesByReadModeAndBounds) {
    struct Case {
        const char* first;
        const char* last;
        bool full;
        bool detect;
        const char* suffix;
        int64_t firstSector, sectors;
    } cases[] = {
        {"16", "16", false, false, "_16_16.bin", 16, 1},
        {"0", "9", true, false, "_0_9.bin", 0, 10},
        {"12abc", "14", false, false, "_12abc_14.bin", 12, 3},
        {"5", "4", false, false, "_5_4.bin", 5, 0},
        {"30", "ignored", false, true, "_30_39.bin", 30, 10},
        {"a/../b", "1", false, false, "_a_.._b_1.bin", 0, 2},
    };
    for (const Case& c : cases) {
        ExtractRig rig;
        rig.cdvd.PutVolumeSize(40);
        rig.host.first = c.first;
        rig.host.last = c.last;
        rig.host.full = c.full;
        rig.host.detect = c.detect;
        ExtractSectorRange(rig.session, rig.host);
        std::string name = rig.dir.path().string() + kSep + "range" + c.suffix;
        ASSERT_TRUE(std::filesystem::exists(name)) << name;
        std::vector<uint8_t> file = ReadFile(name);
        // A raw sector is 2352 bytes, and the fake places the 2048 user bytes 16 bytes into it,
        // which is why the comparison below shifts by 16.
        size_t size = c.full ? 2352 : 2048;
        // Must stop the test on a mismatch: the comparison below takes 2048 bytes per sector from
        // the file without checking its end.
        ASSERT_EQ(file.size(), static_cast<size_t>(c.sectors) * size) << name;
        for (int64_t s = 0; s < c.sectors; ++s) {
            std::vector<uint8_t> want = Pattern((c.firstSector + s) * 2048, 2048);
            if (c.firstSector + s == 16) continue;  // holds the volume size
            EXPECT_TRUE(std::equal(want.begin(), want.end(), file.begin() + s * size + (c.full ? 16 : 0))) << name;
        }
        EXPECT_TRUE(rig.log.Contains("Extracting to '" + name + "'...")) << name;
        EXPECT_TRUE(rig.log.Contains("Extraction Finished.")) << name;
        EXPECT_EQ(rig.log.Messages().back(), "Done.");
    }
}

TEST(ExtractRange, FileThatCannotBeCreated) {
    ExtractRig rig;
    rig.host.first = "1";
    rig.host.last = "2";
    std::filesystem::create_directory(rig.dir.path() / "range_1_2.bin");  // a folder takes the name
    ExtractSectorRange(rig.session, rig.host);
    std::vector<std::string> messages = rig.log.Messages();
    ASSERT_GE(messages.size(), 3u);
    // The error takes the place of the finishing line, and the disc is closed all the same.
    EXPECT_EQ(messages[messages.size() - 3], "ERROR: Cannot Open file.");
    EXPECT_EQ(messages[messages.size() - 2], "Closing disc...");
    EXPECT_FALSE(rig.log.Contains("Extraction Finished."));
}

TEST(ExtractRange, CaptionCountsRawKilobytes) {
    ExtractRig rig;
    rig.host.first = "0";
    rig.host.last = "3";
    rig.host.full = true;
    // Two seconds per sector is more than the one-second limit on captions, so all four sectors
    // report.
    rig.host.onYield = [&] { rig.clock.now += 2.0; };
    ExtractSectorRange(rig.session, rig.host);
    ASSERT_EQ(rig.host.captions.size(), 4u);
    EXPECT_EQ(rig.host.captions[0], "Extracting sector 0... 0.00% --- Speed: 0.00 Kbytes/s");
    // Sector 2 of 3 is 66.67%. One raw sector in two seconds is 2352 / 2 / 1024 = 1.15; counting
    // only the 2048 user bytes would give 1.00.
    EXPECT_EQ(rig.host.captions[2], "Extracting sector 2... 66.67% --- Speed: 1.15 Kbytes/s");
    EXPECT_EQ(rig.cdvd.modes, std::vector<int32_t>(4, kCdvdModeRaw));
}

}  // namespace
}  // namespace reelhound::test
