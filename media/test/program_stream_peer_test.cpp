// The walker against ffmpeg: program streams its muxers write (MPEG-2 packs with headers of many
// lengths, MPEG-1 packs, a VCD's empty sectors between packs), and its own demuxer's view of
// every packet (ffprobe with its parsers off, so that one packet is one PES packet).

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "media/program_stream.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace media::mpeg {
namespace {

using testsupport::ShellQuote;

struct ProbePacket {
    int stream = -1;
    int64_t pts = kNoTimeStamp;
    int64_t dts = kNoTimeStamp;
    int64_t size = 0;
};

std::map<std::string, std::string> Fields(const std::string& line) {
    std::map<std::string, std::string> fields;
    std::stringstream parts(line);
    std::string part;
    while (std::getline(parts, part, '|')) {
        size_t eq = part.find('=');
        if (eq != std::string::npos) fields[part.substr(0, eq)] = part.substr(eq + 1);
    }
    return fields;
}

int64_t Time(const std::string& text) { return text == "N/A" || text.empty() ? kNoTimeStamp : std::stoll(text); }

struct Probe {
    std::map<int64_t, ProbePacket> packetsAt;  // by the position of their PES packet
    std::map<int, int> streamIds;              // stream index to id (0x1E0, or 0x80 for a sub-stream)
};

Probe RunProbe(const std::string& path) {
    Probe probe;
    auto result = testsupport::RunCommand("ffprobe -v error -fflags +noparse+nofillin -show_packets -show_streams "
                                          "-show_entries packet=stream_index,pts,dts,pos,size:stream=index,id "
                                          "-of compact=p=1:nk=0 " + ShellQuote(path) + " 2>/dev/null");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::stringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        auto f = Fields(line);
        if (line.rfind("packet|", 0) == 0 && f["pos"] != "N/A") {
            ProbePacket p{std::stoi(f["stream_index"]), Time(f["pts"]), Time(f["dts"]), std::stoll(f["size"])};
            probe.packetsAt[std::stoll(f["pos"])] = p;
        } else if (line.rfind("stream|", 0) == 0) {
            probe.streamIds[std::stoi(f["index"])] = std::stoi(f["id"], nullptr, 16);
        }
    }
    return probe;
}

TEST(ProgramStreamAgainstFfmpeg, EveryPacketAsFfmpegsDemuxerSeesIt) {
    ASSERT_TRUE(testsupport::ToolAvailable("ffmpeg") && testsupport::ToolAvailable("ffprobe"));
    struct Case {
        const char* format;
        const char* video;
        const char* audio;
        bool mpeg2;
        bool gaps;  // bytes between packs that start no unit
    };
    const Case cases[] = {
        {"vob", "mpeg2video", "ac3", true, false},  // AC-3 in private stream 1, sub-stream 0x80
        {"dvd", "mpeg2video", "mp2", true, false},
        {"mpeg", "mpeg1video", "mp2", false, false},
        {"vcd", "mpeg1video", "mp2", false, true},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string path = dir.File(std::string("movie.") + c.format);
        auto made = testsupport::RunCommand(
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i sine=frequency=440:sample_rate=" +
            std::string(c.audio == std::string("ac3") ? "48000" : "44100") + " -t 2 -c:v " + c.video + " -c:a " + c.audio +
            " -f " + c.format + " " + ShellQuote(path) + " 2>&1");
        ASSERT_EQ(made.exitCode, 0) << made.output;
        const auto bytes = testsupport::ReadWholeFile(path);
        Probe probe = RunProbe(path);
        ASSERT_FALSE(probe.packetsAt.empty());

        ProgramStreamWalker walker(bytes.data(), bytes.size());
        Unit unit;
        int64_t covered = 0, skipped = 0, packs = 0, matched = 0, withTimes = 0;
        while (walker.Next(unit)) {
            covered += unit.skipped + unit.size;
            skipped += unit.skipped;
            EXPECT_FALSE(unit.truncated);
            if (unit.kind == UnitKind::Pack) {
                ++packs;
                EXPECT_EQ(unit.mpeg2, c.mpeg2) << unit.offset;
            }
            if (unit.kind != UnitKind::Packet || unit.code == kPaddingStream) continue;
            auto found = probe.packetsAt.find(unit.offset);
            ASSERT_NE(found, probe.packetsAt.end()) << "no packet of ffprobe's at " << unit.offset;
            const ProbePacket& p = found->second;
            ++matched;
            // DVD navigation packets (private stream 2) have no header to tell the form by.
            if (unit.code != kPrivateStream2) {
                EXPECT_EQ(unit.mpeg2, c.mpeg2) << unit.offset;
            }
            // The stream: a private stream's sub-stream is the payload's first byte.
            const int id = unit.code == kPrivateStream1 ? bytes[static_cast<size_t>(unit.payloadOffset)] : 0x100 | unit.code;
            EXPECT_EQ(probe.streamIds[p.stream], id) << unit.offset;
            // ffmpeg drops the 4-byte sub-stream header of AC-3 in private stream 1.
            EXPECT_EQ(unit.payloadSize - (unit.code == kPrivateStream1 ? 4 : 0), p.size) << unit.offset;
            EXPECT_EQ(unit.pts, p.pts) << unit.offset;
            // A packet with a PTS alone decodes when it is shown.
            const int64_t expectedDts = unit.dts != kNoTimeStamp ? unit.dts : unit.pts;
            if (p.dts != kNoTimeStamp) {
                EXPECT_EQ(p.dts, expectedDts) << unit.offset;
            }
            withTimes += unit.pts != kNoTimeStamp;
        }
        EXPECT_FALSE(walker.ReadFailed());
        // A VCD's last sector may be empty: no unit after the end code.
        EXPECT_EQ(covered, walker.Position());
        EXPECT_LE(static_cast<int64_t>(bytes.size()) - covered, c.gaps ? 2352 : 0);
        EXPECT_EQ(matched, static_cast<int64_t>(probe.packetsAt.size()));
        EXPECT_GT(packs, 10);
        EXPECT_GT(withTimes, 10);
        EXPECT_EQ(skipped > 0, c.gaps) << skipped;
    }
}

}  // namespace
}  // namespace media::mpeg
