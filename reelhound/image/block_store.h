#pragma once
// A compressed image as numbered blocks (CHD hunks, CSO/ZSO blocks) that decode one apart from
// another, so several threads can decode them at once: each thread asks the store for a decoder
// of its own (codec state, buffers), and the store's file reads are serialised inside it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace reelhound {

struct BlockStatus {
    bool ok = true;
    std::string error;         // what is wrong with the block, naming it
    uint32_t systemError = 0;  // the system's code when the file could not be read
};

class BlockDecoder {
public:
    virtual ~BlockDecoder() = default;
    // Decodes block into out (BlockBytes() bytes; a short last block is padded with zeros).
    virtual BlockStatus Decode(uint64_t block, uint8_t* out) = 0;
    // Decodes count blocks from first into out, one after another, stopping at the first that
    // fails. A store whose blocks lie one after another in its file may read them in one go.
    virtual BlockStatus DecodeRun(uint64_t first, uint64_t count, uint8_t* out, size_t blockBytes) {
        for (uint64_t i = 0; i < count; ++i) {
            BlockStatus status = Decode(first + i, out + i * blockBytes);
            if (!status.ok) return status;
        }
        return {};
    }
};

class BlockStore {
public:
    virtual ~BlockStore() = default;
    virtual uint64_t BlockCount() const = 0;
    virtual size_t BlockBytes() const = 0;
    // A decoder for one thread; the store outlives it.
    virtual std::unique_ptr<BlockDecoder> NewDecoder() const = 0;
};

}  // namespace reelhound
