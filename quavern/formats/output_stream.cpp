/*
 * Writes 16-bit PCM, or ADPCM blocks already coded, to a new file in the format of its descriptor.
 * Opening writes a header with empty size fields and sizes two buffers: PCM gathers in staging,
 * and each full staging buffer is reordered or encoded into chunk and written. Plain PCM and coded
 * blocks skip both buffers. The descriptor's dataSize counts the audio bytes written, and closing
 * completes the header from it. Closing does not flush staging, so the final write has to pass
 * last.
 */
#include "quavern/formats/output_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/system.h"
#include "quavern/codec/adpcm_block.h"
#include "quavern/formats/adpcm_loop.h"
#include "quavern/formats/format_table.h"
#include "quavern/formats/header_formats.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/stream_rules.h"

namespace quavern {

namespace {

// Counts the bytes only once they are written, since the header sizes come from dataSize. After a
// failure, failed stops all further writes and keeps the close from completing the header.
bool WriteChunk(OutputStream& s, size_t size) {
    if (!s.file.Write(s.chunk.data(), size)) {
        s.services->ShowErrorWithReason(msg::kUnableWriteOutput, s.file.LastError());
        s.failed = true;
        return false;
    }
    s.desc->dataSize += static_cast<int64_t>(size);
    return true;
}

bool WritePlain(OutputStream& s, const uint8_t* bytes, size_t count) {
    if (count == 0) return true;
    if (!s.file.Write(bytes, count)) {
        s.services->ShowErrorWithReason(msg::kUnableWriteOutput, s.file.LastError());
        s.failed = true;
        return false;
    }
    s.desc->dataSize += static_cast<int64_t>(count);
    return true;
}

// Left sample k to sample k of the chunk, right sample k to sample i/2 + k.
void JoinPcmChunk(const uint8_t* frames, uint32_t interleave, uint8_t* chunk) {
    // Interleave is the byte length of one channel's run, so a chunk takes interleave / 2 frames.
    // With interleave 16, frame 3 at bytes 12 to 15 puts its left sample at chunk bytes 6 and 7
    // and its right one at 22 and 23.
    size_t half = interleave / 2;
    for (size_t k = 0; k < half; ++k) {
        std::memcpy(chunk + 2 * k, frames + 4 * k, 2);
        std::memcpy(chunk + interleave + 2 * k, frames + 4 * k + 2, 2);
    }
}

bool WritePcmChunked(OutputStream& s, const uint8_t* bytes, size_t count, bool last) {
    if (count == 0) {
        // A final call without bytes still completes the staged part of a chunk, or it would be lost.
        if (!last || s.stagingFill == 0) return true;
        // Staging still holds frames of the chunk before beyond stagingFill; without the zeros
        // they would be heard again.
        std::memset(s.staging.data() + s.stagingFill, 0, s.staging.size() - s.stagingFill);
        JoinPcmChunk(s.staging.data(), s.desc->interleave, s.chunk.data());
        s.stagingFill = 0;
        return WriteChunk(s, s.chunk.size());
    }
    size_t used = 0;
    while (used < count) {
        size_t take = std::min(count - used, s.staging.size() - s.stagingFill);
        std::memcpy(s.staging.data() + s.stagingFill, bytes + used, take);
        s.stagingFill += take;
        used += take;
        // Pads only a partly filled chunk. With interleave 16 staging holds 32 bytes: a last call
        // with 40 writes one full chunk, then 8 bytes followed by 24 zeros, and dataSize grows by
        // 64.
        if (used == count && last && s.stagingFill < s.staging.size()) {
            std::memset(s.staging.data() + s.stagingFill, 0, s.staging.size() - s.stagingFill);
            s.stagingFill = s.staging.size();
        }
        if (s.stagingFill == s.staging.size()) {
            JoinPcmChunk(s.staging.data(), s.desc->interleave, s.chunk.data());
            s.stagingFill = 0;
            if (!WriteChunk(s, s.chunk.size())) return false;
        }
    }
    return true;
}

// filled is the number of bytes of real audio in staging, not of samples. The whole buffer is
// encoded regardless, so callers zero the rest first.
bool EncodeAndWrite(OutputStream& s, size_t filled) {
    auto* pcm = reinterpret_cast<int16_t*>(s.staging.data());
    s.lastChunkHadEndBlock = s.desc->channels == 1 ? EncodeMonoChunk(s.encoder, pcm, filled, s.chunk.data())
                                                   : EncodeStereoChunk(s.encoder, pcm, filled, s.chunk.data());
    s.stagingFill = 0;
    return WriteChunk(s, s.chunk.size());
}

bool WriteAdpcm(OutputStream& s, const uint8_t* bytes, size_t count, bool last) {
    if (count == 0) {
        // Nothing to do, unless audio came before and this final call must end it: the staged
        // samples and the end block would otherwise never be written.
        if (!last || (s.desc->dataSize == 0 && s.stagingFill == 0) || s.lastChunkHadEndBlock) return true;
        if (s.stagingFill > 0) {
            size_t filled = s.stagingFill;
            std::memset(s.staging.data() + filled, 0, s.staging.size() - filled);
            if (!EncodeAndWrite(s, filled)) return false;
        }
        // The chunk just encoded may have come back without an end block; a silent chunk with
        // filled 0 then carries it.
        if (!s.lastChunkHadEndBlock) {
            std::fill(s.staging.begin(), s.staging.end(), uint8_t{0});
            return EncodeAndWrite(s, 0);
        }
        return true;
    }
    size_t used = 0;
    while (used < count) {
        size_t take = std::min(count - used, s.staging.size() - s.stagingFill);
        std::memcpy(s.staging.data() + s.stagingFill, bytes + used, take);
        s.stagingFill += take;
        used += take;
        // A full buffer goes out whether or not this is the last call; a partial one waits for the
        // next call unless last is set.
        if (s.stagingFill == s.staging.size()) {
            if (!EncodeAndWrite(s, s.stagingFill)) return false;
        } else if (used == count && last) {
            size_t filled = s.stagingFill;
            std::memset(s.staging.data() + filled, 0, s.staging.size() - filled);
            if (!EncodeAndWrite(s, filled)) return false;
        }
    }
    if (last && !s.lastChunkHadEndBlock) {
        std::fill(s.staging.begin(), s.staging.end(), uint8_t{0});
        if (!EncodeAndWrite(s, 0)) return false;
    }
    return true;
}

}  // namespace

bool OpenOutputStream(OutputStream& s, AudioStreamDesc& out, const PlayerSettings& settings, UserServices& services) {
    // Both pointers are kept until the close, so the descriptor and the services have to outlive
    // the stream.
    s.desc = &out;
    s.services = &services;
    // Stays true until everything below has succeeded, so a stream that did not open refuses
    // writes.
    s.failed = true;
    s.staging.clear();
    s.chunk.clear();
    s.stagingFill = 0;
    s.lastChunkHadEndBlock = false;
    s.headerSize = 0;
    if (out.format < 0 || out.format >= kFormatCount || !FormatTable[out.format].output) {
        services.ShowError(msg::kNotWritable);
        return false;
    }
    // Checked before the old file is removed, so a refused descriptor leaves it untouched.
    if (!CheckStreamShape(out, services)) return false;
    // Only a file on disk is deleted: a device or a pipe named as the output is written to, and
    // opening a memory file empties it.
    if (!platform::MemoryFiles::IsMemoryPath(out.path) && platform::FileExists(out.path)) {
        platform::MakeWritable(out.path);
        platform::RemoveFile(out.path);
    }
    if (!s.file.Open(out.path, platform::OpenMode::CreateWrite)) {
        services.ShowErrorWithReason(msg::kUnableOpenOutput, s.file.LastError());
        return false;
    }
    // Cleared before the first write, because from here on it counts the audio bytes of the new
    // file.
    out.dataSize = 0;
    s.encoder.Reset(settings.ExtendedFlags != 0, out.interleave, settings.Quality);
    if (HasLoop(out)) {
        s.encoder.loopStartBlock = LoopStartBlock(out);
        s.encoder.loopEndBlock = LoopEndBlock(out);
    }
    bool headerWritten = true;
    switch (out.format) {
        case FMT_WAV:
            headerWritten = WriteWavHeader(s.file, out, services);
            s.headerSize = kWavHeaderSize;
            break;
        case FMT_SS2_PCM:
        case FMT_SS2_ADPCM:
            headerWritten = WriteSs2Header(s.file, out, services);
            s.headerSize = kSs2HeaderSize;
            break;
        case FMT_VAG:
            headerWritten = WriteVagHeader(s.file, out, settings, services);
            s.headerSize = kVagHeaderSize;
            break;
        default:
            break;
    }
    if (!headerWritten) {
        s.file.Close();
        return false;
    }
    size_t chunkSize = 0, stagingSize = 0;
    if (IsAdpcmFormat(out.format)) {
        // A mono chunk is one block, a stereo chunk one run for each channel: interleave 4096
        // gives 8192 bytes, or 512 blocks of 16 bytes.
        chunkSize = out.channels == 1 ? kAdpcmBlockSize : 2 * static_cast<size_t>(out.interleave);
        stagingSize = chunkSize / kAdpcmBlockSize * kPcmBytesPerBlock;
    } else if (out.format != FMT_WAV && IsBlockInterleavedPcm(out)) {
        chunkSize = stagingSize = 2 * static_cast<size_t>(out.interleave);
    }
    // Both stay empty for plain PCM, which is how WriteOutputStream tells it from the chunked
    // kind.
    s.chunk.assign(chunkSize, 0);
    s.staging.assign(stagingSize, 0);
    s.failed = false;
    return true;
}

bool WriteOutputStream(OutputStream& s, const uint8_t* bytes, size_t count, bool last) {
    if (s.failed || !s.file.IsOpen()) return false;
    AudioStreamDesc& out = *s.desc;
    if (IsAdpcmFormat(out.format)) return WriteAdpcm(s, bytes, count, last);
    if (!s.staging.empty()) return WritePcmChunked(s, bytes, count, last);
    return WritePlain(s, bytes, count);
}

// These blocks go straight to the file, so PCM still in staging would land after them.
// lastChunkHadEndBlock is not updated: a later empty WriteOutputStream call with last set goes by
// the last chunk encoded here, not by these blocks.
bool WriteOutputCoded(OutputStream& s, const uint8_t* bytes, size_t count) {
    if (s.failed || !s.file.IsOpen() || !IsAdpcmFormat(s.desc->format)) return false;
    return WritePlain(s, bytes, count);
}

bool CloseOutputStream(OutputStream& s) {
    if (!s.file.IsOpen()) return false;
    bool ok = true;
    if (!s.failed) {
        switch (s.desc->format) {
            case FMT_WAV: ok = FinishWavFile(s.file, *s.desc, *s.services); break;
            case FMT_SS2_PCM:
            case FMT_SS2_ADPCM: ok = FinishSs2File(s.file, *s.desc, *s.services); break;
            case FMT_VAG: ok = FinishVagFile(s.file, *s.desc, *s.services); break;
            default: break;
        }
    }
    s.staging = {};
    s.chunk = {};
    // Close comes first in the condition so that the file is closed in any case; ok then keeps a
    // second message from following one already shown by the header step.
    if (!s.file.Close() && ok) {
        s.services->ShowErrorWithReason(msg::kUnableWriteOutput, s.file.LastError());
        ok = false;
    }
    return ok && !s.failed;
}

}  // namespace quavern
