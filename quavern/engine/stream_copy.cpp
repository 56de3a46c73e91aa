#include "quavern/engine/stream_copy.h"

#include <cstring>
#include <vector>

#include "quavern/codec/adpcm_block.h"
#include "quavern/formats/format_table.h"
#include "quavern/formats/input_stream.h"
#include "quavern/formats/output_stream.h"
#include "quavern/formats/show_status.h"

namespace quavern {

namespace {

constexpr uint8_t kFlagLast = 1;
constexpr uint8_t kFlagStereo = 2;
constexpr uint8_t kFlagFirst = 4;

// Lays positions (one block per channel) into the output's chunks and writes each full chunk.
// The last position is held back until the next one arrives, so that it can carry the last flag.
class BlockChunker {
public:
    BlockChunker(OutputStream& writer, uint16_t channels, uint32_t interleave, bool extended, bool keepFlags)
        : writer_(writer), channels_(channels), interleave_(channels == 1 ? kAdpcmBlockSize : interleave),
          perChunk_(channels == 1 ? 1 : interleave / kAdpcmBlockSize), extended_(extended), keepFlags_(keepFlags),
          chunk_(channels == 1 ? kAdpcmBlockSize : 2 * static_cast<size_t>(interleave), 0) {}

    bool Add(const uint8_t* position) {
        if (pending_ && !Place(held_, FlagFor(false))) return false;
        std::memcpy(held_, position, kAdpcmBlockSize * channels_);
        pending_ = true;
        return true;
    }

    // The held position gets the last flag, then the end blocks close the stream.
    bool Finish() {
        if (!pending_) return true;  // no audio: no blocks, as the writer does for an empty input
        if (!Place(held_, FlagFor(true))) return false;
        pending_ = false;
        uint8_t end[2 * kAdpcmBlockSize];
        std::memcpy(end, kEndBlock.data(), kAdpcmBlockSize);
        std::memcpy(end + kAdpcmBlockSize, kEndBlock.data(), kAdpcmBlockSize);
        PutBlocks(end, kEndBlockFlag);
        // Zero blocks fill the rest of the last chunk, as the encoder's final chunk has them.
        for (size_t j = filled_; j < perChunk_; ++j) {
            std::memset(chunk_.data() + kAdpcmBlockSize * j, 0, kAdpcmBlockSize);
            if (channels_ == 2) std::memset(chunk_.data() + interleave_ + kAdpcmBlockSize * j, 0, kAdpcmBlockSize);
        }
        filled_ = 0;
        return WriteOutputCoded(writer_, chunk_.data(), chunk_.size());
    }

private:
    uint8_t FlagFor(bool last) {
        uint8_t flag = last ? kFlagLast : (extended_ && channels_ == 2 ? kFlagStereo : 0);
        if (extended_ && first_) flag |= kFlagFirst;
        first_ = false;
        return flag;
    }

    // A looped input's blocks keep their own flags (the loop lives in them); the end blocks
    // always get theirs.
    void PutBlocks(const uint8_t* position, uint8_t flag) {
        const bool keep = keepFlags_ && flag != kEndBlockFlag;
        uint8_t* left = chunk_.data() + kAdpcmBlockSize * filled_;
        std::memcpy(left, position, kAdpcmBlockSize);
        if (!keep) left[1] = flag;
        if (channels_ == 2) {
            uint8_t* right = chunk_.data() + interleave_ + kAdpcmBlockSize * filled_;
            std::memcpy(right, position + kAdpcmBlockSize, kAdpcmBlockSize);
            if (!keep) right[1] = flag;
        }
        ++filled_;
    }

    bool Place(const uint8_t* position, uint8_t flag) {
        PutBlocks(position, flag);
        if (filled_ < perChunk_) return true;
        filled_ = 0;
        return WriteOutputCoded(writer_, chunk_.data(), chunk_.size());
    }

    OutputStream& writer_;
    uint16_t channels_;
    size_t interleave_;
    size_t perChunk_;
    bool extended_;
    bool keepFlags_;
    std::vector<uint8_t> chunk_;
    size_t filled_ = 0;
    uint8_t held_[2 * kAdpcmBlockSize] = {};
    bool pending_ = false;
    bool first_ = true;
};

}  // namespace

bool CanCopyAdpcmBlocks(const AudioStreamDesc& in, const AudioStreamDesc& out) {
    return IsAdpcmFormat(in.format) && IsAdpcmFormat(out.format) && FormatTable[out.format].output &&
           in.frequency == out.frequency && in.channels == out.channels;
}

bool CopyAdpcmStream(PlayerState& state, UserServices& services, ConversionNotes* notes) {
    AudioStreamDesc& in = state.input;
    AudioStreamDesc& out = state.output;
    CarryLoop(in, out);
    InputStream reader;
    OutputStream writer;
    if (!OpenConversionStreams(state, services, reader, writer, notes)) return false;
    // The loop found in the input's flags (the caller looks for it) keeps them all.
    BlockChunker chunker(writer, out.channels, out.interleave, state.settings.ExtendedFlags != 0, HasLoop(in));
    size_t inChunk = in.channels == 1 ? kAdpcmBlockSize : 2 * static_cast<size_t>(in.interleave);
    std::vector<uint8_t> positions(inChunk);
    const size_t positionBytes = kAdpcmBlockSize * in.channels;
    bool written = true;
    int lastPercent = 0;
    while (written && !InputStreamFinished(reader)) {
        size_t count = ReadInputBlocks(reader, positions.data());
        if (reader.failed) ShowStatus(reader.status, services);  // the stream has ended: shown once
        for (size_t j = 0; j < count && written; ++j) written = chunker.Add(positions.data() + positionBytes * j);
        ReportConversionProgress(reader, services, lastPercent);
    }
    if (written) written = chunker.Finish();
    bool closed = CloseConversionStreams(reader, writer, notes);
    return written && closed;
}

}  // namespace quavern
