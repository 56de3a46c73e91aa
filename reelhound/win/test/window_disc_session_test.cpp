#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "reelhound/core/disc_session.h"
#include "reelhound/core/jobs.h"
#include "reelhound/win/test/window_fakes.h"
#include "tests/support/temp_dir.h"

namespace reelhound::test {
namespace {

TEST(DiscSession, OpenFailureEndsEveryJobWithoutClosingLines) {
    using Job = WindowJob;
    for (Job job : {Job(SearchStreamsMethod1), Job(SearchStreamsMethod2), Job(ExtractCheckedStreams),
                    Job(ExtractSectorRange)}) {
        testsupport::TempDir dir;
        WindowRig rig;
        rig.cdvd.openResult = -1;
        rig.host.path = dir.path().string() + "/";
        job(rig.session, rig.host);
        std::vector<std::string> messages = rig.log.Messages();
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages[messages.size() - 2], "Opening Disc...");
        EXPECT_EQ(messages.back(), "FATAL ERROR: Failed to Open the disc.");
        ASSERT_EQ(rig.host.messages.size(), 1u);
        EXPECT_EQ(rig.host.messages[0].text, "Failed to Open the disc");
        EXPECT_EQ(rig.host.messages[0].title, "Fatal Error");
        EXPECT_EQ(rig.host.messages[0].icon, MessageIcon::Error);
        EXPECT_EQ(rig.cdvd.closes, 1);
        EXPECT_TRUE(rig.cdvd.reads.empty());
        EXPECT_EQ(rig.host.busyCalls, (std::vector<bool>{true, false}));
    }
}

TEST(DiscSession, LastSectorFromTheBoxMustBeAWholeNumber) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {{"99", true, 99}, {"-1", true, -1}, {"2147483647", true, 2147483647}, {"2147483648", false, 0},
                 {"12abc", false, 0}, {"", false, 0}, {" 5", false, 0}};
    for (const Case& c : cases) {
        WindowRig rig;
        rig.session.LastSector = 7;
        rig.host.last = c.text;
        EXPECT_EQ(DetermineLastSectorFromBoxes(rig), c.ok) << c.text;
        EXPECT_EQ(rig.session.LastSector, c.ok ? c.value : 7) << c.text;
        EXPECT_EQ(rig.log.Contains("ERROR: The last sector is not a whole number."), !c.ok) << c.text;
        EXPECT_TRUE(rig.cdvd.reads.empty());
    }
}

TEST(DiscSession, LastSectorNeverPastTheImage) {
    struct Case {
        int64_t known;        // sectors the image holds, -1 when the disc cannot tell
        bool detect;
        int32_t volumeSize;   // with detect
        const char* box;      // without detect
        int32_t last;
        bool bounded;
    } cases[] = {
        {64, true, 5000, "", 63, true},       // a volume size far past the end of the image
        {64, true, 64, "", 63, false},        // exactly the image
        {64, true, 30, "", 29, false},        // smaller: the volume's own size
        {64, false, 0, "1000", 63, true},     // the box past the end
        {64, false, 0, "63", 63, false},
        {-1, true, 5000, "", 4999, false},    // a plugin's disc: no bound known
        {0, true, 10, "", -1, true},          // an image of no sector: nothing to read
    };
    for (const Case& c : cases) {
        WindowRig rig;
        rig.cdvd.knownSectors = c.known;
        rig.host.detect = c.detect;
        rig.host.last = c.box;
        rig.cdvd.PutVolumeSize(c.volumeSize);
        ASSERT_TRUE(DetermineLastSectorFromBoxes(rig));
        EXPECT_EQ(rig.session.LastSector, c.last) << c.known << " " << c.volumeSize << " " << c.box;
        const std::string line = "The image holds only " + std::to_string(c.known) +
                                 " sectors: the last sector is " + std::to_string(c.last) + ".";
        EXPECT_EQ(rig.log.Contains(line), c.bounded) << line;
        if (c.bounded || c.detect) {
            EXPECT_EQ(rig.host.last, std::to_string(c.last));
        }
    }
    // A search never asks for a sector past the image.
    WindowRig rig;
    rig.cdvd.knownSectors = 64;
    rig.host.detect = true;
    rig.cdvd.PutVolumeSize(1 << 20);
    SearchStreamsMethod2(rig.session, rig.host);
    ASSERT_FALSE(rig.cdvd.reads.empty());
    EXPECT_LT(*std::max_element(rig.cdvd.reads.begin(), rig.cdvd.reads.end()), 64u);
}

// A plugin whose reads leave no buffer: the zeros in its place are never taken for the disc's
// data. The job says which sector gave nothing, writes no file from it and still closes the disc.
TEST(DiscSession, NoBufferFromThePluginEndsTheWorkWithAnError) {
    using Job = WindowJob;
    struct Case {
        const char* what;
        Job job;
        bool detect;
        int64_t noBufferFrom;
        const char* error;
        std::vector<std::string> absent;  // lines that must not follow
    };
    const Case cases[] = {
        {"detected size", SearchStreamsMethod1, true, 16, "ERROR: The plugin gave no data for sector 16.",
         {"Disk size detected: 0 sectors.", "Searching MPEG2 Streams..."}},
        {"search method 1", SearchStreamsMethod1, false, 5, "ERROR: The plugin gave no data for sector 5.",
         {"Stream found in sector 7, at offset 0..."}},
        {"search method 2", SearchStreamsMethod2, false, 5, "ERROR: The plugin gave no data for sector 5.",
         {"Stream found in sector 7, at offset 0..."}},
        {"range", ExtractSectorRange, false, 5, "ERROR: The plugin gave no data for sector 5.",
         {"Extraction Finished."}},
        {"range, detected size", ExtractSectorRange, true, 16, "ERROR: The plugin gave no data for sector 16.",
         {"Extracting...", "Extraction Finished."}},
        {"stream", ExtractCheckedStreams, false, 8, "ERROR: The plugin gave no data for sector 8.", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        WindowRig rig;
        rig.host.detect = c.detect;
        rig.host.first = "2";
        rig.host.last = "20";
        rig.host.path = dir.path().string() + "/";
        rig.cdvd.PutVolumeSize(30);
        rig.cdvd.Put(7 * 2048, kStart);  // a stream from sector 7 to 9, past the failing sector
        rig.cdvd.Put(9 * 2048 + 100, kEnd);
        rig.cdvd.noBufferFrom = c.noBufferFrom;
        // The stream's row runs over sector 8: the part before it must not become a file.
        rig.session.streams.Add("S7_0", "7", "0", "4196");
        rig.session.streams.SetChecked(0, true);
        c.job(rig.session, rig.host);

        const std::vector<std::string> messages = rig.log.Messages();
        const auto error = std::find(messages.begin(), messages.end(), c.error);
        ASSERT_NE(error, messages.end()) << ::testing::PrintToString(messages);
        for (const std::string& line : c.absent) {
            EXPECT_EQ(std::find(error, messages.end(), line), messages.end()) << line;
        }
        // No sector after the failing one was asked for.
        EXPECT_EQ(*std::max_element(rig.cdvd.reads.begin(), rig.cdvd.reads.end()), c.noBufferFrom);
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages[messages.size() - 2], "Closing disc...");
        EXPECT_EQ(messages.back(), "Done.");
        EXPECT_EQ(rig.cdvd.closes, 1);
        EXPECT_EQ(rig.host.busyCalls, (std::vector<bool>{true, false}));
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "a file was left in the destination";
    }
}

}  // namespace
}  // namespace reelhound::test
