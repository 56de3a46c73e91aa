#include "reelhound/image/block_read_ahead.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace reelhound {

namespace {

// Slots of a reader without workers: the block being read and the few a search steps back into.
constexpr size_t kCachedSlots = 8;
// Blocks kept behind the one being read, for the search's look back.
constexpr uint64_t kKeptBehind = 2;
constexpr unsigned kMostThreads = 8;
// A worker takes this many bytes of consecutive blocks at a time: small blocks (a CSO's 2 KiB)
// would otherwise cost more in hand-overs between threads than in decoding.
constexpr size_t kBatchBytes = 64 * 1024;

size_t BatchBlocks(unsigned threads, size_t blockBytes) {
    return threads <= 1 ? 1 : std::max<size_t>(1, kBatchBytes / std::max<size_t>(blockBytes, 1));
}

}  // namespace

unsigned DecodeThreads() {
    if (const char* text = std::getenv("REELHOUND_THREADS")) {
        char* end = nullptr;
        long value = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && value >= 1 && value <= 64) return static_cast<unsigned>(value);
    }
    unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores, 1u, kMostThreads);
}

size_t ReadAheadBlocks(unsigned threads, size_t blockBytes) {
    // Four batches ahead for each thread: a worker does not run out while the reader, which
    // decodes too, works through the batches it took on.
    return threads <= 1 ? 0 : 4 * static_cast<size_t>(threads) * BatchBlocks(threads, blockBytes);
}

BlockReadAhead::BlockReadAhead(const BlockStore& store, unsigned threads)
    : store_(store), ownDecoder_(store.NewDecoder()) {
    if (threads <= 1) {
        slots_.resize(kCachedSlots);
        spares_.resize(1);
        return;
    }
    ahead_ = ReadAheadBlocks(threads, store.BlockBytes());
    batch_ = BatchBlocks(threads, store.BlockBytes());
    slots_.resize(ahead_ + kKeptBehind + 2);
    // The reader decodes too, so one thread fewer works beside it: more threads than cores
    // would only take turns.
    spares_.resize(threads);
    for (unsigned i = 1; i < threads; ++i) {
        workers_.emplace_back([this, i, decoder = store_.NewDecoder()]() mutable {
            std::unique_lock lock(mutex_);
            for (;;) {
                work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_) return;
                std::vector<Slot*> batch = TakeBatch(queue_.begin());
                DecodeBatch(batch, *decoder, i, lock);
            }
        });
    }
}

// The queued block at from and the ones that follow it on the disc, up to a batch, taken off the
// queue to be decoded.
std::vector<BlockReadAhead::Slot*> BlockReadAhead::TakeBatch(std::vector<Slot*>::iterator from) {
    auto to = from;
    while (to != queue_.end() && static_cast<size_t>(to - from) < batch_ &&
           (to == from || (*to)->block == (*(to - 1))->block + 1)) {
        (*to)->state = SlotState::Decoding;
        ++to;
    }
    std::vector<Slot*> batch(from, to);
    queue_.erase(from, to);
    return batch;
}

// Decodes a batch taken off the queue with the lock let go meanwhile, and hands its blocks out.
// Each thread decodes into buffers of its own: writing over a buffer another core last wrote
// costs fetching every line of it from that core first.
void BlockReadAhead::DecodeBatch(std::vector<Slot*>& batch, BlockDecoder& decoder, unsigned thread,
                                 std::unique_lock<std::mutex>& lock) {
    for (Slot* slot : batch) {
        if (slot->bytes && slot->owner == thread) continue;
        if (slot->bytes) spares_[slot->owner].push_back(std::move(slot->bytes));
        std::vector<std::unique_ptr<uint8_t[]>>& mine = spares_[thread];
        if (mine.empty()) {
            slot->bytes = std::make_unique_for_overwrite<uint8_t[]>(store_.BlockBytes());
        } else {
            slot->bytes = std::move(mine.back());
            mine.pop_back();
        }
        slot->owner = thread;
    }
    lock.unlock();
    std::vector<BlockStatus> results;
    results.reserve(batch.size());
    for (Slot* slot : batch) results.push_back(decoder.Decode(slot->block, slot->bytes.get()));
    lock.lock();
    for (size_t k = 0; k < batch.size(); ++k) {
        batch[k]->status = std::move(results[k]);
        batch[k]->state = SlotState::Ready;
    }
    decoded_ += batch.size();
    done_.notify_all();
}

BlockReadAhead::~BlockReadAhead() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

uint64_t BlockReadAhead::BlocksDecoded() const {
    std::lock_guard lock(mutex_);
    return decoded_;
}

BlockReadAhead::Slot* BlockReadAhead::Find(uint64_t block) {
    for (Slot& slot : slots_) {
        if (slot.block == block && slot.state != SlotState::Empty) return &slot;
    }
    return nullptr;
}

// A slot for block: an empty one, else the least recently used decoded one outside the window
// from keepFrom (kept-behind blocks included); nullptr when every slot is busy or kept.
BlockReadAhead::Slot* BlockReadAhead::Claim(uint64_t block, uint64_t keepFrom) {
    const uint64_t keepLow = keepFrom > kKeptBehind ? keepFrom - kKeptBehind : 0;
    const uint64_t keepHigh = keepFrom + ahead_;
    Slot* best = nullptr;
    for (Slot& slot : slots_) {
        if (slot.state == SlotState::Empty) {
            best = &slot;
            break;
        }
        if (slot.state != SlotState::Ready) continue;
        if (!workers_.empty() && slot.block >= keepLow && slot.block <= keepHigh) continue;
        if (!best || slot.lastUse < best->lastUse) best = &slot;
    }
    if (best) {
        best->block = block;
        best->state = SlotState::Empty;
    }
    return best;
}

// Queued blocks no worker has started that lie outside the window from keepFrom give up their
// slots: they were queued for a place the reader has left, and a short queue may wake no worker.
bool BlockReadAhead::DropQueuedOutside(uint64_t keepFrom) {
    const uint64_t keepLow = keepFrom > kKeptBehind ? keepFrom - kKeptBehind : 0;
    const uint64_t keepHigh = keepFrom + ahead_;
    const auto inside = [&](Slot* slot) { return slot->block >= keepLow && slot->block <= keepHigh; };
    const auto first = std::stable_partition(queue_.begin(), queue_.end(), inside);
    if (first == queue_.end()) return false;
    for (auto it = first; it != queue_.end(); ++it) (*it)->state = SlotState::Empty;
    queue_.erase(first, queue_.end());
    return true;
}

void BlockReadAhead::Queue(Slot& slot, uint64_t block, bool first) {
    slot.block = block;
    slot.state = SlotState::Queued;
    slot.status = BlockStatus{};
    queue_.insert(first ? queue_.begin() : queue_.end(), &slot);
    // A worker is woken for a whole batch; blocks left short of one are decoded by the reader
    // when it gets to them.
    if (first || queue_.size() >= batch_) work_.notify_one();
}

const uint8_t* BlockReadAhead::Block(uint64_t block, BlockStatus& status) {
    if (block == currentBlock_) {
        status = BlockStatus{};
        return current_->bytes.get();
    }
    currentBlock_ = UINT64_MAX;
    if (block >= store_.BlockCount()) {
        status = {false, "a read past the end of the image", 0};
        return nullptr;
    }
    std::unique_lock lock(mutex_);
    ++clock_;
    Slot* slot = Find(block);
    while (!slot) {
        slot = Claim(block, block);
        if (slot) {
            slot->state = SlotState::Queued;
            slot->status = BlockStatus{};
            queue_.insert(queue_.begin(), slot);
            break;
        }
        // Every slot busy with blocks of an earlier place: those not started are let go, and
        // those being decoded finish soon.
        if (DropQueuedOutside(block)) continue;
        done_.wait(lock);
        slot = Find(block);
    }
    slot->lastUse = clock_;
    // Blocks up to ahead_ past this one are queued once each; queuedUpTo_ remembers how far,
    // and starts again from here after a jump.
    if (queuedUpTo_ <= block || queuedUpTo_ > block + ahead_ + kKeptBehind + 1) queuedUpTo_ = block + 1;
    for (uint64_t next = queuedUpTo_; next <= block + ahead_ && next < store_.BlockCount(); ++next) {
        if (!Find(next)) {
            Slot* free = Claim(next, block);
            if (!free) break;
            Queue(*free, next, false);
        }
        queuedUpTo_ = next + 1;
    }
    while (slot->state != SlotState::Ready) {
        if (slot->state == SlotState::Queued) {
            // Not started: the reader decodes it, and the blocks queued after it, itself.
            std::vector<Slot*> batch = TakeBatch(std::find(queue_.begin(), queue_.end(), slot));
            DecodeBatch(batch, *ownDecoder_, 0, lock);
        } else if (!queue_.empty()) {
            // A worker has it: the reader takes on blocks further on meanwhile.
            std::vector<Slot*> batch = TakeBatch(queue_.begin());
            DecodeBatch(batch, *ownDecoder_, 0, lock);
        } else {
            done_.wait(lock);
        }
    }
    status = slot->status;
    if (!status.ok) {
        // A failed block is tried again on the next read of it.
        slot->state = SlotState::Empty;
        return nullptr;
    }
    currentBlock_ = block;
    current_ = slot;
    return slot->bytes.get();
}

}  // namespace reelhound
