// Previews of program streams made by ffmpeg, checked against ffmpeg's own decoding of the first
// picture, ffprobe's aspect and the streams' known lengths; damaged and cut streams give their text.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "reelhound/preview/preview_messages.h"
#include "reelhound/preview/stream_preview.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using reelhound::preview::MakePreview;
using reelhound::preview::StreamPreview;
using testsupport::RunCommand;
using testsupport::ShellQuote;
namespace msg = reelhound::preview::msg;

Bytes ReadFile(const std::string& path) {
    const std::vector<unsigned char> bytes = testsupport::ReadWholeFile(path);
    return Bytes(bytes.begin(), bytes.end());
}

// A reader over bytes in memory that counts how far it was asked to read.
struct MemoryStream {
    Bytes bytes;
    int64_t failFrom = -1;  // reads reaching this offset fail (-1: none)
    int64_t furthest = 0;
    media::mpeg::ProgramStreamWalker::ReadAt Reader() {
        return [this](int64_t offset, uint8_t* out, size_t size) -> int64_t {
            if (offset < 0 || offset > static_cast<int64_t>(bytes.size())) return -1;
            const int64_t n = std::min<int64_t>(static_cast<int64_t>(size), static_cast<int64_t>(bytes.size()) - offset);
            if (failFrom >= 0 && offset + n > failFrom) return -1;
            std::memcpy(out, bytes.data() + offset, static_cast<size_t>(n));
            furthest = std::max(furthest, offset + n);
            return n;
        };
    }
    StreamPreview Preview() { return MakePreview(Reader(), static_cast<int64_t>(bytes.size())); }
};

class StreamPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::ToolAvailable("ffmpeg") || !testsupport::ToolAvailable("ffprobe")) GTEST_SKIP() << "no ffmpeg";
    }
    // ffmpeg's program stream of a test picture; the file's path.
    std::string Make(const std::string& name, const std::string& options, const std::string& video = "testsrc") {
        const std::string path = dir_.File(name);
        const auto r = RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i " + video + " " + options + " " +
                                  ShellQuote(path) + " 2>&1");
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return path;
    }
    // ffmpeg's first picture of the file as raw bytes of the pixel format.
    Bytes FfmpegFirstPicture(const std::string& path, const std::string& format) {
        const std::string out = dir_.File("first." + format);
        const auto r = RunCommand("ffmpeg -nostdin -v error -y -i " + ShellQuote(path) + " -map 0:v:0 -frames:v 1 -f rawvideo -pix_fmt " +
                                  format + " " + ShellQuote(out) + " 2>&1");
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return ReadFile(out);
    }
    double ProbeAspect(const std::string& path) {
        const std::string text = RunCommand("ffprobe -v error -select_streams v:0 -show_entries stream=display_aspect_ratio -of csv=p=0 " +
                                            ShellQuote(path)).output;
        int num = 0, den = 0;
        if (std::sscanf(text.c_str(), "%d:%d", &num, &den) != 2 || den == 0) return 0.0;
        return static_cast<double>(num) / den;
    }
    testsupport::TempDir dir_;
};

struct PictureCase {
    const char* name;
    const char* source;   // lavfi input
    const char* options;  // codec, aspect and muxer
    double seconds;       // what the source lasts
    int width, height;
};

const PictureCase kPictures[] = {
    {"mpeg2.mpg", "testsrc=size=320x240:rate=25:duration=2", "-c:v mpeg2video -q:v 3 -f vob", 2.0, 320, 240},
    // Wide pixels, a frame rate of 30000/1001 and B-pictures.
    {"wide.mpg", "testsrc=size=352x240:rate=30000/1001:duration=1.5", "-c:v mpeg2video -bf 2 -aspect 16:9 -f vob", 1.5, 352, 240},
    {"mpeg1.mpg", "testsrc=size=160x120:rate=25:duration=1,noise=alls=20:allf=t", "-c:v mpeg1video -f mpeg", 1.0, 160, 120},
    // Longer than the tail that is read, in DVD packs with navigation packets between them.
    {"dvd.mpg", "testsrc=size=640x448:rate=25:duration=5", "-c:v mpeg2video -b:v 4M -aspect 4:3 -f dvd", 5.0, 640, 448},
};

TEST_F(StreamPreviewTest, TheFirstPictureIsFfmpegsFirstPicture) {
    for (const PictureCase& c : kPictures) {
        SCOPED_TRACE(c.name);
        const std::string path = Make(c.name, c.options, c.source);
        MemoryStream stream{ReadFile(path)};
        const StreamPreview preview = stream.Preview();
        ASSERT_TRUE(preview.ok) << preview.problem;
        ASSERT_EQ(preview.picture.width, c.width);
        ASSERT_EQ(preview.picture.height, c.height);
        // The same decoder on the same bytes: the planes are equal to the byte.
        const auto& p = preview.picture;
        Bytes planes = p.y;
        planes.insert(planes.end(), p.cb.begin(), p.cb.end());
        planes.insert(planes.end(), p.cr.begin(), p.cr.end());
        EXPECT_TRUE(planes == FfmpegFirstPicture(path, "yuv420p"));
        EXPECT_NEAR(p.displayAspect, ProbeAspect(path), 0.001);

        // Our RGB against ffmpeg's scaler: both use BT.601 studio range and the nearest chroma
        // sample; ffmpeg's table-driven converter rounds each term on its own (to within about
        // 2 levels per term), ours rounds once, so a few levels apart at worst.
        const Bytes theirs = FfmpegFirstPicture(path, "rgb24");
        const reelhound::preview::RgbImage ours = reelhound::preview::YuvToRgb(p);
        ASSERT_EQ(ours.rgb.size(), theirs.size());
        int worst = 0;
        double sum = 0;
        for (size_t i = 0; i < theirs.size(); ++i) {
            const int d = std::abs(int(ours.rgb[i]) - int(theirs[i]));
            worst = std::max(worst, d);
            sum += d;
        }
        EXPECT_LE(worst, 3);
        EXPECT_LT(sum / theirs.size(), 1.25);

        // Duration from the first and last picture's stamps, plus the last picture's own time.
        EXPECT_NEAR(preview.seconds, c.seconds, 0.02);
        EXPECT_EQ(preview.audio.kind, reelhound::preview::AudioKind::Kind::None);
    }
}

TEST_F(StreamPreviewTest, OnlyTheHeadAndTheTailAreRead) {
    const std::string path = Make("long.mpg", "-c:v mpeg2video -q:v 2 -f vob",
                                  "testsrc=size=320x240:rate=25:duration=20,noise=alls=40:allf=t");
    MemoryStream stream{ReadFile(path)};
    ASSERT_GT(stream.bytes.size(), 4u * reelhound::preview::kTailBytes);
    const StreamPreview preview = stream.Preview();
    ASSERT_TRUE(preview.ok) << preview.problem;
    EXPECT_NEAR(preview.seconds, 20.0, 0.02);
    EXPECT_LT(preview.bytesRead, reelhound::preview::kAudioLookAhead * 2 + reelhound::preview::kTailBytes);
    EXPECT_LT(preview.bytesRead, static_cast<int64_t>(stream.bytes.size()) / 2);
}

// A private-stream-1 packet of Sony audio stream number whose payload opens with an SShd header.
Bytes SonyPacket(uint8_t number, int type, int rate, int channels) {
    Bytes payload = {0xA0, 0, number, 0, 'S', 'S', 'h', 'd', 24, 0, 0, 0};
    auto le32 = [&payload](uint32_t v) {
        for (int i = 0; i < 4; ++i) payload.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    le32(static_cast<uint32_t>(type));
    le32(static_cast<uint32_t>(rate));
    le32(static_cast<uint32_t>(channels));
    le32(0x200);
    le32(0xFFFFFFFF);
    le32(0xFFFFFFFF);
    payload.insert(payload.end(), {'S', 'S', 'b', 'd'});
    le32(4096);
    payload.resize(payload.size() + 64, 0);
    // MPEG-2 PES header without stamps: flags 0x81 0x00, 0 bytes of header data.
    const size_t length = 3 + payload.size();
    Bytes packet(6 + length, 0);
    const uint8_t head[9] = {0, 0, 1, 0xBD, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0x81, 0x00, 0x00};
    std::memcpy(packet.data(), head, sizeof head);
    std::memcpy(packet.data() + sizeof head, payload.data(), payload.size());
    return packet;
}

// The packets put in after the first pack header and its packets, before the second pack.
void InsertAfterFirstPack(Bytes& stream, const Bytes& packets) {
    size_t second = 0;
    for (size_t p = 4; p + 4 <= stream.size(); ++p) {
        if (stream[p] == 0 && stream[p + 1] == 0 && stream[p + 2] == 1 && stream[p + 3] == 0xBA) {
            second = p;
            break;
        }
    }
    ASSERT_GT(second, 0u);
    stream.insert(stream.begin() + static_cast<std::ptrdiff_t>(second), packets.begin(), packets.end());
}

TEST_F(StreamPreviewTest, TheFactsLineNamesTheAudio) {
    const std::string silent = Make("silent.mpg", "-c:v mpeg2video -f vob", "testsrc=size=320x240:rate=25:duration=2");
    const std::string mp2 = Make("mp2.mpg", "-f lavfi -i sine=sample_rate=44100:duration=2 -ac 2 -c:v mpeg2video -c:a mp2 -f vob",
                                 "testsrc=size=320x240:rate=25:duration=2");
    const std::string mono = Make("mono.mpg", "-f lavfi -i sine=sample_rate=22050:duration=2 -ac 1 -c:v mpeg2video -c:a mp2 -f vob",
                                  "testsrc=size=320x240:rate=25:duration=2");
    struct Case {
        std::string path;
        Bytes insert;
        std::string line;
    } cases[] = {
        {silent, {}, "0:02.0  320x240  no audio"},
        {silent, SonyPacket(0, 16, 48000, 2), "0:02.0  320x240  Sony ADPCM stereo 48 kHz"},
        {silent, SonyPacket(0, 1, 22050, 1), "0:02.0  320x240  Sony PCM mono 22.05 kHz"},
        {silent, [] { Bytes b = SonyPacket(0, 16, 44100, 2), c = SonyPacket(1, 16, 32000, 1); b.insert(b.end(), c.begin(), c.end()); return b; }(),
         "0:02.0  320x240  Sony ADPCM stereo 44.1 kHz (+1 more)"},
        {mp2, {}, "0:02.0  320x240  MPEG audio stereo 44.1 kHz"},
        {mono, {}, "0:02.0  320x240  MPEG audio mono 22.05 kHz"},
    };
    for (const Case& c : cases) {
        MemoryStream stream{ReadFile(c.path)};
        if (!c.insert.empty()) InsertAfterFirstPack(stream.bytes, c.insert);
        const StreamPreview preview = stream.Preview();
        ASSERT_TRUE(preview.ok) << preview.problem;
        EXPECT_EQ(reelhound::preview::FactsLine(preview), c.line);
    }
}

TEST(DurationText, MinutesSecondsAndTenths) {
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {{12.5, "0:12.5"}, {0.04, "0:00.0"}, {59.96, "1:00.0"}, {754.27, "12:34.3"}, {3723.0, "1:02:03.0"}, {-1, "?:??"}};
    for (const Case& c : cases) EXPECT_EQ(reelhound::preview::DurationText(c.seconds), c.text) << c.seconds;
}

TEST_F(StreamPreviewTest, StreamsWithoutAPictureSayWhy) {
    const Bytes good = ReadFile(Make("good.mpg", "-c:v mpeg2video -f vob", "testsrc=size=320x240:rate=25:duration=1"));
    // Where the first video packet's payload starts: cutting inside the sequence header leaves no picture.
    size_t video = 0;
    for (size_t p = 0; p + 4 <= good.size(); ++p) {
        if (good[p] == 0 && good[p + 1] == 0 && good[p + 2] == 1 && good[p + 3] == 0xE0) {
            video = p;
            break;
        }
    }
    ASSERT_GT(video, 0u);
    Bytes garbage(300000);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    // Video packets whose payload is noise: no sequence header, nothing the decoder takes.
    Bytes noiseVideo;
    for (int k = 0; k < 40; ++k) {
        const Bytes head = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8, 0, 0, 1, 0xE0, 0x07, 0xEC, 0x81, 0x00, 0x00};
        noiseVideo.insert(noiseVideo.end(), head.begin(), head.end());
        noiseVideo.insert(noiseVideo.end(), garbage.begin() + k * 2025, garbage.begin() + k * 2025 + 2025);
    }
    // Padding only, longer than the head the preview reads.
    Bytes padding;
    while (padding.size() < static_cast<size_t>(reelhound::preview::kHeadCap) + 100000) {
        const Bytes head = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8, 0, 0, 1, 0xBE, 0x07, 0xF2};
        padding.insert(padding.end(), head.begin(), head.end());
        padding.resize(padding.size() + 0x7F2, 0xFF);
    }
    struct Case {
        const char* name;
        Bytes bytes;
        int64_t failFrom;
        std::string problem;
    } cases[] = {
        {"empty", {}, -1, msg::kNoVideo},
        {"cut in the sequence header", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(video + 30)), -1, msg::kEndsEarly},
        {"cut in the first picture", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(video + 3000)), -1, msg::kEndsEarly},
        {"garbage", garbage, -1, msg::kNoVideo},
        {"noise for video", noiseVideo, -1, msg::kEndsEarly},
        {"no video in the head", padding, -1, msg::kTooFar},
        {"unreadable", good, 5000, msg::kReadFailed},
    };
    for (const Case& c : cases) {
        MemoryStream stream{c.bytes, c.failFrom};
        const StreamPreview preview = stream.Preview();
        EXPECT_FALSE(preview.ok) << c.name;
        EXPECT_EQ(preview.problem, c.problem) << c.name;
        EXPECT_LE(stream.furthest, reelhound::preview::kHeadCap) << c.name;
    }
}

}  // namespace

namespace {

// Cut anywhere or with bytes overwritten anywhere, a stream gives a picture or says why not.
TEST_F(StreamPreviewTest, CutAndDamagedStreamsNeverFailWithoutAText) {
    const Bytes good = ReadFile(Make("whole.mpg", "-c:v mpeg2video -bf 2 -g 6 -f vob",
                                     "testsrc=size=320x240:rate=25:duration=1,noise=alls=20:allf=t"));
    ASSERT_GT(good.size(), 20000u);
    int pictures = 0, texts = 0;
    auto check = [&](const Bytes& bytes, const std::string& what) {
        MemoryStream stream{bytes};
        const StreamPreview preview = stream.Preview();
        if (preview.ok) {
            ++pictures;
            EXPECT_EQ(preview.picture.width, 320) << what;
            EXPECT_EQ(preview.picture.height, 240) << what;
            EXPECT_EQ(preview.picture.y.size(), 320u * 240u) << what;
            EXPECT_TRUE(preview.problem.empty()) << what;
        } else {
            ++texts;
            EXPECT_FALSE(preview.problem.empty()) << what;
        }
    };
    for (size_t cut = 1; cut < good.size(); cut += good.size() / 61) {
        check(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)), "cut at " + std::to_string(cut));
    }
    uint32_t seed = 12345;
    for (int round = 0; round < 40; ++round) {
        Bytes damaged = good;
        for (int k = 0; k < 64; ++k) {
            seed = seed * 1664525u + 1013904223u;
            damaged[seed % damaged.size()] = static_cast<uint8_t>(seed >> 24);
        }
        check(damaged, "damage round " + std::to_string(round));
    }
    // Both outcomes happen: early cuts leave no picture, most damage still leaves one.
    EXPECT_GT(pictures, 0);
    EXPECT_GT(texts, 0);
}

}  // namespace
