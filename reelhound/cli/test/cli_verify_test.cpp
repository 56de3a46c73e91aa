// reelhound-cli verify: chdman's images pass with the data's SHA-1 that sha1sum gives, a CSO
// passes, and a damaged hunk, block or check value is named.

#include <gtest/gtest.h>

#include <filesystem>

#include "reelhound/cli/test/cli_test_support.h"
#include "reelhound/image/chd_file.h"
#include "reelhound/image/test/image_fixtures.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

using reelhound::fixtures::Bytes;
using testsupport::RunCommand;
using testsupport::ShellQuote;

using clitest::Cli;

// 600 sectors: text, noise and zeros, so chdman mixes codecs.
Bytes DiscData() {
    // 600 sectors of 2048 bytes make 1,228,800 bytes, the size the hunk and block counts below are
    // derived from.
    Bytes data(600 * 2048);
    // A fixed seed makes the noise, and with it the image's SHA-1, the same on each run.
    uint32_t state = 99;
    for (size_t i = 0; i < data.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        size_t sector = i / 2048;
        // The noise takes the top byte of the state, since the low bits of such a generator repeat
        // after short periods.
        data[i] = sector < 200 ? static_cast<uint8_t>("VERIFY ME "[i % 10]) : sector < 400 ? static_cast<uint8_t>(state >> 24) : 0;
    }
    return data;
}

std::string Sha1Sum(const std::string& path) {
    auto result = RunCommand("sha1sum " + ShellQuote(path));
    // sha1sum prints 40 hex digits and then the file name; only the digits are kept. Empty output
    // gives an empty string here, not an exception.
    return result.output.substr(0, 40);
}

class CliVerify : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test sees an empty iso
        // path.
        if (!testsupport::ToolAvailable("chdman")) GTEST_SKIP() << "chdman (mame-tools) is needed";
        data = DiscData();
        iso = dir.File("disc.iso");
        reelhound::fixtures::WriteFile(iso, data);
    }
    std::string Chd(const std::string& name, const std::string& options) {
        std::string path = dir.File(name);
        // With -f an existing file is overwritten, which lets a test make disc.chd again with
        // other options.
        auto made = RunCommand("chdman createraw -f -i " + ShellQuote(iso) + " -o " + ShellQuote(path) + " " + options + " 2>&1");
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value; the path comes back even when chdman failed.
        EXPECT_EQ(made.exitCode, 0) << made.output;
        return path;
    }

    testsupport::TempDir dir;
    Bytes data;
    std::string iso;
};

TEST_F(CliVerify, ChdmanImagesPassWithTheirDataSha1) {
    const std::string sha1 = Sha1Sum(iso);
    ASSERT_EQ(sha1.size(), 40u);
    for (const char* options : {"-hs 4096 -us 2048", "-hs 8192 -us 2048 -c zlib"}) {
        SCOPED_TRACE(options);
        const std::string path = Chd("disc.chd", options);
        auto result = RunCommand(Cli() + " verify " + ShellQuote(path) + " 2>&1");
        EXPECT_EQ(result.exitCode, 0) << result.output;
        // 1,228,800 bytes are 300 hunks of 4096 or 150 hunks of 8192.
        const std::string hunks = std::string(options).find("8192") != std::string::npos ? "150" : "300";
        // The whole output is compared with standard error merged in, so a stray warning fails the
        // test too.
        EXPECT_EQ(result.output, "CHD image: " + hunks + " hunks checked, SHA-1 " + sha1 + ": OK\n");
    }
}

TEST_F(CliVerify, DamageIsNamedByHunk) {
    const std::string path = Chd("disc.chd", "-hs 4096 -us 2048 -c zlib");
    std::string error;
    uint32_t code = 0;
    auto file = reelhound::ChdFile::Open(platform::FileByteSource::Open(path, code), error);
    ASSERT_TRUE(file) << error;
    // The first hunk of the noise (sectors 200-399), stored with its check value.
    const uint64_t index = 200 * 2048 / 4096;
    // Copied by value, so the entry outlives the reset below. The index is 200 * 2048 / 4096 =
    // 100.
    const reelhound::ChdMapEntry hunk = file->Map()[index];
    file.reset();
    ASSERT_TRUE(hunk.hasCrc);
    auto bytes = testsupport::ReadWholeFile(path);
    Bytes damaged(bytes.begin(), bytes.end());
    // Flipping bits in the middle of the stored hunk keeps its length, so the map and the other
    // hunks still hold.
    damaged[hunk.offset + hunk.length / 2] ^= 0x44;
    reelhound::fixtures::WriteFile(dir.File("damaged.chd"), damaged);
    auto result = RunCommand(Cli() + " verify " + ShellQuote(dir.File("damaged.chd")) + " 2>/dev/null");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("Hunk " + std::to_string(index) + " of the CHD image is damaged"), std::string::npos)
        << result.output;
    // The count still covers all 300 hunks, and no SHA-1 stands before the verdict once a hunk is
    // damaged.
    EXPECT_NE(result.output.find("CHD image: 300 hunks checked: damaged\n"), std::string::npos) << result.output;

    // A stored SHA-1 that differs from the data's.
    bytes = testsupport::ReadWholeFile(path);
    Bytes wrongSum(bytes.begin(), bytes.end());
    // Starting again from the intact image, one flipped bit alters the stored sum alone. The hunks
    // still pass, so the failure can come only from comparing the sums.
    wrongSum[64] ^= 0x80;
    reelhound::fixtures::WriteFile(dir.File("wrong-sum.chd"), wrongSum);
    result = RunCommand(Cli() + " verify " + ShellQuote(dir.File("wrong-sum.chd")) + " 2>/dev/null");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("does not match its SHA-1 (stored "), std::string::npos) << result.output;
    // The sum reported as found must be that of the untouched data.
    EXPECT_NE(result.output.find(", found " + Sha1Sum(iso) + ")"), std::string::npos) << result.output;
}

// chdman stores no SHA-1 in an uncompressed image: its hunks are read, and it says so.
TEST_F(CliVerify, UncompressedChdStoresNoSha1) {
    const std::string plain = Chd("plain.chd", "-hs 4096 -us 2048 -c none");
    auto result = RunCommand(Cli() + " verify " + ShellQuote(plain) + " 2>&1");
    // Nothing is damaged here, yet the exit code is 1: a pass needs a stored sum to compare with.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "reelhound-cli: verify: the CHD image stores no SHA-1 (its data's is " + Sha1Sum(iso) +
                                 "): nothing to verify against\n");
}

TEST_F(CliVerify, CsoBlocksAreCheckedAndPlainImagesHaveNothingToCheck) {
    namespace fx = reelhound::fixtures;
    Bytes cso = fx::WriteCiso(data, {});
    fx::WriteFile(dir.File("disc.cso"), cso);
    auto result = RunCommand(Cli() + " verify " + ShellQuote(dir.File("disc.cso")) + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "CSO image: 600 blocks checked: OK\n");

    // Block 5 (deflated text) starts where the index says (shift 0); a first byte naming the
    // reserved deflate block type cannot decode.
    uint32_t start = 0;
    // Index entries are 4 bytes, little-endian, after a 24-byte header, so block 5's entry is
    // bytes 44 to 47. Reading from the high byte down, 10 02 00 00 becomes 0x210.
    for (int i = 3; i >= 0; --i) start = start << 8 | cso[24 + 4 * 5 + static_cast<size_t>(i)];
    // The top bit marks a block stored as is, which would have no deflate header to break. With it
    // clear, start is also a plain file offset.
    ASSERT_EQ(start & 0x80000000u, 0u) << "block 5 stored, not deflated";
    // Deflate reads bits from the low end: bit 0 marks the last block, and bits 1 and 2 give type
    // 3, the reserved one.
    cso[start] = 0xFF;
    fx::WriteFile(dir.File("bad.cso"), cso);
    result = RunCommand(Cli() + " verify " + ShellQuote(dir.File("bad.cso")) + " 2>/dev/null");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("the CSO image is damaged: block 5 does not decompress\n"), std::string::npos)
        << result.output;

    result = RunCommand(Cli() + " verify " + ShellQuote(iso) + " 2>&1");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "reelhound-cli: verify: ISO images store no check values: nothing to verify\n");
}

}  // namespace
