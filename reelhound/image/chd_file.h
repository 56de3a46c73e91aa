#pragma once
// A CHD (version 5) file as a sequence of hunks: header, map, metadata, and decoded hunks
// through a small cache, so a sequential reader decodes each hunk once.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "reelhound/image/chd_codecs.h"
#include "reelhound/image/chd_map.h"

namespace reelhound {

struct ChdMetadata {
    uint32_t tag = 0;
    uint64_t offset = 0;  // where its entry is in the file
    std::vector<uint8_t> data;
};

class ChdFile {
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

    uint64_t HunksDecoded() const { return hunksDecoded_; }
    uint64_t RebuiltSectors() const;

private:
    ChdFile() = default;
    bool Decode(uint64_t index, uint8_t* out);
    bool Fail(const std::string& text);

    std::unique_ptr<platform::ByteSource> source_;
    int64_t fileSize_ = 0;
    ChdHeader header_;
    std::vector<ChdMapEntry> map_;
    std::vector<ChdMetadata> metadata_;
    std::unique_ptr<ChdCodec> codecs_[4];
    std::vector<uint8_t> compressed_;

    struct Slot {
        uint64_t index = UINT64_MAX;
        uint64_t lastUse = 0;
        std::vector<uint8_t> bytes;
    };
    std::vector<Slot> cache_;
    uint64_t clock_ = 0;
    uint64_t hunksDecoded_ = 0;
    std::string error_;
};

}  // namespace reelhound
