// Quavern.exe run with command lines as a script would: conversions must write what quavern-cli
// writes for the same request and exit with 0; rejected command lines show their message, write
// nothing and exit with -1.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "quavern/cli/cli_run.h"
#include "quavern/formats/test/format_test_util.h"
#include "quavern/ui/test/audio_fixtures.h"
#include "quavern/ui/test/quavern_run.h"
#include "quavern/ui/test/registry_reset.h"
#include "quavern/ui/ui_strings.h"
#include "tests/support/temp_dir.h"

namespace quavern::ui::test {
namespace {

using testsupport::TempDir;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The input kinds, in a folder whose name has a space in it.
struct Inputs {
    TempDir dir;
    std::string folder, vag, ss2, pss, raw, wav;
    Inputs() {
        folder = dir.File("in put");
        std::filesystem::create_directories(folder);
        vag = folder + "\\tone.vag";
        ss2 = folder + "\\stereo.ss2";
        pss = folder + "\\movie.pss";
        raw = folder + "\\noise.raw";
        wav = folder + "\\tone.wav";
        WriteVagFile(vag);
        WriteStereoSs2File(ss2);
        WriteTwoStreamPssFile(pss);
        WriteRawPcmFile(raw);
        EXPECT_EQ(CliRun({"-OTwavu", vag, wav}), 0);
    }
    static int CliRun(const std::vector<std::string>& args) {
        std::FILE* sink = std::tmpfile();
        const int code = RunCli(args, sink ? sink : stdout, sink ? sink : stderr, false);
        if (sink) std::fclose(sink);
        return code;
    }
};

class CommandLine : public testing::Test {
protected:
    static void SetUpTestSuite() { inputs = new Inputs; }
    static void TearDownTestSuite() {
        delete inputs;
        inputs = nullptr;
    }
    void SetUp() override { ResetQuavernSettings(); }
    static Inputs* inputs;
    TempDir out;
};
Inputs* CommandLine::inputs = nullptr;

// The window derives the output from the input as detected, before the input options change
// the input; the CLI is told that output explicitly (detected RAW here: stereo, 48000 Hz).
TEST_F(CommandLine, EveryInputKindConvertsToEveryOutputTypeAsTheCliConverts) {
    struct Case {
        std::string input;
        std::string options;  // Quavern's
        std::vector<std::string> cliOptions;
        const char* extension;
    };
    const Inputs& in = *inputs;
    const std::pair<const char*, const char*> types[] = {{"wavu", ".wav"}, {"ss2u", ".ss2"}, {"ss2c", ".ss2"},
                                                         {"vagc", ".vag"}, {"rawu", ".raw"}, {"rawc", ".raw"}};
    std::vector<Case> cases;
    for (const std::string& input : {in.vag, in.ss2, in.pss, in.raw, in.wav}) {
        for (auto [word, ext] : types) cases.push_back({input, std::string("/OT") + word, {std::string("-OT") + word}, ext});
    }
    // Input options on a RAW input, output options on the way out.
    cases.push_back({in.raw, "/IF22050 /IC2 /II200 /IH40 /OTwavu",
                     {"-IF22050", "-IC2", "-II200", "-IH40", "-OTwavu", "-OF48000", "-OC2"}, ".wav"});
    cases.push_back({in.raw, "/IC1 /IF32000 /OTwavu /OF44100", {"-IC1", "-IF32000", "-OTwavu", "-OF44100", "-OC2"},
                     ".wav"});
    cases.push_back({in.ss2, "/OTss2c /OF22050 /OI800", {"-OTss2c", "-OF22050", "-OI800"}, ".ss2"});
    cases.push_back({in.ss2, "/OTwavu /OC1 /OF11025", {"-OTwavu", "-OC1", "-OF11025"}, ".wav"});
    cases.push_back({in.wav, "/OTrawc /OC2 /OI40", {"-OTrawc", "-OC2", "-OI40"}, ".raw"});
    // An input option on a VAG is ignored: the same file as without it.
    cases.push_back({in.vag, "/IF44100 /IC2 /OTwavu", {"-OTwavu"}, ".wav"});
    // The output type's letters in any case and with either introducer.
    cases.push_back({in.vag, "/oTSs2C", {"-OTss2c"}, ".ss2"});
    cases.push_back({in.vag, "-otss2c", {"-OTss2c"}, ".ss2"});
    // A later value replaces an earlier one.
    cases.push_back({in.raw, "/IF8000 /IF24000 /OTwavu", {"-IF24000", "-OTwavu", "-OF48000", "-OC2"}, ".wav"});

    // Same file names on both sides: VAG headers carry the name.
    const std::string mineDir = out.File("quavern"), theirDir = out.File("cli");
    std::filesystem::create_directories(mineDir);
    std::filesystem::create_directories(theirDir);
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        std::string name = "\\";
        name += std::to_string(n);
        name += c.extension;
        const std::string mine = mineDir + name, theirs = theirDir + name;
        // The window always converts through the decoder and encoder; the CLI copies ADPCM blocks
        // unless told to re-encode, and by default with its high-quality encoder, where the
        // window keeps the standard one unless its option says otherwise.
        std::vector<std::string> cliArgs = c.cliOptions;
        cliArgs.push_back("--reencode");
        cliArgs.push_back("--quality");
        cliArgs.push_back("standard");
        cliArgs.push_back(c.input);
        cliArgs.push_back(theirs);
        ASSERT_EQ(Inputs::CliRun(cliArgs), 0) << c.options;
        // Options after the files, and the two names with no space between them every other time;
        // every third time the output's without quotes, as Windows passes a name that holds no space.
        const std::string names = n % 3 == 0 ? Quoted(c.input) + " " + mine
                                  : n % 2    ? Quoted(c.input) + Quoted(mine)
                                             : Quoted(c.input) + " " + Quoted(mine);
        const std::string args = names + " " + c.options;
        const RunOutcome run = RunQuavern(args);
        ASSERT_TRUE(run.exited) << args;
        EXPECT_EQ(run.exitCode, 0u) << args;
        EXPECT_TRUE(run.boxes.empty()) << args << ": " << run.boxes.front().text;  // no completion message
        const auto written = quavern::test::ReadBytes(mine);
        EXPECT_FALSE(written.empty()) << args;
        EXPECT_TRUE(written == quavern::test::ReadBytes(theirs)) << args;
    }
}

TEST_F(CommandLine, RejectedCommandLinesShowTheirMessageWriteNothingAndExitWithMinusOne) {
    const Inputs& in = *inputs;
    const std::string target = out.File("never.wav");
    const std::string longName = Quoted(in.folder + "\\" + std::string(300, 'x') + ".vag");
    struct Case {
        std::string args;
        std::string message;
    };
    const Case cases[] = {
        {Quoted(in.raw) + " " + Quoted(target) + " /IF8000", "Value must be between 11025 and 48000."},
        {"/IF8000 " + Quoted(in.raw), "Value must be between 11025 and 48000."},  // also when playing
        {"/OC2 /OTvagc " + Quoted(in.wav) + " " + Quoted(target), kErrVagMono},
        {"/OTwav " + Quoted(in.vag) + " " + Quoted(target), kErrInvalidOption},
        {"/IF 44100 " + Quoted(in.raw) + " " + Quoted(target), kErrInvalidOption},
        {Quoted(in.vag) + " " + Quoted(target) + " " + Quoted(out.File("third.wav")), kErrInvalidOption},
        {Quoted(in.vag) + " " + Quoted(target) + " /XX12", kErrInvalidOption},
        {Quoted(in.vag) + " " + Quoted(target) + " \"open", kErrInvalidOption},
        {longName + " " + Quoted(target), kErrInvalidOption},
        {Quoted(in.vag) + " " + Quoted(target) + " /OF" + std::string(300, '1'), kErrInvalidOption},
        {Quoted(in.folder + "\\missing.vag") + " " + Quoted(target), kErrInputNotFound},
        {Quoted(in.folder + "\\missing.vag") + " /?", kErrInputNotFound},  // looked up before the help
    };
    for (const Case& c : cases) {
        const RunOutcome run = RunQuavern(c.args);
        ASSERT_TRUE(run.exited) << c.args;
        EXPECT_EQ(run.exitCode, kExitFailed) << c.args;
        ASSERT_EQ(run.boxes.size(), 1u) << c.args;
        EXPECT_EQ(run.boxes[0].text, c.message) << c.args;
        EXPECT_FALSE(run.helpShown) << c.args;
        EXPECT_FALSE(std::filesystem::exists(target)) << c.args;
    }
    // The inputs are untouched.
    EXPECT_EQ(quavern::test::ReadBytes(in.raw).size(), 48000u * 2 * 2 * 2);
}

// A conversion that is refused or fails shows its reason and must not end the run with 0.
TEST_F(CommandLine, AFailedConversionEndsWithMinusOneAndKeepsTheInput) {
    const Inputs& in = *inputs;
    const auto before = quavern::test::ReadBytes(in.vag);
    const RunOutcome run = RunQuavern(Quoted(in.vag) + " " + Quoted(in.vag));
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, kExitFailed);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].text, msg::kOutputIsInput);
    EXPECT_EQ(quavern::test::ReadBytes(in.vag), before);
}

TEST_F(CommandLine, HelpShowsTheOptionListAndEndsWithMinusOneWhateverElseIsGiven) {
    const Inputs& in = *inputs;
    const std::string target = out.File("never.wav");
    for (const std::string& args : {std::string("/?"), std::string("-h"), std::string("/HELP"),
                                    "/OTwavu /IF22050 " + Quoted(in.vag) + " " + Quoted(target) + " /?"}) {
        const RunOutcome run = RunQuavern(args);
        ASSERT_TRUE(run.exited) << args;
        EXPECT_EQ(run.exitCode, kExitFailed) << args;
        EXPECT_TRUE(run.helpShown) << args;
        EXPECT_EQ(run.helpText, kCommandLineHelp) << args;
        EXPECT_TRUE(run.boxes.empty()) << args;
        EXPECT_FALSE(std::filesystem::exists(target)) << args;
    }
}

}  // namespace
}  // namespace quavern::ui::test
