// Loop points from end to end: read from ADPCM flags (ours and another encoder's), written as a
// WAV "smpl" loop with its "cue " point, read from such a WAV into ADPCM flags, kept by block
// copies, dropped by --no-loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "quavern/cli/test/cli_test_support.h"
#include "quavern/formats/byte_order.h"
#include "quavern/formats/test/format_test_util.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

namespace quavern {
namespace {

using test::Cli;
using test::CliRun;

// The value of a "key: value" line of --info, or "" when the line is absent.
std::string InfoValue(const std::string& info, const std::string& key) {
    size_t at = info.find("\n" + key + ": ");
    if (at == std::string::npos) return {};
    at += key.size() + 3;
    return info.substr(at, info.find('\n', at) - at);
}

// A RIFF chunk's body by its id, walked by the public layout (8-byte heads, even sizes).
std::vector<uint8_t> ChunkBody(const std::vector<uint8_t>& wav, const char* id) {
    for (size_t pos = 12; pos + 8 <= wav.size();) {
        uint32_t n = GetLe32(&wav[pos + 4]);
        if (std::memcmp(&wav[pos], id, 4) == 0) return {wav.begin() + pos + 8, wav.begin() + std::min(wav.size(), pos + 8 + n)};
        pos += 8 + n + (n & 1);
    }
    return {};
}

// The flag bytes of a mono VAG's blocks from offset 64 up to its end block.
std::vector<uint8_t> VagFlags(const std::vector<uint8_t>& vag) {
    std::vector<uint8_t> flags;
    for (size_t at = 64; at + 16 <= vag.size() && vag[at + 1] != 7; at += 16) flags.push_back(vag[at + 1]);
    return flags;
}

class CliLoops : public testing::Test {
protected:
    void SetUp() override {
        folder = test::ThirdPartyFolder();
        if (folder.empty()) GTEST_SKIP() << "third-party fixtures not found beside the repository";
    }
    std::string Fixture(const char* name) { return folder + "/" + name; }
    std::string folder;
    testsupport::TempDir dir;
};

// The other encoder's README: loop start on the block 1.000 s after the reset block, loop end
// (with repeat) on the last audio block of 2 s at 44100 Hz; -L flags the end only (loop from 0).
TEST_F(CliLoops, AnotherEncodersLoopsReadAsItsReadmeSays) {
    struct Case {
        const char* name;
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        {"vag_44k_mono_loop1000ms.vag", "44100", "88200"},
        {"vag_44k_mono_loopend.vag", "0", "88200"},
        {"vag_44k_mono.vag", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun r = Cli({Fixture(c.name), "--info"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(InfoValue(r.out, "loop start"), c.start);
        EXPECT_EQ(InfoValue(r.out, "loop end"), c.end);
        EXPECT_EQ(InfoValue(r.out, "name"), std::string(c.name).substr(0, 16));  // the header's name field
    }
}

// VAG to WAV: "smpl" holds the loop (its last sample inclusive) and names the "cue " point at
// its start; the WAV reads back with the same loop and, re-encoded, puts the flags where they were.
TEST_F(CliLoops, WavCarriesTheLoopAndBringsItBackIntoFlags) {
    const std::string wav = dir.File("looped.wav"), vag = dir.File("again.vag");
    CliRun r = Cli({Fixture("vag_44k_mono_loop1000ms.vag"), wav});
    ASSERT_EQ(r.code, 0) << r.err;
    auto bytes = test::ReadBytes(wav);
    auto smpl = ChunkBody(bytes, "smpl");
    ASSERT_EQ(smpl.size(), 60u);
    EXPECT_EQ(GetLe32(&smpl[8]), 1000000000u / 44100);  // sample period in ns
    EXPECT_EQ(GetLe32(&smpl[28]), 1u);                  // one loop
    EXPECT_EQ(GetLe32(&smpl[36]), 1u);                  // its cue point
    EXPECT_EQ(GetLe32(&smpl[40]), 0u);                  // forward
    EXPECT_EQ(GetLe32(&smpl[44]), 44100u);
    EXPECT_EQ(GetLe32(&smpl[48]), 88199u);
    auto cue = ChunkBody(bytes, "cue ");
    ASSERT_EQ(cue.size(), 28u);
    EXPECT_EQ(GetLe32(&cue[0]), 1u);
    EXPECT_EQ(GetLe32(&cue[4]), 1u);
    EXPECT_EQ(GetLe32(&cue[8]), 44100u);
    EXPECT_EQ(std::string(cue.begin() + 12, cue.begin() + 16), "data");
    EXPECT_EQ(GetLe32(&cue[24]), 44100u);
    EXPECT_EQ(GetLe32(&bytes[4]), bytes.size() - 8);  // the RIFF size counts the new chunks

    CliRun info = Cli({wav, "--info"});
    EXPECT_EQ(InfoValue(info.out, "loop start"), "44100");
    EXPECT_EQ(InfoValue(info.out, "loop end"), "88200");

    r = Cli({wav, vag});
    ASSERT_EQ(r.code, 0) << r.err;
    auto flags = VagFlags(test::ReadBytes(vag));
    ASSERT_GE(flags.size(), 3150u);
    EXPECT_EQ(flags[1575] & 6, 6);  // 44100 / 28: the loop's first block
    EXPECT_EQ(flags[3149] & 3, 3);  // 88199 / 28: its last
    info = Cli({vag, "--info"});
    EXPECT_EQ(InfoValue(info.out, "loop start"), "44100");
    EXPECT_EQ(InfoValue(info.out, "loop end"), "88200");
}

// A loop between blocks: the start rounds down to its block, the end up to the end of its block.
TEST_F(CliLoops, AWavLoopBetweenBlocksTakesTheEnclosingBlocks) {
    const std::string wav = dir.File("in.wav");
    for (const char* out : {"o.vag", "o.ss2", "o.raw"}) {
        SCOPED_TRACE(out);
        // A tone with a loop from 1000 to 5000 (last sample 4999) written through our WAV writer.
        CliRun r = Cli({Fixture("vag_44k_mono_loop1000ms.vag"), wav});
        ASSERT_EQ(r.code, 0);
        auto bytes = test::ReadBytes(wav);
        for (size_t pos = 12; pos + 8 <= bytes.size();) {
            uint32_t n = GetLe32(&bytes[pos + 4]);
            if (std::memcmp(&bytes[pos], "smpl", 4) == 0) {
                PutLe32(&bytes[pos + 8 + 44], 1000);
                PutLe32(&bytes[pos + 8 + 48], 4999);
            }
            pos += 8 + n + (n & 1);
        }
        test::WriteBytes(wav, bytes);
        std::vector<std::string> args = {wav, dir.File(out)};
        if (std::string(out) != "o.vag") args.insert(args.begin(), "-OTrawc");
        if (std::string(out) == "o.ss2") args[0] = "-OTss2c";
        r = Cli(args);
        ASSERT_EQ(r.code, 0) << r.err;
        CliRun info = Cli({dir.File(out), "--info"});
        EXPECT_EQ(InfoValue(info.out, "loop start"), "980");   // 35 x 28
        EXPECT_EQ(InfoValue(info.out, "loop end"), "5012");    // 179 x 28: the block holding 4999 ends there
    }
}

// ADPCM to ADPCM copies keep every flag byte; --no-loop writes them as for a sound without a loop.
TEST_F(CliLoops, CopiesKeepTheFlagsAndNoLoopDropsThem) {
    const std::string in = Fixture("vag_44k_mono_loop1000ms.vag");
    auto source = test::ReadBytes(in);
    CliRun r = Cli({in, dir.File("copy.vag")});
    ASSERT_EQ(r.code, 0) << r.err;
    auto copied = test::ReadBytes(dir.File("copy.vag"));
    ASSERT_EQ(copied.size(), source.size());
    EXPECT_EQ(std::vector<uint8_t>(copied.begin() + 64, copied.end() - 16),
              std::vector<uint8_t>(source.begin() + 64, source.end() - 16));  // every block up to ours

    r = Cli({in, dir.File("copy.ss2")});
    ASSERT_EQ(r.code, 0) << r.err;
    CliRun info = Cli({dir.File("copy.ss2"), "--info"});
    EXPECT_EQ(InfoValue(info.out, "loop start"), "44100");
    EXPECT_EQ(InfoValue(info.out, "loop end"), "88200");

    for (const char* out : {"plain.vag", "plain.wav"}) {
        SCOPED_TRACE(out);
        r = Cli({"--no-loop", in, dir.File(out)});
        ASSERT_EQ(r.code, 0) << r.err;
        info = Cli({dir.File(out), "--info"});
        EXPECT_EQ(InfoValue(info.out, "loop start"), "");
        EXPECT_EQ(InfoValue(info.out, "loop end"), "");
    }
    EXPECT_TRUE(ChunkBody(test::ReadBytes(dir.File("plain.wav")), "smpl").empty());
}

// A rate change moves the loop to the same moments at the new rate.
TEST_F(CliLoops, ARateChangeScalesTheLoop) {
    CliRun r = Cli({"-OF22050", Fixture("vag_44k_mono_loop1000ms.vag"), dir.File("half.wav")});
    ASSERT_EQ(r.code, 0) << r.err;
    CliRun info = Cli({dir.File("half.wav"), "--info"});
    EXPECT_EQ(InfoValue(info.out, "loop start"), "22050");
    EXPECT_EQ(InfoValue(info.out, "loop end"), "44100");
}

}  // namespace
}  // namespace quavern
