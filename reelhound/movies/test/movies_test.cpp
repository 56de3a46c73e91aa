// Movies from program streams that carry Sony ADPCM in private stream 1: made by ffmpeg with audio
// from our own encoder woven in, put on an xorriso disc, turned into .mkv by reelhound-cli movies,
// and checked with ffprobe and ffmpeg as independent readers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <memory>
#include <sstream>

#include "quavern/formats/detection.h"
#include "quavern/formats/test/format_test_util.h"
#include "quavern/formats/test/pss_builder.h"
#include "reelhound/movies/movie_file.h"
#include "reelhound/movies/stream_survey.h"
#include "tests/support/run_command.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;
using Bytes = std::vector<uint8_t>;

// TOOLKIT_BIN_DIR must be set before the tests run, because getenv's result goes straight into a
// std::string. The path comes back already quoted, so callers append their arguments after a
// space.
std::string Cli() { return ShellQuote(std::string(std::getenv("TOOLKIT_BIN_DIR")) + "/reelhound-cli"); }

// The recipe for one Sony stream. MakeMovie hands these values to the sweep generator and the SS2
// writer, and CheckMovie compares rate and channels with what ffprobe finds in the finished movie.
struct SonyAudio {
    int channels;
    int rate;
    uint32_t interleave;  // stereo only
    double seconds;
};

// The position of an entry in sony is also the sub-stream number MakeMovie writes into its
// packets. CheckMovie relies on that order when it pairs tracks with entries.
struct MovieCase {
    std::string file;  // on the disc, in MOVIE/
    std::vector<SonyAudio> sony;
    bool mpegAudio;
};

// Tests pick these by index and build on their values: the damage tests need entry 1 to be stereo
// at 48000 Hz, the MPEG-1 test needs entry 0 to be mono, and the disc tests use entries 1 and 2.
// Add new cases at the end, and keep each Sony stream short enough for the packs of a two-second
// video.
const MovieCase kCases[] = {
    {"MONO.PSS", {{1, 22050, 0, 1.2}}, false},
    {"STEREO.PSS", {{2, 48000, 0x200, 1.5}}, false},
    {"TWO.PSS", {{1, 32000, 0, 1.0}, {2, 44100, 0x100, 1.4}}, false},
    {"MPA.PSS", {}, true},
};

constexpr int64_t kAudioDelay = 9000;  // Sony audio starts 0.1 s after the video (90 kHz)

// Puts the 33-bit stamp together from five bytes that hold 3, 8, 7, 8 and 7 bits of it; the masks
// and the last shift drop the marker bits between them. The bytes 21 00 05 BF 21 give 65536 +
// 24448 + 16 = 90000, one second.
int64_t PesPts(const uint8_t* p) {
    return (static_cast<int64_t>(p[0] & 0x0E) << 29) | (p[1] << 22) | ((p[2] & 0xFE) << 14) | (p[3] << 7) | (p[4] >> 1);
}

// The reverse of PesPts, with the marker bits set and the leading bits 0010 that announce a PTS
// without a DTS. It writes the five bytes and nothing else: the flag byte earlier in the packet
// header must already say that a PTS is there, or readers pass over it.
void PutPts(uint8_t* p, int64_t pts) {
    p[0] = static_cast<uint8_t>(0x21 | ((pts >> 29) & 0x0E));
    p[1] = static_cast<uint8_t>(pts >> 22);
    p[2] = static_cast<uint8_t>(0x01 | ((pts >> 14) & 0xFE));
    p[3] = static_cast<uint8_t>(pts >> 7);
    p[4] = static_cast<uint8_t>(0x01 | ((pts << 1) & 0xFE));
}

// The first video PTS of a program stream.
int64_t FirstVideoPts(const Bytes& mpeg) {
    // The margin of 14 bytes keeps the whole stamp of an MPEG-2 packet header, bytes 9 to 13,
    // inside the buffer. The MPEG-1 branch moves on by a varying amount and so checks its own
    // ends.
    for (size_t p = 0; p + 14 <= mpeg.size(); ++p) {
        if (mpeg[p] != 0 || mpeg[p + 1] != 0 || mpeg[p + 2] != 1 || mpeg[p + 3] != 0xE0) continue;
        // The top bits 10 in this byte mark an MPEG-2 packet header; an MPEG-1 header has
        // stuffing, a buffer size or a stamp here. The next byte's top bit tells whether a PTS
        // follows, and a packet without one sends the search on to the next video packet.
        if ((mpeg[p + 6] & 0xC0) == 0x80) {
            if (mpeg[p + 7] & 0x80) return PesPts(&mpeg[p + 9]);
            continue;
        }
        // MPEG-1 packet header: stuffing, the buffer size, then '0010' or '0011' and the PTS.
        size_t at = p + 6;
        while (at < mpeg.size() && mpeg[at] == 0xFF) ++at;
        if (at + 2 < mpeg.size() && (mpeg[at] & 0xC0) == 0x40) at += 2;
        // The mask leaves out the bit that tells 0010 from 0011, so a PTS alone and a PTS followed
        // by a DTS are both taken. The PTS comes first in either form.
        if (at + 5 <= mpeg.size() && (mpeg[at] & 0xE0) == 0x20) return PesPts(&mpeg[at]);
    }
    // No stamped video packet was found. A real stamp is at least 0, so MakeMovie can tell the two
    // apart by the sign.
    return -1;
}

// What MakeMovie leaves behind. Both paths are filled in before any work starts, so they say
// nothing about success: a test has to find error empty before it opens either file.
struct Made {
    std::string source;  // ffmpeg's program stream (the reference)
    std::string pss;     // the same with the Sony audio woven in
    std::string error;
};

// How ffmpeg makes the stream and how the Sony audio is stored.
struct MakeOptions {
    std::string video = "-c:v mpeg2video -f vob";  // codec and muxer ("-c:v mpeg1video -f mpeg": MPEG-1 packs)
    std::string audio;                             // ffmpeg's audio inputs and options, in place of the case's
    quavern::AudioFormatId sony = quavern::FMT_SS2_ADPCM;
    bool bigEndian = false;  // PCM: the SS2 header's type 0 and every sample high byte first
};

// ffmpeg's stream split at its pack headers, with Sony audio packets after each pack's packets.
Made MakeMovie(const MovieCase& c, const std::filesystem::path& dir, const MakeOptions& options = {}) {
    Made made;
    made.source = (dir / (c.file + ".src.mpg")).string();
    made.pss = (dir / c.file).string();
    std::string audio = c.mpegAudio ? " -f lavfi -i sine=frequency=660:sample_rate=44100:duration=2 -c:a mp2 -b:a 128k" : "";
    if (!options.audio.empty()) audio = " " + options.audio;
    // The noise makes the pictures compress badly, which gives the stream more packs. Each pack
    // gets at most one packet of each Sony stream, so a video with too few packs cannot carry the
    // audio and ends in the error set below the weaving loop.
    auto r = RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=2,noise=alls=30:allf=t" +
                        audio + " -q:v 3 " + options.video + " " + ShellQuote(made.source) + " 2>&1");
    if (r.exitCode != 0) {
        made.error = r.output;
        return made;
    }
    Bytes mpeg = quavern::test::ReadBytes(made.source);
    // Read from ffmpeg's own stream before anything is woven in, because the muxer does not have
    // to start its clock at 0. The Sony stamps are set relative to this value.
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
        // The stream's index is appended to the case's file name, as in TWO.PSS0.ss2 and
        // TWO.PSS1.ss2. MadeSources puts the same names together again to keep these files off the
        // disc image, so the two places must change together.
        std::string ss2 = (dir / (c.file + std::to_string(i) + ".ss2")).string();
        auto desc = quavern::test::Desc(options.sony, a.rate, static_cast<uint16_t>(a.channels), a.interleave, ss2);
        if (!quavern::test::WriteStream(desc, quavern::test::AsBytes(pcm), 8192, services)) {
            made.error = "cannot encode " + ss2;
            return made;
        }
        streams.push_back(quavern::test::ReadBytes(ss2));
        if (options.bigEndian) {
            Bytes& b = streams.back();
            b[8] = 0;  // type 0: 16-bit PCM, big-endian
            // The samples begin after the 40-byte header. The header's own fields stay
            // little-endian, so the swap must not start earlier.
            for (size_t k = 40; k + 1 < b.size(); k += 2) std::swap(b[k], b[k + 1]);
        }
    }
    // The closing end code is taken off here and written again by pss.End() after the last audio
    // packet. If it stayed, the packets woven in after the last pack would lie past an end code
    // and count as a joined part instead of as this stream's audio.
    if (mpeg.size() >= 4 && mpeg[mpeg.size() - 4] == 0 && mpeg[mpeg.size() - 1] == 0xB9) mpeg.resize(mpeg.size() - 4);
    std::vector<size_t> packs;
    for (size_t p = 0; p + 4 <= mpeg.size(); ++p)
        if (mpeg[p] == 0 && mpeg[p + 1] == 0 && mpeg[p + 2] == 1 && mpeg[p + 3] == 0xBA) packs.push_back(p);
    quavern::test::PssBuilder pss;
    std::vector<size_t> used(streams.size(), 0);
    for (size_t i = 0; i < packs.size(); ++i) {
        // A pack runs up to the next pack header, and the last one to the end of the stream. Its
        // bytes go over unchanged, which is why the video can later be compared with the source
        // byte for byte.
        size_t end = i + 1 < packs.size() ? packs[i + 1] : mpeg.size();
        pss.bytes.insert(pss.bytes.end(), mpeg.begin() + static_cast<std::ptrdiff_t>(packs[i]),
                         mpeg.begin() + static_cast<std::ptrdiff_t>(end));
        for (size_t s = 0; s < streams.size(); ++s) {
            // A packet takes at most 2016 payload bytes. The 1.5 seconds of stereo ADPCM at 48000
            // Hz come to about 82 kB, so they spread over about 41 packs; a stream that has run
            // out is passed over in the remaining ones.
            size_t n = std::min<size_t>(0x7E0, streams[s].size() - used[s]);
            if (n == 0) continue;
            // The packet's start has to be noted before Audio appends to the buffer, since the
            // header is patched afterwards at offsets counted from here.
            size_t at = pss.bytes.size();
            pss.Audio(0xA0, static_cast<uint8_t>(s), Bytes(streams[s].begin() + static_cast<std::ptrdiff_t>(used[s]),
                                                           streams[s].begin() + static_cast<std::ptrdiff_t>(used[s] + n)));
            // The first packet of a stream carries its PTS; the others only stuffing.
            if (used[s] == 0) {
                // Six bytes of start code and length, two of flags and one of header length come
                // before the stamp, hence offset 9.
                PutPts(&pss.bytes[at + 9], start + kAudioDelay);
            } else {
                // Clearing the flag byte turns the stamp's bytes into stuffing. The header length
                // still covers them, so the payload stays where it was.
                pss.bytes[at + 7] = 0;
            }
            used[s] += n;
        }
    }
    for (size_t s = 0; s < streams.size(); ++s) {
        // Audio that did not fit would make a shorter but well-formed stream, and later
        // comparisons against the same file would not notice the loss. The error stops the test
        // before that.
        if (used[s] != streams[s].size()) made.error = "the video needs more packs to carry the audio";
    }
    pss.End();
    quavern::test::WriteBytes(made.pss, pss.bytes);
    return made;
}

// ffprobe's values, one line per stream ('|' between values), side-data lines left out.
std::string Probe(const std::string& path, const std::string& entries, const std::string& select = "") {
    // The options drop section names and keys, so just the values remain. The exit code is not
    // looked at: a caller notices a failed probe because the text differs from what it expects or
    // has too few lines.
    std::string text = RunCommand("ffprobe -v error " + select + " -show_entries " + entries + " -of compact=p=0:nk=1 " +
                                  ShellQuote(path)).output;
    std::istringstream lines(text);
    std::string line, kept;
    while (std::getline(lines, line)) {
        while (!line.empty() && line.back() == '|') line.pop_back();
        // With its trailing separators gone, a line that held nothing else is empty and is left
        // out. The number of lines kept is then the number of streams, frames or packets asked
        // for, which CheckMovie counts on.
        if (!line.empty()) kept += line + "\n";
    }
    return kept;
}

// Seconds as the container reports them, or 0 when ffprobe printed no number.
double Duration(const std::string& path) { return std::atof(Probe(path, "format=duration").c_str()); }

// ffmpeg's raw copy of the video elementary stream.
Bytes VideoElementary(const std::string& path, const std::string& out) {
    // Copying without decoding and writing a raw stream takes away the container and its stamps.
    // What remains is the coded pictures alone, so a Matroska movie and a program stream can be
    // compared byte for byte. A failure is recorded, and the test goes on with what was written.
    auto r = RunCommand("ffmpeg -nostdin -v error -y -i " + ShellQuote(path) + " -map 0:v:0 -c copy -f mpeg2video " +
                        ShellQuote(out));
    EXPECT_EQ(r.exitCode, 0) << path;
    return quavern::test::ReadBytes(out);
}

// ffmpeg's decoding of audio stream k of the movie as 16-bit PCM.
Bytes FfmpegAudio(const std::string& path, int k, const std::string& out) {
    // k counts audio tracks, not streams, so the video does not shift it, but a copied MPEG audio
    // track does: in a movie that has one, the first Sony track is k = 1. Asking for 16-bit
    // little-endian samples makes FLAC output comparable with Quavern's decoded bytes.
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
    // A file Quavern does not recognise gives an empty vector. Callers compare the size with the
    // number of streams they expect before they index it.
    if (!quavern::IdentifyInputFile(in, *list, pss, "x", settings, services)) return all;
    // The order is that in which the streams turn up in the file, which need not be the order of
    // their numbers. The test that swaps sub-stream numbers depends on this difference.
    for (unsigned i = 0; i < list->count(); ++i) all.push_back(quavern::test::ReadStream(list->streams[i], 8192, services));
    return all;
}

// Checks one movie against its sources.
void CheckMovie(const MovieCase& c, const Made& made, const std::string& mkv, const std::filesystem::path& work) {
    // The ASSERT checks below return from this function and not from the test that called it, so a
    // loop over several movies goes on after one has failed. The trace adds the case's file name
    // to each message.
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(std::filesystem::exists(mkv)) << mkv;
    EXPECT_FALSE(std::filesystem::exists(mkv + ".part"));
    // Tracks are expected in a fixed order: video, then MPEG audio, then the Sony streams by
    // number. The indexes further down build on that order, so a wrong one shows here first.
    std::string expected = "mpeg2video\n";
    if (c.mpegAudio) expected += "mp2\n";
    for (size_t i = 0; i < c.sony.size(); ++i) expected += "flac\n";
    EXPECT_EQ(Probe(mkv, "stream=codec_name"), expected);
    // The generated tone is mono at 44100 Hz, and copying keeps both values.
    std::string layout = c.mpegAudio ? "mp2|44100|1\n" : "";
    for (const SonyAudio& a : c.sony) layout += "flac|" + std::to_string(a.rate) + "|" + std::to_string(a.channels) + "\n";
    EXPECT_EQ(Probe(mkv, "stream=codec_name,sample_rate,channels", "-select_streams a"), layout);
    std::string line;
    // Durations within one video frame (25 fps).
    EXPECT_NEAR(Duration(mkv), Duration(made.source), 0.04);
    EXPECT_EQ(VideoElementary(mkv, (work / "a.m2v").string()), VideoElementary(made.source, (work / "b.m2v").string()));
    // Every picture shows at its time: the decoded frames' times from the movie's start equal the
    // source's (the movie's clock counts in milliseconds).
    auto frameTimes = [](const std::string& path) {
        std::istringstream text(Probe(path, "frame=pts_time", "-select_streams v:0"));
        std::vector<double> times;
        std::string value;
        while (std::getline(text, value)) times.push_back(std::atof(value.c_str()));
        // The first entry is still needed while the others are measured from it, so it is set to 0
        // after the loop. Measuring from the first picture takes out the different clock starts of
        // the two containers.
        for (size_t i = 1; i < times.size(); ++i) times[i] -= times[0];
        if (!times.empty()) times[0] = 0;
        return times;
    };
    std::vector<double> movieTimes = frameTimes(mkv), sourceTimes = frameTimes(made.source);
    ASSERT_EQ(movieTimes.size(), sourceTimes.size());
    // Two seconds at 25 pictures a second. Without the fixed number, two files that had both lost
    // the same pictures would pass the comparison above.
    ASSERT_EQ(movieTimes.size(), 50u);
    // A clock in milliseconds can be off by half a millisecond at the picture and by as much at
    // the first one, so the difference may be off by 1 ms. The limit leaves a little room above
    // that.
    for (size_t i = 0; i < movieTimes.size(); ++i) EXPECT_NEAR(movieTimes[i], sourceTimes[i], 0.0015) << "frame " << i;
    std::vector<Bytes> ours = OurAudio(made.pss);
    ASSERT_EQ(ours.size(), c.sony.size());
    // The number of audio tracks ahead of the Sony ones. It shifts the track number given to
    // ffmpeg, and also the place in the list of start times, where the video takes one more.
    int first = c.mpegAudio ? 1 : 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        // If decoding gave nothing on either side, two empty buffers would compare as equal. This
        // makes sure that there is audio to compare.
        ASSERT_FALSE(ours[i].empty());
        EXPECT_TRUE(FfmpegAudio(mkv, first + static_cast<int>(i), (work / "a.raw").string()) == ours[i]) << "stream " << i;
        // The Sony audio keeps its place against the video: 0.1 s after it.
        std::string starts = Probe(mkv, "stream=start_time");
        std::istringstream times(starts);
        std::vector<double> t;
        while (std::getline(times, line)) t.push_back(std::atof(line.c_str()));
        // One start time for the video, one for a copied MPEG track and one per Sony stream. The
        // check comes before the indexing below, which would otherwise run past a short list.
        ASSERT_EQ(t.size(), 1 + first + ours.size());
        // 9000 ticks at 90 kHz are 0.1 s. The times are taken relative to the video track because
        // the movie's clock need not start where the source's did.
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

// The fixture for tests that run the command-line tool on streams made with outside programs.
// GoogleTest builds a new fixture for each test, so tests can reuse names such as "out" without
// meeting each other's files.
class Movies : public testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"ffmpeg", "ffprobe", "xorriso"}) {
            // A skip in SetUp keeps the test body from running, so a machine without these
            // programs reports skipped tests rather than failed ones.
            if (!testsupport::ToolAvailable(tool)) GTEST_SKIP() << tool << " not installed";
        }
    }
    testsupport::TempDir dir;
};

TEST(FirstSonyAudioPts, PacksOfEitherFormAndStuffingAreSteppedOver) {
    // Sony audio after an MPEG-2 pack with 5 stuffing bytes, an MPEG-1 pack and a system header;
    // stream 1's packet has a longer header. Only the first time stamp of each stream counts.
    quavern::test::PssBuilder pss;
    // The low three bits of the byte before the FF bytes hold the stuffing count: FD ends in 101,
    // which is 5. A walker that assumed a bare 14-byte pack header would land on the stuffing
    // instead of on the packet that follows.
    pss.Append({0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    size_t at = pss.bytes.size();
    pss.Audio(0xA0, 0, Bytes(40, 0x11));
    PutPts(&pss.bytes[at + 9], 90000);
    // An MPEG-1 pack header is 12 bytes long and opens with the bits 0010 after its start code,
    // where the MPEG-2 form has 01. The walker has to choose the length from those bits.
    pss.Append({0, 0, 1, 0xBA, 0x21, 0, 1, 0, 1, 0x80, 0x1B, 0x83});
    pss.Append({0, 0, 1, 0xBB, 0, 6, 0x80, 0x1B, 0x83, 0x04, 0xE1, 0xFF});
    at = pss.bytes.size();
    // The last argument asks for a longer packet header than the 11 bytes used elsewhere. The
    // sub-stream header then lies further on and has to be found through the header length.
    pss.Audio(0xA1, 1, Bytes(40, 0x22), 15);
    PutPts(&pss.bytes[at + 9], 123456);
    at = pss.bytes.size();
    pss.Audio(0xA0, 0, Bytes(40, 0x11));
    // A later stamp for stream 0. If it replaced the first one, the result would be 99999 instead
    // of 90000.
    PutPts(&pss.bytes[at + 9], 99999);
    pss.End();
    at = pss.bytes.size();
    pss.Audio(0xA0, 2, Bytes(40, 0x33));  // after the end code: not part of the stream
    PutPts(&pss.bytes[at + 9], 5);
    testsupport::TempDir dir;
    const std::string path = dir.File("stuffed.pss");
    quavern::test::WriteBytes(path, pss.bytes);
    std::vector<int64_t> first = reelhound::movies::FirstSonyAudioPts(path);
    // One entry for each value a stream number's byte can take, so the list can be indexed by
    // number without a lookup.
    ASSERT_EQ(first.size(), 256u);
    EXPECT_EQ(first[0], 90000);
    EXPECT_EQ(first[1], 123456);
    EXPECT_EQ(first[2], -1);
}

TEST(StreamSurvey, SonyAudioPastEachEndCodeBelongsToThePartItOpens) {
    // A part with only video after the first end code holds no Sony audio: no part for it; the
    // next one starts at its first unit (a pack), its stream 0 counted apart from the first's.
    quavern::test::PssBuilder pss;
    pss.Pack();
    pss.Audio(0xA0, 0, Bytes(40, 0x11));
    pss.End();
    pss.Pack();
    pss.Video(100);
    pss.End();
    // Noted before the pack is appended: the part must be reported from this pack, not from the
    // video or audio packet behind it.
    const size_t third = pss.bytes.size();
    pss.Pack();
    pss.Video(100);
    const size_t audioAt = pss.bytes.size();
    pss.Audio(0xA0, 0, Bytes(60, 0x22));
    PutPts(&pss.bytes[audioAt + 9], 4500);
    pss.Audio(0xA0, 0, Bytes(20, 0x22));
    pss.End();
    // Stands in for a file. It gives fewer bytes than asked for near the end, as a file read
    // would, and offset must not lie past the end because the remaining size is worked out without
    // a sign.
    auto read = [&pss](int64_t offset, uint8_t* out, size_t size) -> int64_t {
        const size_t n = std::min(size, pss.bytes.size() - static_cast<size_t>(offset));
        std::memcpy(out, pss.bytes.data() + offset, n);
        return static_cast<int64_t>(n);
    };
    const auto survey = reelhound::movies::SurveyProgramStream(read, static_cast<int64_t>(pss.bytes.size()));
    // Stream 0 occurs in the first part and again in the third. 40 bytes here mean that the later
    // 60 and 20 were not added to the first part's record.
    EXPECT_EQ(survey.sony[0].payloadBytes, 40);
    ASSERT_EQ(survey.joined.size(), 1u);
    EXPECT_EQ(survey.joined[0].start, static_cast<int64_t>(third));
    ASSERT_EQ(survey.joined[0].sony.size(), 1u);
    const auto& s = survey.joined[0].sony.at(0);
    EXPECT_EQ(s.packets, 2);
    // 60 bytes from the stamped packet and 20 from the next one, with the sub-stream headers
    // already taken off.
    EXPECT_EQ(s.payloadBytes, 80);
    EXPECT_EQ(s.firstPts, 4500);
    // The payload lies behind 9 fixed header bytes, 11 bytes of further header and the 4-byte
    // sub-stream header, 24 bytes after the packet's start.
    EXPECT_EQ(s.firstPayload, static_cast<int64_t>(audioAt + 9 + 11 + 4));
}

TEST_F(Movies, OneFileBecomesAMovieWithEveryStream) {
    for (const MovieCase& c : kCases) {
        Made made = MakeMovie(c, dir.path());
        ASSERT_EQ(made.error, "");
        std::string out = dir.File("out");
        auto r = RunCommand(Cli() + " movies --file " + ShellQuote(made.pss) + " --dest " + ShellQuote(out) + " 2>&1");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // With --file the movie takes the name without its extension, so MONO.PSS becomes
        // MONO.mkv. Movies from a disc image keep the full name, as in MONO.PSS.mkv, so the tests
        // build the two kinds of name differently.
        std::string stem = std::filesystem::path(c.file).stem().string();
        CheckMovie(c, made, (std::filesystem::path(out) / (stem + ".mkv")).string(), dir.path());
    }
}

std::string ReadText(const std::string& path) {
    auto bytes = testsupport::ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Where the first Sony audio packet of a program stream starts, and its SS2 header.
struct FirstAudio {
    size_t packet = 0;
    size_t header = 0;
};

// Follows the header length at byte 8 to the payload, then steps over the 4-byte sub-stream header
// to the SS2 header. With a header length of 11 that is 24 bytes after the packet's start.
FirstAudio FindFirstAudio(const Bytes& pss) {
    for (size_t p = 0; p + 9 < pss.size(); ++p) {
        if (pss[p] == 0 && pss[p + 1] == 0 && pss[p + 2] == 1 && pss[p + 3] == 0xBD) return {p, p + 9 + pss[p + 8] + 4};
    }
    // Both offsets are 0 when there is no such packet. A found SS2 header lies at least 13 bytes
    // in, so the tests check for header above 0.
    return {};
}

// Lowest byte first, as SS2 header fields are stored, and independent of the machine's own byte
// order. 0x10000 becomes 00 00 01 00. The caller must leave four bytes of room at the position.
void PutLe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Builds one good movie and damages a fresh copy of it for each case, so the cases cannot affect
// each other. Whatever is wrong with the audio, the video has to come out whole and the tool has
// to say which stream is absent and why.
TEST_F(Movies, RefusedAudioIsLeftOutNamedWithItsReasonAndTheVideoKept) {
    const MovieCase& c = kCases[1];  // stereo Sony ADPCM at 48000 Hz
    Made made = MakeMovie(c, dir.path());
    ASSERT_EQ(made.error, "");
    const Bytes original = quavern::test::ReadBytes(made.pss);
    const FirstAudio first = FindFirstAudio(original);
    ASSERT_GT(first.header, 0u);
    struct Case {
        const char* what;
        size_t at;  // from the SS2 header, or (pesHeaderLength) the packet's header length byte
        uint32_t value;
        bool pesHeaderLength;
        std::string reason;  // empty: any reason
    };
    // The offsets count from the start of the SS2 header: header size at 4, type at 8, rate at 12,
    // channels at 16 and interleave at 20. The last case changes the packet header instead. A
    // length of 255 puts the payload 244 bytes further on than it is, so the reader finds no
    // usable header, and the wording of the reason is left open.
    const Case cases[] = {
        {"unknown type", 8, 7, false, "Type ID unknown"},
        {"absurd header size", 4, 0x10000, false, "Invalid SS2 format."},
        {"five channels", 16, 5, false, "Only mono and stereo audio"},
        {"odd interleave", 20, 3, false, "interleave of this stream is not usable"},
        {"rate of 1 Hz", 12, 1, false, "its rate of 1 Hz is outside 4000 to 192000 Hz"},
        {"PES header length 255", 8, 255, true, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bytes bytes = original;
        if (k.pesHeaderLength) {
            bytes[first.packet + k.at] = static_cast<uint8_t>(k.value);
        } else {
            PutLe32(bytes, first.header + k.at, k.value);
        }
        testsupport::TempDir work;
        const std::string input = work.File("STEREO.PSS");
        quavern::test::WriteBytes(input, bytes);
        const std::string out = work.File("out");
        // Errors go to a file of their own because the report and the error output are checked
        // separately below, each for its own form of the message.
        auto r = RunCommand(Cli() + " movies --file " + ShellQuote(input) + " --dest " + ShellQuote(out) + " 2>" +
                            ShellQuote(work.File("err")));
        const std::string err = ReadText(work.File("err"));
        // Exit code 3 stands for a movie that was written without some of its audio. The tests
        // expect 0 for a complete one and 1 for a failure.
        EXPECT_EQ(r.exitCode, 3) << r.output << err;
        const std::string mkv = (std::filesystem::path(out) / "STEREO.mkv").string();
        EXPECT_EQ(Probe(mkv, "stream=codec_name"), "mpeg2video\n");
        EXPECT_EQ(VideoElementary(mkv, work.File("a.m2v")), VideoElementary(made.source, work.File("b.m2v")));
        // Both name the stream and give the reason on its line.
        const size_t named = err.find("STEREO.mkv: audio left out, Sony audio stream 0: ");
        ASSERT_NE(named, std::string::npos) << err;
        // A reason that is absent gives npos, which is greater than the line's end, so the
        // comparison fails. A reason further down the output fails too, as it has to stand on the
        // line that names the stream.
        EXPECT_LT(err.find(k.reason, named), err.find('\n', named)) << err;
        const size_t row = r.output.find("left out: Sony audio stream 0: ");
        ASSERT_NE(row, std::string::npos) << r.output;
        EXPECT_LT(r.output.find(k.reason, row), r.output.find('\n', row)) << r.output;
    }
}

// The header's data size and the first packet's stamp can both be unusable while the packets
// themselves hold what is needed. Each case changes one of the two and then asks for the same
// movie as the unchanged stream gives.
TEST_F(Movies, AudioSizesAndAMissingFirstStampAreReadFromThePackets) {
    const MovieCase& c = kCases[1];
    Made made = MakeMovie(c, dir.path());
    ASSERT_EQ(made.error, "");
    const Bytes original = quavern::test::ReadBytes(made.pss);
    const FirstAudio first = FindFirstAudio(original);
    ASSERT_GT(first.header, 0u);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
        std::string warning;
    };
    const Case cases[] = {
        // The decoder would have read what follows the last audio packet as audio.
        {"data size past the data", [&](Bytes& b) { PutLe32(b, first.header + 36, 0x7FFFFFF0); }, ""},
        {"data size 0", [&](Bytes& b) { PutLe32(b, first.header + 36, 0); },
         "STEREO.mkv: Sony audio stream 0: its header gives a data size of 0; read to the end of the stream"},
        // The first packet loses its stamp, the second gets the one its place in the audio gives:
        // the audio still starts where the first packet's stamp had put it.
        {"first packet without a stamp",
         [&](Bytes& b) {
             const int64_t stamp = PesPts(&b[first.packet + 9]);
             b[first.packet + 7] = 0;
             // Starting four bytes into the first packet steps past its start code, so the next
             // match is the second audio packet.
             for (size_t p = first.packet + 4; p + 14 < b.size(); ++p) {
                 if (b[p] == 0 && b[p + 1] == 0 && b[p + 2] == 1 && b[p + 3] == 0xBD) {
                     // Five bytes of further header are needed to hold a stamp; with fewer,
                     // writing it would run into the payload. A failed ASSERT leaves the lambda,
                     // which has to return void for that.
                     ASSERT_GE(b[p + 8], 5);
                     // 2016 bytes of payload after the 40-byte header: ADPCM blocks of 16 bytes
                     // give 28 samples of one of the two channels.
                     const int64_t samples = (0x7E0 - 40) * 28 / 16 / 2;
                     // 0x80 announces a PTS without a DTS, matching the five bytes PutPts writes.
                     // MakeMovie had cleared this byte in all packets after the first.
                     b[p + 7] = 0x80;
                     // 1976 bytes give 1729 samples per channel here, or 3241 ticks. AudioStartPts
                     // counts whole blocks of 16 bytes and takes 3228 off again, so the audio
                     // starts 13 ticks late. That is about 0.14 ms, well within the 2 ms
                     // CheckMovie allows.
                     PutPts(&b[p + 9], stamp + samples * 90000 / 48000);
                     return;
                 }
             }
             // Without a second packet the stream would have no stamp at all, and the case would
             // test something else than its name says.
             FAIL() << "no second audio packet";
         },
         ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bytes bytes = original;
        k.change(bytes);
        testsupport::TempDir work;
        const std::string input = work.File("STEREO.PSS");
        quavern::test::WriteBytes(input, bytes);
        const std::string out = work.File("out");
        auto r = RunCommand(Cli() + " movies --file " + ShellQuote(input) + " --dest " + ShellQuote(out) + " 2>" +
                            ShellQuote(work.File("err")));
        const std::string err = ReadText(work.File("err"));
        // An exit code of 0, not 3: the audio was recovered in full, and a warning alone does not
        // change the code.
        EXPECT_EQ(r.exitCode, 0) << r.output << err;
        if (!k.warning.empty()) {
            EXPECT_NE(err.find(k.warning), std::string::npos) << err;
        }
        // The same movie as from the unchanged stream: video, audio bit for bit, audio 0.1 s late.
        CheckMovie(c, made, (std::filesystem::path(out) / "STEREO.mkv").string(), work.path());
    }
}

TEST_F(Movies, SonyAudioInMpeg1PacksIsReadAsInMpeg2Packs) {
    const MovieCase& c = kCases[0];  // mono Sony ADPCM at 22050 Hz
    MakeOptions options;
    options.video = "-c:v mpeg1video -f mpeg";
    Made made = MakeMovie(c, dir.path(), options);
    ASSERT_EQ(made.error, "");
    // The Sony packets' headers in the MPEG-1 form of the same length: 9 stuffing bytes and the
    // PTS, or 13 stuffing bytes and 0x0F where there is none.
    Bytes bytes = quavern::test::ReadBytes(made.pss);
    int rewritten = 0;
    for (size_t p = 0; p + 20 < bytes.size(); ++p) {
        if (bytes[p] != 0 || bytes[p + 1] != 0 || bytes[p + 2] != 1 || bytes[p + 3] != 0xBD) continue;
        // The rewriting below uses fixed offsets, which hold only for this length: 9 + 11 = 20
        // header bytes, with the payload from byte 20 on. Another length would overwrite audio or
        // leave old header bytes behind.
        ASSERT_EQ(bytes[p + 8], 11);
        const bool stamped = (bytes[p + 7] & 0x80) != 0;
        // The stamp is copied out first because the next step fills the bytes it stands in.
        Bytes pts(bytes.begin() + static_cast<std::ptrdiff_t>(p + 9), bytes.begin() + static_cast<std::ptrdiff_t>(p + 14));
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(p + 6), bytes.begin() + static_cast<std::ptrdiff_t>(p + 20), 0xFF);
        if (stamped) {
            // Bytes 6 to 14 stay as stuffing and the stamp ends right before the payload. Its
            // bytes need no change, since the leading bits 0010 mean a PTS alone in both header
            // forms.
            std::copy(pts.begin(), pts.end(), bytes.begin() + static_cast<std::ptrdiff_t>(p + 15));
        } else {
            bytes[p + 19] = 0x0F;
        }
        ++rewritten;
    }
    // The first packet carries a stamp and the later ones do not, so at least two packets are
    // needed for both MPEG-1 header forms to be tried.
    ASSERT_GT(rewritten, 1);
    quavern::test::WriteBytes(made.pss, bytes);
    const std::string out = dir.File("out");
    auto r = RunCommand(Cli() + " movies --file " + ShellQuote(made.pss) + " --dest " + ShellQuote(out) + " 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string mkv = (std::filesystem::path(out) / "MONO.mkv").string();
    // CheckMovie expects MPEG-2 video, so the checks that matter for this movie are written out
    // here.
    EXPECT_EQ(Probe(mkv, "stream=codec_name"), "mpeg1video\nflac\n");
    // Decoded from the rewritten file, so Quavern's reader has to cope with the MPEG-1 headers as
    // well.
    std::vector<Bytes> ours = OurAudio(made.pss);
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_TRUE(FfmpegAudio(mkv, 0, dir.File("a.raw")) == ours[0]);
    std::istringstream starts(Probe(mkv, "stream=start_time"));
    std::string video, audio;
    std::getline(starts, video);
    std::getline(starts, audio);
    EXPECT_NEAR(std::atof(audio.c_str()) - std::atof(video.c_str()), kAudioDelay / 90000.0, 0.002);
}

// Sony sub-stream numbers a and b swapped in every Sony audio packet.
void SwapSonyNumbers(Bytes& pss, uint8_t a, uint8_t b) {
    for (size_t p = 0; p + 9 < pss.size(); ++p) {
        if (pss[p] != 0 || pss[p + 1] != 0 || pss[p + 2] != 1 || pss[p + 3] != 0xBD) continue;
        const size_t sub = p + 9 + pss[p + 8];
        // AC-3 packets share private stream 1 but carry another type byte, so they are passed
        // over. The size check comes first, which keeps the reads inside the buffer when a packet
        // is cut off at the end.
        if (sub + 4 > pss.size() || pss[sub] != 0xA0) continue;
        // The else matters: with two separate tests, a number just changed from a to b would be
        // changed straight back.
        if (pss[sub + 2] == a) {
            pss[sub + 2] = b;
        } else if (pss[sub + 2] == b) {
            pss[sub + 2] = a;
        }
    }
}

TEST_F(Movies, EveryAudioKindIsATrackInNumberOrderTitledByKind) {
    const MovieCase c{"KINDS.PSS", {{1, 32000, 0, 1.0}, {2, 44100, 0x100, 1.4}}, false};
    MakeOptions options;
    // These options replace the case's own audio settings. The maps put the MPEG audio ahead of
    // the AC-3 audio in the source, and the ac3 comparison further down relies on that to find
    // AC-3 as the second audio track of both files.
    options.audio = "-f lavfi -i sine=frequency=660:sample_rate=44100:duration=2 -f lavfi -i "
                    "sine=frequency=880:sample_rate=48000:duration=2 -map 0:v -map 1:a -map 2:a -c:a:0 mp2 -b:a:0 128k "
                    "-c:a:1 ac3";
    Made made = MakeMovie(c, dir.path(), options);
    ASSERT_EQ(made.error, "");
    // Sony stream 1 (the mono one, after the swap) comes first in the file.
    Bytes bytes = quavern::test::ReadBytes(made.pss);
    // MakeMovie wrote the mono stream as number 0 and ahead of the stereo one in the file. After
    // the swap the file order is 1, 0, so a tool that kept the order of appearance would be told
    // apart from one that sorts by number.
    SwapSonyNumbers(bytes, 0, 1);
    quavern::test::WriteBytes(made.pss, bytes);
    const std::string out = dir.File("out");
    auto r = RunCommand(Cli() + " movies --file " + ShellQuote(made.pss) + " --dest " + ShellQuote(out) + " 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string mkv = (std::filesystem::path(out) / "KINDS.mkv").string();
    EXPECT_EQ(Probe(mkv, "stream=codec_name"), "mpeg2video\nmp2\nac3\nflac\nflac\n");
    // The numbers count within a kind and start at 0 for each, so the third and fourth audio
    // tracks are again 0 and 1.
    EXPECT_EQ(Probe(mkv, "stream_tags=title", "-select_streams a"), "MPEG audio 0\nAC-3 0\nSony ADPCM 0\nSony ADPCM 1\n");
    // Both generated tones are mono. The Sony entries show the swap: number 0 is now the stereo
    // stream at 44100 Hz and number 1 the mono one at 32000 Hz.
    EXPECT_EQ(Probe(mkv, "stream=sample_rate,channels", "-select_streams a"), "44100|1\n48000|1\n44100|2\n32000|1\n");
    EXPECT_EQ(VideoElementary(mkv, dir.File("a.m2v")), VideoElementary(made.source, dir.File("b.m2v")));
    // The AC-3 frames are copied as they are.
    auto ac3 = [&](const std::string& path, const std::string& to) {
        EXPECT_EQ(RunCommand("ffmpeg -nostdin -v error -y -i " + ShellQuote(path) + " -map 0:a:1 -c copy -f ac3 " +
                             ShellQuote(to)).exitCode, 0);
        return quavern::test::ReadBytes(to);
    };
    const Bytes copied = ac3(mkv, dir.File("a.ac3"));
    // Two failed copies would both be empty and so equal. This rules that out before the
    // comparison.
    EXPECT_FALSE(copied.empty());
    EXPECT_TRUE(copied == ac3(made.source, dir.File("b.ac3")));
    // Sony stream 0 (stereo, found second) is the first Sony track, bit for bit.
    std::vector<Bytes> ours = OurAudio(made.pss);
    ASSERT_EQ(ours.size(), 2u);
    // Tracks 0 and 1 are the MPEG and AC-3 audio. OurAudio lists streams as they appear in the
    // file, mono first, so the stereo stream on track 2 is its second entry.
    EXPECT_TRUE(FfmpegAudio(mkv, 2, dir.File("s0.raw")) == ours[1]);
    EXPECT_TRUE(FfmpegAudio(mkv, 3, dir.File("s1.raw")) == ours[0]);
}

// PCM loses nothing when it is stored, so the result can be compared with the generated samples
// themselves. The ADPCM tests have to take Quavern's decoding as their reference. Samples left in
// the wrong byte order would fail the comparison.
TEST_F(Movies, SonyPcmOfEitherByteOrderIsStoredAsItsSamples) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const MovieCase c{"PCM.PSS", {{1, 32000, 0, 1.0}}, false};
        MakeOptions options;
        options.sony = quavern::FMT_SS2_PCM;
        options.bigEndian = bigEndian;
        testsupport::TempDir work;
        Made made = MakeMovie(c, work.path(), options);
        ASSERT_EQ(made.error, "");
        const std::string out = work.File("out");
        auto r = RunCommand(Cli() + " movies --file " + ShellQuote(made.pss) + " --dest " + ShellQuote(out) + " 2>&1");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const std::string mkv = (std::filesystem::path(out) / "PCM.mkv").string();
        EXPECT_EQ(Probe(mkv, "stream_tags=title", "-select_streams a"),
                  std::string(bigEndian ? "Sony PCM big-endian 0\n" : "Sony PCM 0\n"));
        // The samples the stream was made of, as ffmpeg decodes them from the FLAC track.
        auto pcm = testsupport::Sweep(200, 3000, 32000, 1.0, 1);
        const Bytes samples = quavern::test::AsBytes(pcm);
        EXPECT_TRUE(FfmpegAudio(mkv, 0, work.File("a.raw")) == samples);
    }
}

TEST_F(Movies, VideoKeepsItsAspectAndFieldOrderAndIsMarkedLimitedRange) {
    const std::string source = dir.File("INTERLACED.PSS");
    auto r = RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=720x480:rate=30000/1001:duration=1 "
                        "-vf setdar=4/3 -flags +ilme+ildct -top 1 -c:v mpeg2video -f vob " + ShellQuote(source) + " 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string entries = "stream=display_aspect_ratio,field_order";
    // Checks the source first. If ffmpeg had not made it interlaced at 4:3, the comparison of the
    // movie below would prove nothing.
    ASSERT_EQ(Probe(source, entries), "4:3|tt\n");
    const std::string out = dir.File("out");
    r = RunCommand(Cli() + " movies --file " + ShellQuote(source) + " --dest " + ShellQuote(out) + " 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string mkv = (std::filesystem::path(out) / "INTERLACED.mkv").string();
    // ffprobe prints the colour range before the field order.
    EXPECT_EQ(Probe(mkv, entries + ",color_range"), "4:3|tv|tt\n");
}

TEST_F(Movies, SonyAudioOfJoinedStreamsPlaysOnInItsPlaceAndOtherKindsAreNamed) {
    // Three movies joined at their program end codes: the second carries the first's kind of
    // audio (other interleave and length), the third mono audio that cannot go on in a stereo track.
    const MovieCase second = {"OTHER.PSS", {{2, 48000, 0x100, 1.0}}, false};
    std::vector<Made> made;
    for (const MovieCase* c : {&kCases[1], &second, &kCases[0]}) {
        made.push_back(MakeMovie(*c, dir.path()));
        ASSERT_EQ(made.back().error, "");
    }
    Bytes joined;
    for (const Made& m : made) {
        const Bytes part = quavern::test::ReadBytes(m.pss);
        joined.insert(joined.end(), part.begin(), part.end());
    }
    // The third part starts right behind the second one's end code, and the tool names that byte
    // in its message. Counting back from the end of the joined stream gives it without adding up
    // the other parts.
    const size_t thirdAt = joined.size() - quavern::test::ReadBytes(made[2].pss).size();
    const std::string input = dir.File("JOINED.PSS");
    quavern::test::WriteBytes(input, joined);
    const std::string out = dir.File("out");
    auto r = RunCommand(Cli() + " movies --file " + ShellQuote(input) + " --dest " + ShellQuote(out) + " 2>" + ShellQuote(dir.File("err")));
    // The mono audio of the third part is missing from the movie, yet the code is 0: the stereo
    // track itself is there, so the loss is reported as a message and not as a stream left out.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string err = ReadText(dir.File("err"));
    EXPECT_NE(err.find("reelhound-cli: JOINED.mkv: Sony audio stream 0 of the stream joined at byte " + std::to_string(thirdAt) +
                       " is not read: its ADPCM 22050 Hz 1 ch differs from the ADPCM 48000 Hz 2 ch before the end code"),
              std::string::npos) << err;
    EXPECT_EQ(err.find("OTHER"), std::string::npos) << err;
    const std::string mkv = (std::filesystem::path(out) / "JOINED.mkv").string();
    // The reference is decoded from each part on its own, before joining. at(0) throws if a part
    // gave no stream, which fails the test instead of reading past an empty vector.
    const Bytes first = OurAudio(made[0].pss).at(0), then = OurAudio(made[1].pss).at(0);
    const Bytes audio = FfmpegAudio(mkv, 0, dir.File("a.raw"));
    // Each part's audio bit for bit, the second 0.1 s after the second part's first picture as the
    // first after the first's; silence between them.
    ASSERT_GT(audio.size(), first.size() + then.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), audio.begin()));
    // Compared from the back, because the length of the silence between the two parts is not fixed
    // in advance and is worked out from what is left over.
    EXPECT_TRUE(std::equal(then.rbegin(), then.rend(), audio.rbegin()));
    const size_t gapBytes = audio.size() - first.size() - then.size();
    EXPECT_TRUE(std::all_of(audio.begin() + static_cast<std::ptrdiff_t>(first.size()),
                            audio.end() - static_cast<std::ptrdiff_t>(then.size()), [](uint8_t b) { return b == 0; }));
    std::istringstream text(Probe(mkv, "frame=pts_time", "-select_streams v:0"));
    std::vector<double> pictures;
    std::string value;
    while (std::getline(text, value)) pictures.push_back(std::atof(value.c_str()));
    // 50 pictures from each of the three parts. Entry 50 is therefore the first picture of the
    // second part, which the timing check below relies on.
    ASSERT_EQ(pictures.size(), 150u);
    const double audioStart = std::atof(Probe(mkv, "stream=start_time", "-select_streams a:0").c_str());
    EXPECT_NEAR(audioStart - pictures[0], kAudioDelay / 90000.0, 0.002);
    // A stereo sample of 16 bits takes 4 bytes, so the bytes ahead of the second part's audio
    // divided by 4 and by 48000 give its distance from the track's start in seconds.
    const double secondStart = audioStart + static_cast<double>((first.size() + gapBytes) / 4) / 48000;
    EXPECT_NEAR(secondStart - pictures[50], kAudioDelay / 90000.0, 0.002);
    // Each join may add a short gap, since a part begins after the latest end of any stream before
    // it. The limit is wider than for a single movie for that reason.
    EXPECT_NEAR(Duration(mkv), 3 * Duration(made[0].source), 0.15);
}

TEST_F(Movies, StreamsThatRestartTheirClocksPlayOnReStamped) {
    // Two ffmpeg streams joined, as a file that runs into the next one (or a row that starts in the
    // middle of a stream) gives them: the second part's clock starts again from its beginning.
    std::vector<std::string> parts;
    for (const char* part : {"first", "second"}) {
        parts.push_back(dir.File(std::string(part) + ".mpg"));
        auto r = RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=2 -f lavfi "
                            "-i sine=frequency=440:sample_rate=44100:duration=2 -c:v mpeg2video -q:v 3 -c:a mp2 -f vob " +
                            ShellQuote(parts.back()) + " 2>&1");
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    Bytes joined = quavern::test::ReadBytes(parts[0]), second = quavern::test::ReadBytes(parts[1]);
    joined.insert(joined.end(), second.begin(), second.end());
    const std::string input = dir.File("JOINED.PSS");
    quavern::test::WriteBytes(input, joined);
    const std::string out = dir.File("restarted");
    auto r = RunCommand(Cli() + " movies --file " + ShellQuote(input) + " --dest " + ShellQuote(out) + " 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string mkv = (std::filesystem::path(out) / "JOINED.mkv").string();
    // Every picture of both parts, one frame (40 ms) after the other; the second part starts after
    // the end of the first one's audio (at most one 26 ms MPEG audio frame after its video), so
    // its pictures keep their place against its audio.
    std::istringstream text(Probe(mkv, "frame=pts_time", "-select_streams v:0"));
    std::vector<double> times;
    std::string value;
    while (std::getline(text, value)) times.push_back(std::atof(value.c_str()));
    ASSERT_EQ(times.size(), 100u);
    for (size_t i = 0; i < times.size(); ++i) {
        // Times are measured from the first picture of the part a picture belongs to, so the gap
        // at the join does not count against the second part. The two checks after the loop bound
        // that gap.
        const size_t from = i < 50 ? 0 : 50;
        EXPECT_NEAR(times[i] - times[from], 0.04 * static_cast<double>(i - from), 0.0015) << i;
    }
    EXPECT_GE(times[50] - times[49], 0.04 - 0.0015);
    EXPECT_LE(times[50] - times[49], 0.04 + 0.027);
    Bytes video = VideoElementary(parts[0], dir.File("1.m2v")), more = VideoElementary(parts[1], dir.File("2.m2v"));
    video.insert(video.end(), more.begin(), more.end());
    // The pictures have to be the same as in the two sources one after the other: moving the
    // stamps must not drop or alter any coded data at the join.
    EXPECT_TRUE(VideoElementary(mkv, dir.File("joined.m2v")) == video);
    // The audio goes on too: two seconds of each part.
    std::istringstream audio(Probe(mkv, "packet=pts_time", "-select_streams a:0"));
    std::vector<double> audioTimes;
    while (std::getline(audio, value)) audioTimes.push_back(std::atof(value.c_str()));
    ASSERT_FALSE(audioTimes.empty());
    // Strictly rising, so the second part's audio neither steps back nor lands on the time of the
    // first part's last packet.
    for (size_t i = 1; i < audioTimes.size(); ++i) EXPECT_GT(audioTimes[i], audioTimes[i - 1]) << i;
    EXPECT_NEAR(audioTimes.back() - audioTimes.front(), 4.0, 0.1);
    EXPECT_NEAR(Duration(mkv), 4.0, 0.1);
}

}  // namespace

namespace {

// The movies of kCases made once, for the disc tests.
struct Sources {
    // Holds root/MOVIE, which the tests turn into disc images, next to the reference streams that
    // must stay out of them.
    testsupport::TempDir dir;
    std::vector<Made> made;
    // Empty when all the cases were made; otherwise the message of the last one that failed. Tests
    // check it before they use made.
    std::string error;
};

// The first caller pays for running ffmpeg and the others share the result. The object stays alive
// until the process ends, so the paths in it stay valid for later tests. Those tests must leave
// root and the streams in it unchanged.
Sources& MadeSources() {
    static Sources* sources = [] {
        auto* s = new Sources;
        std::filesystem::create_directories(s->dir.path() / "root" / "MOVIE");
        for (const MovieCase& c : kCases) {
            s->made.push_back(MakeMovie(c, s->dir.path() / "root" / "MOVIE"));
            if (!s->made.back().error.empty()) s->error = s->made.back().error;
            // The reference sources stay off the disc.
            std::filesystem::rename(s->made.back().source, s->dir.File(c.file + ".src.mpg"));
            // The stored path has to follow the file that was just moved, because CheckMovie opens
            // the source through it.
            s->made.back().source = s->dir.File(c.file + ".src.mpg");
            // With the encoded .ss2 files gone, the folder holds exactly the movie files of
            // kCases. The disc tests count on that when they compare numbers of movies, rows and
            // names.
            for (size_t i = 0; i < c.sony.size(); ++i) std::filesystem::remove(s->dir.path() / "root" / "MOVIE" / (c.file + std::to_string(i) + ".ss2"));
        }
        return s;
    }();
    return *sources;
}

TEST_F(Movies, DiscImageBecomesMoviesNamedAfterTheirFiles) {
    Sources& s = MadeSources();
    ASSERT_EQ(s.error, "");
    std::string iso = dir.File("disc.iso");
    auto made = RunCommand("xorriso -as mkisofs -quiet -o " + ShellQuote(iso) + " " + ShellQuote((s.dir.path() / "root").string()) + " 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // The two search methods have to lead to the same movies, so both results go through the same
    // checks, each in a folder of its own.
    for (const char* method : {"1", "2"}) {
        SCOPED_TRACE(method);
        std::string out = dir.File(std::string("out") + method);
        auto r = RunCommand(Cli() + " movies " + ShellQuote(iso) + " --method " + method + " --dest " + ShellQuote(out) + " 2>/dev/null");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        for (size_t i = 0; i < std::size(kCases); ++i) {
            std::string mkv = (std::filesystem::path(out) / (kCases[i].file + ".mkv")).string();
            CheckMovie(kCases[i], s.made[i], mkv, dir.path());
            EXPECT_NE(r.output.find(kCases[i].file + ".mkv "), std::string::npos) << r.output;
        }
        // Only the movies are left: no extracted stream, no .part file.
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(out)) {
            EXPECT_EQ(entry.path().extension(), ".mkv") << entry.path();
            ++files;
        }
        // CheckMovie has looked at each expected movie already. The count adds that there is no
        // further one, such as a stream found twice.
        EXPECT_EQ(files, std::size(kCases));
    }
}

TEST_F(Movies, WithoutFileSystemMoviesTakeTheSectorNamesAndListsWork) {
    Sources& s = MadeSources();
    ASSERT_EQ(s.error, "");
    // Two streams at sectors 3 and 300 (offset 100) of a disc with no volume descriptor.
    Bytes disc(3 * 2048, 0);
    Bytes stereo = quavern::test::ReadBytes(s.made[1].pss), two = quavern::test::ReadBytes(s.made[2].pss);
    disc.insert(disc.end(), stereo.begin(), stereo.end());
    // The resize that follows would cut the first stream short if it reached past sector 300. A
    // longer test movie would need a higher sector here and in the expected names.
    ASSERT_LT(disc.size(), 300u * 2048);
    // 100 bytes into sector 300, so the second stream does not start on a sector boundary and its
    // offset has to be found and used.
    disc.resize(300 * 2048 + 100, 0);
    disc.insert(disc.end(), two.begin(), two.end());
    // Rounds up to whole sectors and leaves at least one full sector of zeros behind the stream,
    // so that it does not end exactly with the image.
    disc.resize((disc.size() / 2048 + 2) * 2048, 0);
    std::string image = dir.File("bare.iso");
    quavern::test::WriteBytes(image, disc);
    // Sectors count from 0, so the last one is one less than their number. It is passed with
    // --last because this image has no volume descriptor that could give its size.
    std::string last = std::to_string(disc.size() / 2048 - 1);
    std::string out = dir.File("bare");
    auto r = RunCommand(Cli() + " movies " + ShellQuote(image) + " --method 2 --last " + last + " --dest " + ShellQuote(out) + " 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Without a file system there is no file name to use, so the movie is named after the sector
    // and the offset at which its stream starts.
    CheckMovie(kCases[1], s.made[1], (std::filesystem::path(out) / "stream_3_0.mkv").string(), dir.path());
    CheckMovie(kCases[2], s.made[2], (std::filesystem::path(out) / "stream_300_100.mkv").string(), dir.path());

    // The rows of a list file written by search give the same movies.
    std::string list = dir.File("found.fls");
    ASSERT_EQ(RunCommand(Cli() + " search " + ShellQuote(image) + " --method 2 --last " + last + " --list " + ShellQuote(list) + " >/dev/null 2>&1").exitCode, 0);
    std::string fromList = dir.File("listed");
    r = RunCommand(Cli() + " movies " + ShellQuote(image) + " --list " + ShellQuote(list) + " --dest " + ShellQuote(fromList) + " 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Comparing whole files also asks that nothing in a movie changes from run to run. An
    // identifier or a time of writing that varied would make this fail although the streams were
    // equal.
    for (const char* name : {"stream_3_0.mkv", "stream_300_100.mkv"}) {
        EXPECT_EQ(quavern::test::ReadBytes((std::filesystem::path(out) / name).string()),
                  quavern::test::ReadBytes((std::filesystem::path(fromList) / name).string())) << name;
    }
}

TEST_F(Movies, StreamsOutsideAnyFileAreNamedBySectorAndCounted) {
    Sources& s = MadeSources();
    ASSERT_EQ(s.error, "");
    // A disc with one movie file, and a second stream past the end of its volume.
    testsupport::TempDir root;
    std::filesystem::create_directories(root.path() / "MOVIE");
    quavern::test::WriteBytes((root.path() / "MOVIE" / "STEREO.PSS").string(), quavern::test::ReadBytes(s.made[1].pss));
    const std::string iso = dir.File("disc.iso");
    auto made = RunCommand("xorriso -as mkisofs -quiet -o " + ShellQuote(iso) + " " + ShellQuote(root.path().string()) + " 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    Bytes disc = quavern::test::ReadBytes(iso);
    // Ten sectors past the end of the image, where the volume descriptor knows of nothing. The gap
    // is filled with zeros, so the stream cannot pass for the tail of the movie file.
    const size_t sector = disc.size() / 2048 + 10;
    disc.resize(sector * 2048, 0);
    const Bytes two = quavern::test::ReadBytes(s.made[2].pss);
    disc.insert(disc.end(), two.begin(), two.end());
    disc.resize((disc.size() / 2048 + 2) * 2048, 0);
    quavern::test::WriteBytes(iso, disc);
    const std::string out = dir.File("out");
    auto r = RunCommand(Cli() + " movies " + ShellQuote(iso) + " --method 2 --last " + std::to_string(disc.size() / 2048 - 1) +
                        " --dest " + ShellQuote(out) + " 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    CheckMovie(kCases[1], s.made[1], (std::filesystem::path(out) / "STEREO.PSS.mkv").string(), dir.path());
    // The name carries the sector alone, since the stream starts on a sector boundary, and has
    // another form than on a disc without a file system, where it would begin with stream_.
    const std::string lba = "LBA" + std::to_string(sector) + ".mkv";
    CheckMovie(kCases[2], s.made[2], (std::filesystem::path(out) / lba).string(), dir.path());
    // The line break in front makes sure that the name starts a row of the report and is not just
    // mentioned somewhere in it.
    EXPECT_NE(r.output.find("\n" + lba + " "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n2 movies (1 outside any disc file, named LBA<sector>), "), std::string::npos) << r.output;
}

TEST_F(Movies, BadInputFailsClearlyAndLeavesNothing) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}},
        {"empty", Bytes{}},
        {"zeros", Bytes(20000, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string input = dir.File(std::string(c.what) + ".mpg");
        quavern::test::WriteBytes(input, c.bytes);
        std::string out = dir.File(std::string("bad_") + c.what);
        auto r = RunCommand(Cli() + " movies --file " + ShellQuote(input) + " --dest " + ShellQuote(out) + " 2>&1");
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("reelhound-cli: "), std::string::npos) << r.output;
        // The destination folder has been made by now, but neither a movie nor a .part file may be
        // left in it. An input that does not open at all is stopped earlier and leaves no folder.
        EXPECT_TRUE(std::filesystem::is_empty(out)) << r.output;
        // The input must be the same bytes as before, also after a failure.
        EXPECT_EQ(quavern::test::ReadBytes(input), c.bytes);
    }
    // Wrong command lines.
    for (const char* line : {"movies --dest x", "movies --file a.mpg", "movies disc.iso --file a.mpg --dest x",
                             "movies disc.iso --list a.fls --first 3 --dest x"}) {
        // Exit code 2 is for a command line that makes no sense: no input, no destination, or
        // options that exclude each other. It differs from the 1 given for input that fails.
        EXPECT_EQ(RunCommand(Cli() + " " + line + " 2>&1").exitCode, 2) << line;
    }
}

}  // namespace

namespace {

TEST_F(Movies, DamagedChdReadsAreReportedWithTheImagesReason) {
    Sources& s = MadeSources();
    ASSERT_EQ(s.error, "");
    // The fixture's own check does not ask for chdman, because no other test needs it. Skipping
    // here leaves the rest running on a machine without it.
    if (!testsupport::ToolAvailable("chdman")) GTEST_SKIP() << "chdman not installed";
    const std::string iso = dir.File("disc.iso"), chd = dir.File("disc.chd");
    auto made = RunCommand("xorriso -as mkisofs -quiet -o " + ShellQuote(iso) + " " + ShellQuote((s.dir.path() / "root").string()) + " 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // A hunk of 8192 bytes holds four sectors of 2048, so one damaged hunk makes several sectors
    // unreadable together.
    made = RunCommand("chdman createraw -hs 8192 -us 2048 -i " + ShellQuote(iso) + " -o " + ShellQuote(chd) + " 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // One byte flipped in the middle of the file, inside a hunk of movie data: its check fails.
    Bytes bytes = quavern::test::ReadBytes(chd);
    // Flipping all bits of the byte is certain to change it. The middle of the file is taken
    // because the movies make up most of the image, away from the header at the front.
    bytes[bytes.size() / 2] ^= 0xFF;
    quavern::test::WriteBytes(chd, bytes);
    const std::string out = dir.File("out");
    auto r = RunCommand(Cli() + " movies " + ShellQuote(chd) + " --dest " + ShellQuote(out) + " 2>" + ShellQuote(dir.File("err")));
    const std::string err = ReadText(dir.File("err"));
    EXPECT_EQ(r.exitCode, 1) << r.output << err;
    // The search's failed reads as search reports them, and the movie's, each with the hunk.
    const size_t searched = err.find("reelhound-cli: sector reads failed, zeros used instead: ");
    ASSERT_NE(searched, std::string::npos) << err;
    // The reason has to stand on the same line as the message. When it is absent, find gives npos
    // and the comparison fails.
    EXPECT_LT(err.find("(Hunk ", searched), err.find('\n', searched)) << err;
    const size_t movie = r.output.find("failed: cannot read sector ");
    ASSERT_NE(movie, std::string::npos) << r.output;
    EXPECT_LT(r.output.find(" of the disc image (Hunk ", movie), r.output.find('\n', movie)) << r.output;
    // A search alone has to report the damage through its exit code too, although it puts zeros in
    // place of the unreadable sectors and goes on.
    auto search = RunCommand(Cli() + " search " + ShellQuote(chd) + " >/dev/null 2>&1");
    EXPECT_EQ(search.exitCode, 1);
}

TEST_F(Movies, InputsThatDoNotOpenGiveTheReasonAndLeaveNoFolder) {
    const std::string missing = dir.File("missing.pss"), out = dir.File("never");
    struct Case {
        std::string line;
        std::string message;
    };
    const Case cases[] = {
        {" movies --file " + ShellQuote(missing) + " --dest " + ShellQuote(out), "cannot open " + missing + " (No such file or directory)"},
        {" movies " + ShellQuote(missing) + " --dest " + ShellQuote(out),
         "cannot open the disc image " + missing + " (No such file or directory)"},
        {" ls " + ShellQuote(missing), "cannot open the disc image " + missing + " (No such file or directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto r = RunCommand(Cli() + c.line + " 2>&1");
        EXPECT_EQ(r.exitCode, 1);
        // Compared as a whole and not searched, so an additional line or a second message for the
        // same cause would fail the test.
        EXPECT_EQ(r.output, "reelhound-cli: " + c.message + "\n");
        // The input has to be opened before the destination is created, or a mistyped name would
        // leave an empty folder behind.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

}  // namespace

namespace {

TEST_F(Movies, DualLayerDiscsGiveTheMoviesOfBothLayers) {
    Sources& s = MadeSources();
    ASSERT_EQ(s.error, "");
    // Two xorriso images joined at the first one's volume size, each with one movie.
    auto image = [&](const std::string& name, size_t movie, const std::string& label) {
        testsupport::TempDir root;
        std::filesystem::create_directories(root.path() / "MOVIE");
        quavern::test::WriteBytes((root.path() / "MOVIE" / kCases[movie].file).string(), quavern::test::ReadBytes(s.made[movie].pss));
        const std::string iso = dir.File(name);
        auto made = RunCommand("xorriso -as mkisofs -quiet -V " + label + " -o " + ShellQuote(iso) + " " +
                               ShellQuote(root.path().string()) + " 2>&1");
        EXPECT_EQ(made.exitCode, 0) << made.output;
        return quavern::test::ReadBytes(iso);
    };
    Bytes disc = image("0.iso", 1, "FIRST"), second = image("1.iso", 2, "SECOND");
    // The volume descriptor is in sector 16 and gives the volume's size in sectors from byte 80
    // on, lowest byte first. Bytes 2C 01 00 mean 300. Three of the four bytes suffice for images
    // this small.
    const size_t layerBreak = disc[16 * 2048 + 80] | disc[16 * 2048 + 81] << 8 | disc[16 * 2048 + 82] << 16;
    // The second layer has to begin exactly at the first volume's size, so the image is padded or
    // cut to that length before the second one is appended.
    disc.resize(layerBreak * 2048, 0);
    disc.insert(disc.end(), second.begin(), second.end());
    const std::string iso = dir.File("dual.iso");
    quavern::test::WriteBytes(iso, disc);

    auto ls = RunCommand(Cli() + " ls " + ShellQuote(iso) + " 2>&1");
    EXPECT_EQ(ls.exitCode, 0) << ls.output;
    const size_t layer = ls.output.find("Layer 1 from sector " + std::to_string(layerBreak) + ": SECOND (");
    ASSERT_NE(layer, std::string::npos) << ls.output;
    // The position of the layer line splits the listing: files of the first layer come before it
    // and those of the second after it.
    EXPECT_LT(ls.output.find("MOVIE/STEREO.PSS"), layer) << ls.output;
    EXPECT_GT(ls.output.find("MOVIE/TWO.PSS"), layer) << ls.output;

    const std::string out = dir.File("out");
    auto r = RunCommand(Cli() + " movies " + ShellQuote(iso) + " --dest " + ShellQuote(out) + " 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    CheckMovie(kCases[1], s.made[1], (std::filesystem::path(out) / "STEREO.PSS.mkv").string(), dir.path());
    CheckMovie(kCases[2], s.made[2], (std::filesystem::path(out) / "TWO.PSS.mkv").string(), dir.path());

    // extract --names names the second layer's stream after its file too.
    const std::string list = dir.File("found.fls");
    // The last sector is given so that the search covers both images; the first volume's own size
    // would end it at the layer break.
    ASSERT_EQ(RunCommand(Cli() + " search " + ShellQuote(iso) + " --last " + std::to_string(disc.size() / 2048 - 1) +
                         " --list " + ShellQuote(list) + " >/dev/null 2>&1").exitCode, 0);
    const std::string named = dir.File("named");
    std::filesystem::create_directories(named);
    r = RunCommand(Cli() + " extract " + ShellQuote(iso) + " --list " + ShellQuote(list) + " --names --dest " +
                   ShellQuote(named + "/") + " 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(named) / "STEREO.PSS.mpg"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(named) / "TWO.PSS.mpg"));
}

}  // namespace

namespace {

// Each line one JSON object as Python's parser reads it; the objects' "summary" values in order.
std::string JsonSummaries(const std::string& lines, const testsupport::TempDir& dir) {
    const std::string path = dir.File("lines.json");
    testsupport::WriteWholeFile(path, lines.data(), lines.size());
    auto r = RunCommand("python3 -c 'import sys, json\n"
                        "for line in open(sys.argv[1]):\n"
                        "    o = json.loads(line)\n"
                        "    print(o.get(\"summary\", \"-\"), o.get(\"status\", \"-\"), o.get(\"images\", \"-\"))' " +
                        ShellQuote(path) + " 2>&1");
    // A line that is not valid JSON makes Python fail, and the text returned then matches none of
    // the expected counts while still showing Python's message in the test output.
    return r.exitCode == 0 ? r.output : "not JSON: " + r.output;
}

TEST_F(Movies, FoldersOfImagesBecomeASubfolderEachAndRerunsSkipWhatIsComplete) {
    Sources& s = MadeSources();
    ASSERT_EQ(s.error, "");
    testsupport::TempDir root;
    std::filesystem::create_directories(root.path() / "MOVIE");
    quavern::test::WriteBytes((root.path() / "MOVIE" / "STEREO.PSS").string(), quavern::test::ReadBytes(s.made[1].pss));
    const std::filesystem::path folder = dir.path() / "library";
    std::filesystem::create_directories(folder);
    const std::string iso = (folder / "first.iso").string();
    auto made = RunCommand("xorriso -as mkisofs -quiet -o " + ShellQuote(iso) + " " + ShellQuote(root.path().string()) + " 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // The same disc as raw sectors behind a cue sheet (the file it names, whatever its name, is no
    // image of its own), and as a file that is no image at all.
    const Bytes data = quavern::test::ReadBytes(iso);
    Bytes raw;
    for (size_t sector = 0; sector < data.size() / 2048; ++sector) {
        // Twelve sync bytes, a three-byte address and the mode byte 1. With 2048 bytes of data and
        // 288 behind them that makes the 2352 bytes the cue sheet announces. The address is the
        // same in each sector, so the reader has to go by position.
        const uint8_t head[16] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 2, 0, 1};
        raw.insert(raw.end(), head, head + 16);
        raw.insert(raw.end(), data.begin() + static_cast<std::ptrdiff_t>(sector * 2048),
                   data.begin() + static_cast<std::ptrdiff_t>(sector * 2048 + 2048));
        raw.insert(raw.end(), 288, 0);
    }
    quavern::test::WriteBytes((folder / "Second Disc (Track 1).bin").string(), raw);
    const std::string cue = "FILE \"Second Disc (Track 1).bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n";
    testsupport::WriteWholeFile((folder / "second.cue").string(), cue.data(), cue.size());
    quavern::test::WriteBytes((folder / "third.iso").string(), data);
    // A file that is neither an image nor a cue sheet. If it were taken for one, the counts of
    // folders and images below would be higher than 3.
    testsupport::WriteWholeFile((folder / "notes.txt").string(), "not a disc", 10);

    const std::string out = dir.File("movies");
    auto r = RunCommand(Cli() + " movies " + ShellQuote(folder.string()) + " --dest " + ShellQuote(out) + " -j 2 2>&1");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* image : {"first", "second", "third"}) {
        CheckMovie(kCases[1], s.made[1], (std::filesystem::path(out) / image / "STEREO.PSS.mkv").string(), dir.path());
        // The second letter tells the images apart: of the three names just "second" has an e
        // there, and it is the one opened through its cue sheet. The report has to show that .cue
        // path and not the .bin file behind it.
        EXPECT_NE(r.output.find("== " + (folder / (std::string(image) + (image[1] == 'e' ? ".cue" : ".iso"))).string() + "\n"),
                  std::string::npos) << r.output;
    }
    // Three folders and nothing else: neither the .bin file nor the text file got one of its own.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 3);
    EXPECT_NE(r.output.find("Total: 3 images (0 failed), 3 movies (0 failed, 0 without some audio, 0 already complete), "),
              std::string::npos) << r.output;

    // A rerun after a cut one: the complete movies stay as they are, the missing one is made.
    const std::filesystem::path redo = std::filesystem::path(out) / "third" / "STEREO.PSS.mkv";
    std::filesystem::remove(redo);
    // The time of the first image's movie is noted before the second run. If it is unchanged
    // afterwards, the movie was recognised as complete and not written again.
    const auto kept = std::filesystem::last_write_time(std::filesystem::path(out) / "first" / "STEREO.PSS.mkv");
    r = RunCommand(Cli() + " movies " + ShellQuote(folder.string()) + " --dest " + ShellQuote(out) + " --json 2>/dev/null");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(std::filesystem::last_write_time(std::filesystem::path(out) / "first" / "STEREO.PSS.mkv"), kept);
    CheckMovie(kCases[1], s.made[1], redo.string(), dir.path());
    // Per image a movie and its summary, in the order the images end; then the folder's.
    const std::string summaries = JsonSummaries(r.output, dir);
    // Three images give a movie line and a summary line each, and the folder's summary makes the
    // seventh.
    EXPECT_EQ(std::count(summaries.begin(), summaries.end(), '\n'), 7) << summaries;
    // Searched from the end, so this also shows that the folder's summary is the last line. Its
    // status prints as a dash because it has none, and 3 is the number of images.
    EXPECT_EQ(summaries.substr(summaries.rfind("folder")), "folder - 3\n") << summaries;
    size_t skipped = 0, ok = 0;
    // Movie lines have no summary value and so print a dash before their status. Stepping on by
    // one after each match keeps the search from finding the same place again.
    for (size_t at = 0; (at = summaries.find("- skipped", at)) != std::string::npos; ++at) ++skipped;
    for (size_t at = 0; (at = summaries.find("- ok", at)) != std::string::npos; ++at) ++ok;
    EXPECT_EQ(skipped, 2u) << summaries;
    EXPECT_EQ(ok, 1u) << summaries;
}

TEST_F(Movies, SearchAndLsGiveJsonLinesForScripts) {
    Sources& s = MadeSources();
    ASSERT_EQ(s.error, "");
    const std::string iso = dir.File("disc.iso");
    auto made = RunCommand("xorriso -as mkisofs -quiet -o " + ShellQuote(iso) + " " + ShellQuote((s.dir.path() / "root").string()) + " 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // The same rows as the text output's list lines, and the same files as ls shows.
    auto text = RunCommand(Cli() + " search " + ShellQuote(iso) + " 2>/dev/null");
    auto json = RunCommand(Cli() + " search " + ShellQuote(iso) + " --json 2>/dev/null");
    ASSERT_EQ(json.exitCode, 0);
    const std::string path = dir.File("rows.json");
    testsupport::WriteWholeFile(path, json.output.data(), json.output.size());
    // The script prints each JSON object in the layout of a list row: the quoted key, sector,
    // offset and length, then the file and the offset in it behind tabs. The two outputs can then
    // be compared as text.
    auto rows = RunCommand("python3 -c 'import sys, json\n"
                           "for line in open(sys.argv[1]):\n"
                           "    o = json.loads(line)\n"
                           "    print(\"\\\"%s\\\",%d,%d,%d\\t%s\\t%d\" % (o[\"key\"], o[\"sector\"], o[\"offset\"], o[\"length\"], "
                           "o[\"file\"], o[\"fileOffset\"]))' " + ShellQuote(path));
    ASSERT_EQ(rows.exitCode, 0) << rows.output;
    std::string listed;
    std::istringstream lines(text.output);
    for (std::string line; std::getline(lines, line);) {
        // List rows open with a quotation mark, which tells them from the other lines of the text
        // output.
        if (!line.empty() && line[0] == '"') listed += line + "\n";
    }
    EXPECT_EQ(rows.output, listed);
    // One row per movie file. Without this, two empty outputs would pass the comparison above.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), static_cast<long>(std::size(kCases)));

    auto ls = RunCommand(Cli() + " ls " + ShellQuote(iso) + " --json 2>&1");
    ASSERT_EQ(ls.exitCode, 0) << ls.output;
    testsupport::WriteWholeFile(path, ls.output.data(), ls.output.size());
    auto files = RunCommand("python3 -c 'import sys, json\n"
                            "for line in open(sys.argv[1]):\n"
                            "    o = json.loads(line)\n"
                            "    print(o.get(\"path\", o.get(\"volume\")), o.get(\"stream\", \"\"), o.get(\"layer\", \"\"))' " +
                            ShellQuote(path));
    ASSERT_EQ(files.exitCode, 0) << files.output;
    // xorriso's default volume name, then the files in the directory's (name) order.
    std::vector<std::string> names;
    for (const MovieCase& c : kCases) names.push_back(c.file);
    // kCases is not in name order: MPA.PSS is its last entry but comes right after MONO.PSS in the
    // directory.
    std::sort(names.begin(), names.end());
    // The volume's object has neither a stream nor a layer value, so two empty fields leave the
    // two spaces at the end of its line.
    std::string expected = "ISOIMAGE  \n";
    for (const std::string& name : names) expected += "MOVIE/" + name + " yes 0\n";
    EXPECT_EQ(files.output, expected);

    // Joliet names beyond ASCII reach a script as the same characters.
    const std::filesystem::path joliet = s.dir.path() / "joliet" / "MOVIE";
    // Made beside root and not inside it, so this file does not get onto the disc images that
    // other tests build from the shared sources.
    std::filesystem::create_directories(joliet);
    // The name is given as UTF-8 bytes and mixes accented letters with a Chinese character, so
    // characters of two and of three bytes have to survive the way through the Joliet directory
    // and JSON.
    testsupport::WriteWholeFile((joliet / "\xC3\x89T\xC3\x89 \xE5\x90\x8D.PSS").string(), "x", 1);
    const std::string jolietIso = dir.File("joliet.iso");
    made = RunCommand("xorriso -as mkisofs -quiet -J -o " + ShellQuote(jolietIso) + " " + ShellQuote(joliet.parent_path().string()) + " 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    ls = RunCommand(Cli() + " ls " + ShellQuote(jolietIso) + " --json 2>&1");
    testsupport::WriteWholeFile(path, ls.output.data(), ls.output.size());
    // The script writes encoded bytes past Python's text output, so the result does not depend on
    // the locale the tests run in.
    files = RunCommand("python3 -c 'import sys, json\n"
                       "for line in open(sys.argv[1], encoding=\"utf-8\"):\n"
                       "    o = json.loads(line)\n"
                       "    if \"path\" in o: sys.stdout.buffer.write((o[\"path\"] + \"\\n\").encode())' " + ShellQuote(path));
    EXPECT_EQ(files.output, "MOVIE/\xC3\x89T\xC3\x89 \xE5\x90\x8D.PSS\n") << ls.output;

    // An image that does not open still gives a script its summary, with the message.
    const std::string missing = dir.File("missing.iso");
    auto none = RunCommand(Cli() + " movies " + ShellQuote(missing) + " --dest " + ShellQuote(dir.File("none")) + " --json 2>/dev/null");
    EXPECT_EQ(none.exitCode, 1);
    // The whole line is compared, so the order of the fields counts as well. The path is put in as
    // it is, which requires that the temporary folder's name has no character JSON would escape.
    EXPECT_EQ(none.output, "{\"summary\":\"source\",\"source\":\"" + missing + "\",\"error\":\"cannot open the disc image " + missing +
                               " (No such file or directory)\",\"exitCode\":1}\n");
}

}  // namespace
