#pragma once
// PSS movies for the tests: an MPEG-2 program stream made by ffmpeg (video only) split at its
// pack headers, with Sony audio streams made by our SS2 writer woven in as private-stream-1
// packets (sub-stream header A0 00 NN 00) after the packets of each pack, as games lay them out.

#include <cstdint>
#include <string>
#include <vector>

#include "quavern/formats/test/format_test_util.h"
#include "quavern/formats/test/pss_builder.h"
#include "tests/support/run_command.h"
#include "tests/support/signals.h"

namespace psstest {

using Bytes = std::vector<uint8_t>;

struct SonyStream {
    int channels;
    int rate;
    uint32_t interleave;  // stereo only
    double seconds;
    double fromHz, toHz;  // a sweep
};

// The bytes of an SS2 file our writer makes for the stream.
inline Bytes Ss2File(const SonyStream& s, const std::string& path) {
    quavern::test::RecordingServices services;
    auto desc =
        quavern::test::Desc(quavern::FMT_SS2_ADPCM, s.rate, static_cast<uint16_t>(s.channels), s.interleave, path);
    auto pcm = testsupport::Sweep(s.fromHz, s.toHz, s.rate, s.seconds, s.channels);
    if (!quavern::test::WriteStream(desc, quavern::test::AsBytes(pcm), 8192, services)) return {};
    return quavern::test::ReadBytes(path);
}

inline void PutPts(uint8_t* p, int64_t pts) {
    p[0] = static_cast<uint8_t>(0x21 | ((pts >> 29) & 0x0E));
    p[1] = static_cast<uint8_t>(pts >> 22);
    p[2] = static_cast<uint8_t>(0x01 | ((pts >> 14) & 0xFE));
    p[3] = static_cast<uint8_t>(pts >> 7);
    p[4] = static_cast<uint8_t>(0x01 | ((pts << 1) & 0xFE));
}

// ffmpeg's MPEG-2 program stream of a test picture (video only), seconds long.
inline std::string MakeVideoStream(const std::string& path, double seconds) {
    auto r = testsupport::RunCommand(
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=" + std::to_string(seconds) +
        " -c:v mpeg2video -q:v 4 -f vob " + testsupport::ShellQuote(path) + " 2>&1");
    return r.exitCode == 0 ? "" : r.output;
}

// The program stream at videoPath with the streams woven in (stream k numbered k); "" or why not.
inline std::string MakePss(const std::string& videoPath, const std::vector<SonyStream>& streams,
                           const std::string& path) {
    Bytes mpeg = quavern::test::ReadBytes(videoPath);
    std::vector<Bytes> audio;
    for (size_t k = 0; k < streams.size(); ++k) {
        audio.push_back(Ss2File(streams[k], path + "." + std::to_string(k) + ".ss2"));
        if (audio.back().empty()) return "cannot encode stream " + std::to_string(k);
    }
    if (mpeg.size() >= 4 && mpeg[mpeg.size() - 4] == 0 && mpeg[mpeg.size() - 1] == 0xB9) mpeg.resize(mpeg.size() - 4);
    std::vector<size_t> packs;
    for (size_t p = 0; p + 4 <= mpeg.size(); ++p) {
        if (mpeg[p] == 0 && mpeg[p + 1] == 0 && mpeg[p + 2] == 1 && mpeg[p + 3] == 0xBA) packs.push_back(p);
    }
    if (packs.empty()) return "ffmpeg wrote no packs";
    quavern::test::PssBuilder pss;
    std::vector<size_t> used(audio.size(), 0);
    for (size_t i = 0; i < packs.size(); ++i) {
        const size_t end = i + 1 < packs.size() ? packs[i + 1] : mpeg.size();
        pss.Append(mpeg.data() + packs[i], end - packs[i]);
        for (size_t k = 0; k < audio.size(); ++k) {
            const size_t n = std::min<size_t>(0x7E0, audio[k].size() - used[k]);
            if (n == 0) continue;
            const size_t at = pss.bytes.size();
            pss.Audio(0xA0, static_cast<uint8_t>(k),
                      Bytes(audio[k].begin() + static_cast<std::ptrdiff_t>(used[k]),
                            audio[k].begin() + static_cast<std::ptrdiff_t>(used[k] + n)));
            PutPts(&pss.bytes[at + 9], 9000 + static_cast<int64_t>(i) * 3600);
            used[k] += n;
        }
    }
    for (size_t k = 0; k < audio.size(); ++k) {
        if (used[k] != audio[k].size()) return "the video has too few packs for the audio";
    }
    pss.End();
    quavern::test::WriteBytes(path, pss.bytes);
    return "";
}

}  // namespace psstest
