// quavern-cli --like ORIGINAL NEW OUT: the line it prints, the pad or cut warning with its
// length in samples and seconds, and the refusals (exit code, message, no OUT left).
#include <gtest/gtest.h>

#include <filesystem>

#include "quavern/cli/test/cli_test_support.h"
#include "quavern/formats/test/format_test_util.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

namespace quavern {
namespace {

// Drives --like against one original VAG and three WAV sounds: one shorter, one longer and one
// exactly as long. SetUp writes the four files into a temporary folder before each test, and both
// tests then run the command through test::Cli and look at its exit code, its text and the files
// on disk. The original's 100 blocks of 28 samples, 2800 in total, fix the length of the new file,
// so the expected figures follow from that number.
class CliLike : public ::testing::Test {
protected:
    void SetUp() override {
        test::RecordingServices services;
        // A 48-byte header and a silent block, then 100 blocks of 28 samples (the end block included).
        AudioStreamDesc vag = test::Desc(FMT_VAG, 22050, 1, 0, dir.File("ORIGINAL.VAG"));
        // The tone is 99 x 28 = 2772 samples, so it fills its blocks with no remainder and the end
        // block makes 100. Another length would shift the counts in the expected warnings.
        ASSERT_TRUE(test::WriteStream(vag, test::AsBytes(testsupport::Tone(300, 22050, 99 * 28 / 22050.0, 1, 8000)),
                                      4096, services));
        for (auto [name, frames] :
             {std::pair{"short.wav", 2205}, std::pair{"long.wav", 4410}, std::pair{"exact.wav", 2800}}) {
            AudioStreamDesc wav = test::Desc(FMT_WAV, 22050, 1, 2, dir.File(name));
            ASSERT_TRUE(test::WriteStream(wav, test::AsBytes(testsupport::Tone(600, 22050, frames / 22050.0, 1, 8000)),
                                          4096, services));
        }
    }
    testsupport::TempDir dir;
};

TEST_F(CliLike, SaysWhatItWroteAndHowMuchWasPaddedOrCut) {
    struct Case {
        const char* input;
        const char* warning;
    };
    // 2800 - 2205 = 595 samples, and 595 / 22050 = 0.027 s; 4410 - 2800 = 1610 samples, or 0.073
    // s.
    const Case cases[] = {
        {"short.wav",
         "Warning: the new sound is 595 samples (0.027 s) shorter than the original; padded with silence.\n"},
        {"long.wav", "Warning: the new sound is 1610 samples (0.073 s) longer than the original; its end is cut.\n"},
        {"exact.wav", ""},
    };
    const auto originalSize = std::filesystem::file_size(dir.File("ORIGINAL.VAG"));
    ASSERT_EQ(originalSize, 64u + 100 * 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // The output name is the same in every round, so the later runs write over an existing
        // file.
        test::CliRun run = test::Cli({"--like", dir.File("ORIGINAL.VAG"), dir.File(c.input), dir.File("NEW.VAG")});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(
            run.out,
            "wrote VAG - Sony PSX Sound - Compressed ADPCM, 22050 Hz, 1 channel(s), interleave 0x0, 2800 samples, "
            "as the original\n");
        EXPECT_EQ(run.err, c.warning);
        EXPECT_EQ(std::filesystem::file_size(dir.File("NEW.VAG")), originalSize);
    }
}

TEST_F(CliLike, RefusalsLeaveNoOutput) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* err;
    };
    const std::string original = dir.File("ORIGINAL.VAG"), out = dir.File("NEW.VAG");
    // An empty err means the text is not compared, only required to be present. Code 2 goes with
    // an incomplete command, code 1 with files that cannot be used.
    const Case cases[] = {
        {{"--like", original, dir.File("short.wav")}, 2, "--like ORIGINAL needs NEW and OUT.\n"},
        {{"--like", dir.File("none.vag"), dir.File("short.wav"), out},
         1,
         "Input audio file not found, or cannot be accessed.\n"},
        {{"--like", original, dir.File("short.wav"), original}, 1, ""},
    };
    for (const Case& c : cases) {
        test::CliRun run = test::Cli(c.args);
        EXPECT_EQ(run.code, c.code) << run.err;
        if (*c.err != '\0') {
            EXPECT_EQ(run.err, c.err);
        }
        EXPECT_FALSE(run.err.empty());
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // The last row named the original as OUT, so its size must still be 1664 bytes.
    EXPECT_EQ(std::filesystem::file_size(original), 64u + 100 * 16) << "the original was written";
}

}  // namespace
}  // namespace quavern
