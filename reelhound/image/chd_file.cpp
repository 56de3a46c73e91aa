#include "reelhound/image/chd_file.h"

#include <algorithm>
#include <cstring>

#include "media/byte_order.h"

namespace reelhound {
namespace {

// A few hunks: the one being read, and the ones a search steps back into.
constexpr size_t kCacheHunks = 4;
constexpr size_t kMaxMetadataEntries = 1024;
constexpr uint64_t kMaxMetadataBytes = 4u << 20;

using media::GetBeBytes;

const char kNeedsParent[] =
    "The CHD image needs its parent image (it stores only the differences), which cannot be opened here.";

}  // namespace

std::unique_ptr<ChdFile> ChdFile::Open(std::unique_ptr<platform::ByteSource> source, std::string& error) {
    std::unique_ptr<ChdFile> file(new ChdFile);
    file->fileSize_ = source->Size();
    if (file->fileSize_ < 0) {
        error = "The CHD image cannot be read.";
        return nullptr;
    }
    if (!ReadChdHeader(*source, file->header_, error)) return nullptr;
    for (size_t i = 0; i < 4; ++i) {
        uint32_t tag = file->header_.compressors[i];
        if (tag == 0) continue;
        file->codecs_[i] = MakeChdCodec(tag, file->header_.hunkBytes);
        bool cdCodec = tag == ChdTag("cdzl") || tag == ChdTag("cdlz") || tag == ChdTag("cdfl") ||
                      tag == ChdTag("cdzs");
        if (!file->codecs_[i] && cdCodec) {
            error = "The CHD image's header is damaged (CD hunks of whole frames expected).";
            return nullptr;
        }
        if (!file->codecs_[i]) {
            error = "The CHD image uses the codec '" + ChdTagText(tag) + "', which cannot be decoded here.";
            return nullptr;
        }
    }
    if (!ReadChdMap(*source, file->header_, file->map_, error)) return nullptr;
    for (size_t i = 0; i < file->map_.size(); ++i) {
        ChdMapEntry& entry = file->map_[i];
        if (entry.kind == ChdHunkKind::Parent) {
            error = kNeedsParent;
            return nullptr;
        }
        // A copy names an earlier hunk, already resolved to one that is stored: one step each.
        if (entry.kind == ChdHunkKind::Self) {
            if (entry.offset >= i) {
                error = "The CHD image's hunk map is damaged.";
                return nullptr;
            }
            const ChdMapEntry& target = file->map_[static_cast<size_t>(entry.offset)];
            if (target.kind == ChdHunkKind::Self) entry.offset = target.offset;
        }
    }

    // Metadata: a chain of entries, each a tag, flags, a 24-bit length and the next one's offset.
    uint64_t offset = file->header_.metaOffset;
    uint64_t metadataBytes = 0;
    while (offset != 0) {
        uint8_t head[16];
        // A chain that comes back on itself or runs past every real image's metadata is damage.
        bool seen = std::any_of(file->metadata_.begin(), file->metadata_.end(),
                                [&](const ChdMetadata& m) { return m.offset == offset; });
        if (seen || file->metadata_.size() == kMaxMetadataEntries || !source->ReadExact(static_cast<int64_t>(offset), head, sizeof head)) {
            error = "The CHD image's metadata is damaged.";
            return nullptr;
        }
        ChdMetadata entry;
        entry.tag = static_cast<uint32_t>(GetBeBytes(head, 4));
        uint32_t length = static_cast<uint32_t>(GetBeBytes(head + 5, 3));
        metadataBytes += length;
        entry.offset = offset;
        if (metadataBytes > kMaxMetadataBytes) {
            error = "The CHD image's metadata is damaged.";
            return nullptr;
        }
        entry.data.resize(length);
        if (length != 0 && !source->ReadExact(static_cast<int64_t>(offset) + 16, entry.data.data(), length)) {
            error = "The CHD image's metadata is damaged.";
            return nullptr;
        }
        file->metadata_.push_back(std::move(entry));
        offset = GetBeBytes(head + 8, 8);
    }

    file->cache_.resize(kCacheHunks);
    file->source_ = std::move(source);
    return file;
}

bool ChdFile::Fail(const std::string& text) {
    error_ = text;
    return false;
}

const uint8_t* ChdFile::Hunk(uint64_t index) {
    if (index >= map_.size()) {
        Fail("A read past the end of the CHD image.");
        return nullptr;
    }
    ++clock_;
    Slot* oldest = &cache_[0];
    for (Slot& slot : cache_) {
        if (slot.index == index) {
            slot.lastUse = clock_;
            return slot.bytes.data();
        }
        if (slot.lastUse < oldest->lastUse) oldest = &slot;
    }
    oldest->bytes.resize(header_.hunkBytes);
    oldest->index = UINT64_MAX;
    if (!Decode(index, oldest->bytes.data())) return nullptr;
    oldest->index = index;
    oldest->lastUse = clock_;
    return oldest->bytes.data();
}

bool ChdFile::Decode(uint64_t index, uint8_t* out) {
    const std::string where = "Hunk " + std::to_string(index) + " of the CHD image ";
    // Copies were resolved to a stored hunk when the map was read.
    uint64_t source = map_[index].kind == ChdHunkKind::Self ? map_[index].offset : index;
    for (const Slot& slot : cache_) {
        if (slot.index == source && source != index) {
            std::memcpy(out, slot.bytes.data(), header_.hunkBytes);
            return true;
        }
    }
    const ChdMapEntry& entry = map_[source];
    uint32_t hunkBytes = header_.hunkBytes;
    ++hunksDecoded_;
    switch (entry.kind) {
    case ChdHunkKind::Zero:
        std::memset(out, 0, hunkBytes);
        return true;
    case ChdHunkKind::Parent:
        return Fail(kNeedsParent);
    case ChdHunkKind::Self:
        return Fail(where + "is damaged.");
    case ChdHunkKind::Uncompressed:
        if (entry.offset > static_cast<uint64_t>(fileSize_) || hunkBytes > static_cast<uint64_t>(fileSize_) - entry.offset ||
            !source_->ReadExact(static_cast<int64_t>(entry.offset), out, hunkBytes)) {
            return Fail(where + "is cut short.");
        }
        break;
    default: {
        size_t codec = static_cast<size_t>(entry.kind);
        if (!codecs_[codec]) return Fail(where + "names a codec the image does not list.");
        if (entry.offset > static_cast<uint64_t>(fileSize_) || entry.length > static_cast<uint64_t>(fileSize_) - entry.offset) {
            return Fail(where + "is cut short.");
        }
        compressed_.resize(entry.length);
        if (entry.length == 0) return Fail(where + "is damaged (no data).");
        if (!source_->ReadExact(static_cast<int64_t>(entry.offset), compressed_.data(), entry.length)) {
            return Fail(where + "cannot be read.");
        }
        if (!codecs_[codec]->Decode(compressed_.data(), compressed_.size(), out, hunkBytes)) {
            return Fail(where + "is damaged (" + ChdTagText(header_.compressors[codec]) + " data does not decode).");
        }
        break;
    }
    }
    if (entry.hasCrc && ChdCrc16(out, hunkBytes) != entry.crc) {
        return Fail(where + "is damaged (its check value does not match).");
    }
    return true;
}

uint64_t ChdFile::RebuiltSectors() const {
    uint64_t total = 0;
    for (const auto& codec : codecs_) {
        if (codec) total += codec->RebuiltSectors();
    }
    return total;
}

}  // namespace reelhound
