/*
 * Presents a store of small blocks as one of larger runs and decodes each run with a decoder of
 * the inner store. NewDecoder gives every caller a separate RunDecoder, so threads share only the
 * inner store, which must outlive them.
 */
#include "reelhound/image/block_runs.h"

#include <algorithm>
#include <cstring>

namespace reelhound {

namespace {

// As large as the read-ahead's batch for a worker (see block_read_ahead.cpp).
constexpr size_t kRunBytes = 64 * 1024;

class RunDecoder : public BlockDecoder {
public:
    RunDecoder(const BlockStore& blocks, size_t perRun) : blocks_(blocks), perRun_(perRun), decoder_(blocks.NewDecoder()) {}

    BlockStatus Decode(uint64_t run, uint8_t* out) override {
        const size_t blockBytes = blocks_.BlockBytes();
        // run must be below BlockRuns::BlockCount(). Ten blocks at 4 per run make run 2 cover
        // blocks 8 and 9, and the space of the other two is zeroed below.
        const uint64_t first = run * perRun_;
        const uint64_t end = std::min<uint64_t>(first + perRun_, blocks_.BlockCount());
        BlockStatus status = decoder_->DecodeRun(first, end - first, out, blockBytes);
        if (!status.ok) return status;
        const size_t filled = static_cast<size_t>(end - first) * blockBytes;
        std::memset(out + filled, 0, perRun_ * blockBytes - filled);
        return {};
    }

private:
    const BlockStore& blocks_;
    size_t perRun_;
    std::unique_ptr<BlockDecoder> decoder_;
};

}  // namespace

size_t BlocksPerRun(size_t blockBytes) { return std::max<size_t>(1, kRunBytes / std::max<size_t>(blockBytes, 1)); }

std::unique_ptr<BlockDecoder> BlockRuns::NewDecoder() const { return std::make_unique<RunDecoder>(blocks_, perRun_); }

}  // namespace reelhound
