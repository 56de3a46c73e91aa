// The window tells what a job came to (tellOutcome): a stop as a stop with its unfinished file
// removed, failed files with the system's reason and a closing line and box, existing files
// replaced only when the user says so, and never a negative speed.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "reelhound/core/jobs.h"
#include "reelhound/core/test/sector_pattern.h"
#include "reelhound/win/test/window_fakes.h"
#include "tests/support/temp_dir.h"

namespace reelhound::test {
namespace {

// The same patterned disc as the extraction tests, but with tellOutcome set. That flag is what
// makes the jobs report stops and failures, write whole files only and ask before replacing.
struct ToldRig : WindowRig {
    ToldRig() : WindowRig(40) {
        session.tellOutcome = true;
        cdvd.Put(0, Pattern(0, 40 * 2048));
        host.path = dir.path().string() + kSep;
    }
    void AddRow(const std::string& segment, const std::string& offset, const std::string& length) {
        size_t index = session.streams.Count();
        session.streams.Add("K" + std::to_string(index), segment, offset, length);
        session.streams.SetChecked(index, true);
    }
    std::string File(const std::string& name) const { return dir.path().string() + kSep + name; }
    // Clears KeepRunning at the given yield, as the Stop button would. It takes over host.onYield,
    // so a test cannot also use that hook for the clock, and the lambda holds this, so the rig
    // must stay where it is.
    void StopAtYield(int yield) {
        host.onYield = [this, yield] {
            if (host.yields == yield) session.KeepRunning = false;
        };
    }
    testsupport::TempDir dir;
};

// Binary mode keeps the bytes as given on each platform; text mode on Windows would change line
// ends.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
std::string ReadText(const std::string& path) {
    std::vector<uint8_t> bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// While a file is being copied its bytes go to a name ending in ".part", and the real name is
// taken over only once the copy is whole. That is how the older file survives a stop after 2048 of
// 5000 bytes.
TEST(ToldOutcome, StoppedExtractionRemovesTheUnfinishedFileAndKeepsAnOlderOne) {
    ToldRig rig;
    rig.AddRow("2", "0", "5000");  // three sectors: stopped after the first
    rig.AddRow("20", "0", "10");
    // No answers are set, so the fake host says Yes to replacing it. The older file is kept
    // because of the stop, not because of a refusal.
    WriteText(rig.File("stream_2_0.mpg"), "older");
    rig.StopAtYield(1);
    ExtractCheckedStreams(rig.session, rig.host);
    const std::vector<std::string> messages = rig.log.Messages();
    ASSERT_GE(messages.size(), 4u);
    // The line gives the final name, not the ".part" name that was really removed.
    EXPECT_EQ(messages[messages.size() - 4], "The unfinished file was removed: '" + rig.File("stream_2_0.mpg") + "'.");
    // The total counts all checked rows, including the second one, which was never begun.
    EXPECT_EQ(messages[messages.size() - 3], "Extraction Stopped. Files written: 0 of 2.");
    EXPECT_FALSE(rig.log.Contains("Extraction Finished."));
    EXPECT_EQ(ReadText(rig.File("stream_2_0.mpg")), "older");  // replaced only by a whole file
    EXPECT_FALSE(std::filesystem::exists(rig.File("stream_2_0.mpg.part")));
    EXPECT_FALSE(std::filesystem::exists(rig.File("stream_20_0.mpg")));
    EXPECT_TRUE(rig.host.messages.empty());  // a stop is no failure: no box
}

// The yield comes after the row's only sector has been copied, so the stop finds nothing
// unfinished: the file counts as written, and only the next row is dropped.
TEST(ToldOutcome, StopAfterAStreamsLastSectorKeepsThatWholeFile) {
    ToldRig rig;
    rig.AddRow("2", "0", "100");  // one sector: the stop comes after it is complete
    rig.AddRow("20", "0", "10");
    rig.StopAtYield(1);
    ExtractCheckedStreams(rig.session, rig.host);
    EXPECT_EQ(ReadFile(rig.File("stream_2_0.mpg")), Pattern(2 * 2048, 100));
    EXPECT_TRUE(rig.log.Contains("Extraction Stopped. Files written: 1 of 2."));
    EXPECT_FALSE(rig.log.Contains("The unfinished file was removed"));
}

TEST(ToldOutcome, StoppedRangeSaysWhereAndLeavesNoFile) {
    ToldRig rig;
    rig.host.first = "0";
    rig.host.last = "9";
    rig.StopAtYield(3);
    ExtractSectorRange(rig.session, rig.host);
    const std::string name = rig.File("range_0_9.bin");
    // The range starts at 0, so the third yield belongs to sector 2, the number the line gives.
    EXPECT_TRUE(rig.log.Contains("Extraction Stopped at sector 2 of 9.")) << rig.log.Messages().size();
    EXPECT_TRUE(rig.log.Contains("The unfinished file was removed: '" + name + "'."));
    EXPECT_FALSE(rig.log.Contains("Extraction Finished."));
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_FALSE(std::filesystem::exists(name + ".part"));
    EXPECT_EQ(rig.log.Messages().back(), "Done.");
}

TEST(ToldOutcome, StoppedSearchSaysWhereAndCountsTheStreamsFound) {
    ToldRig rig;
    std::vector<uint8_t> start = kStart;
    rig.cdvd.Put(2 * 2048 + 48, start);
    rig.host.first = "0";
    rig.host.last = "10";
    // The search line names the next sector to scan, so a stop after sector 3 reads "sector 4".
    // The stream begun in sector 2 has no end yet but still counts as found and keeps its row.
    rig.StopAtYield(4);  // after sector 3
    SearchStreamsMethod1(rig.session, rig.host);
    EXPECT_TRUE(rig.log.Contains("Search Stopped at sector 4 of 10. Streams Found: 1"));
    EXPECT_FALSE(rig.log.Contains("Done searching. Streams Found: 1"));
    EXPECT_EQ(rig.session.streams.Count(), 1u);
}

// Two rows fail when their files are opened and the third is refused for its length, and all three
// enter the closing count. The box appears once for the whole job, not once per file.
TEST(ToldOutcome, FilesThatCannotBeWrittenGiveTheReasonAClosingLineAndABox) {
    ToldRig rig;
    // A file stands where the folder should be: nothing can be created below it.
    WriteText(rig.File("taken"), "not a folder");
    rig.host.path = rig.File("taken") + kSep + "x";
    rig.AddRow("1", "0", "10");
    rig.AddRow("3", "0", "10");
    rig.AddRow("5", "0", "Processing...");  // refused: counts as not written as well
    ExtractCheckedStreams(rig.session, rig.host);
    std::string reason = std::strerror(ENOTDIR);
#ifdef _WIN32
    // The system's wording differs on Windows, so there the loop only checks that some reason
    // follows the error.
    reason = "";
#endif
    for (const std::string& line : rig.log.Messages()) {
        // rfind with position 0 is a test for the start of the line; the length error of the third
        // row is passed over here.
        if (line.rfind("ERROR: Cannot Open file.", 0) != 0) continue;
        // The measured text ends in a blank, so a longer line has at least one character of reason
        // behind it.
        EXPECT_GT(line.size(), std::strlen("ERROR: Cannot Open file. ")) << line;
        if (!reason.empty()) {
            EXPECT_EQ(line, "ERROR: Cannot Open file. " + reason);
        }
    }
    const std::vector<std::string> messages = rig.log.Messages();
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages[messages.size() - 3], "Extraction failed: 3 of 3 files could not be written.");
    EXPECT_FALSE(rig.log.Contains("Extraction Finished."));
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.messages[0].text, "Extraction failed: 3 of 3 files could not be written.");
    EXPECT_EQ(rig.host.messages[0].title, "Reelhound");
    EXPECT_EQ(rig.host.messages[0].icon, MessageIcon::Error);
}

// A range is a single file, hence "1 of 1". The reason is the program's own sentence about a
// folder, so it can be compared on each platform.
TEST(ToldOutcome, RangeThatCannotBeCreatedSaysWhyAndFails) {
    ToldRig rig;
    rig.host.first = "1";
    rig.host.last = "2";
    std::filesystem::create_directory(rig.dir.path() / "range_1_2.bin");
    ExtractSectorRange(rig.session, rig.host);
    EXPECT_TRUE(rig.log.Contains("ERROR: Cannot Open file. A folder has this name."));
    EXPECT_TRUE(rig.log.Contains("Extraction failed: 1 of 1 files could not be written."));
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.messages[0].text, "Extraction failed: 1 of 1 files could not be written.");
}

// Four files exist but only three questions are expected: No keeps the first, Yes replaces the
// second, and YesToAll replaces the third and covers the fourth without asking.
TEST(ToldOutcome, ExistingFilesAreReplacedOnlyWhenTheUserSaysSo) {
    using rhwin::ReplaceChoice;
    ToldRig rig;
    for (const char* sector : {"2", "4", "6", "8"}) {
        rig.AddRow(sector, "0", "10");
        WriteText(rig.File(std::string("stream_") + sector + "_0.mpg"), "older");
    }
    // The fake host picks the answer by the number of the question, so a list that is not empty
    // needs an entry for each question the job will ask.
    rig.host.replaceAnswers = {ReplaceChoice::No, ReplaceChoice::Yes, ReplaceChoice::YesToAll};
    ExtractCheckedStreams(rig.session, rig.host);
    EXPECT_EQ(rig.host.replaceAsked, (std::vector<std::string>{rig.File("stream_2_0.mpg"), rig.File("stream_4_0.mpg"),
                                                               rig.File("stream_6_0.mpg")}));
    EXPECT_EQ(ReadText(rig.File("stream_2_0.mpg")), "older");
    EXPECT_TRUE(rig.log.Contains("The existing file was kept; nothing was written to it."));
    for (int sector : {4, 6, 8}) {
        EXPECT_EQ(ReadFile(rig.File("stream_" + std::to_string(sector) + "_0.mpg")), Pattern(sector * 2048, 10));
    }
    EXPECT_TRUE(rig.log.Contains("Extraction Finished."));  // a kept file is the user's choice, no failure
    EXPECT_TRUE(rig.host.messages.empty());
}

TEST(ToldOutcome, RangeOverAnExistingFileKeptOnNo) {
    ToldRig rig;
    rig.host.first = "1";
    rig.host.last = "2";
    WriteText(rig.File("range_1_2.bin"), "older");
    rig.host.replaceAnswers = {rhwin::ReplaceChoice::No};
    ExtractSectorRange(rig.session, rig.host);
    EXPECT_EQ(ReadText(rig.File("range_1_2.bin")), "older");
    EXPECT_TRUE(rig.log.Contains("The existing file was kept; nothing was written to it."));
    // Keeping the file is the user's choice, so no failure box follows, although the range wrote
    // nothing.
    EXPECT_TRUE(rig.host.messages.empty());
}

// Both ranges run in one session. The second starts at sector 0 after the first has ended at 35,
// so a speed taken from the difference to the last reported sector would come out negative.
TEST(ProgressSpeed, NeverBelowZeroAfterAJobThatEndedFurtherOn) {
    ToldRig rig;
    rig.host.onYield = [&] { rig.clock.now += 1.0; };
    for (const char* first : {"30", "0"}) {
        rig.host.first = first;
        // One side is made a std::string so that the text is compared and not the two pointers.
        rig.host.last = first == std::string("30") ? "35" : "3";
        // Without this, captions left from the first range would satisfy the check that the second
        // one reported at all.
        rig.host.captions.clear();
        ExtractSectorRange(rig.session, rig.host);
        ASSERT_FALSE(rig.host.captions.empty());
        for (const std::string& caption : rig.host.captions) {
            EXPECT_EQ(caption.find("Speed: -"), std::string::npos) << caption;
        }
    }
}

}  // namespace
}  // namespace reelhound::test
