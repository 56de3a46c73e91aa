#pragma once
// Runs of consecutive blocks of a store taken as one block, for stores of small blocks (a CSO's
// 2 KiB): the read-ahead then hands a worker a whole run at a time and the reader asks for a run,
// not for every block, so threads pay off where single small blocks cost more to hand over than
// to inflate. A run that fails names its first failing block; the reader can still decode the
// other blocks of that run one by one.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "reelhound/image/block_store.h"

namespace reelhound {

// Blocks of blockBytes in a run worth handing to a worker (1 when a block is large enough).
size_t BlocksPerRun(size_t blockBytes);

class BlockRuns : public BlockStore {
public:
    BlockRuns(const BlockStore& blocks, size_t blocksPerRun) : blocks_(blocks), perRun_(blocksPerRun) {}

    uint64_t BlockCount() const override { return (blocks_.BlockCount() + perRun_ - 1) / perRun_; }
    // The last run is padded with zeros past the store's last block.
    size_t BlockBytes() const override { return blocks_.BlockBytes() * perRun_; }
    std::unique_ptr<BlockDecoder> NewDecoder() const override;

    size_t BlocksPerRun() const { return perRun_; }

private:
    const BlockStore& blocks_;
    size_t perRun_;
};

}  // namespace reelhound
