// reelhound-cli on one xorriso disc in every image format it reads: the search finds the same
// rows in each, `info` names the format, and damaged or cut images give a clear answer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "reelhound/image/test/image_fixtures.h"
#include "reelhound/cli/test/cli_test_support.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

using reelhound::fixtures::Bytes;
using testsupport::RunCommand;
using testsupport::ShellQuote;

using clitest::Cli;

// Builds one disc image for the whole suite in static members, since the video encoding and the
// disc build need to run only once. A non-empty error after SetUpTestSuite means there is no
// usable disc, and SetUp then skips each test with that text.
class CliImageFormats : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new testsupport::TempDir;
        // The assignment also clears error when the tools are present, so the empty string stands
        // for success from here on. An early return leaves iso and isoBytes empty, which is
        // harmless because SetUp skips the test bodies.
        if (!(error = clitest::DiscToolsMissing()).empty()) return;
        const auto root = dir->path() / "root";
        std::filesystem::create_directories(root);
        // Needs no capture because error is a static member. Joining stderr to stdout puts the
        // tool's own complaint into the skip message.
        auto run = [](const std::string& command) {
            auto result = RunCommand(command + " 2>&1");
            if (result.exitCode != 0) error = command + " failed:\n" + result.output;
            return result.exitCode == 0;
        };
        const std::string movie = (root / "movie.vob").string();
        if (!run("ffmpeg -v error -y -f lavfi -i testsrc=size=96x64:rate=25 -frames:v 40 -c:v mpeg2video -f vob " +
                 ShellQuote(movie))) {
            return;
        }
        // The muxer leaves out the program end code.
        const auto read = testsupport::ReadWholeFile(movie);
        Bytes data(read.begin(), read.end());
        // Must happen before xorriso runs, because the image takes its own copy of the movie file.
        data.insert(data.end(), {0x00, 0x00, 0x01, 0xB9});
        testsupport::WriteWholeFile(movie, data.data(), data.size());
        testsupport::WriteWholeFile((root / "readme.txt").string(), "hello\n", 6);
        iso = (dir->path() / "disc.iso").string();
        if (!run("xorriso -as mkisofs -quiet -o " + ShellQuote(iso) + " " + ShellQuote(root.string()))) return;
        const auto image = testsupport::ReadWholeFile(iso);
        // Kept in memory because the tests build the other formats from these bytes, and take the
        // expected sector counts from their length.
        isoBytes = Bytes(image.begin(), image.end());
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override {
        if (!error.empty()) GTEST_SKIP() << error;
    }

    static std::string File(const std::string& name) { return dir->File(name); }

    static testsupport::TempDir* dir;
    static std::string error, iso;
    static Bytes isoBytes;
};

testsupport::TempDir* CliImageFormats::dir = nullptr;
std::string CliImageFormats::error, CliImageFormats::iso;
Bytes CliImageFormats::isoBytes;

// Keeps the lines that start with a double quote, which are the result rows, and drops messages
// around them. Each kept row ends in a newline even if the output's last line had none, so results
// compare as plain strings. For example, a message, then "A",2 and a final message give just "A",2
// and a newline.
std::string RowsOf(const std::string& output) {
    std::string rows;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(at, end - at);
        if (!line.empty() && line[0] == '"') rows += line + "\n";
        at = end + 1;
    }
    return rows;
}

TEST_F(CliImageFormats, EveryFormatFindsTheSameStreams) {
    auto reference = RunCommand(Cli() + " search " + ShellQuote(iso) + " 2>&1");
    ASSERT_EQ(reference.exitCode, 0) << reference.output;
    const std::string rows = RowsOf(reference.output);
    // Without this check, a search that finds nothing in any format would pass, as empty rows
    // equal empty rows.
    ASSERT_FALSE(rows.empty()) << reference.output;

    struct Case {
        const char* file;
        const char* format;
        std::function<void(const std::string& path)> write;
        bool needsLz4;
    };
    namespace fx = reelhound::fixtures;
    const Case cases[] = {
        {"disc.cso", "CSO", [](const std::string& p) { fx::WriteFile(p, fx::WriteCiso(isoBytes, {})); }, false},
        {"disc2.cso", "CSO", [](const std::string& p) { fx::WriteFile(p, fx::WriteCiso(isoBytes, {"CISO", 2, 2048, 0, fx::BlockChoice::Deflate})); }, false},
        {"disc.zso", "ZSO", [](const std::string& p) { fx::WriteFile(p, fx::WriteCiso(isoBytes, {"ZISO", 1, 2048, 0, fx::BlockChoice::Lz4})); }, true},
        {"disc.cue", "BIN/CUE",
         [](const std::string& p) {
             // The sheet refers to its data file by bare name, so both go into the same folder.
             // The space and parentheses in the name also test the quoted form of the FILE line.
             fx::WriteFile(File("disc (data).bin"), fx::RawFromUserData(isoBytes, 2));
             fx::WriteText(p, "FILE \"disc (data).bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n");
         },
         false},
        {"raw.img", "BIN", [](const std::string& p) { fx::WriteFile(p, fx::RawFromUserData(isoBytes, 1)); }, false},
    };
    for (const Case& c : cases) {
#ifndef REELHOUND_HAVE_LZ4
        // A build without LZ4 leaves out the ZSO case and still checks the others.
        if (c.needsLz4) continue;
#endif
        const std::string path = File(c.file);
        c.write(path);
        auto info = RunCommand(Cli() + " info " + ShellQuote(path) + " 2>&1");
        EXPECT_EQ(info.exitCode, 0) << c.file << info.output;
        EXPECT_NE(info.output.find(std::string("Image format: ") + c.format + "\n"), std::string::npos) << info.output;
        // The count is of 2048-byte user data sectors, so it must match the plain image even where
        // the file on disk is compressed or holds larger raw sectors.
        EXPECT_NE(info.output.find("Image size: " + std::to_string(isoBytes.size() / 2048) + " sectors"), std::string::npos)
            << info.output;
        auto search = RunCommand(Cli() + " search " + ShellQuote(path) + " 2>&1");
        EXPECT_EQ(search.exitCode, 0) << c.file << search.output;
        EXPECT_EQ(RowsOf(search.output), rows) << c.file;
    }
}

TEST_F(CliImageFormats, DamagedImagesSayWhy) {
    Bytes cso = reelhound::fixtures::WriteCiso(isoBytes, {});
    // Byte 20 of the header holds the version, as the expected message shows by repeating the 7.
    cso[20] = 7;
    reelhound::fixtures::WriteFile(File("bad.cso"), cso);
    auto result = RunCommand(Cli() + " search " + ShellQuote(File("bad.cso")) + " 2>&1");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("reelhound-cli: cannot open the disc image " + File("bad.cso") +
                                 " (CSO version 7 is not supported)"),
              std::string::npos)
        << result.output;
    // The sheet itself is readable and gone.bin is never written, so the error has to name the
    // data file, not the sheet.
    reelhound::fixtures::WriteText(File("lost.cue"), "FILE gone.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
    result = RunCommand(Cli() + " info " + ShellQuote(File("lost.cue")) + " 2>&1");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("the cue sheet names a file that cannot be opened: gone.bin"), std::string::npos)
        << result.output;
}

// The first half of the disc: its volume descriptor still counts every sector.
TEST_F(CliImageFormats, CutImageIsSearchedToItsEndOnly) {
    // Counts whole sectors, rounding down, so the cut falls on a sector boundary. With 401
    // sectors, half is 200, sectors 0 to 199 remain and the message must give 199 as the last.
    const size_t half = isoBytes.size() / 2048 / 2;
    reelhound::fixtures::WriteFile(File("cut.iso"), Bytes(isoBytes.begin(), isoBytes.begin() + static_cast<long>(half * 2048)));
    auto result = RunCommand(Cli() + " search " + ShellQuote(File("cut.iso")) + " 2>&1");
    const std::string volume = std::to_string(isoBytes.size() / 2048);
    EXPECT_NE(result.output.find("Disk size detected: " + volume + " sectors."), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("The image holds only " + std::to_string(half) + " sectors: the last sector is " +
                                 std::to_string(half - 1) + "."),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("Done searching."), std::string::npos) << result.output;
}

}  // namespace
