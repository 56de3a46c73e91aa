// chdman as the independent judge of our parity: it leaves out the sync and P/Q parity of
// every sector whose parity its own code finds right (the CD codecs keep a bit per frame for
// that), so a disc of right sectors compresses by some 170 bytes a sector more (measured) than the same
// disc with one parity byte per sector spoiled. extractcd then writes the sectors back from
// chdman's own rebuild of what it left out.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "media/cd_sector.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace media::cd {
namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::ShellQuote;

constexpr int kSectors = 160;

// Text in most sectors (so the hunks compress), noise in every fourth.
Bytes Disc(SectorKind first, SectorKind second) {
    Bytes disc(static_cast<size_t>(kSectors) * kRawSectorBytes);
    uint32_t seed = 99;
    for (int s = 0; s < kSectors; ++s) {
        SectorKind kind = s % 2 ? second : first;
        Bytes data(static_cast<size_t>(UserDataBytes(kind)));
        for (size_t i = 0; i < data.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            data[i] = s % 4 == 3 ? static_cast<uint8_t>(seed >> 16) : static_cast<uint8_t>("MPEG PSS DISC "[(i + s) % 14]);
        }
        BuildSector(kind, s, data.data(), disc.data() + static_cast<size_t>(s) * kRawSectorBytes);
    }
    return disc;
}

std::string Chdman(const std::string& arguments) {
    auto result = testsupport::RunCommand("chdman " + arguments + " 2>&1");
    return result.exitCode == 0 ? std::string() : result.output;
}

// Compressed size of a one-track disc of these raw sectors.
uintmax_t ChdSize(testsupport::TempDir& dir, const std::string& name, const Bytes& disc, const char* mode) {
    testsupport::WriteWholeFile(dir.File(name + ".bin"), disc.data(), disc.size());
    std::string cue = "FILE \"" + name + ".bin\" BINARY\n  TRACK 01 " + mode + "\n    INDEX 01 00:00:00\n";
    testsupport::WriteWholeFile(dir.File(name + ".cue"), cue.data(), cue.size());
    std::string chd = dir.File(name + ".chd");
    EXPECT_EQ(Chdman("createcd -f -c cdzl -i " + ShellQuote(dir.File(name + ".cue")) + " -o " + ShellQuote(chd)), "");
    return std::filesystem::file_size(chd);
}

TEST(CdSectorAgainstChdman, ChdmanFindsTheParityRight) {
    ASSERT_TRUE(testsupport::ToolAvailable("chdman")) << "chdman (mame-tools) is needed";
    struct Case {
        const char* name;
        SectorKind first, second;
        const char* mode;
    };
    const Case cases[] = {
        {"mode1", SectorKind::Mode1, SectorKind::Mode1, "MODE1/2352"},
        {"form1", SectorKind::Mode2Form1, SectorKind::Mode2Form1, "MODE2/2352"},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes disc = Disc(c.first, c.second);
        Bytes spoiled = disc;
        for (int s = 0; s < kSectors; ++s) spoiled[static_cast<size_t>(s) * kRawSectorBytes + 2351] ^= 0x01;
        uintmax_t right = ChdSize(dir, std::string(c.name) + "_right", disc, c.mode);
        uintmax_t wrong = ChdSize(dir, std::string(c.name) + "_wrong", spoiled, c.mode);
        std::printf("%s: %ju bytes with our parity, %ju with it spoiled\n", c.name, right, wrong);
        EXPECT_LT(right + kSectors * 100, wrong);
    }
}

}  // namespace
}  // namespace media::cd
