#pragma once
// What a PSS movie holds and where, learnt from one walk over its units: every Sony audio stream
// of private stream 1 (its SS2 header and the payload bytes of its packets, in order), the video
// packets, the packs. Units must lie back to back and inside the file; anything else is refused,
// since a writer that trusts a wrong layout would overwrite bytes that are not audio.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "quavern/formats/audio_stream_desc.h"

namespace reelhound::pss {

// Payload bytes at offset, length of them, in the file.
struct ByteSpan {
    int64_t offset = 0;
    int64_t length = 0;
};

struct AudioTrack {
    uint8_t number = 0;                // the stream number of the sub-stream header
    uint8_t type = 0;                  // the sub-stream header's type byte (0xA0, 0xA1, 0x90)
    int64_t firstPacketOffset = 0;     // the start code of its first packet
    int64_t headerOffset = 0;          // the SS2 header, in the first packet's payload
    int64_t headerSize = 0;            // its bytes up to the audio ("SShd" .. "SSbd" and its size)
    quavern::AudioStreamDesc shape{};  // format (SS2 PCM or ADPCM), frequency, channels, interleave
    std::vector<ByteSpan> spans;       // the audio after the header, packet by packet
    std::vector<int64_t> pts;          // each packet's time stamp (90 kHz), or -1 when it has none
    int64_t audioBytes = 0;            // the spans' total
};

struct Layout {
    int64_t fileSize = 0;
    int64_t packs = 0;
    int64_t firstPackOffset = -1;
    int64_t packSize = 0;  // bytes from one pack header to the next when all are alike, else 0
    int64_t systemHeaderOffset = -1;
    int64_t systemHeaderSize = 0;
    bool programEnd = false;         // the walk ended on a program end code
    int64_t videoPackets = 0;        // packets of stream 0xE0
    std::vector<AudioTrack> tracks;  // in the order their first packets come
};

// False and a message when source is not a PSS whose units can be trusted.
bool LearnLayout(platform::ByteSource& source, Layout& layout, std::string& error);

// The same for the file at path; the message names it.
bool LearnLayoutFile(const std::string& path, Layout& layout, std::string& error);

// The track numbered number, or nullptr.
const AudioTrack* FindTrack(const Layout& layout, int number);

// "0, 1" for the message naming the streams a movie has.
std::string TrackNumbers(const Layout& layout);

}  // namespace reelhound::pss
