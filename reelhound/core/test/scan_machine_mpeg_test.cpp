// Both scan machines over real program streams: the data a search spends most of its time in,
// full of 00 bytes and of start codes that are not pack or end codes. ffmpeg makes small streams
// at test time; they are laid back to back at several distances from the sector boundaries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reelhound/core/scan_machine.h"
#include "reelhound/core/test/scan_compare.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace reelhound::test {
namespace {

struct Clip {
    std::vector<uint8_t> bytes;  // with the program end code ffmpeg leaves out appended
    bool mpeg1;
};

// A program stream with video and MP2 audio: MPEG-2 in a VOB, or an MPEG-1 system stream.
std::string MakeClip(const testsupport::TempDir& dir, const std::string& name, bool mpeg1, Clip& clip) {
    const std::string path = dir.File(name);
    const std::string command =
        "ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=176x144:rate=25,noise=alls=20:allf=t "
        "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 1.5 " +
        std::string(mpeg1 ? "-c:v mpeg1video -b:v 1500k -c:a mp2 -f mpeg "
                          : "-c:v mpeg2video -b:v 3M -c:a mp2 -f vob ") +
        testsupport::ShellQuote(path) + " 2>&1";
    testsupport::CommandResult result = testsupport::RunCommand(command);
    if (result.exitCode != 0) return command + " failed:\n" + result.output;
    clip.bytes = testsupport::ReadWholeFile(path);
    clip.bytes.insert(clip.bytes.end(), {0x00, 0x00, 0x01, 0xB9});
    clip.mpeg1 = mpeg1;
    return "";
}

TEST(ScanMachineMpeg, RealProgramStreamsGiveTheSameJobAndOneRowPerStream) {
    ASSERT_TRUE(testsupport::ToolAvailable("ffmpeg")) << "ffmpeg is needed";
    testsupport::TempDir dir;
    Clip vob, mpg;
    ASSERT_EQ(MakeClip(dir, "a.vob", false, vob), "");
    ASSERT_EQ(MakeClip(dir, "b.mpg", true, mpg), "");
    ASSERT_GT(vob.bytes.size(), 40u * 2048);
    const Clip* order[] = {&vob, &mpg, &vob};

    for (int64_t lead : {0, 1, 2045, 2047, 3 * 2048 + 1000}) {
        std::vector<uint8_t> bytes(static_cast<size_t>(lead), 0x55);
        std::vector<std::string> streamRows;  // method 2's rows, from where each clip lies and its size
        for (const Clip* clip : order) {
            const auto at = static_cast<int64_t>(bytes.size());
            streamRows.push_back("S" + std::to_string(at / 2048) + "_" + std::to_string(at % 2048) + "," +
                                 std::to_string(clip->bytes.size()));
            bytes.insert(bytes.end(), clip->bytes.begin(), clip->bytes.end());
        }
        const auto sectors = static_cast<uint32_t>(bytes.size() / 2048 + 2);
        for (SearchKind method : {SearchKind::WholeStartPattern, SearchKind::AnyPackStartCode}) {
            SCOPED_TRACE("lead " + std::to_string(lead) + (method == SearchKind::WholeStartPattern ? ", method 1" : ", method 2"));
            JobTrace reference = ExpectSameJobs(bytes, sectors, 0x55, method);
            EXPECT_EQ(reference.rows, ModelRows(WholeDisc(bytes, sectors, 0x55), method));
            if (method == SearchKind::AnyPackStartCode) {
                EXPECT_EQ(reference.rows, streamRows);
                int mpeg1Lines = 0;
                for (const std::string& line : reference.log) mpeg1Lines += line == " *** Detected possible MPEG1 Stream";
                EXPECT_EQ(mpeg1Lines, 1);
            } else {
                // Method 1 wants a zero clock at the first pack: the VOBs' streams, not the MPEG-1 one.
                EXPECT_FALSE(reference.rows.empty());
                EXPECT_EQ(reference.rows.front().substr(0, reference.rows.front().find(',')),
                          streamRows.front().substr(0, streamRows.front().find(',')));
            }
        }
    }
}

}  // namespace
}  // namespace reelhound::test
