/*
 * Streams an image into a new file and swaps in the planned sectors on the way, so memory use
 * stays at about one block whatever the disc's size. WriteReplacedCopy opens the new file, the
 * input and then the output, and WriteCopy passes three stretches through in order: the bytes
 * before sector 0, the whole sectors, and any leftover bytes at the end. The sectors go through a
 * SectorEditor, which changes them in memory between the read and the write. Input and output
 * advance front to back without seeking, so these steps cannot be reordered.
 */
#include "reelhound/replace/image_rewriter.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/file.h"
#include "platform/system.h"
#include "reelhound/image/image_format.h"
#include "reelhound/replace/sector_editor.h"

namespace reelhound::replace {

namespace {

// Sectors per block read and written: a few megabytes, so a disc of gigabytes streams through.
constexpr int64_t kBlockSectors = 1024;

// The image's bytes front to back: a file as it is, or a compressed image's sectors as its
// reader gives them (whole sectors only).
class ImageInput {
public:
    bool Open(const ImageLayout& layout, std::string& error) {
        if (!layout.compressed) {
            if (!file_.Open(layout.dataPath, platform::OpenMode::Read) || (total_ = file_.Size()) < 0) {
                error = FileFailure("the image cannot be opened", file_.LastError());
                return false;
            }
            return true;
        }
        uint32_t systemError = 0;
        image_ = OpenDiscImageFile(layout.dataPath, error, systemError);
        sectorBytes_ = layout.storedBytes;
        // The length comes from the data track's sector count, so WriteCopy finds whole sectors
        // here and no leftover tail.
        total_ = layout.dataSectors * sectorBytes_;
        return image_ != nullptr;
    }
    int64_t Total() const { return total_; }
    bool Read(uint8_t* dest, int64_t bytes) {
        if (!image_) {
            int64_t got = 0;
            // A read may return fewer bytes than asked, so it is repeated until the request is
            // filled; the end of the file counts as a failure.
            while (got < bytes) {
                const int64_t n = file_.Read(dest + got, static_cast<size_t>(bytes - got));
                if (n <= 0) return false;
                got += n;
            }
            return true;
        }
        // The reader delivers whole sectors, so a request that would split one is refused instead
        // of rounded.
        if (bytes % sectorBytes_ != 0) return false;
        const int64_t count = bytes / sectorBytes_;
        if (!image_->ReadSectors(nextSector_, count, dest)) return false;
        nextSector_ += count;
        return true;
    }
    // For a compressed image there is no system code to give; 0 makes FileFailure leave the reason
    // out.
    uint32_t LastError() const { return image_ ? 0 : file_.LastError(); }

private:
    platform::File file_;
    std::unique_ptr<DiscImage> image_;
    int64_t sectorBytes_ = 0;
    int64_t nextSector_ = 0;
    int64_t total_ = 0;
};

std::string CopyFailure(platform::File& out) { return FileFailure("the copy could not be written", out.LastError()); }

// The buffer must not be empty, or take would be 0 and the loop would not end. A count of 0 does
// nothing.
bool CopyBytes(ImageInput& in, platform::File& out, int64_t count, std::vector<uint8_t>& buffer, std::string& error) {
    while (count > 0) {
        const int64_t take = std::min<int64_t>(count, static_cast<int64_t>(buffer.size()));
        if (!in.Read(buffer.data(), take)) {
            error = FileFailure("the image cannot be read", in.LastError());
            return false;
        }
        if (!out.Write(buffer.data(), static_cast<size_t>(take))) {
            error = CopyFailure(out);
            return false;
        }
        count -= take;
    }
    return true;
}

bool WriteCopy(const ImageLayout& layout, const ReplacementPlan& plan, platform::File& newFile, ImageInput& in,
               platform::File& out, std::string& error) {
    const int64_t total = in.Total();
    std::vector<uint8_t> block(static_cast<size_t>(kBlockSectors * layout.storedBytes));
    // Rounded down: an ISO of 3,072,100 bytes with firstOffset 0 has 1500 sectors, written as
    // blocks of 1024 and 476, and its last 100 bytes are copied unchanged below.
    const int64_t sectors = (total - layout.firstOffset) / layout.storedBytes;
    if (!CopyBytes(in, out, layout.firstOffset, block, error)) return false;
    SectorEditor editor(layout, plan, newFile);
    for (int64_t first = 0; first < sectors; first += kBlockSectors) {
        const int64_t count = std::min(kBlockSectors, sectors - first);
        const int64_t bytes = count * layout.storedBytes;
        if (!in.Read(block.data(), bytes)) {
            error = FileFailure("the image cannot be read at sector " + std::to_string(first), in.LastError());
            return false;
        }
        if (!editor.EditBlock(first, count, block.data(), error)) return false;
        if (!out.Write(block.data(), static_cast<size_t>(bytes))) {
            error = CopyFailure(out);
            return false;
        }
    }
    if (!CopyBytes(in, out, total - layout.firstOffset - sectors * layout.storedBytes, block, error)) return false;
    // Closing is checked because a write error may surface this late.
    if (!out.Close()) {
        error = CopyFailure(out);
        return false;
    }
    return true;
}

}  // namespace

bool WriteReplacedCopy(const ImageLayout& layout, const ReplacementPlan& plan, const std::string& newFilePath,
                       const std::string& outPath, std::string& error) {
    platform::File newFile;
    if (!newFile.Open(newFilePath, platform::OpenMode::Read)) {
        error = FileFailure("the new file cannot be opened", newFile.LastError());
        return false;
    }
    ImageInput in;
    if (!in.Open(layout, error)) return false;
    platform::File out;
    if (!out.Open(outPath, platform::OpenMode::CreateWrite)) {
        error = FileFailure("the copy cannot be created: " + outPath, out.LastError());
        return false;
    }
    if (WriteCopy(layout, plan, newFile, in, out, error)) return true;
    // Closed before the removal, since some systems refuse to delete an open file.
    out.Close();
    platform::RemoveFile(outPath);
    return false;
}

}  // namespace reelhound::replace
