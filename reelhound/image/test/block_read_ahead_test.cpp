// The read-ahead hands out every block as its decoder made it, in any order of reads, with and
// without worker threads, and passes on a damaged block's message.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <random>
#include <set>

#include "reelhound/image/block_read_ahead.h"
#include "reelhound/image/block_runs.h"

namespace reelhound {
namespace {

constexpr size_t kBlockBytes = 256;

// Block number and position both change the byte, so a wrong or shifted block shows: block 3
// starts with 94, block 4 with 125. The pattern repeats for block numbers 256 apart.
uint8_t ByteOf(uint64_t block, size_t i) { return static_cast<uint8_t>(block * 31 + i * 7 + 1); }

// Makes its blocks from a formula instead of a file, with at most one that fails to decode. The
// default for damaged, UINT64_MAX, lies beyond every block the tests ask for, so nothing fails.
class PatternStore : public BlockStore {
public:
    explicit PatternStore(uint64_t blocks, uint64_t damaged = UINT64_MAX, size_t blockBytes = kBlockBytes)
        : blocks_(blocks), damaged_(damaged), blockBytes_(blockBytes) {}
    uint64_t BlockCount() const override { return blocks_; }
    size_t BlockBytes() const override { return blockBytes_; }
    std::unique_ptr<BlockDecoder> NewDecoder() const override { return std::make_unique<Decoder>(*this); }

    mutable std::atomic<int> decodes{0};

private:
    class Decoder : public BlockDecoder {
    public:
        explicit Decoder(const PatternStore& store) : store_(store) {}
        BlockStatus Decode(uint64_t block, uint8_t* out) override {
            ++store_.decodes;
            // Reported without a system error code, as damage in the data and not a failed read;
            // out is left unwritten.
            if (block == store_.damaged_) return {false, "block " + std::to_string(block) + " is damaged", 0};
            for (size_t i = 0; i < store_.blockBytes_; ++i) out[i] = ByteOf(block, i);
            return {};
        }

    private:
        // A reference, so the store must outlive its decoders. The tests declare the store before
        // the read-ahead, which is therefore destroyed first.
        const PatternStore& store_;
    };

    uint64_t blocks_;
    uint64_t damaged_;
    size_t blockBytes_;
};

bool IsBlock(const uint8_t* bytes, uint64_t block, size_t blockBytes = kBlockBytes) {
    for (size_t i = 0; i < blockBytes; ++i) {
        if (bytes[i] != ByteOf(block, i)) return false;
    }
    return true;
}

TEST(BlockReadAhead, ForwardBackAndRandomReadsGetTheirBlocks) {
    for (unsigned threads : {1u, 2u, 4u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        PatternStore store(300);
        {
            BlockReadAhead blocks(store, threads);
            BlockStatus status;
            for (uint64_t b = 0; b < 300; ++b) {
                const uint8_t* bytes = blocks.Block(b, status);
                ASSERT_TRUE(bytes && IsBlock(bytes, b)) << b;
                // After blocks 9, 19, 29 and so on, the one before is read again. The count of 300
                // below therefore holds only if a block just passed is still kept.
                if (b % 10 == 9) {
                    ASSERT_TRUE(IsBlock(blocks.Block(b - 1, status), b - 1)) << "back to " << b - 1;
                }
            }
            // Forward with a step back: no block decoded twice.
            EXPECT_EQ(blocks.BlocksDecoded(), 300u);
            // A fixed seed gives the same reads on each run, so a failure can be repeated.
            std::mt19937 random(7);
            for (int i = 0; i < 500; ++i) {
                uint64_t b = random() % 300;
                const uint8_t* bytes = blocks.Block(b, status);
                ASSERT_TRUE(bytes && IsBlock(bytes, b)) << b;
            }
            // Block 300 is one past the end and must be refused through the status.
            EXPECT_FALSE(blocks.Block(300, status));
            EXPECT_FALSE(status.ok);
        }
    }
}

TEST(BlockReadAhead, ADamagedBlockSaysSoEveryTimeAndOthersStillRead) {
    for (unsigned threads : {1u, 2u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        PatternStore store(50, 20);
        BlockReadAhead blocks(store, threads);
        BlockStatus status;
        for (uint64_t b = 0; b < 20; ++b) ASSERT_TRUE(blocks.Block(b, status));
        // Asked twice, because the second answer must be the failure again and not leftover bytes
        // or a lost message.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_FALSE(blocks.Block(20, status));
            EXPECT_EQ(status.error, "block 20 is damaged");
        }
        // The failure must not stop the blocks behind it from being read.
        const uint8_t* after = blocks.Block(21, status);
        ASSERT_TRUE(after) << status.error;
        EXPECT_TRUE(IsBlock(after, 21));
    }
}

// A search's reads: mostly forward, with steps back, jumps and a damaged block tried again. The
// window is far smaller than the image, so blocks queued for a place the reader has left are
// often still waiting for a worker when every slot is wanted.
TEST(BlockReadAhead, AWalkWithJumpsAndRetriesNeverWaitsForABlockNoThreadDecodes) {
    constexpr uint64_t kBlocks = 600;
    constexpr uint64_t kDamaged = 250;
    for (size_t blockBytes : {size_t{2048}, size_t{8192}, size_t{19584}}) {
        PatternStore store(kBlocks, kDamaged, blockBytes);
        // The walk has a thread of its own so that the test can give up on it after a time limit.
        // The read-ahead is created inside, so it is also torn down there.
        auto walk = std::async(std::launch::async, [&store, blockBytes] {
            BlockReadAhead blocks(store, 2);
            BlockStatus status;
            std::mt19937 random(0);
            uint64_t block = 0;
            for (int i = 0; i < 3000; ++i) {
                // Six moves in ten go one block forward, two go back by up to 19, one lands
                // anywhere and one skips up to 49 ahead. A step back from block 20 or lower goes
                // to 0, so the unsigned number cannot wrap.
                const unsigned move = random() % 10;
                if (move < 6) block += 1;
                else if (move < 8) block = block > 20 ? block - random() % 20 : 0;
                else if (move < 9) block = random() % kBlocks;
                else block += random() % 50;
                // Moves past the end come round to the start: 599 + 1 becomes 0.
                block %= kBlocks;
                const uint8_t* bytes = blocks.Block(block, status);
                // True when the read went wrong: the damaged block must give neither bytes nor an
                // ok status, and every other block must give its exact pattern. The first wrong
                // block ends the walk and is named in the result.
                if (block == kDamaged ? bytes != nullptr || status.ok : !bytes || !IsBlock(bytes, block, blockBytes))
                    return "block " + std::to_string(block) + " of " + std::to_string(blockBytes) + " bytes";
            }
            return std::string();
        });
        // A future from std::async waits for its thread when destroyed, so a stuck walk would hang
        // the test on any ordinary way out.
        if (walk.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the reader waits for a block no thread decodes (" << blockBytes << "-byte blocks)";
            std::_Exit(1);  // the stuck reader cannot be joined
        }
        EXPECT_EQ(walk.get(), "");
    }
}

// Ten blocks in runs of 4 make three runs: 0 to 3, 4 to 7, and 8 to 9 with two blocks of padding.
// Damaged block 5 lies in the middle run, so the outer two must still read.
TEST(BlockRuns, ARunIsItsBlocksInOrderPaddedAtTheEndAndNamesItsFailingBlock) {
    PatternStore store(10, /*damaged=*/5);
    BlockRuns runs(store, 4);
    ASSERT_EQ(runs.BlockCount(), 3u);
    ASSERT_EQ(runs.BlockBytes(), 4 * kBlockBytes);
    for (unsigned threads : {1u, 2u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        BlockReadAhead blocks(runs, threads);
        BlockStatus status;
        const uint8_t* first = blocks.Block(0, status);
        ASSERT_TRUE(first);
        for (uint64_t b = 0; b < 4; ++b) EXPECT_TRUE(IsBlock(first + b * kBlockBytes, b)) << b;
        const uint8_t* last = blocks.Block(2, status);
        ASSERT_TRUE(last);
        EXPECT_TRUE(IsBlock(last, 8) && IsBlock(last + kBlockBytes, 9));
        // The last run has 512 bytes of data; the other 512 must be zeros, not remains of an
        // earlier run.
        for (size_t i = 2 * kBlockBytes; i < 4 * kBlockBytes; ++i) ASSERT_EQ(last[i], 0) << i;
        // One bad block fails its whole run, though block 4 is sound, and the message names the
        // block and not run 1.
        EXPECT_EQ(blocks.Block(1, status), nullptr);
        EXPECT_EQ(status.error, "block 5 is damaged");
    }
    // 32 blocks of 2048 bytes make a 64 KiB run. A 1 MiB block is larger than that and still gives
    // 1, since a run of no blocks would be useless.
    EXPECT_EQ(BlocksPerRun(2048), 32u);
    EXPECT_EQ(BlocksPerRun(1 << 20), 1u);
}

}  // namespace
}  // namespace reelhound
