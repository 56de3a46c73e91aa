#pragma once
// Decoded blocks of a BlockStore for a reader that mostly goes forward (a search, an extraction,
// a check): with more than one thread, worker threads decode the blocks after the one asked for
// while the reader works on it, each into a slot of a small window, handed out in order. The
// reader is one of the threads: a block it needs that no worker has started it decodes itself,
// and while a worker finishes the one it needs it decodes blocks further on rather than wait.
// With one thread, blocks are decoded on the reader's thread into a few cached slots.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "reelhound/image/block_store.h"

namespace reelhound {

// Threads to decode with, the reader's included: REELHOUND_THREADS when set (1 = the reader's
// alone), else the machine's cores, at most 8.
unsigned DecodeThreads();

// Blocks decoded ahead of the one being read with that many threads (0 for one thread).
size_t ReadAheadBlocks(unsigned threads, size_t blockBytes);

class BlockReadAhead {
public:
    BlockReadAhead(const BlockStore& store, unsigned threads);
    ~BlockReadAhead();
    BlockReadAhead(const BlockReadAhead&) = delete;
    BlockReadAhead& operator=(const BlockReadAhead&) = delete;

    // The decoded block, valid until the next call; nullptr when it is damaged or cannot be
    // read, with status saying why.
    const uint8_t* Block(uint64_t block, BlockStatus& status);

    // Blocks decoded so far (a block decoded again after leaving the window counts again).
    uint64_t BlocksDecoded() const;

private:
    enum class SlotState { Empty, Queued, Decoding, Ready };
    struct Slot {
        uint64_t block = UINT64_MAX;
        SlotState state = SlotState::Empty;
        uint64_t lastUse = 0;
        BlockStatus status;
        std::unique_ptr<uint8_t[]> bytes;
        unsigned owner = 0;  // the thread that decoded into bytes (0: the reader)
    };

    Slot* Find(uint64_t block);
    Slot* Claim(uint64_t block, uint64_t keepFrom);
    bool DropQueuedOutside(uint64_t keepFrom);
    void Queue(Slot& slot, uint64_t block, bool first);
    std::vector<Slot*> TakeBatch(std::vector<Slot*>::iterator from);
    void DecodeBatch(std::vector<Slot*>& batch, BlockDecoder& decoder, unsigned thread,
                     std::unique_lock<std::mutex>& lock);

    const BlockStore& store_;
    std::vector<Slot> slots_;
    std::unique_ptr<BlockDecoder> ownDecoder_;  // the reader's
    std::vector<std::thread> workers_;
    std::vector<Slot*> queue_;  // front first
    std::vector<std::vector<std::unique_ptr<uint8_t[]>>> spares_;  // free buffers by thread
    mutable std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    bool stopping_ = false;
    uint64_t clock_ = 0;
    uint64_t decoded_ = 0;
    size_t ahead_ = 0;
    size_t batch_ = 1;         // consecutive blocks a worker decodes at a time
    uint64_t queuedUpTo_ = 0;  // blocks below this, from the one being read, are queued
    // The block last handed out: asked for again (a block holds several sectors), it is handed
    // out without a lock, as only the reader's own calls change a ready slot.
    uint64_t currentBlock_ = UINT64_MAX;
    Slot* current_ = nullptr;
};

}  // namespace reelhound
