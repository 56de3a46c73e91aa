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
