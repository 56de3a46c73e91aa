// Movies from program streams that carry Sony ADPCM in private stream 1: made by ffmpeg with audio
// from our own encoder woven in, put on an xorriso disc, turned into .mkv by reelhound-cli movies,
// and checked with ffprobe and ffmpeg as independent readers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include "quavern/formats/detection.h"
#include "quavern/formats/test/format_test_util.h"
#include "quavern/formats/test/pss_builder.h"
#include "reelhound/movies/movie_file.h"
#include "tests/support/run_command.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;
using Bytes = std::vector<uint8_t>;

std::string Cli() { return ShellQuote(std::string(std::getenv("TOOLKIT_BIN_DIR")) + "/reelhound-cli"); }

struct SonyAudio {
    int channels;
    int rate;
    uint32_t interleave;  // stereo only
    double seconds;
};

struct MovieCase {
    std::string file;  // on the disc, in MOVIE/
    std::vector<SonyAudio> sony;
    bool mpegAudio;
};

const MovieCase kCases[] = {
    {"MONO.PSS", {{1, 22050, 0, 1.2}}, false},
    {"STEREO.PSS", {{2, 48000, 0x200, 1.5}}, false},
    {"TWO.PSS", {{1, 32000, 0, 1.0}, {2, 44100, 0x100, 1.4}}, false},
    {"MPA.PSS", {}, true},
};

constexpr int64_t kAudioDelay = 9000;  // Sony audio starts 0.1 s after the video (90 kHz)

int64_t PesPts(const uint8_t* p) {
    return (static_cast<int64_t>(p[0] & 0x0E) << 29) | (p[1] << 22) | ((p[2] & 0xFE) << 14) | (p[3] << 7) | (p[4] >> 1);
}

void PutPts(uint8_t* p, int64_t pts) {
    p[0] = static_cast<uint8_t>(0x21 | ((pts >> 29) & 0x0E));
    p[1] = static_cast<uint8_t>(pts >> 22);
    p[2] = static_cast<uint8_t>(0x01 | ((pts >> 14) & 0xFE));
    p[3] = static_cast<uint8_t>(pts >> 7);
    p[4] = static_cast<uint8_t>(0x01 | ((pts << 1) & 0xFE));
}

// The first video PTS of a program stream.
int64_t FirstVideoPts(const Bytes& mpeg) {
    for (size_t p = 0; p + 14 <= mpeg.size(); ++p) {
        if (mpeg[p] == 0 && mpeg[p + 1] == 0 && mpeg[p + 2] == 1 && mpeg[p + 3] == 0xE0 && (mpeg[p + 7] & 0x80)) {
            return PesPts(&mpeg[p + 9]);
        }
    }
    return -1;
}

struct Made {
    std::string source;  // ffmpeg's program stream (the reference)
    std::string pss;     // the same with the Sony audio woven in
    std::string error;
};

// ffmpeg's stream split at its pack headers, with Sony audio packets after each pack's packets.
Made MakeMovie(const MovieCase& c, const std::filesystem::path& dir) {
    Made made;
    made.source = (dir / (c.file + ".src.mpg")).string();
    made.pss = (dir / c.file).string();
    std::string audio = c.mpegAudio ? " -f lavfi -i sine=frequency=660:sample_rate=44100:duration=2 -c:a mp2 -b:a 128k" : "";
    auto r = RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=2,noise=alls=30:allf=t" +
                        audio + " -c:v mpeg2video -q:v 3 -f vob " + ShellQuote(made.source) + " 2>&1");
    if (r.exitCode != 0) {
        made.error = r.output;
        return made;
    }
    Bytes mpeg = quavern::test::ReadBytes(made.source);
    int64_t start = FirstVideoPts(mpeg);
    if (start < 0) {
        made.error = "no video PTS";
        return made;
    }
    std::vector<Bytes> streams;
    quavern::test::RecordingServices services;
    for (size_t i = 0; i < c.sony.size(); ++i) {
        const SonyAudio& a = c.sony[i];
        auto pcm = testsupport::Sweep(200, 3000, a.rate, a.seconds, a.channels);
        std::string ss2 = (dir / (c.file + std::to_string(i) + ".ss2")).string();
        auto desc = quavern::test::Desc(quavern::FMT_SS2_ADPCM, a.rate, static_cast<uint16_t>(a.channels), a.interleave, ss2);
        if (!quavern::test::WriteStream(desc, quavern::test::AsBytes(pcm), 8192, services)) {
            made.error = "cannot encode " + ss2;
            return made;
        }
        streams.push_back(quavern::test::ReadBytes(ss2));
    }
    if (mpeg.size() >= 4 && mpeg[mpeg.size() - 4] == 0 && mpeg[mpeg.size() - 1] == 0xB9) mpeg.resize(mpeg.size() - 4);
    std::vector<size_t> packs;
    for (size_t p = 0; p + 4 <= mpeg.size(); ++p)
        if (mpeg[p] == 0 && mpeg[p + 1] == 0 && mpeg[p + 2] == 1 && mpeg[p + 3] == 0xBA) packs.push_back(p);
    quavern::test::PssBuilder pss;
    std::vector<size_t> used(streams.size(), 0);
    for (size_t i = 0; i < packs.size(); ++i) {
        size_t end = i + 1 < packs.size() ? packs[i + 1] : mpeg.size();
        pss.bytes.insert(pss.bytes.end(), mpeg.begin() + static_cast<std::ptrdiff_t>(packs[i]),
                         mpeg.begin() + static_cast<std::ptrdiff_t>(end));
        for (size_t s = 0; s < streams.size(); ++s) {
            size_t n = std::min<size_t>(0x7E0, streams[s].size() - used[s]);
            if (n == 0) continue;
            size_t at = pss.bytes.size();
            pss.Audio(0xA0, static_cast<uint8_t>(s), Bytes(streams[s].begin() + static_cast<std::ptrdiff_t>(used[s]),
                                                           streams[s].begin() + static_cast<std::ptrdiff_t>(used[s] + n)));
            // The first packet of a stream carries its PTS; the others only stuffing.
            if (used[s] == 0) {
                PutPts(&pss.bytes[at + 9], start + kAudioDelay);
            } else {
                pss.bytes[at + 7] = 0;
            }
            used[s] += n;
        }
    }
    for (size_t s = 0; s < streams.size(); ++s) {
        if (used[s] != streams[s].size()) made.error = "the video needs more packs to carry the audio";
    }
    pss.End();
    quavern::test::WriteBytes(made.pss, pss.bytes);
    return made;
}

// ffprobe's values, one line per stream ('|' between values), side-data lines left out.
std::string Probe(const std::string& path, const std::string& entries, const std::string& select = "") {
    std::string text = RunCommand("ffprobe -v error " + select + " -show_entries " + entries + " -of compact=p=0:nk=1 " +
                                  ShellQuote(path)).output;
    std::istringstream lines(text);
    std::string line, kept;
    while (std::getline(lines, line)) {
        while (!line.empty() && line.back() == '|') line.pop_back();
        if (!line.empty()) kept += line + "\n";
    }
    return kept;
}

double Duration(const std::string& path) { return std::atof(Probe(path, "format=duration").c_str()); }

// ffmpeg's raw copy of the video elementary stream.
Bytes VideoElementary(const std::string& path, const std::string& out) {
    auto r = RunCommand("ffmpeg -nostdin -v error -y -i " + ShellQuote(path) + " -map 0:v:0 -c copy -f mpeg2video " +
                        ShellQuote(out));
    EXPECT_EQ(r.exitCode, 0) << path;
    return quavern::test::ReadBytes(out);
}

// ffmpeg's decoding of audio stream k of the movie as 16-bit PCM.
Bytes FfmpegAudio(const std::string& path, int k, const std::string& out) {
    auto r = RunCommand("ffmpeg -nostdin -v error -y -i " + ShellQuote(path) + " -map 0:a:" + std::to_string(k) +
                        " -c:a pcm_s16le -f s16le " + ShellQuote(out));
    EXPECT_EQ(r.exitCode, 0) << path;
    return quavern::test::ReadBytes(out);
}

// Quavern's own decoding of every Sony stream of the program stream.
std::vector<Bytes> OurAudio(const std::string& pss) {
    auto list = std::make_unique<quavern::StreamList>();
    *list = quavern::StreamList{};
    quavern::AudioStreamDesc in{};
    quavern::PlayerSettings settings;
    quavern::test::RecordingServices services;
    std::vector<Bytes> all;
    if (!quavern::IdentifyInputFile(in, *list, pss, "x", settings, services)) return all;
    for (unsigned i = 0; i < list->count; ++i) all.push_back(quavern::test::ReadStream(list->streams[i], 8192, services));
    return all;
}

// Checks one movie against its sources.
void CheckMovie(const MovieCase& c, const Made& made, const std::string& mkv, const std::filesystem::path& work) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(std::filesystem::exists(mkv)) << mkv;
    EXPECT_FALSE(std::filesystem::exists(mkv + ".part"));
    std::string expected = "mpeg2video\n";
    if (c.mpegAudio) expected += "mp2\n";
    for (size_t i = 0; i < c.sony.size(); ++i) expected += "flac\n";
    EXPECT_EQ(Probe(mkv, "stream=codec_name"), expected);
    std::string layout = c.mpegAudio ? "mp2|44100|1\n" : "";
    for (const SonyAudio& a : c.sony) layout += "flac|" + std::to_string(a.rate) + "|" + std::to_string(a.channels) + "\n";
    EXPECT_EQ(Probe(mkv, "stream=codec_name,sample_rate,channels", "-select_streams a"), layout);
    std::string line;
    // Durations within one video frame (25 fps).
    EXPECT_NEAR(Duration(mkv), Duration(made.source), 0.04);
    EXPECT_EQ(VideoElementary(mkv, (work / "a.m2v").string()), VideoElementary(made.source, (work / "b.m2v").string()));
    std::vector<Bytes> ours = OurAudio(made.pss);
    ASSERT_EQ(ours.size(), c.sony.size());
    int first = c.mpegAudio ? 1 : 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        ASSERT_FALSE(ours[i].empty());
        EXPECT_TRUE(FfmpegAudio(mkv, first + static_cast<int>(i), (work / "a.raw").string()) == ours[i]) << "stream " << i;
        // The Sony audio keeps its place against the video: 0.1 s after it.
        std::string starts = Probe(mkv, "stream=start_time");
        std::istringstream times(starts);
        std::vector<double> t;
        while (std::getline(times, line)) t.push_back(std::atof(line.c_str()));
        ASSERT_EQ(t.size(), 1 + first + ours.size());
        EXPECT_NEAR(t[1 + first + i] - t[0], kAudioDelay / 90000.0, 0.002);
    }
    if (c.mpegAudio) {
        // MPEG audio is copied as it is.
        auto copy = [&](const std::string& path, const std::string& out) {
            EXPECT_EQ(RunCommand("ffmpeg -nostdin -v error -y -i " + ShellQuote(path) + " -map 0:a:0 -c copy -f mp2 " +
                                 ShellQuote(out)).exitCode, 0);
            return quavern::test::ReadBytes(out);
        };
        EXPECT_EQ(copy(mkv, (work / "a.mp2").string()), copy(made.source, (work / "b.mp2").string()));
    }
}

class Movies : public testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"ffmpeg", "ffprobe", "xorriso"}) {
            if (!testsupport::ToolAvailable(tool)) GTEST_SKIP() << tool << " not installed";
        }
    }
    testsupport::TempDir dir;
};

TEST_F(Movies, OneFileBecomesAMovieWithEveryStream) {
    for (const MovieCase& c : kCases) {
        Made made = MakeMovie(c, dir.path());
        ASSERT_EQ(made.error, "");
        std::string out = dir.File("out");
        auto r = RunCommand(Cli() + " movies --file " + ShellQuote(made.pss) + " --dest " + ShellQuote(out) + " 2>&1");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::string stem = std::filesystem::path(c.file).stem().string();
        CheckMovie(c, made, (std::filesystem::path(out) / (stem + ".mkv")).string(), dir.path());
    }
}

}  // namespace
