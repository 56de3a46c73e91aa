#pragma once
// Turns the stream of an input descriptor into 16-bit PCM, interleaved by frame when stereo,
// whatever its stored form: plain PCM, PCM in per-channel runs, Sony ADPCM, inside PSS packets.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/byte_source.h"
#include "quavern/codec/adpcm_decoder.h"
#include "quavern/formats/audio_stream_desc.h"
#include "quavern/formats/read_status.h"

namespace quavern {

// A buffer of n elements left unset when made: the chunks are large next to a short stream and
// every element is written before it is read. (A vector would visit each element to construct
// and destroy it, which costs as much as the decoding in instrumented builds.)
template <class T>
class ChunkBuffer {
public:
    // Makes room for n elements; what the buffer held before is gone.
    void resize(size_t n) {
        if (n != size_) data_ = n ? std::make_unique_for_overwrite<T[]>(n) : nullptr;
        size_ = n;
    }
    void clear() {
        data_.reset();
        size_ = 0;
    }
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    std::unique_ptr<T[]> data_;
    size_t size_ = 0;
};

struct InputStream {
    const AudioStreamDesc* desc = nullptr;  // the stream read; it outlives the reader
    ReadCursor cursor;                      // where the reader is in the stored stream
    std::unique_ptr<platform::ByteSource> source;  // null while closed
    ChunkBuffer<uint8_t> fileChunk;  // fileChunkSize bytes
    ChunkBuffer<int16_t> pcmChunk;   // pcmChunkSize bytes
    size_t pcmValid = 0;              // valid bytes in pcmChunk
    size_t pcmNext = 0;               // first byte not yet delivered
    bool inputExhausted = false;
    bool streamFinished = true;
    bool failed = false;              // a read failed: status says why
    ReadStatus status;                // the failure of the last open or read
    bool convertSamples = false;      // WAV samples stored in another size, turned into 16 bits
    int64_t missingBytes = 0;         // declared audio bytes the file did not hold (cut file)
    int64_t deliveredBytes = 0;       // PCM bytes handed out since the stream was opened
    AdpcmDecoder decoder;
};

// Prepares reading in from its beginning, from source (the file at in.path when absent). Returns
// the shape problem or "Unable to open input file." with the stream finished on failure.
ReadStatus OpenInputStream(InputStream& stream, const AudioStreamDesc& in,
                           std::unique_ptr<platform::ByteSource> source = nullptr);
// Copies up to wanted bytes of PCM; fewer only when the stream ends. 0 after a failed read, with
// failed set and stream.status saying why (the caller shows it).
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
