/*
 * Replaces the audio inside an existing file, or inside a buffer, with a new sound while keeping
 * the original's layout. The new sound first goes through the normal conversion into a WAV held in
 * memory, at the original's frequency and channel count. Its frames are then cut or padded to the
 * length the data area holds and written over that data run by run. FitToOriginal adds the file
 * work around this: it keeps the bytes before and after the audio and replaces the target only
 * once a complete copy exists. EncodeSoundLike instead sizes the data after the new sound.
 */
#include "quavern/engine/fit_to_original.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/file.h"
#include "platform/memory_files.h"
#include "platform/system.h"
#include "quavern/codec/adpcm_block.h"
#include "quavern/codec/adpcm_encoder.h"
#include "quavern/engine/convert_file.h"
#include "quavern/engine/field_rules.h"
#include "quavern/formats/format_table.h"
#include "quavern/formats/header_formats.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/stream_rules.h"

namespace quavern {

namespace {

// How the original stores its frames: whole runs of this many bytes holding this many frames.
struct RunShape {
    int64_t bytes = 0;
    int64_t frames = 0;
};

// Gives the smallest unit that can be written on its own. With 16-byte blocks of 28 samples,
// stereo ADPCM at interleave 0x800 has runs of 4096 bytes and 3584 frames; block-interleaved PCM
// at 0x200 has 1024 bytes and 256 frames. An interleave too small for a block gives 0 frames,
// which ShapeUsable and FitProblem turn away before anything divides by it.
RunShape ShapeOf(const AudioStreamDesc& d) {
    if (IsAdpcmFormat(d.format)) {
        if (d.channels == 1) return {static_cast<int64_t>(kAdpcmBlockSize), static_cast<int64_t>(kSamplesPerBlock)};
        return {2 * static_cast<int64_t>(d.interleave),
                static_cast<int64_t>(d.interleave / kAdpcmBlockSize * kSamplesPerBlock)};
    }
    if (d.format != FMT_WAV && IsBlockInterleavedPcm(d)) {
        return {2 * static_cast<int64_t>(d.interleave), static_cast<int64_t>(d.interleave / 2)};
    }
    return {2 * static_cast<int64_t>(d.channels), 1};
}

bool ReadRange(platform::File& file, int64_t offset, int64_t size, std::vector<uint8_t>& bytes) {
    bytes.resize(static_cast<size_t>(size));
    if (!file.Seek(offset)) return false;
    int64_t got = 0;
    // A read may deliver less than asked for, so it is repeated until the range is full. An end of
    // file before that counts as failure; a size of 0 needs only the seek.
    while (got < size) {
        const int64_t n = file.Read(bytes.data() + got, static_cast<size_t>(size - got));
        if (n <= 0) return false;
        got += n;
    }
    return true;
}

// The new sound as 16-bit frames at the original's frequency and channel count, through the
// engine's own conversion into a WAV file held in memory.
bool NewSoundAsPcm(const AudioStreamDesc& original, const AudioStreamDesc& newInput, const PlayerSettings& settings,
                   UserServices& services, std::vector<uint8_t>& pcm) {
    auto state = MakePlayerState();
    state->settings = settings;
    state->input = newInput;
    const std::string memoryPath = std::string(platform::kMemoryPrefix) + "fit-to-original.wav";
    state->output.path = memoryPath;
    state->output.fileTitle = "fit-to-original.wav";
    // This copies every input field except path and title, so those two may be set before it,
    // while the original's frequency, channels and interleave have to be set afterwards.
    // ApplyOutputFormat also comes first, as it can change the channel count.
    DeriveOutputFromInput(state->input, state->output);
    ApplyOutputFormat(FMT_WAV, state->input, state->output);
    state->output.frequency = original.frequency;
    state->output.channels = original.channels;
    state->output.interleave = 2u * original.channels;
    const bool ok = ConvertFile(*state, services);
    auto file = platform::MemoryFiles::Find(memoryPath);
    // Our WAV writer's header is of fixed size; chunks may follow the samples.
    const auto size = static_cast<size_t>(state->output.dataSize);
    // The samples are copied only if the header and the full declared size are present, so the
    // iterators below stay within the file.
    const bool whole = ok && file != nullptr && file->bytes.size() >= kWavHeaderSize + size;
    if (whole) pcm.assign(file->bytes.begin() + kWavHeaderSize, file->bytes.begin() + kWavHeaderSize + size);
    // Removed on success and failure alike; the samples wanted by the caller have been copied by
    // now.
    platform::MemoryFiles::Remove(memoryPath);
    return whole;
}

// The frames laid out as the original stores them, each ADPCM block keeping the original's flag byte.
void Encode(const AudioStreamDesc& original, const std::vector<int16_t>& frames, AdpcmQuality quality,
            int64_t wholeBytes, std::vector<uint8_t>& data) {
    const RunShape run = ShapeOf(original);
    const int64_t runs = wholeBytes / run.bytes;
    const int channels = original.channels;
    if (!IsAdpcmFormat(original.format)) {
        // One frame per run means the stored order is already the frame order. Block-interleaved
        // PCM with an interleave of 2 also lands here, since its layout is the same.
        if (run.frames == 1) {
            if (wholeBytes > 0) std::memcpy(data.data(), frames.data(), static_cast<size_t>(wholeBytes));
            return;
        }
        // Each run holds this many left samples followed by as many right ones. With interleave 4,
        // the samples L0 R0 L1 R1 are stored as L0 L1 R0 R1.
        const int64_t half = original.interleave / 2;
        for (int64_t r = 0; r < runs; ++r) {
            uint8_t* out = data.data() + r * run.bytes;
            const int16_t* in = frames.data() + r * half * 2;
            for (int64_t k = 0; k < half; ++k) {
                std::memcpy(out + 2 * k, in + 2 * k, 2);
                std::memcpy(out + original.interleave + 2 * k, in + 2 * k + 1, 2);
            }
        }
        return;
    }
    // One state per channel, kept across all runs, because each block is predicted from the
    // samples before it in the same channel.
    AdpcmEncoderState states[2];
    const int64_t positions = channels == 1 ? 1 : original.interleave / static_cast<int64_t>(kAdpcmBlockSize);
    for (int64_t r = 0; r < runs; ++r) {
        for (int64_t j = 0; j < positions; ++j) {
            // The first frame of block j in run r: with interleave 0x20 a run has 56 frames, so r
            // = 1 and j = 1 start at frame 84.
            const int16_t* first =
                frames.data() + (r * run.frames + j * static_cast<int64_t>(kSamplesPerBlock)) * channels;
            for (int c = 0; c < channels; ++c) {
                // The second channel's blocks begin one interleave into the run. For mono c stays
                // 0, so the interleave has no effect.
                uint8_t* block = data.data() + r * run.bytes + c * static_cast<int64_t>(original.interleave) +
                                 j * static_cast<int64_t>(kAdpcmBlockSize);
                // The flag byte comes from the block about to be overwritten, so data must still
                // hold the original's blocks at this point. Samples of one channel lie channels
                // apart, hence the offset c and the stride.
                EncodeAdpcmBlockWith(quality, first + c, channels, states[c], block[1], block);
            }
        }
    }
}

// Has to pass before FitPcmInto or EncodeSoundLike divide by the run's bytes or frames.
bool ShapeUsable(const AudioStreamDesc& shape, UserServices& services) {
    const RunShape run = ShapeOf(shape);
    std::string problem = StreamShapeProblem(shape);
    if (problem.empty() && (run.bytes <= 0 || run.frames <= 0)) problem = msg::kUnsupportedInterleave;
    if (!problem.empty()) services.ShowError(problem);
    return problem.empty();
}

bool WriteWhole(const std::string& path, const std::vector<uint8_t>& head, const std::vector<uint8_t>& data,
                const std::vector<uint8_t>& tail, UserServices& services) {
    platform::File out;
    if (!out.Open(path, platform::OpenMode::CreateWrite)) {
        services.ShowErrorWithReason(msg::kUnableOpenOutput, out.LastError());
        return false;
    }
    // An empty part is skipped: its data() may be null.
    auto put = [&](const std::vector<uint8_t>& part) { return part.empty() || out.Write(part.data(), part.size()); };
    // The && stops at the first part that fails, so nothing is written behind a gap.
    const bool written = put(head) && put(data) && put(tail);
    // Closing is part of the check, because a write error may only come up then.
    if (!(written && out.Close())) {
        services.ShowErrorWithReason(msg::kUnableWriteOutput, out.LastError());
        return false;
    }
    return true;
}

// The frames of pcm cut or padded with silence to what data's whole runs hold, encoded over data.
bool FitPcmInto(const AudioStreamDesc& shape, const std::vector<uint8_t>& pcm, AdpcmQuality quality,
                std::vector<uint8_t>& data, FitNotes& notes);

}  // namespace

// The size of data fixes the length of the result, and its old content supplies the ADPCM flag
// bytes. On false data is unchanged.
bool FitAudioInto(const AudioStreamDesc& shape, const AudioStreamDesc& newInput, const PlayerSettings& settings,
                  UserServices& services, std::vector<uint8_t>& data, FitNotes& notes) {
    std::vector<uint8_t> pcm;
    if (!ShapeUsable(shape, services) || !NewSoundAsPcm(shape, newInput, settings, services, pcm)) return false;
    return FitPcmInto(shape, pcm, settings.Quality, data, notes);
}

bool EncodeSoundLike(const AudioStreamDesc& shape, const AudioStreamDesc& newInput, const PlayerSettings& settings,
                     UserServices& services, std::vector<uint8_t>& data, FitNotes& notes) {
    std::vector<uint8_t> pcm;
    if (!ShapeUsable(shape, services) || !NewSoundAsPcm(shape, newInput, settings, services, pcm)) return false;
    const RunShape run = ShapeOf(shape);
    const int64_t frames = static_cast<int64_t>(pcm.size()) / (2 * shape.channels);
    // Rounded up to whole runs, so no frame is cut: 100 mono ADPCM frames need 4 blocks, 64 bytes.
    // The zero fill also means that Encode finds a flag byte of 0 in every block.
    data.assign(static_cast<size_t>((frames + run.frames - 1) / run.frames * run.bytes), 0);
    return FitPcmInto(shape, pcm, settings.Quality, data, notes);
}

namespace {

bool FitPcmInto(const AudioStreamDesc& shape, const std::vector<uint8_t>& pcm, AdpcmQuality quality,
                std::vector<uint8_t>& data, FitNotes& notes) {
    const RunShape run = ShapeOf(shape);
    // Only whole runs can be encoded: 100 bytes of mono ADPCM hold 6 blocks, 96 bytes, and the
    // last 4 are zeroed below.
    const int64_t wholeBytes = static_cast<int64_t>(data.size()) / run.bytes * run.bytes;
    notes.frequency = shape.frequency;
    notes.targetFrames = wholeBytes / run.bytes * run.frames;
    notes.newFrames = static_cast<int64_t>(pcm.size()) / (2 * shape.channels);
    // Cut or padded with silence to the frames the runs hold; bytes after the last whole run are silent.
    std::vector<int16_t> frames(static_cast<size_t>(notes.targetFrames) * shape.channels, 0);
    // An empty vector may have a null data(), which memcpy must not be given. Clearing the lowest
    // bit of the size keeps half a sample from being copied.
    if (!frames.empty() && !pcm.empty())
        std::memcpy(frames.data(), pcm.data(), std::min(pcm.size(), frames.size() * 2) & ~size_t{1});
    std::fill(data.begin() + wholeBytes, data.end(), uint8_t{0});
    Encode(shape, frames, quality, wholeBytes, data);
    return true;
}

}  // namespace

// Returns the reason why an original cannot be refitted, or "" if it can. Unlike FitPcmInto, which
// silences an incomplete last run, it insists on whole runs.
std::string FitProblem(const AudioStreamDesc& original) {
    // The range check has to stay in front, since the format is used as an index into the table.
    if (original.format < 0 || original.format >= kFormatCount || !FormatTable[original.format].output) {
        return "the original must be a file Quavern writes (VAG, SS2, WAV, RAW), not a container stream";
    }
    if (original.format == FMT_WAV && original.storedSample != SAMPLE_S16)
        return "the original WAV must hold 16-bit PCM";
    std::string shape = StreamShapeProblem(original);
    if (!shape.empty()) return shape;
    const RunShape run = ShapeOf(original);
    // The order matters: the remainder is only taken once run.bytes is known to be positive.
    if (run.bytes <= 0 || run.frames <= 0 || original.dataSize <= 0 || original.dataSize % run.bytes != 0) {
        return "the original's audio (" + std::to_string(original.dataSize) + " bytes) is not made of whole runs of " +
               std::to_string(run.bytes) + " bytes";
    }
    return "";
}

bool FitToOriginal(const AudioStreamDesc& original, const AudioStreamDesc& newInput, const std::string& outPath,
                   const PlayerSettings& settings, UserServices& services, FitNotes& notes) {
    const std::string problem = FitProblem(original);
    if (!problem.empty()) {
        services.ShowError(problem);
        return false;
    }
    platform::File source;
    std::vector<uint8_t> head, data, tail;
    int64_t size = -1;
    // The size is checked before the ranges are read, so ReadRange does not allocate for audio
    // beyond the file's end and the tail's length cannot be negative.
    if (!source.Open(original.path, platform::OpenMode::Read) || (size = source.Size()) < 0 ||
        original.dataOffset + original.dataSize > size || !ReadRange(source, 0, original.dataOffset, head) ||
        !ReadRange(source, original.dataOffset, original.dataSize, data) ||
        !ReadRange(source, original.dataOffset + original.dataSize, size - original.dataOffset - original.dataSize,
                   tail)) {
        services.ShowErrorWithReason(msg::kUnableReadInput, source.LastError());
        return false;
    }
    // Everything needed is in memory now. An open handle could block the rename below when outPath
    // names the original.
    source.Close();
    if (!FitAudioInto(original, newInput, settings, services, data, notes)) return false;

    // The result is built next to the target, so a failure while writing leaves an existing
    // outPath as it was.
    const std::string partPath = outPath + ".part";
    if (!WriteWhole(partPath, head, data, tail, services)) {
        platform::RemoveFile(partPath);
        return false;
    }
    platform::MakeWritable(outPath);
    if (!platform::RenameFile(partPath, outPath)) {
        // The system error is read before the clean-up below, which could replace it.
        services.ShowErrorWithReason(msg::kUnableWriteOutput, platform::LastSystemError());
        platform::RemoveFile(partPath);
        return false;
    }
    return true;
}

}  // namespace quavern
