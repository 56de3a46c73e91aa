/*
 * Opens a CHD image by checking its header, codecs, hunk map and metadata up front, then serves
 * decoded hunks on demand. Open settles what it can before any decoding: parent hunks are refused
 * and copies are pointed straight at their final source. Hunk passes each request to a read-ahead,
 * whose decoders come from NewDecoder. Every decoder holds its own codecs and stored-data window
 * but shares the ChdFile, reading through its locked ReadExact and adding to its atomic count of
 * rebuilt sectors.
 */
#include "reelhound/image/chd_file.h"

#include <algorithm>
#include <cstring>

#include "media/byte_order.h"
#include "reelhound/image/stored_window.h"

namespace reelhound {
namespace {

// The metadata chain comes from the file itself, so these bounds limit both the walk and the
// memory it takes: 1024 entries, and 4 MiB of data summed over all of them.
constexpr size_t kMaxMetadataEntries = 1024;
constexpr uint64_t kMaxMetadataBytes = 4u << 20;

using media::GetBeBytes;

const char kNeedsParent[] =
    "The CHD image needs its parent image (it stores only the differences), which cannot be opened here.";

}  // namespace

// Works on the local source without readMutex_, since no decoder exists yet; source_ is set only
// once every check has passed, so a failed open drops both the file and its source.
std::unique_ptr<ChdFile> ChdFile::Open(std::unique_ptr<platform::ByteSource> source, std::string& error) {
    std::unique_ptr<ChdFile> file(new ChdFile);
    file->fileSize_ = source->Size();
    // Later bounds checks cast fileSize_ to uint64_t, where a negative size would become a huge
    // one and let every range through.
    if (file->fileSize_ < 0) {
        error = "The CHD image cannot be read.";
        return nullptr;
    }
    if (!ReadChdHeader(*source, file->header_, error)) return nullptr;
    for (size_t i = 0; i < 4; ++i) {
        uint32_t tag = file->header_.compressors[i];
        if (tag == 0) continue;
        // Each decoding thread makes its own; this one only shows the tag is known.
        std::unique_ptr<ChdCodec> codec = MakeChdCodec(tag, file->header_.hunkBytes);
        bool cdCodec = tag == ChdTag("cdzl") || tag == ChdTag("cdlz") || tag == ChdTag("cdfl") ||
                      tag == ChdTag("cdzs");
        if (!codec && cdCodec) {
            error = "The CHD image's header is damaged (CD hunks of whole frames expected).";
            return nullptr;
        }
        if (!codec) {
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
            // For a copy, offset is a hunk index, not a file position. Demanding a smaller index
            // rules out cycles and also keeps the lookup below inside the map.
            if (entry.offset >= i) {
                error = "The CHD image's hunk map is damaged.";
                return nullptr;
            }
            const ChdMapEntry& target = file->map_[static_cast<size_t>(entry.offset)];
            // Going upwards means the target is already resolved. If hunk 5 copies 2 and hunk 7
            // copies 5, hunk 7 ends up with offset 2.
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
        entry.flags = head[4];
        uint32_t length = static_cast<uint32_t>(GetBeBytes(head + 5, 3));
        metadataBytes += length;
        entry.offset = offset;
        // Tested before the resize, so a damaged length cannot force a large allocation.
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
        // The last 8 bytes of the 16-byte head give the next entry's position; 0 ends the chain.
        offset = GetBeBytes(head + 8, 8);
    }

    file->source_ = std::move(source);
    return file;
}

// Decoders on several threads share the one source_, so the lock covers the whole read.
bool ChdFile::ReadExact(uint64_t offset, uint8_t* out, size_t size) const {
    std::lock_guard lock(readMutex_);
    return source_->ReadExact(static_cast<int64_t>(offset), out, size);
}

// hunks_ and error_ are changed here without a lock, so calls must come from one thread at a time.
// A successful call leaves an earlier error text in place.
const uint8_t* ChdFile::Hunk(uint64_t index) {
    if (index >= map_.size()) {
        error_ = "A read past the end of the CHD image.";
        return nullptr;
    }
    if (!hunks_) hunks_ = std::make_unique<BlockReadAhead>(*this, DecodeThreads());
    BlockStatus status;
    const uint8_t* hunk = hunks_->Block(index, status);
    if (!hunk) error_ = status.error;
    return hunk;
}

// The codecs and buffer of one decoding thread.
class ChdHunkDecoder : public BlockDecoder {
public:
    // Codecs keep the slot numbers of the header's compressor list, with null for an empty slot.
    // The file is held by reference and must outlive the decoder.
    explicit ChdHunkDecoder(const ChdFile& file)
        : file_(file),
          stored_([&file](uint64_t offset, uint8_t* out, size_t size) { return file.ReadExact(offset, out, size); },
                  static_cast<uint64_t>(file.fileSize_)) {
        for (size_t i = 0; i < 4; ++i) {
            uint32_t tag = file.header_.compressors[i];
            if (tag != 0) codecs_[i] = MakeChdCodec(tag, file.header_.hunkBytes);
        }
    }

    BlockStatus Decode(uint64_t index, uint8_t* out) override {
        BlockStatus status = DecodeHunk(index, out);
        uint64_t rebuilt = 0;
        for (const auto& codec : codecs_) {
            if (codec) rebuilt += codec->RebuiltSectors();
        }
        // The codecs' counts are taken as running totals, so only the growth is added: a sum going
        // from 40 to 48 adds 8. This happens for failed hunks too.
        file_.rebuilt_ += rebuilt - rebuiltBefore_;
        rebuiltBefore_ = rebuilt;
        return status;
    }

private:
    BlockStatus DecodeHunk(uint64_t index, uint8_t* out) {
        const std::string where = "Hunk " + std::to_string(index) + " of the CHD image ";
        auto fail = [](std::string text) { return BlockStatus{false, std::move(text), 0}; };
        const std::vector<ChdMapEntry>& map = file_.map_;
        // Copies were resolved to a stored hunk when the map was read.
        uint64_t source = map[index].kind == ChdHunkKind::Self ? map[index].offset : index;
        const ChdMapEntry& entry = map[source];
        const uint32_t hunkBytes = file_.header_.hunkBytes;
        const uint64_t fileSize = static_cast<uint64_t>(file_.fileSize_);
        switch (entry.kind) {
        case ChdHunkKind::Zero:
            std::memset(out, 0, hunkBytes);
            return {};
        case ChdHunkKind::Parent:
            return fail(kNeedsParent);
        // Open leaves no copy pointing at another copy, so a valid map does not lead here.
        case ChdHunkKind::Self:
            return fail(where + "is damaged.");
        case ChdHunkKind::Uncompressed: {
            // Subtracting from fileSize after testing the offset avoids offset + hunkBytes, which
            // could wrap around and pass.
            if (entry.offset > fileSize || hunkBytes > fileSize - entry.offset) return fail(where + "is cut short.");
            const uint8_t* stored = stored_.Bytes(entry.offset, hunkBytes);
            if (!stored) return fail(where + "cannot be read.");
            std::memcpy(out, stored, hunkBytes);
            break;
        }
        default: {
            // The remaining kinds double as the compressor slot, indexing both codecs_ and the
            // header's list.
            size_t codec = static_cast<size_t>(entry.kind);
            if (!codecs_[codec]) return fail(where + "names a codec the image does not list.");
            if (entry.offset > fileSize || entry.length > fileSize - entry.offset) return fail(where + "is cut short.");
            if (entry.length == 0) return fail(where + "is damaged (no data).");
            const uint8_t* stored = stored_.Bytes(entry.offset, entry.length);
            if (!stored) return fail(where + "cannot be read.");
            if (!codecs_[codec]->Decode(stored, entry.length, out, hunkBytes)) {
                return fail(where + "is damaged (" + ChdTagText(file_.header_.compressors[codec]) + " data does not decode).");
            }
            break;
        }
        }
        // The check covers the decoded bytes, not the stored ones, and applies to uncompressed
        // hunks as well; zero hunks have returned before this point.
        if (entry.hasCrc && ChdCrc16(out, hunkBytes) != entry.crc) {
            return fail(where + "is damaged (its check value does not match).");
        }
        return {};
    }

    const ChdFile& file_;
    std::unique_ptr<ChdCodec> codecs_[4];
    StoredWindow stored_;
    // The codecs' summed count at the end of the previous Decode.
    uint64_t rebuiltBefore_ = 0;
};

std::unique_ptr<BlockDecoder> ChdFile::NewDecoder() const { return std::make_unique<ChdHunkDecoder>(*this); }

}  // namespace reelhound
