#include "reelhound/replace/image_rewriter.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "media/byte_order.h"
#include "media/cd_sector.h"
#include "reelhound/image/image_format.h"

namespace reelhound::replace {

namespace {

namespace cd = media::cd;

// Sectors per block read and written: a few megabytes, so a disc of gigabytes streams through.
constexpr int64_t kBlockSectors = 1024;
constexpr int kUserBytes = 2048;

class Rewriter {
public:
    Rewriter(const ImageLayout& layout, const ReplacementPlan& plan, std::ifstream& newFile)
        : layout_(layout), plan_(plan), newFile_(newFile), raw_(layout.storedBytes == cd::kRawSectorBytes) {}

    // Changes the sectors of block (disc sectors first.., count of them) that the plan touches.
    bool EditBlock(int64_t first, int64_t count, uint8_t* block, std::string& error) {
        const int64_t end = first + count;
        const int64_t extentEnd = static_cast<int64_t>(plan_.firstSector) + plan_.sectorCount;
        for (int64_t s = std::max<int64_t>(first, plan_.firstSector); s < std::min(end, extentEnd); ++s) {
            if (!EditSector(s, block + (s - first) * layout_.storedBytes, true, error)) return false;
        }
        while (nextRecord_ < plan_.records.size() && plan_.records[nextRecord_].sector < end) {
            const uint32_t sector = plan_.records[nextRecord_].sector;
            if (sector >= first && !EditSector(sector, block + (sector - first) * layout_.storedBytes, false, error)) {
                return false;
            }
            while (nextRecord_ < plan_.records.size() && plan_.records[nextRecord_].sector == sector) ++nextRecord_;
        }
        return true;
    }

private:
    bool EditSector(int64_t sector, uint8_t* stored, bool inExtent, std::string& error) {
        if (!raw_) return inExtent ? FillFromNewFile(sector, stored, error) : (SetSizes(sector, stored), true);
        cd::SectorKind kind = cd::SectorKind::Mode1;
        int userOffset = 16;
        if (stored[15] == 2) {
            kind = (stored[18] & 0x20) != 0 ? cd::SectorKind::Mode2Form2 : cd::SectorKind::Mode2Form1;
            userOffset = 24;
        }
        if ((stored[15] != 1 && stored[15] != 2) || kind == cd::SectorKind::Mode2Form2) {
            error = "sector " + std::to_string(sector) + " is not a 2048-byte data sector; nothing is written";
            return false;
        }
        uint8_t user[kUserBytes];
        uint8_t subheader[8];
        std::memcpy(user, stored + userOffset, kUserBytes);
        std::memcpy(subheader, stored + 16, sizeof subheader);
        if (inExtent) {
            if (!FillFromNewFile(sector, user, error)) return false;
        } else {
            SetSizes(sector, user);
        }
        // The header keeps the address the sector had; a header that is not BCD gets its place.
        int64_t address = sector;
        cd::SectorFromHeader(stored, address);
        cd::BuildSector(kind, address, user, stored, subheader);
        return true;
    }

    bool FillFromNewFile(int64_t sector, uint8_t* user, std::string& error) {
        const uint64_t at = static_cast<uint64_t>(sector - plan_.firstSector) * kUserBytes;
        const uint64_t take = at >= plan_.newSize ? 0 : std::min<uint64_t>(kUserBytes, plan_.newSize - at);
        if (take > 0 && !newFile_.read(reinterpret_cast<char*>(user), static_cast<std::streamsize>(take))) {
            error = "the new file cannot be read";
            return false;
        }
        std::memset(user + take, 0, kUserBytes - take);
        return true;
    }

    // The size fields (both byte orders) of the plan's records in this sector.
    void SetSizes(int64_t sector, uint8_t* user) {
        for (const RecordPlace& record : plan_.records) {
            if (record.sector != sector) continue;
            const uint32_t size = static_cast<uint32_t>(plan_.newSize);
            media::PutLe32(user + record.offset + 10, size);
            media::PutBe32(user + record.offset + 14, size);
        }
    }

    const ImageLayout& layout_;
    const ReplacementPlan& plan_;
    std::ifstream& newFile_;
    bool raw_;
    size_t nextRecord_ = 0;
};

// The image's bytes front to back: a file as it is, or a compressed image's sectors as its
// reader gives them (whole sectors only).
class ImageInput {
public:
    bool Open(const ImageLayout& layout, std::string& error) {
        if (!layout.compressed) {
            file_.open(layout.dataPath, std::ios::binary);
            std::error_code failed;
            total_ = static_cast<int64_t>(std::filesystem::file_size(layout.dataPath, failed));
            if (!file_ || failed) error = "the image cannot be opened";
            return error.empty();
        }
        uint32_t systemError = 0;
        image_ = OpenDiscImageFile(layout.dataPath, error, systemError);
        sectorBytes_ = layout.storedBytes;
        total_ = layout.dataSectors * sectorBytes_;
        return image_ != nullptr;
    }
    int64_t Total() const { return total_; }
    bool Read(uint8_t* dest, int64_t bytes) {
        if (!image_) return static_cast<bool>(file_.read(reinterpret_cast<char*>(dest), bytes));
        if (bytes % sectorBytes_ != 0) return false;
        const int64_t count = bytes / sectorBytes_;
        if (!image_->ReadSectors(nextSector_, count, dest)) return false;
        nextSector_ += count;
        return true;
    }

private:
    std::ifstream file_;
    std::unique_ptr<DiscImage> image_;
    int64_t sectorBytes_ = 0;
    int64_t nextSector_ = 0;
    int64_t total_ = 0;
};

bool CopyBytes(ImageInput& in, std::ofstream& out, int64_t count, std::vector<uint8_t>& buffer) {
    while (count > 0) {
        const int64_t take = std::min<int64_t>(count, static_cast<int64_t>(buffer.size()));
        if (!in.Read(buffer.data(), take)) return false;
        if (!out.write(reinterpret_cast<const char*>(buffer.data()), take)) return false;
        count -= take;
    }
    return true;
}

bool WriteCopy(const ImageLayout& layout, const ReplacementPlan& plan, std::ifstream& newFile, ImageInput& in,
               std::ofstream& out, std::string& error) {
    const int64_t total = in.Total();
    std::vector<uint8_t> block(static_cast<size_t>(kBlockSectors * layout.storedBytes));
    const int64_t sectors = (total - layout.firstOffset) / layout.storedBytes;
    if (!CopyBytes(in, out, layout.firstOffset, block)) {
        error = "the copy could not be written";
        return false;
    }
    Rewriter rewriter(layout, plan, newFile);
    for (int64_t first = 0; first < sectors; first += kBlockSectors) {
        const int64_t count = std::min(kBlockSectors, sectors - first);
        const std::streamsize bytes = static_cast<std::streamsize>(count * layout.storedBytes);
        if (!in.Read(block.data(), bytes)) {
            error = "the image cannot be read at sector " + std::to_string(first);
            return false;
        }
        if (!rewriter.EditBlock(first, count, block.data(), error)) return false;
        if (!out.write(reinterpret_cast<const char*>(block.data()), bytes)) {
            error = "the copy could not be written";
            return false;
        }
    }
    if (!CopyBytes(in, out, total - layout.firstOffset - sectors * layout.storedBytes, block)) {
        error = "the copy could not be written";
        return false;
    }
    out.close();
    if (!out) {
        error = "the copy could not be written";
        return false;
    }
    return true;
}

}  // namespace

bool WriteReplacedCopy(const ImageLayout& layout, const ReplacementPlan& plan, const std::string& newFilePath,
                       const std::string& outPath, std::string& error) {
    std::ifstream newFile(newFilePath, std::ios::binary);
    if (!newFile) {
        error = "the new file cannot be opened";
        return false;
    }
    ImageInput in;
    if (!in.Open(layout, error)) return false;
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "the copy cannot be created: " + outPath;
        return false;
    }
    if (WriteCopy(layout, plan, newFile, in, out, error)) return true;
    out.close();
    std::error_code ignored;
    std::filesystem::remove(outPath, ignored);
    return false;
}

}  // namespace reelhound::replace
