#pragma once
// The record that describes every audio stream read or written, the list of streams found in a
// container file, and the catalogue of the ten formats.

#include <cstddef>
#include <cstdint>

namespace quavern {

inline constexpr size_t kMaxPath = 260;  // 259 characters and the terminating zero
inline constexpr size_t kMaxStreams = 256;

enum AudioFormatId : int32_t {
    FMT_WAV = 0,
    FMT_PSS_PCM = 1,
    FMT_PSS_ADPCM = 2,
    FMT_SS2_PCM = 3,
    FMT_SS2_ADPCM = 4,
    FMT_VAS = 5,
    FMT_STZ = 6,
    FMT_VAG = 7,
    FMT_RAW_PCM = 8,
    FMT_RAW_ADPCM = 9,
};
inline constexpr int kFormatCount = 10;

struct AudioStreamDesc {
    char path[kMaxPath];       // full path, ANSI, NUL-terminated
    char fileTitle[kMaxPath];  // file name without folder
    AudioFormatId format;
    int32_t frequency;
    uint16_t bitsPerSample;    // always 16 for anything read or written
    uint16_t channels;         // 1 or 2
    uint32_t interleave;       // bytes of one channel per stereo run
    uint16_t streamId;         // PSS stream number, VAS/STZ entry index, else 0
    int64_t dataOffset;        // file offset of the first audio byte
    int64_t dataSize;          // audio bytes; in an output descriptor, bytes written so far
    int64_t pssPacketPos;      // PSS: offset of the first audio byte in the first packet
    int64_t pssPacketLeft;     // PSS: audio bytes that follow in that packet
    int64_t headerSkip;        // the user's offset of RAW audio
    int64_t readPos, readLeft, readPssPacketPos, readPssPacketLeft;  // reading position
};

struct StreamList {
    uint16_t selected;
    uint16_t count;
    uint16_t ids[kMaxStreams];
    AudioStreamDesc streams[kMaxStreams];
};

struct FormatInfo {
    const char* displayName;      // nullptr ends the table
    bool input;                   // offered as an input format
    bool output;                  // offered as an output format
    const char* commandLineType;  // "WAVU", ... or nullptr when not writable
    bool adpcm;                   // coded as Sony ADPCM (else 16-bit PCM)
};

// In id order, ending with a row whose name is absent.
extern const FormatInfo FormatTable[kFormatCount + 1];

inline bool IsAdpcmFormat(AudioFormatId id) { return FormatTable[id].adpcm; }

// The writable format an output takes over from an input: PSS PCM becomes SS2 PCM; PSS ADPCM,
// VAS and STZ become SS2 ADPCM; the others stay.
AudioFormatId WritableFormatFor(AudioFormatId input);

}  // namespace quavern
