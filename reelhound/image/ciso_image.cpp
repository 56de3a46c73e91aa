/*
 * Opens CSO and ZSO images, whose data is cut into equal blocks that are stored as they are or
 * compressed one by one. OpenCisoStore checks the header and index and builds a CisoStore, which
 * decoders then share without changing it; only the file reads are locked. A CisoBlockDecoder
 * looks up a block in the index, reads its bytes and decodes them into the caller's buffer.
 * CisoImage sits on top and serves 2048-byte sectors: it groups blocks into runs, fetches them
 * through the read-ahead, and falls back to single blocks when a run fails.
 */
#include "reelhound/image/ciso_image.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "media/byte_order.h"
#include "reelhound/core/cdvd.h"
#include "reelhound/image/block_read_ahead.h"
#include "reelhound/image/block_runs.h"

namespace reelhound {

namespace {

// The top bit of an index entry is a flag and the other 31 bits are the position. What the flag
// means depends on the kind and version, see Place.
constexpr uint32_t kPlainBit = 0x80000000u;
constexpr uint32_t kSmallestBlock = 512;
constexpr uint32_t kLargestBlock = 1u << 20;

enum class BlockCodec { Stored, Deflate, Lz4 };

// The header's facts and the index, shared by the decoders of every thread; reads of the file
// take turns.
class CisoStore : public BlockStore {
public:
    // The index must have one entry more than there are blocks, since the end of each block is the
    // start of the next. storedBytes_ is worked out from blockSize_, which therefore has to stay
    // declared before it. For 2048-byte blocks it is 2048 + 1024 + 1024 = 4096.
    CisoStore(std::unique_ptr<platform::ByteSource> source, CisoKind kind, uint8_t version, uint8_t shift,
              uint32_t blockSize, uint64_t totalBytes, std::vector<uint32_t> index)
        : source_(std::move(source)), kind_(kind), version_(version), shift_(shift), blockSize_(blockSize),
          totalBytes_(totalBytes), index_(std::move(index)), storedBytes_(blockSize_ + blockSize_ / 2 + 1024) {}

    uint64_t BlockCount() const override { return index_.size() - 1; }
    size_t BlockBytes() const override { return blockSize_; }
    std::unique_ptr<BlockDecoder> NewDecoder() const override;

    const char* FormatName() const { return kind_ == CisoKind::Cso ? "CSO" : "ZSO"; }
    uint64_t TotalBytes() const { return totalBytes_; }

    // The system code is 0 here, which tells damaged data apart from a file that could not be
    // read.
    BlockStatus Damaged(uint64_t block) const {
        return {false, std::string("the ") + FormatName() + " image is damaged: block " + std::to_string(block) +
                           " does not decompress", 0};
    }

    // Reads up to size bytes at offset: the count read, or -1 with the system's code.
    int64_t ReadAt(uint64_t offset, uint8_t* out, size_t size, uint32_t& systemError) const {
        std::lock_guard lock(readMutex_);
        int64_t got = source_->ReadAt(static_cast<int64_t>(offset), out, size);
        // Fetched while the lock is still held, so that a read by another thread cannot replace
        // the code first.
        systemError = got < 0 ? source_->LastError() : 0;
        return got;
    }

    std::unique_ptr<platform::ByteSource> source_;
    CisoKind kind_;
    uint8_t version_;
    uint8_t shift_;
    uint32_t blockSize_;
    uint64_t totalBytes_;
    // Entries as they are in the file, flag bit included; mask it off before using one as a
    // position.
    std::vector<uint32_t> index_;
    size_t storedBytes_;  // room for a compressed block, padding after it included
    mutable std::mutex readMutex_;
};

// Holds the buffers and the inflate state for one user at a time, so threads each need their own.
// It keeps a reference to the store, which must outlive it.
class CisoBlockDecoder : public BlockDecoder {
public:
    explicit CisoBlockDecoder(const CisoStore& store) : store_(store) {}

    BlockStatus Decode(uint64_t block, uint8_t* out) override {
        const Placement p = Place(block);
        if (!p.valid) return store_.Damaged(block);
        // A stored block is read straight into out, without the intermediate buffer.
        if (p.codec == BlockCodec::Stored) {
            uint32_t systemError = 0;
            int64_t got = store_.ReadAt(p.start, out, p.size, systemError);
            if (got == static_cast<int64_t>(p.size)) return {};
            // A read that came up short without a system error means the file ends too early,
            // which counts as damage.
            if (systemError == 0) return store_.Damaged(block);
            return CannotRead(systemError);
        }
        // Room for the largest amount Place ever asks for, so one allocation serves all compressed
        // blocks.
        if (!stored_) stored_ = std::make_unique_for_overwrite<uint8_t[]>(store_.storedBytes_);
        uint32_t systemError = 0;
        int64_t got = store_.ReadAt(p.start, stored_.get(), p.want, systemError);
        if (got < 0) return CannotRead(systemError);
        // Fewer bytes than wanted are not an error yet: the last block's range may reach past the
        // end of the file because of padding. The decoder decides whether the bytes are enough.
        return Inflate(block, p, stored_.get(), static_cast<size_t>(got), out);
    }

    // The blocks of a run lie one after another in the file: one read for all of them (reads
    // take turns between threads, so many small ones would keep the threads waiting on each other).
    BlockStatus DecodeRun(uint64_t first, uint64_t count, uint8_t* out, size_t blockBytes) override {
        const CisoStore& s = store_;
        const uint64_t start = static_cast<uint64_t>(s.index_[first] & ~kPlainBit) << s.shift_;
        // The entry after the last block of the run, so first + count may be at most the block
        // count.
        const uint64_t end = static_cast<uint64_t>(s.index_[first + count] & ~kPlainBit) << s.shift_;
        // Limits the buffer to what the blocks could plausibly need. A run spread wider than that,
        // such as one with large gaps, goes through the base class instead.
        if (end < start || end - start > count * s.storedBytes_) return BlockDecoder::DecodeRun(first, count, out, blockBytes);
        run_.resize(static_cast<size_t>(end - start));
        uint32_t systemError = 0;
        int64_t got = s.ReadAt(start, run_.data(), run_.size(), systemError);
        if (got < 0) return CannotRead(systemError);
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t block = first + i;
            const Placement p = Place(block);
            if (!p.valid) return s.Damaged(block);
            const uint64_t at = p.start - start;
            // The part of this block that was really read. With 1000 bytes read, a block at 900
            // that wants 300 gets 100, and one at 1200 gets 0 rather than a wrapped difference.
            const size_t have = static_cast<size_t>(std::min<uint64_t>(p.want, at < static_cast<uint64_t>(got) ? got - at : 0));
            // Blocks are placed at the caller's spacing, which a shorter last block does not
            // change.
            uint8_t* to = out + i * blockBytes;
            BlockStatus status;
            if (p.codec == BlockCodec::Stored) {
                if (have < p.size) return s.Damaged(block);
                std::memcpy(to, run_.data() + at, p.size);
            } else {
                status = Inflate(block, p, run_.data() + at, have, to);
            }
            // The first failure ends the run, even if later blocks are good. CisoImage makes up
            // for that by reading the block it needs alone.
            if (!status.ok) return status;
        }
        return {};
    }

private:
    // Where a block lies in the file and how it is stored.
    struct Placement {
        bool valid = false;
        uint64_t start = 0;
        size_t want = 0;  // bytes worth reading: the stored size, padding after it left out
        size_t size = 0;  // bytes it decodes to (less for the image's last block)
        BlockCodec codec = BlockCodec::Stored;
    };

    // Needs a block number below the block count. A result with valid still false means that the
    // index entry makes no sense for this block.
    Placement Place(uint64_t block) const {
        const CisoStore& s = store_;
        const uint32_t entry = s.index_[block];
        const uint32_t nextEntry = s.index_[block + 1];
        Placement p;
        // Positions are stored shifted right: entry 0x80000010 with a shift of 2 is flagged and
        // starts at byte 64.
        p.start = static_cast<uint64_t>(entry & ~kPlainBit) << s.shift_;
        const uint64_t end = static_cast<uint64_t>(nextEntry & ~kPlainBit) << s.shift_;
        if (end < p.start) return p;
        const uint64_t storedSize = end - p.start;
        // For 5120 bytes in 2048-byte blocks, block 2 decodes to 5120 - 4096 = 1024 bytes.
        p.size = static_cast<size_t>(std::min<uint64_t>(s.blockSize_, s.totalBytes_ - block * s.blockSize_));
        const bool flagged = (entry & kPlainBit) != 0;
        // ZSO has no Deflate blocks, so the flag just separates stored from LZ4.
        if (s.kind_ == CisoKind::Zso) {
            p.codec = flagged ? BlockCodec::Stored : BlockCodec::Lz4;
        } else if (s.version_ >= 2) {
            // Version 2 flags LZ4 blocks and marks a stored block by its full size.
            p.codec = flagged ? BlockCodec::Lz4 : storedSize >= s.blockSize_ ? BlockCodec::Stored : BlockCodec::Deflate;
        } else {
            // In CSO before version 2 the flag marks a stored block, the opposite of its meaning
            // above.
            p.codec = flagged ? BlockCodec::Stored : BlockCodec::Deflate;
        }
        // A stored block has to bring all its bytes; with fewer it is returned as not valid.
        if (p.codec == BlockCodec::Stored && storedSize < p.size) return p;
        // Padding after a block (the index shift) may make it look longer than it is.
        p.want = p.codec == BlockCodec::Stored ? p.size : static_cast<size_t>(std::min<uint64_t>(storedSize, s.storedBytes_));
        p.valid = true;
        return p;
    }

    BlockStatus Inflate(uint64_t block, const Placement& p, const uint8_t* stored, size_t have, uint8_t* out) {
        // Can happen for a version 2 CSO, which opens without LZ4 support and fails only at the
        // blocks that need it. A ZSO is refused when it is opened.
        if (p.codec == BlockCodec::Lz4 && !Lz4Available()) {
            return {false, std::string("LZ4-compressed ") + store_.FormatName() + " blocks are not supported in this build", 0};
        }
        // Both decoders are told the exact output size, which is smaller for the last block, so
        // they do not fill a whole block there.
        bool ok = p.codec == BlockCodec::Lz4 ? DecodeLz4Block(stored, have, out, p.size) : deflate_.Decode(stored, have, out, p.size);
        return ok ? BlockStatus{} : store_.Damaged(block);
    }

    BlockStatus CannotRead(uint32_t systemError) const {
        return {false, std::string("the ") + store_.FormatName() + " image cannot be read", systemError};
    }

    const CisoStore& store_;
    std::unique_ptr<uint8_t[]> stored_;  // made at the first compressed block
    std::vector<uint8_t> run_;           // the stored bytes of a run of blocks
    DeflateBlockDecoder deflate_;
};

std::unique_ptr<BlockDecoder> CisoStore::NewDecoder() const { return std::make_unique<CisoBlockDecoder>(*this); }

class CisoImage : public DiscImage {
public:
    // The read-ahead works on runs of blocks: one small block is not worth a hand-over to a thread.
    explicit CisoImage(std::unique_ptr<CisoStore> store)
        : store_(std::move(store)), runs_(*store_, BlocksPerRun(store_->BlockBytes())), blocks_(runs_, DecodeThreads()) {}

    SectorFormat Format() const override { return SectorFormat::UserData2048; }
    // Rounds down, so a last part shorter than a sector cannot be read.
    int64_t SectorCount() const override { return static_cast<int64_t>(store_->TotalBytes() / kUserDataSectorSize); }
    std::vector<ImageTrack> Tracks() const override {
        return {ImageTrack{1, kTrackTypeMode1, 0, SectorCount()}};
    }
    std::string ErrorText() const override { return error_; }
    const char* FormatName() const override { return store_->FormatName(); }
    uint32_t SystemError() const override { return systemError_; }

    bool ReadSectors(int64_t first, int64_t count, uint8_t* out) override {
        // Cleared first so that a range error does not carry the system code of an earlier failed
        // read.
        systemError_ = 0;
        const int64_t sectors = SectorCount();
        // Subtracting from sectors avoids the overflow that first + count could have.
        if (first < 0 || count < 0 || first > sectors || count > sectors - first) {
            error_ = "sector outside the image";
            return false;
        }
        const uint64_t runBytes = runs_.BlockBytes();
        uint64_t offset = static_cast<uint64_t>(first) * kUserDataSectorSize;
        uint64_t left = static_cast<uint64_t>(count) * kUserDataSectorSize;
        // Copies piece by piece, since a request may start inside a run and cross into the next.
        // Data already copied stays in out if a later piece fails.
        while (left > 0) {
            BlockStatus status;
            const uint8_t* data = blocks_.Block(offset / runBytes, status);
            // With runs of 65536 bytes, offset 100000 is byte 34464 of run 1, leaving 31072 bytes
            // of that run.
            size_t within = static_cast<size_t>(offset % runBytes);
            size_t upTo = static_cast<size_t>(runBytes);
            if (!data) {
                // A damaged block fails its own sectors only: the run's other blocks are read alone.
                data = OneBlock(offset / store_->BlockBytes(), status);
                if (!data) {
                    error_ = status.error;
                    systemError_ = status.systemError;
                    return false;
                }
                // The data now starts at the single block, so both limits have to be counted in
                // blocks. The next pass tries the run again and comes back here for its other
                // blocks.
                within = static_cast<size_t>(offset % store_->BlockBytes());
                upTo = store_->BlockBytes();
            }
            size_t n = static_cast<size_t>(std::min<uint64_t>(left, upTo - within));
            std::memcpy(out, data + within, n);
            out += n;
            offset += n;
            left -= n;
        }
        return true;
    }

private:
    // Decodes on the calling thread into a buffer that is reused, so the returned pointer holds
    // good until the next call. The decoder and buffer are made at the first failure, as an
    // undamaged image has no use for them.
    const uint8_t* OneBlock(uint64_t block, BlockStatus& status) {
        if (!oneDecoder_) {
            oneDecoder_ = store_->NewDecoder();
            oneBlock_ = std::make_unique_for_overwrite<uint8_t[]>(store_->BlockBytes());
        }
        status = oneDecoder_->Decode(block, oneBlock_.get());
        return status.ok ? oneBlock_.get() : nullptr;
    }

    std::unique_ptr<CisoStore> store_;
    BlockRuns runs_;
    BlockReadAhead blocks_;
    std::unique_ptr<BlockDecoder> oneDecoder_;  // for the blocks of a run that failed
    std::unique_ptr<uint8_t[]> oneBlock_;
    std::string error_;
    uint32_t systemError_ = 0;
};

}  // namespace

// Compares just the four magic bytes; a source too short for them gives false. The rest of the
// header is checked by OpenCisoStore.
bool LooksLikeCiso(platform::ByteSource& source, CisoKind kind) {
    char magic[4];
    return source.ReadExact(0, magic, sizeof magic) &&
           std::memcmp(magic, kind == CisoKind::Cso ? "CISO" : "ZISO", 4) == 0;
}

namespace {

// Returns nullptr with a message in error on failure. The checks run in an order where each one
// makes the arithmetic of the next valid, so keep it when adding one.
std::unique_ptr<CisoStore> OpenCisoStore(std::unique_ptr<platform::ByteSource> source, CisoKind kind,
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
    // The size is two little-endian halves, the low one first; the cast before the shift keeps the
    // high half from being lost.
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
    // A 31-bit position shifted by at most 31 still fits in 64 bits, so the shifts in Place and
    // DecodeRun lose nothing.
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
    // The file was found to be at least as long as the header above, so the subtraction cannot
    // wrap.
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
        // Positions may repeat but not fall. Place and DecodeRun subtract them as unsigned numbers
        // and use the differences as sizes and buffer positions.
        if (i > 0 && (index[i] & ~kPlainBit) < (index[i - 1] & ~kPlainBit)) {
            error = "the " + name + " image is damaged: its index runs backwards at block " + std::to_string(i - 1);
            return nullptr;
        }
    }
    const uint64_t dataEnd = static_cast<uint64_t>(index.back() & ~kPlainBit) << shift;
    // The end may lie past the file by up to one index unit, because it is rounded up to the
    // shift: with a shift of 11 that is 2048 bytes.
    if (dataEnd > static_cast<uint64_t>(fileSize) + (1ull << shift)) {
        error = "the " + name + " image is cut short: its blocks end past the end of the file";
        return nullptr;
    }
    return std::make_unique<CisoStore>(std::move(source), kind, version, shift, blockSize, totalBytes, std::move(index));
}

}  // namespace

std::unique_ptr<DiscImage> OpenCisoImage(std::unique_ptr<platform::ByteSource> source, CisoKind kind,
                                         std::string& error) {
    std::unique_ptr<CisoStore> store = OpenCisoStore(std::move(source), kind, error);
    if (!store) return nullptr;
    return std::make_unique<CisoImage>(std::move(store));
}

// Gives out the block store alone, for a caller that wants to run the decoders itself without
// sectors or read-ahead. The checks are the same as for OpenCisoImage.
std::unique_ptr<BlockStore> OpenCisoBlocks(std::unique_ptr<platform::ByteSource> source, CisoKind kind,
                                           std::string& error) {
    return OpenCisoStore(std::move(source), kind, error);
}

}  // namespace reelhound
