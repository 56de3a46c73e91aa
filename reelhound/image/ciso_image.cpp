#include "reelhound/image/ciso_image.h"

#include <algorithm>
#include <cstring>

#include "media/byte_order.h"
#include "reelhound/core/cdvd.h"

namespace reelhound {

namespace {

constexpr uint32_t kPlainBit = 0x80000000u;
constexpr uint32_t kSmallestBlock = 512;
constexpr uint32_t kLargestBlock = 1u << 20;
// Enough blocks kept decompressed that the read-ahead's step back and a few sectors' reuse
// never decompress a block twice.
constexpr size_t kCacheSlots = 8;

enum class BlockCodec { Stored, Deflate, Lz4 };

class CisoImage : public DiscImage {
public:
    CisoImage(std::unique_ptr<platform::ByteSource> source, CisoKind kind, uint8_t version, uint8_t shift,
              uint32_t blockSize, uint64_t totalBytes, std::vector<uint32_t> index)
        : source_(std::move(source)), kind_(kind), version_(version), shift_(shift), blockSize_(blockSize),
          totalBytes_(totalBytes), index_(std::move(index)), storedBytes_(blockSize_ + blockSize_ / 2 + 1024) {}

    SectorFormat Format() const override { return SectorFormat::UserData2048; }
    int64_t SectorCount() const override { return static_cast<int64_t>(totalBytes_ / kUserDataSectorSize); }
    std::vector<ImageTrack> Tracks() const override {
        return {ImageTrack{1, kTrackTypeMode1, 0, SectorCount()}};
    }
    std::string ErrorText() const override { return error_; }
    const char* FormatName() const override { return kind_ == CisoKind::Cso ? "CSO" : "ZSO"; }
    uint32_t SystemError() const override { return systemError_; }

    bool ReadSectors(int64_t first, int64_t count, uint8_t* out) override {
        systemError_ = 0;
        const int64_t sectors = SectorCount();
        if (first < 0 || count < 0 || first > sectors || count > sectors - first) {
            error_ = "sector outside the image";
            return false;
        }
        uint64_t offset = static_cast<uint64_t>(first) * kUserDataSectorSize;
        uint64_t left = static_cast<uint64_t>(count) * kUserDataSectorSize;
        while (left > 0) {
            uint64_t block = offset / blockSize_;
            size_t within = static_cast<size_t>(offset % blockSize_);
            const uint8_t* data = Block(block);
            if (!data) return false;
            size_t n = static_cast<size_t>(std::min<uint64_t>(left, blockSize_ - within));
            std::memcpy(out, data + within, n);
            out += n;
            offset += n;
            left -= n;
        }
        return true;
    }

private:
    struct Slot {
        uint64_t block = UINT64_MAX;
        // blockSize_ bytes, made when the slot first takes a block: an image opened only to read a
        // sector or two must not pay for clearing every slot of a large block size.
        std::unique_ptr<uint8_t[]> data;
    };

    const uint8_t* Block(uint64_t block) {
        for (Slot& slot : slots_) {
            if (slot.block == block) return slot.data.get();
        }
        Slot& slot = slots_[nextSlot_];
        nextSlot_ = (nextSlot_ + 1) % kCacheSlots;
        slot.block = UINT64_MAX;
        if (!slot.data) slot.data = std::make_unique_for_overwrite<uint8_t[]>(blockSize_);
        if (!Decode(block, slot.data.get())) return nullptr;
        slot.block = block;
        return slot.data.get();
    }

    bool Damaged(uint64_t block) {
        error_ = std::string("the ") + FormatName() + " image is damaged: block " + std::to_string(block) +
                 " does not decompress";
        return false;
    }

    bool Decode(uint64_t block, uint8_t* out) {
        const uint32_t entry = index_[block];
        const uint32_t nextEntry = index_[block + 1];
        const uint64_t start = static_cast<uint64_t>(entry & ~kPlainBit) << shift_;
        const uint64_t end = static_cast<uint64_t>(nextEntry & ~kPlainBit) << shift_;
        if (end < start) return Damaged(block);
        const uint64_t storedSize = end - start;
        const size_t size = static_cast<size_t>(std::min<uint64_t>(blockSize_, totalBytes_ - block * blockSize_));
        const bool flagged = (entry & kPlainBit) != 0;
        BlockCodec codec;
        if (kind_ == CisoKind::Zso) {
            codec = flagged ? BlockCodec::Stored : BlockCodec::Lz4;
        } else if (version_ >= 2) {
            // Version 2 flags LZ4 blocks and marks a stored block by its full size.
            codec = flagged ? BlockCodec::Lz4 : storedSize >= blockSize_ ? BlockCodec::Stored : BlockCodec::Deflate;
        } else {
            codec = flagged ? BlockCodec::Stored : BlockCodec::Deflate;
        }
        if (codec == BlockCodec::Stored) {
            if (storedSize < size) return Damaged(block);
            return Read(start, out, size, block);
        }
        if (codec == BlockCodec::Lz4 && !Lz4Available()) {
            error_ = std::string("LZ4-compressed ") + FormatName() + " blocks are not supported in this build";
            return false;
        }
        // Padding after a block (the index shift) may make it look longer than it is.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(storedSize, storedBytes_));
        if (!stored_) stored_ = std::make_unique_for_overwrite<uint8_t[]>(storedBytes_);
        int64_t got = source_->ReadAt(static_cast<int64_t>(start), stored_.get(), want);
        if (got < 0) {
            systemError_ = source_->LastError();
            error_ = std::string("the ") + FormatName() + " image cannot be read";
            return false;
        }
        const size_t have = static_cast<size_t>(got);
        bool ok = codec == BlockCodec::Lz4 ? DecodeLz4Block(stored_.get(), have, out, size)
                                           : deflate_.Decode(stored_.get(), have, out, size);
        return ok || Damaged(block);
    }

    bool Read(uint64_t offset, uint8_t* out, size_t size, uint64_t block) {
        if (source_->ReadExact(static_cast<int64_t>(offset), out, size)) return true;
        systemError_ = source_->LastError();
        if (systemError_ == 0) return Damaged(block);
        error_ = std::string("the ") + FormatName() + " image cannot be read";
        return false;
    }

    std::unique_ptr<platform::ByteSource> source_;
    CisoKind kind_;
    uint8_t version_;
    uint8_t shift_;
    uint32_t blockSize_;
    uint64_t totalBytes_;
    std::vector<uint32_t> index_;
    size_t storedBytes_;  // room for a compressed block, padding after it included
    Slot slots_[kCacheSlots];
    size_t nextSlot_ = 0;
    std::unique_ptr<uint8_t[]> stored_;  // made at the first compressed block
    DeflateBlockDecoder deflate_;
    std::string error_;
    uint32_t systemError_ = 0;
};

}  // namespace

bool LooksLikeCiso(platform::ByteSource& source, CisoKind kind) {
    char magic[4];
    return source.ReadExact(0, magic, sizeof magic) &&
           std::memcmp(magic, kind == CisoKind::Cso ? "CISO" : "ZISO", 4) == 0;
}

std::unique_ptr<DiscImage> OpenCisoImage(std::unique_ptr<platform::ByteSource> source, CisoKind kind,
                                         std::string& error) {
    const std::string name = kind == CisoKind::Cso ? "CSO" : "ZSO";
    if (kind == CisoKind::Zso && !Lz4Available()) {
        error = "ZSO images are not supported in this build (no LZ4 library)";
        return nullptr;
    }
    const int64_t fileSize = source->Size();
    uint8_t header[kCisoHeaderSize];
    if (fileSize < static_cast<int64_t>(kCisoHeaderSize) || !source->ReadExact(0, header, sizeof header)) {
        error = "the " + name + " header is cut short";
        return nullptr;
    }
    if (!LooksLikeCiso(*source, kind)) {
        error = "not a " + name + " image";
        return nullptr;
    }
    const uint64_t totalBytes = media::GetLe32(header + 8) | static_cast<uint64_t>(media::GetLe32(header + 12)) << 32;
    const uint32_t blockSize = media::GetLe32(header + 16);
    const uint8_t version = header[20];
    const uint8_t shift = header[21];
    const uint8_t newest = kind == CisoKind::Cso ? 2 : 1;
    if (version > newest) {
        error = name + " version " + std::to_string(version) + " is not supported";
        return nullptr;
    }
    if (blockSize < kSmallestBlock || blockSize > kLargestBlock) {
        error = "the " + name + " block size " + std::to_string(blockSize) + " is not supported";
        return nullptr;
    }
    if (shift > 31) {
        error = "the " + name + " image is damaged: index shift " + std::to_string(shift);
        return nullptr;
    }
    if (totalBytes < kUserDataSectorSize) {
        error = "the image holds no whole sector";
        return nullptr;
    }
    // The index must fit in the file; this also keeps a damaged size from asking for huge memory.
    const uint64_t blocks = (totalBytes - 1) / blockSize + 1;
    if (blocks + 1 > (static_cast<uint64_t>(fileSize) - kCisoHeaderSize) / 4) {
        error = "the " + name + " image is damaged: its index does not fit in the file";
        return nullptr;
    }
    std::vector<uint8_t> raw(static_cast<size_t>((blocks + 1) * 4));
    if (!source->ReadExact(kCisoHeaderSize, raw.data(), raw.size())) {
        error = "the " + name + " index cannot be read";
        return nullptr;
    }
    std::vector<uint32_t> index(static_cast<size_t>(blocks + 1));
    for (size_t i = 0; i < index.size(); ++i) {
        index[i] = media::GetLe32(raw.data() + 4 * i);
        if (i > 0 && (index[i] & ~kPlainBit) < (index[i - 1] & ~kPlainBit)) {
            error = "the " + name + " image is damaged: its index runs backwards at block " + std::to_string(i - 1);
            return nullptr;
        }
    }
    const uint64_t dataEnd = static_cast<uint64_t>(index.back() & ~kPlainBit) << shift;
    if (dataEnd > static_cast<uint64_t>(fileSize) + (1ull << shift)) {
        error = "the " + name + " image is cut short: its blocks end past the end of the file";
        return nullptr;
    }
    auto image = std::make_unique<CisoImage>(std::move(source), kind, version, shift, blockSize, totalBytes,
                                             std::move(index));
    return image;
}

}  // namespace reelhound
