#pragma once
// The record that describes every audio stream read or written, the list of streams found in a
// container file, and the formats' ids (their facts are rows of format_table.h).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quavern {

// The longest path the front ends take is 259 characters (the window's file boxes hold no more;
// quavern-cli refuses longer ones with its own message); the descriptors hold any length.
inline constexpr size_t kMaxPath = 260;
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
    FMT_VAGI = 10,  // stereo interleaved VAG, read only; after the older ids so stored ids keep their meaning
};
inline constexpr int kFormatCount = 11;

// How a WAV file stores its samples; the reader turns every kind into 16-bit PCM.
enum StoredSample : uint16_t {
    SAMPLE_S16 = 0,  // 16-bit signed: read as it is
    SAMPLE_U8 = 1,
    SAMPLE_S24 = 2,
    SAMPLE_S32 = 3,
    SAMPLE_F32 = 4,
};
// Bytes of one stored sample.
inline constexpr uint16_t StoredSampleBytes(StoredSample s) {
    return s == SAMPLE_U8 ? 1 : s == SAMPLE_S24 ? 3 : (s == SAMPLE_S32 || s == SAMPLE_F32) ? 4 : 2;
}

struct AudioStreamDesc {
    std::string path;          // full path, ANSI
    std::string fileTitle;     // file name without folder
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
    // WAV: the samples as stored in the file (dataSize counts stored bytes); bitsPerSample stays
    // 16, the PCM every consumer receives.
    StoredSample storedSample;
    // A loop, in samples of one channel from the first audio sample, end excluded; none unless
    // loopEnd > loopStart. Read from ADPCM flags or a WAV "smpl" chunk, written as either.
    int64_t loopStart;
    int64_t loopEnd;
    std::string name;  // the name a header carries (VAG), shown by --info
};

inline bool HasLoop(const AudioStreamDesc& d) { return d.loopEnd > d.loopStart && d.loopStart >= 0; }

// Where a reader of a stream is (the description above says what the stream is).
struct ReadCursor {
    int64_t pos = 0;            // file offset of the next stored byte
    int64_t left = 0;           // stored bytes the description still declares
    int64_t pssPacketPos = 0;   // PSS: the next payload byte in the current packet
    int64_t pssPacketLeft = 0;  // PSS: payload bytes left in that packet
};

// The streams of a container file in the order found. It holds at most kMaxStreams: the
// scanners stop adding there, as the window's list was made for no more.
struct StreamList {
    uint16_t selected = 0;
    std::vector<uint16_t> ids;             // each stream's number, shown as two hex digits
    std::vector<AudioStreamDesc> streams;  // streams[i] is the stream numbered ids[i]

    uint16_t count() const { return static_cast<uint16_t>(streams.size()); }
    bool Full() const { return streams.size() >= kMaxStreams; }
    bool Holds(uint16_t id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
    // Adds a stream; false, adding nothing, when the list is full.
    bool Add(uint16_t id, AudioStreamDesc desc) {
        if (Full()) return false;
        ids.push_back(id);
        streams.push_back(std::move(desc));
        return true;
    }
    void Clear() {
        selected = 0;
        ids.clear();
        streams.clear();
    }
};

}  // namespace quavern
