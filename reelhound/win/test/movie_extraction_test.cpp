// Extract Checked as movies on a disc xorriso builds from program streams carrying Sony ADPCM
// (ffmpeg's video, our encoder's audio woven into private stream 1), read through the Cdvd calls a
// plugin answers: the movies are named as reelhound-cli movies names them, ffprobe finds one video
// and one FLAC audio stream in each, and their audio decodes to the same samples as the command
// line's movies. A failing movie is logged and the job goes on; Stop leaves no partial file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "quavern/formats/test/format_test_util.h"
#include "quavern/formats/test/pss_builder.h"
#include "quavern/formats/test/recording_services.h"
#include "reelhound/image/image_cdvd.h"
#include "reelhound/pss_edit/test/pss_movie_fixture.h"
#include "reelhound/win/movie_extraction.h"
#include "reelhound/win/test/window_fakes.h"
#include "tests/support/run_command.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

namespace reelhound::test {
namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;
using Bytes = std::vector<uint8_t>;

// ffmpeg's two-second program stream with one mono Sony ADPCM stream after each pack's packets,
// written to path (its makings stay in dir); false when a tool failed.
bool MakePss(const std::filesystem::path& dir, const std::string& path, int rate) {
    const std::string name = std::filesystem::path(path).filename().string() + std::to_string(rate);
    const std::string source = (dir / (name + ".src")).string();
    if (RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=2 -q:v 3 "
                   "-c:v mpeg2video -f vob " + ShellQuote(source) + " 2>&1").exitCode != 0) {
        return false;
    }
    Bytes mpeg = quavern::test::ReadBytes(source);
    if (mpeg.size() >= 4 && mpeg[mpeg.size() - 1] == 0xB9) mpeg.resize(mpeg.size() - 4);
    const std::string ss2 = (dir / (name + ".ss2")).string();
    auto pcm = testsupport::Sweep(200, 3000, rate, 1.5, 1);
    auto desc = quavern::test::Desc(quavern::FMT_SS2_ADPCM, rate, 1, 0, ss2);
    quavern::test::RecordingServices services;
    if (!quavern::test::WriteStream(desc, quavern::test::AsBytes(pcm), 8192, services)) return false;
    const Bytes audio = quavern::test::ReadBytes(ss2);
    std::vector<size_t> packs;
    for (size_t p = 0; p + 4 <= mpeg.size(); ++p) {
        if (mpeg[p] == 0 && mpeg[p + 1] == 0 && mpeg[p + 2] == 1 && mpeg[p + 3] == 0xBA) packs.push_back(p);
    }
    quavern::test::PssBuilder pss;
    size_t used = 0;
    for (size_t i = 0; i < packs.size(); ++i) {
        const size_t end = i + 1 < packs.size() ? packs[i + 1] : mpeg.size();
        pss.bytes.insert(pss.bytes.end(), mpeg.begin() + static_cast<std::ptrdiff_t>(packs[i]),
                         mpeg.begin() + static_cast<std::ptrdiff_t>(end));
        const size_t n = std::min<size_t>(0x7E0, audio.size() - used);
        if (n == 0) continue;
        const size_t at = pss.bytes.size();
        pss.Audio(0xA0, 0, Bytes(audio.begin() + static_cast<std::ptrdiff_t>(used),
                                 audio.begin() + static_cast<std::ptrdiff_t>(used + n)));
        // The first packet carries the stream's PTS (video starts at 0.5 s in ffmpeg's VOB); the others none.
        if (used == 0) {
            psstest::PutPts(&pss.bytes[at + 9], 45000);
        } else {
            pss.bytes[at + 7] = 0;
        }
        used += n;
    }
    if (used != audio.size()) return false;
    pss.End();
    quavern::test::WriteBytes(path, pss.bytes);
    return true;
}

std::string Cli() { return ShellQuote(std::string(std::getenv("TOOLKIT_BIN_DIR")) + "/reelhound-cli"); }

std::set<std::string> FilesIn(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// What ffprobe finds in a file: one "codec|kind" per stream.
std::vector<std::string> Streams(const std::string& path) {
    std::istringstream lines(RunCommand("ffprobe -v error -show_entries stream=codec_name,codec_type -of "
                                        "compact=p=0:nk=1 " + ShellQuote(path) + " 2>&1").output);
    std::vector<std::string> streams;
    std::string line;
    while (std::getline(lines, line)) {
        // Side data of a stream follows on lines of its own.
        const size_t bar = line.find('|');
        if (bar == std::string::npos) continue;
        streams.push_back(line.substr(0, line.find('|', bar + 1)));
    }
    return streams;
}

// The MD5 of the audio's samples as ffmpeg decodes them.
std::string AudioSum(const std::string& path) {
    return RunCommand("ffmpeg -nostdin -v error -i " + ShellQuote(path) + " -map 0:a:0 -f s16le - | md5sum").output;
}

struct ImageRig {
    explicit ImageRig(const std::string& path) : image(path) { session.PluginInitialized = true; }
    ImageCdvd image;
    FakeHost host;
    CaptureLog log;
    FakeClock clock;
    ReelhoundSession session{image, log, clock};
};

class MovieExtraction : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"xorriso", "ffmpeg", "ffprobe"}) {
            if (!testsupport::ToolAvailable(tool)) GTEST_SKIP() << tool << " is needed";
        }
        const auto root = dir.path() / "root";
        std::filesystem::create_directories(root / "MOVIE");
        ASSERT_TRUE(MakePss(dir.path(), (root / "OPENING.PSS").string(), 22050));
        ASSERT_TRUE(MakePss(dir.path(), (root / "MOVIE" / "INTRO.PSS").string(), 48000));
        iso = dir.File("disc.iso");
        auto made = RunCommand("xorriso -as mkisofs -quiet -o " + ShellQuote(iso) + " " + ShellQuote(root.string()) + " 2>&1");
        ASSERT_EQ(made.exitCode, 0) << made.output;
        out = dir.path() / "out";
        std::filesystem::create_directories(out);
    }

    // The disc's two streams found (method 2) into rig's list, the movies to go to out.
    void Search(ImageRig& rig) {
        rig.host.detect = true;
        SearchStreamsMethod2(rig.session, rig.host);
        ASSERT_EQ(rig.session.streams.Count(), 2u);
        rig.host.path = out.string() + "/";
    }

    testsupport::TempDir dir;
    std::string iso;
    std::filesystem::path out;
};

TEST_F(MovieExtraction, CheckedStreamsBecomeMoviesNamedAndMadeAsTheCommandLineMakesThem) {
    ImageRig rig(iso);
    ASSERT_NO_FATAL_FAILURE(Search(rig));
    rig.session.streams.CheckAll();
    rig.session.tellOutcome = true;
    rhwin::ExtractCheckedMovies(rig.session, rig.host);
    EXPECT_EQ(FilesIn(out), (std::set<std::string>{"OPENING.PSS.mkv", "INTRO.PSS.mkv"}));
    EXPECT_TRUE(rig.log.Contains("Extracting to '" + out.string() + "/OPENING.PSS.mkv'..."));
    EXPECT_TRUE(rig.log.Contains("Extraction Finished."));
    EXPECT_TRUE(rig.host.messages.empty());

    const std::string ref = dir.File("ref");
    auto cli = RunCommand(Cli() + " movies " + ShellQuote(iso) + " --method 2 --dest " + ShellQuote(ref) + " 2>&1");
    ASSERT_EQ(cli.exitCode, 0) << cli.output;
    EXPECT_EQ(FilesIn(ref), FilesIn(out));
    for (const std::string& name : FilesIn(out)) {
        SCOPED_TRACE(name);
        const std::string movie = (out / name).string();
        EXPECT_EQ(Streams(movie), (std::vector<std::string>{"mpeg2video|video", "flac|audio"}));
        const std::string sum = AudioSum(movie);
        EXPECT_EQ(sum.size(), 36u) << sum;  // 32 hex digits, "  -", newline
        EXPECT_EQ(sum, AudioSum(ref + "/" + name));
    }
}

TEST_F(MovieExtraction, AFailingMovieIsLoggedAndTheJobGoesOn) {
    ImageRig rig(iso);
    ASSERT_NO_FATAL_FAILURE(Search(rig));
    // A row in front of the streams that holds no program stream: the volume descriptor's sector.
    StreamList& list = rig.session.streams;
    std::vector<StreamRow> rows = list.Rows();
    list.Clear();
    list.Add("S16_0", "16", "0", "4096");
    for (const StreamRow& row : rows) list.Add(row.key, row.segment, row.offset, row.length);
    list.CheckAll();
    rig.session.tellOutcome = true;
    rhwin::ExtractCheckedMovies(rig.session, rig.host);
    // Outside every file: named by its sector, as the command line names it.
    const auto messages = rig.log.Messages();
    size_t failed = 0;
    for (const std::string& m : messages) failed += m.rfind("ERROR: Cannot Convert file. ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(failed, 1u);
    EXPECT_TRUE(rig.log.Contains("Extracting to '" + out.string() + "/LBA16.mkv'..."));
    EXPECT_EQ(FilesIn(out), (std::set<std::string>{"OPENING.PSS.mkv", "INTRO.PSS.mkv"}));
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.messages[0].text, "Extraction failed: 1 of 3 files could not be written.");
}

TEST_F(MovieExtraction, StopInsideAStreamLeavesNoFile) {
    ImageRig rig(iso);
    ASSERT_NO_FATAL_FAILURE(Search(rig));
    rig.session.streams.CheckAll();
    for (bool told : {true, false}) {
        SCOPED_TRACE(told ? "told outcome" : "written account");
        rig.session.tellOutcome = told;
        int yields = 0;
        rig.host.onYield = [&] {
            if (++yields == 3) rig.session.KeepRunning = false;
        };
        rhwin::ExtractCheckedMovies(rig.session, rig.host);
        EXPECT_TRUE(FilesIn(out).empty());
    }
}

}  // namespace
}  // namespace reelhound::test
