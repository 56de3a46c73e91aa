// The PSS layout learner on hostile movies in memory, the block copy that writes through the
// layout it learns, and the video reader the muxer takes pictures from: no crash, no hang, every
// span reported inside the file and apart from the others, a written movie exactly as long as the
// one read, pictures in order inside the video.
//
// The first input byte picks the mode. Odd: the rest is the movie. Even: a pack and a stream's
// first audio packet (SS2 header included) come first, the rest after them, so the fuzzer starts
// inside a movie the learner accepts.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "platform/memory_files.h"
#include "reelhound/pss_edit/audio_swap.h"
#include "reelhound/pss_edit/pss_layout.h"
#include "reelhound/pss_edit/video_elementary.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Le32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

Bytes Prefix(uint8_t seed) {
    Bytes b = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8};
    Bytes payload = {0xA0, 0, static_cast<uint8_t>(seed & 3), 0, 'S', 'S', 'h', 'd'};
    Le32(payload, 24);
    Le32(payload, (seed & 4) ? 1 : 16);
    Le32(payload, 48000);
    Le32(payload, (seed & 8) ? 1 : 2);
    Le32(payload, 0x10u << (seed >> 4 & 7));
    Le32(payload, 0xFFFFFFFF);
    Le32(payload, 0xFFFFFFFF);
    payload.insert(payload.end(), {'S', 'S', 'b', 'd'});
    Le32(payload, 4096);
    payload.resize(payload.size() + 64, 0x11);
    const size_t length = 3 + payload.size();
    b.insert(b.end(), {0, 0, 1, 0xBD, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0x81, 0, 0});
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Bytes movie = (data[0] & 1) ? Bytes() : Prefix(size > 1 ? data[1] : 0);
    movie.insert(movie.end(), data + 1, data + size);
    const std::string videoPath = std::string(platform::kMemoryPrefix) + "video.m2v";
    platform::MemoryFiles::Put(videoPath, Bytes(data + 1, data + size));
    reelhound::pss::VideoStream video;
    std::string videoError;
    if (reelhound::pss::ReadVideoStream(videoPath, video, videoError)) {
        for (size_t i = 0; i < video.pictures.size(); ++i) {
            const auto& picture = video.pictures[i];
            if (picture.offset + 4 > static_cast<int64_t>(video.bytes.size()) || picture.pts < 0 ||
                (i > 0 && picture.offset <= video.pictures[i - 1].offset)) {
                std::abort();
            }
        }
    } else if (videoError.empty()) {
        std::abort();
    }
    platform::MemoryFiles::Remove(videoPath);
    platform::MemoryByteSource source(movie);
    reelhound::pss::Layout layout;
    std::string error;
    if (!reelhound::pss::LearnLayout(source, layout, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    std::vector<reelhound::pss::ByteSpan> all;
    for (const auto& track : layout.tracks) {
        int64_t total = 0;
        for (const auto& span : track.spans) {
            if (span.offset < 0 || span.length <= 0 || span.offset + span.length > layout.fileSize) std::abort();
            total += span.length;
            all.push_back(span);
        }
        if (total != track.audioBytes) std::abort();
    }
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
    for (size_t i = 1; i < all.size(); ++i) {
        if (all[i - 1].offset + all[i - 1].length > all[i].offset) std::abort();
    }
    // A stream's blocks copied onto itself through the writer: the movie keeps its length.
    if (!layout.tracks.empty()) {
        const std::string in = std::string(platform::kMemoryPrefix) + "movie.pss";
        const std::string out = std::string(platform::kMemoryPrefix) + "out.pss";
        platform::MemoryFiles::Put(in, movie);
        const int number = layout.tracks.front().number;
        reelhound::pss::AudioSwapResult result = reelhound::pss::SwapAudio({in, number, in, number, out});
        auto written = platform::MemoryFiles::Find(out);
        if (result.ok != (written != nullptr)) std::abort();
        if (written != nullptr && written->bytes.size() != movie.size()) std::abort();
        platform::MemoryFiles::Remove(in);
        platform::MemoryFiles::Remove(out);
    }
    return 0;
}
