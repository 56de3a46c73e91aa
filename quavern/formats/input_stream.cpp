#include "quavern/formats/input_stream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "quavern/codec/adpcm_block.h"
#include "quavern/formats/containers.h"
#include "quavern/formats/file_access.h"
#include "quavern/formats/format_table.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/stream_rules.h"
#include "quavern/formats/wav_samples.h"

namespace quavern {

namespace {

bool IsPss(const AudioStreamDesc& d) { return d.format == FMT_PSS_PCM || d.format == FMT_PSS_ADPCM; }

// Chunks are only needed for ADPCM and for stereo PCM stored in per-channel runs.
bool UsesChunks(const AudioStreamDesc& d) { return IsAdpcmFormat(d.format) || (d.format != FMT_WAV && IsBlockInterleavedPcm(d)); }

// WAV samples other than 16-bit are read in chunks of this many stored samples and converted.
constexpr size_t kConvertSamples = 4096;

bool NeedsConversion(const AudioStreamDesc& d) { return d.format == FMT_WAV && d.storedSample != SAMPLE_S16; }

// The file ended where the declared audio went on: remember how much was missing.
void NoteShortRead(InputStream& s, int64_t leftBefore, int64_t wanted, int64_t got) {
    if (got < wanted && leftBefore > got) s.missingBytes += leftBefore - got;
}

void Fail(InputStream& s, ReadStatus status) {
    s.status = std::move(status);
    s.failed = true;
    s.streamFinished = true;
    s.inputExhausted = true;
}

// Takes n bytes of the stored stream. Returns the bytes really taken, or -1 after a failed read
// (the stream failed, status says why).
int64_t TakeBytes(InputStream& s, uint8_t* dest, size_t n) {
    const AudioStreamDesc& d = *s.desc;
    if (IsPss(d)) {
        size_t copied = 0;
        ReadStatus status = ReadPssPayload(d, s.cursor, *s.source, dest, n, copied);
        if (!status.ok()) {
            Fail(s, std::move(status));
            return -1;
        }
        return static_cast<int64_t>(copied);
    }
    int64_t got = s.source->ReadAt(s.cursor.pos, dest, n);
    if (got < 0) Fail(s, ReadStatus::ReadFailed(msg::kUnableReadInput, s.source->LastError()));
    return got;
}

size_t ReadPlain(InputStream& s, uint8_t* dest, size_t wanted) {
    if (s.cursor.left <= 0) {
        s.streamFinished = true;
        return 0;
    }
    // Exactly what is asked, up to what is left: rounding an odd request down would deliver
    // fewer bytes than wanted while the stream goes on, and a 1-byte request none at all.
    size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(wanted), s.cursor.left));
    int64_t got = TakeBytes(s, dest, n);
    if (got < 0) return 0;
    NoteShortRead(s, s.cursor.left, static_cast<int64_t>(n), got);
    s.cursor.pos += got;
    s.cursor.left -= got;
    // A declared size beyond the end of the file ends the stream at the end of the file.
    if (s.cursor.left <= 0 || got < static_cast<int64_t>(n) || (n == 0 && wanted > 0)) s.streamFinished = true;
    return static_cast<size_t>(got);
}

size_t Deliver(InputStream& s, uint8_t* dest, size_t wanted) {
    size_t take = std::min(wanted, s.pcmValid - s.pcmNext);
    std::memcpy(dest, reinterpret_cast<const uint8_t*>(s.pcmChunk.data()) + s.pcmNext, take);
    s.pcmNext += take;
    return take;
}

// Reorders one chunk of per-channel runs (i/2 left samples, then i/2 right) into frames.
void SplitPcmChunk(const uint8_t* chunk, uint32_t interleave, int16_t* frames) {
    size_t half = interleave / 2;
    for (size_t k = 0; k < half; ++k) {
        int16_t left, right;
        std::memcpy(&left, chunk + 2 * k, 2);
        std::memcpy(&right, chunk + interleave + 2 * k, 2);
        frames[2 * k] = left;
        frames[2 * k + 1] = right;
    }
}

// Reads the next chunk of the file into fileChunk; the read position moves by a whole chunk
// whatever arrived. A chunk cut off by the end of the file reads as zero after the cut, and
// the input counts as exhausted. Returns the bytes read, or -1 after a failed read.
int64_t RefillFileChunk(InputStream& s) {
    size_t chunkSize = s.fileChunk.size();
    int64_t got = TakeBytes(s, s.fileChunk.data(), chunkSize);
    if (got < 0) return -1;
    NoteShortRead(s, s.cursor.left, std::min<int64_t>(static_cast<int64_t>(chunkSize), s.cursor.left), got);
    s.cursor.pos += static_cast<int64_t>(chunkSize);
    s.cursor.left -= static_cast<int64_t>(chunkSize);
    if (s.cursor.left <= 0 || got < static_cast<int64_t>(chunkSize)) s.inputExhausted = true;
    if (got > 0 && got < static_cast<int64_t>(chunkSize))
        std::memset(s.fileChunk.data() + got, 0, chunkSize - static_cast<size_t>(got));
    return got;
}

size_t ReadChunked(InputStream& s, uint8_t* dest, size_t wanted) {
    const AudioStreamDesc& d = *s.desc;
    size_t delivered = Deliver(s, dest, wanted);
    while (delivered < wanted) {
        if (s.inputExhausted) {
            s.streamFinished = true;
            return delivered;
        }
        int64_t got = RefillFileChunk(s);
        if (got < 0) return 0;
        if (got == 0) {
            // Nothing more in the file (or the PSS packets) whatever the header declared.
            s.pcmValid = s.pcmNext = 0;
            continue;
        }
        s.pcmNext = 0;
        if (!IsAdpcmFormat(d.format)) {
            SplitPcmChunk(s.fileChunk.data(), d.interleave, s.pcmChunk.data());
            s.pcmValid = s.pcmChunk.size() * 2;
        } else {
            s.pcmValid = d.channels == 1 ? DecodeMonoChunk(s.decoder, s.fileChunk.data(), s.pcmChunk.data())
                                         : DecodeStereoChunk(s.decoder, s.fileChunk.data(), d.interleave, s.pcmChunk.data());
            if (s.pcmValid < s.pcmChunk.size() * 2) s.inputExhausted = true;  // an end block was met
        }
        delivered += Deliver(s, dest + delivered, wanted - delivered);
    }
    if (s.inputExhausted && s.pcmNext >= s.pcmValid) s.streamFinished = true;
    return delivered;
}

// WAV samples of another size: whole stored samples up to the end of the data chunk, converted.
size_t ReadConverted(InputStream& s, uint8_t* dest, size_t wanted) {
    const AudioStreamDesc& d = *s.desc;
    const size_t sampleBytes = StoredSampleBytes(d.storedSample);
    size_t delivered = Deliver(s, dest, wanted);
    while (delivered < wanted) {
        if (s.inputExhausted) {
            s.streamFinished = true;
            return delivered;
        }
        // Never past the data chunk: the chunks after it are not audio.
        int64_t n = std::min<int64_t>(static_cast<int64_t>(s.fileChunk.size()), std::max<int64_t>(s.cursor.left, 0));
        n -= n % static_cast<int64_t>(sampleBytes);
        if (n == 0) {
            s.inputExhausted = true;
            continue;
        }
        int64_t got = TakeBytes(s, s.fileChunk.data(), static_cast<size_t>(n));
        if (got < 0) return 0;
        NoteShortRead(s, s.cursor.left, n, got);
        s.cursor.pos += got;
        s.cursor.left -= got;
        if (got < n || s.cursor.left < static_cast<int64_t>(sampleBytes)) s.inputExhausted = true;
        size_t samples = static_cast<size_t>(got) / sampleBytes;
        ConvertStoredSamples(d.storedSample, s.fileChunk.data(), samples, s.pcmChunk.data());
        s.pcmNext = 0;
        s.pcmValid = samples * 2;
        delivered += Deliver(s, dest + delivered, wanted - delivered);
    }
    if (s.inputExhausted && s.pcmNext >= s.pcmValid) s.streamFinished = true;
    return delivered;
}

}  // namespace

ReadStatus OpenInputStream(InputStream& s, const AudioStreamDesc& in, std::unique_ptr<platform::ByteSource> source) {
    s.desc = &in;
    s.source.reset();
    s.status = ReadStatus::Ok();
    s.failed = false;
    s.streamFinished = true;
    s.inputExhausted = true;
    s.pcmValid = s.pcmNext = 0;
    s.missingBytes = s.deliveredBytes = 0;
    s.convertSamples = false;
    if (std::string problem = StreamShapeProblem(in); !problem.empty()) {
        s.failed = true;
        return s.status = ReadStatus::Refused(std::move(problem));
    }
    if (!source) {
        auto file = std::make_unique<InputFileSource>();
        if (!file->Open(in.path)) {
            s.failed = true;
            return s.status = ReadStatus::ReadFailed(msg::kUnableOpenInput, file->LastError());
        }
        source = std::move(file);
    }
    s.source = std::move(source);
    s.cursor = {in.dataOffset, in.dataSize, in.pssPacketPos, in.pssPacketLeft};
    s.inputExhausted = false;
    s.streamFinished = false;
    s.decoder.Reset();
    s.fileChunk.clear();
    s.pcmChunk.clear();
    if (UsesChunks(in)) {
        size_t fileChunkSize = in.channels == 1 ? kAdpcmBlockSize : 2 * static_cast<size_t>(in.interleave);
        size_t pcmChunkSize = IsAdpcmFormat(in.format) ? fileChunkSize / kAdpcmBlockSize * kPcmBytesPerBlock : fileChunkSize;
        s.fileChunk.resize(fileChunkSize);
        s.pcmChunk.resize(pcmChunkSize / 2);
    } else if (NeedsConversion(in)) {
        s.convertSamples = true;
        s.fileChunk.resize(kConvertSamples * StoredSampleBytes(in.storedSample));
        s.pcmChunk.resize(kConvertSamples);
    }
    return ReadStatus::Ok();
}

size_t ReadInputStream(InputStream& s, uint8_t* dest, size_t wanted) {
    if (s.streamFinished || !s.source) {
        s.streamFinished = true;
        return 0;
    }
    size_t n = s.convertSamples     ? ReadConverted(s, dest, wanted)
               : s.fileChunk.empty() ? ReadPlain(s, dest, wanted)
                                     : ReadChunked(s, dest, wanted);
    s.deliveredBytes += static_cast<int64_t>(n);
    return n;
}

bool InputStreamFinished(const InputStream& s) { return s.streamFinished; }

size_t ReadInputBlocks(InputStream& s, uint8_t* dest) {
    const AudioStreamDesc& d = *s.desc;
    if (s.streamFinished || !s.source || !IsAdpcmFormat(d.format) || s.fileChunk.empty()) {
        s.streamFinished = true;
        return 0;
    }
    if (s.inputExhausted) {
        s.streamFinished = true;
        return 0;
    }
    int64_t got = RefillFileChunk(s);
    if (got < 0) return 0;
    if (got == 0) {
        s.streamFinished = true;
        return 0;
    }
    // The decoder says how much of the chunk counts (it stops at end blocks).
    size_t counted = d.channels == 1 ? DecodeMonoChunk(s.decoder, s.fileChunk.data(), s.pcmChunk.data())
                                     : DecodeStereoChunk(s.decoder, s.fileChunk.data(), d.interleave, s.pcmChunk.data());
    if (counted < s.pcmChunk.size() * 2) s.inputExhausted = true;
    size_t positions = counted / (kPcmBytesPerBlock * d.channels);
    if (d.channels == 1) {
        std::memcpy(dest, s.fileChunk.data(), positions * kAdpcmBlockSize);
    } else {
        for (size_t j = 0; j < positions; ++j) {
            std::memcpy(dest + 32 * j, s.fileChunk.data() + kAdpcmBlockSize * j, kAdpcmBlockSize);
            std::memcpy(dest + 32 * j + 16, s.fileChunk.data() + d.interleave + kAdpcmBlockSize * j, kAdpcmBlockSize);
        }
    }
    s.deliveredBytes += static_cast<int64_t>(positions * kPcmBytesPerBlock * d.channels);
    if (s.inputExhausted) s.streamFinished = true;
    return positions;
}

void CloseInputStream(InputStream& s) {
    s.source.reset();
    s.fileChunk.clear();
    s.pcmChunk.clear();
    s.pcmValid = s.pcmNext = 0;
    s.streamFinished = true;
}

}  // namespace quavern
