/*
 * Checks how log text is built and where it goes: sizes and decimals follow the session's number
 * format, the fake clock supplies the time stamp, and a tee passes each finished line to the
 * in-memory log and to a file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "reelhound/core/log.h"
#include "reelhound/core/test/fakes.h"
#include "tests/support/temp_dir.h"

namespace reelhound::test {
namespace {

// The unit is picked from the byte count before rounding, and GBytes is the largest, so 3 * 1024
// GBytes prints as 3072.00.
TEST(Log, FormatByteSize) {
    struct Case {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 Bytes"},
        {1023, "1023 Bytes"},
        {1024, "1.00 KBytes"},
        {1536, "1.50 KBytes"},
        {1048575, "1024.00 KBytes"},  // rounding carries past the next unit's threshold
        {1048576, "1.00 MBytes"},
        {1073741824, "1.00 GBytes"},
        {2147483647, "2.00 GBytes"},
        {1099511627776LL * 3, "3072.00 GBytes"},
    };
    NumberFormat point;
    for (const Case& c : cases) EXPECT_EQ(FormatByteSize(c.bytes, point), c.text) << c.bytes;
    NumberFormat comma;
    comma.decimalSeparator = ',';
    EXPECT_EQ(FormatByteSize(1536, comma), "1,50 KBytes");
    EXPECT_EQ(FormatFixed2(12.345678, comma), "12,35");
    EXPECT_EQ(FormatFixed2(0.004, point), "0.00");
}

TEST(Log, TimeStampAndLogPrint) {
    Rig rig;
    EXPECT_EQ(TimeStamp(rig.clock, rig.session.numberFormat, "Done."), "[07:05:09] Done.");
    rig.session.numberFormat.timeSeparator = ".";
    rig.clock.time = TimeOfDay{23, 0, 1};
    LogPrint(rig.session, "a\r\nb");
    // A message with its own line break stays one entry with one stamp.
    EXPECT_EQ(rig.log.lines, (std::vector<std::string>{"[23.00.01] a\r\nb"}));
}

TEST(Log, LogFileEndsLinesWithCrLf) {
    testsupport::TempDir dir;
    LogFile file;
    ASSERT_TRUE(file.Open(dir.File("log.txt")));
    Rig rig;
    TeeLogSink tee(rig.log, &file);
    rig.session.numberFormat = NumberFormat{};
    tee.WriteLine("[07:05:09] Opening Disc...");
    tee.WriteLine("[07:05:10] Done.");
    // The file is closed before it is read back, so the comparison sees all that was written.
    ASSERT_TRUE(file.Close());
    std::ifstream in(dir.File("log.txt"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[07:05:09] Opening Disc...\r\n[07:05:10] Done.\r\n");
    EXPECT_EQ(rig.log.lines.size(), 2u);
}

}  // namespace
}  // namespace reelhound::test
