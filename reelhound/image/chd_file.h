#pragma once
// A CHD (version 5) file as a sequence of hunks: header, map, metadata, and decoded hunks
// through a read-ahead, so a sequential reader decodes each hunk once, on several threads.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "reelhound/image/block_read_ahead.h"
#include "reelhound/image/block_store.h"
#include "reelhound/image/chd_codecs.h"
#include "reelhound/image/chd_map.h"

namespace reelhound {

struct ChdMetadata {
    uint32_t tag = 0;
    uint8_t flags = 0;    // bit 0: covered by the image's SHA-1
    uint64_t offset = 0;  // where its entry is in the file
    std::vector<uint8_t> data;
};

class ChdFile : public BlockStore {
public:
    // nullptr and a message when the file is damaged or cannot be read here.
    static std::unique_ptr<ChdFile> Open(std::unique_ptr<platform::ByteSource> source, std::string& error);

    const ChdHeader& Header() const { return header_; }
    const std::vector<ChdMetadata>& Metadata() const { return metadata_; }
    const std::vector<ChdMapEntry>& Map() const { return map_; }

    // The decoded hunk (Header().hunkBytes bytes), valid until the next call; nullptr on a
    // damaged hunk, with ErrorText() saying why.
    const uint8_t* Hunk(uint64_t index);
    const std::string& ErrorText() const { return error_; }

    uint64_t HunksDecoded() const { return hunks_ ? hunks_->BlocksDecoded() : 0; }
    uint64_t RebuiltSectors() const { return rebuilt_; }

    // The hunks as blocks, for decoders on other threads (image checks).
    uint64_t BlockCount() const override { return map_.size(); }
    size_t BlockBytes() const override { return header_.hunkBytes; }
    std::unique_ptr<BlockDecoder> NewDecoder() const override;

private:
    friend class ChdHunkDecoder;
    ChdFile() = default;
    // Reads exactly size bytes at offset, one thread at a time.
    bool ReadExact(uint64_t offset, uint8_t* out, size_t size) const;

    std::unique_ptr<platform::ByteSource> source_;
    mutable std::mutex readMutex_;
    int64_t fileSize_ = 0;
    ChdHeader header_;
    std::vector<ChdMapEntry> map_;
    std::vector<ChdMetadata> metadata_;
    std::unique_ptr<BlockReadAhead> hunks_;  // made at the first read
    mutable std::atomic<uint64_t> rebuilt_{0};
    std::string error_;
};

}  // namespace reelhound
