#pragma once
// The compressed-ISO family (.cso, .zso): a 24-byte header, an index of 32-bit block positions
// and the blocks, each compressed on its own (raw deflate, LZ4) or stored. The formats differ
// only in how a block is compressed; the index, the reads and the block cache are shared here.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "reelhound/image/block_store.h"
#include "reelhound/image/disc_image.h"

namespace reelhound {

enum class CisoKind { Cso, Zso };

inline constexpr size_t kCisoHeaderSize = 24;

// True when the source starts with the magic of that kind ("CISO", "ZISO").
bool LooksLikeCiso(platform::ByteSource& source, CisoKind kind);

// Opens a .cso or .zso; nullptr and a message in error when it is damaged or unsupported
// (version, block size, or a codec this build lacks).
std::unique_ptr<DiscImage> OpenCisoImage(std::unique_ptr<platform::ByteSource> source, CisoKind kind,
                                         std::string& error);

// The blocks alone, for a check that decodes every one; nullptr and a message as above.
std::unique_ptr<BlockStore> OpenCisoBlocks(std::unique_ptr<platform::ByteSource> source, CisoKind kind,
                                           std::string& error);

// LZ4 blocks (zso_image.cpp); false when this build has no LZ4 library.
bool Lz4Available();
// Decodes one LZ4 block into exactly size bytes; false when it does not decode to that.
bool DecodeLz4Block(const uint8_t* stored, size_t storedSize, uint8_t* out, size_t size);

// Raw deflate blocks (cso_image.cpp).
class DeflateBlockDecoder {
public:
    DeflateBlockDecoder();
    ~DeflateBlockDecoder();
    DeflateBlockDecoder(const DeflateBlockDecoder&) = delete;
    DeflateBlockDecoder& operator=(const DeflateBlockDecoder&) = delete;
    bool Ready() const { return ready_; }
    // Decodes one block into exactly size bytes; false when it does not decode to that.
    bool Decode(const uint8_t* stored, size_t storedSize, uint8_t* out, size_t size);

private:
    void* stream_;
    bool ready_ = false;
};

}  // namespace reelhound
