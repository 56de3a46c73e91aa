#pragma once
// Turns the stream of an input descriptor into 16-bit PCM, interleaved by frame when stereo,
// whatever its stored form: plain PCM, PCM in per-channel runs, Sony ADPCM, inside PSS packets.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "quavern/codec/adpcm_decoder.h"
#include "quavern/formats/audio_stream_desc.h"
#include "quavern/formats/user_services.h"

namespace quavern {

// Leaves the elements of a resized vector unset: the chunks are large next to a short stream and
// every byte is written before it is read.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    using value_type = T;
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

struct InputStream {
    AudioStreamDesc* desc = nullptr;  // advances its read-position fields
    UserServices* services = nullptr;
    platform::File file;
    std::vector<uint8_t, UninitializedAllocator<uint8_t>> fileChunk;  // fileChunkSize bytes
    std::vector<int16_t, UninitializedAllocator<int16_t>> pcmChunk;   // pcmChunkSize bytes
    size_t pcmValid = 0;              // valid bytes in pcmChunk
    size_t pcmNext = 0;               // first byte not yet delivered
    bool inputExhausted = false;
    bool streamFinished = true;
    bool failed = false;              // a read failed (message shown)
    bool convertSamples = false;      // WAV samples stored in another size, turned into 16 bits
    int64_t missingBytes = 0;         // declared audio bytes the file did not hold (cut file)
    int64_t deliveredBytes = 0;       // PCM bytes handed out since the stream was opened
    AdpcmDecoder decoder;
};

// Prepares reading in from its beginning. Shows "Unable to open input file." (or the shape
// problem) and returns false, with the stream finished, on failure.
bool OpenInputStream(InputStream& stream, AudioStreamDesc& in, UserServices& services);
// Copies up to wanted bytes of PCM; fewer only when the stream ends. 0 after a failed read.
size_t ReadInputStream(InputStream& stream, uint8_t* dest, size_t wanted);
bool InputStreamFinished(const InputStream& stream);
// ADPCM streams only: instead of PCM, takes the next file chunk exactly as ReadInputStream would
// and copies the blocks that ReadInputStream would have delivered as PCM, position by position
// (mono: one block each; stereo: the left block, then the right one). Returns the positions
// copied (dest holds room for a whole chunk). Decoding stays in step, so end blocks, cut files
// and the last chunk past the data end exactly where the PCM would.
size_t ReadInputBlocks(InputStream& stream, uint8_t* dest);
void CloseInputStream(InputStream& stream);

}  // namespace quavern
