// quavern-cli --recursive: a folder tree converted file by file into the same paths, with the
// files it does not read skipped, failures logged, reruns converting only what changed, and
// the same outputs whatever the number of jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "quavern/cli/cli_messages.h"
#include "quavern/cli/test/cli_test_support.h"
#include "quavern/formats/byte_order.h"
#include "quavern/formats/detection.h"
#include "quavern/formats/test/format_test_util.h"
#ifndef _WIN32
#include "tests/support/run_command.h"
#endif
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

namespace quavern {
namespace {

namespace fs = std::filesystem;
using test::Cli;
using test::CliRun;

// Every file under root, as paths relative to it, in order.
std::vector<std::string> Tree(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) names.push_back(e.path().lexically_relative(root).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

class CliRecursive : public testing::Test {
protected:
    void SetUp() override {
        in = dir.path() / "in";
        fs::create_directories(in / "music" / "deep");
        Write(FMT_WAV, 22050, 2, 0, "music/deep/song.wav");
        Write(FMT_VAG, 22050, 1, 0, "music/jingle.vag");
        Write(FMT_RAW_ADPCM, 32000, 1, 0x10, "voice.raw", 2.0);  // long enough to be told from PCM
        test::WriteBytes((in / "notes.txt").string(), std::vector<uint8_t>(20000, 'x'));  // read as nothing
        // Two streams of silent stereo ADPCM in a VAS archive.
        std::vector<uint8_t> v(2 * (2048 + 0x400), 0);
        for (size_t e = 0; e < 2; ++e) {
            PutLe32(&v[e * (2048 + 0x400)], 0x400);
            PutLe32(&v[e * (2048 + 0x400) + 4], 22050);
        }
        test::WriteBytes((in / "music" / "bank.vas").string(), v);
    }
    void Write(AudioFormatId format, int rate, uint16_t channels, uint32_t interleave, const std::string& name,
               double seconds = 0.6) {
        test::RecordingServices services;
        AudioStreamDesc d = test::Desc(format, rate, channels, interleave, (in / name).string());
        ASSERT_TRUE(test::WriteStream(d, test::AsBytes(testsupport::Tone(330, rate, seconds, channels)), 9000, services));
    }
    testsupport::TempDir dir;
    fs::path in;
};

TEST_F(CliRecursive, ConvertsTheTreeIntoTheSamePathsAndSkipsWhatItDoesNotRead) {
    const fs::path out = dir.path() / "out";
    CliRun r = Cli({"--recursive", in.string(), out.string(), "-j", "2"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Tree(out), (std::vector<std::string>{"music/bank_s00.wav", "music/bank_s01.wav", "music/deep/song.wav",
                                                   "music/jingle.wav", "voice.wav"}));
    EXPECT_NE(r.out.find("skipped: " + (in / "notes.txt").string()), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("converted 4, unchanged 0, skipped 1, failed 0;"), std::string::npos) << r.out;
    AudioStreamDesc voice{};
    {
        auto list = std::make_unique<StreamList>();
        test::RecordingServices services;
        PlayerSettings settings;
        ASSERT_TRUE(IdentifyInputFile(voice, *list, (out / "voice.wav").string(), "voice.wav", settings, services));
    }
    EXPECT_EQ(voice.channels, 1);  // our own mono RAW ADPCM read as written
    EXPECT_EQ(voice.frequency, 44100);  // a RAW input's frequency is the setting's

    // A rerun converts nothing; a changed input is converted again.
    r = Cli({"--recursive", in.string(), out.string()});
    EXPECT_NE(r.out.find("converted 0, unchanged 4, skipped 1, failed 0;"), std::string::npos) << r.out;
    fs::last_write_time(in / "music" / "jingle.vag", fs::file_time_type::clock::now() + std::chrono::hours(1));
    r = Cli({"--recursive", in.string(), out.string(), "--json"});
    std::string jingle = (in / "music" / "jingle.vag").string(), escaped;
    for (char c : jingle) {
        if (c == '\\') escaped.push_back('\\');  // JSON escapes the backslashes of Windows paths
        escaped.push_back(c);
    }
    EXPECT_NE(r.out.find("{\"input\":\"" + escaped + "\",\"status\":\"converted\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("{\"summary\":{\"converted\":1,\"unchanged\":3,\"skipped\":1,\"failed\":0,"), std::string::npos)
        << r.out;
}

// The same outputs whatever the number of jobs; --to picks the written format.
TEST_F(CliRecursive, OutputsDoNotDependOnTheJobs) {
    const fs::path one = dir.path() / "one", two = dir.path() / "two";
    ASSERT_EQ(Cli({"--recursive", in.string(), one.string(), "--to", "ss2", "-j1"}).code, 0);
    ASSERT_EQ(Cli({"--recursive", in.string(), two.string(), "--to=ss2", "--jobs", "3"}).code, 0);
    auto names = Tree(one);
    ASSERT_EQ(names, Tree(two));
    ASSERT_EQ(names.size(), 5u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fs::path(name).extension(), ".ss2");
        EXPECT_EQ(test::ReadBytes((one / name).string()), test::ReadBytes((two / name).string()));
    }
}

// A file that fails is listed in the log under OUT_DIR and makes the exit code non-zero; the
// others are converted all the same. A file as OUT_DIR, or a missing IN_DIR, is refused.
TEST_F(CliRecursive, FailuresAreLoggedAndTheExitCodeSaysSo) {
    test::RecordingServices services;
    // A six-channel WAV is identified, then refused by the reader.
    AudioStreamDesc six = test::Desc(FMT_WAV, 8000, 1, 0, (in / "six.wav").string());
    ASSERT_TRUE(test::WriteStream(six, std::vector<uint8_t>(1200, 0), 1200, services));
    auto bytes = test::ReadBytes((in / "six.wav").string());
    PutLe16(&bytes[22], 6);
    test::WriteBytes((in / "six.wav").string(), bytes);
    const fs::path out = dir.path() / "out";
    CliRun r = Cli({"--recursive", in.string(), out.string()});
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.out.find("failed: " + (in / "six.wav").string()), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("converted 4, unchanged 0, skipped 1, failed 1;"), std::string::npos) << r.out;
    const std::string log = (out / "quavern-failures.log").string();
    EXPECT_NE(r.err.find(std::string(climsg::kFailuresLogged) + log), std::string::npos) << r.err;
    auto logged = test::ReadBytes(log);
    EXPECT_NE(std::string(logged.begin(), logged.end()).find((in / "six.wav").string() + ": "), std::string::npos);
    EXPECT_FALSE(fs::exists(out / "six.wav"));

    CliRun notFolder = Cli({"--recursive", in.string(), (in / "voice.raw").string()});
    EXPECT_NE(notFolder.code, 0);
    EXPECT_EQ(notFolder.err, std::string(climsg::kRecursiveOutputNotFolder) + "\n");
    CliRun noInput = Cli({"--recursive", (dir.path() / "none").string(), out.string()});
    EXPECT_NE(noInput.code, 0);
    EXPECT_EQ(noInput.err, std::string(climsg::kRecursiveInputNotFolder) + "\n");
}

#ifndef _WIN32
// Ctrl-C in the middle of a tree: the program stops with 130, and every output there is whole
// (the size of the same conversion made without interruption); no temporary file is left.
TEST_F(CliRecursive, CtrlCLeavesNoPartialFile) {
    const char* bin = std::getenv("TOOLKIT_BIN_DIR");
    if (!bin) GTEST_SKIP() << "TOOLKIT_BIN_DIR not set";
    const fs::path many = dir.path() / "many", out = dir.path() / "out", whole = dir.path() / "whole";
    fs::create_directories(many);
    for (int i = 0; i < 600; ++i) {
        std::string name = std::to_string(i);
        name += ".wav";
        fs::copy_file(in / "music" / "deep" / "song.wav", many / name);
    }
    const std::string cli = testsupport::ShellQuote(std::string(bin) + "/quavern-cli");
    ASSERT_EQ(Cli({"--recursive", (in / "music" / "deep").string(), whole.string(), "--to", "vag"}).code, 0);
    const auto wholeSize = fs::file_size(whole / "song.vag");
    auto r = testsupport::RunCommand(cli + " --recursive " + testsupport::ShellQuote(many.string()) + " " +
                                     testsupport::ShellQuote(out.string()) + " --to vag -j 2 >/dev/null 2>&1 & pid=$!; "
                                     "sleep 0.3; kill -INT $pid; wait $pid; echo \"exit $?\"");
    std::vector<std::string> left = fs::exists(out) ? Tree(out) : std::vector<std::string>{};
    const bool interrupted = r.output.find("exit 130") != std::string::npos;
    EXPECT_TRUE(interrupted || r.output.find("exit 0") != std::string::npos) << r.output;
    if (interrupted) {
        EXPECT_LT(left.size(), 600u);
    }
    for (const std::string& name : left) {
        EXPECT_EQ(fs::path(name).extension(), ".vag") << name;  // no temporary beside the outputs
        EXPECT_EQ(fs::file_size(out / name), wholeSize) << name;
    }
}
#endif

}  // namespace
}  // namespace quavern
