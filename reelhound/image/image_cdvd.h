#pragma once
// A Cdvd over a disc image file in any of the formats of reelhound/image (.iso, .bin/.cue, .cso,
// .zso, .chd), chosen by content. Both read modes are answered whatever the image stores:
// 2048-byte images get raw sectors built around their data, raw images give their user data.
// Reads go through a read-ahead cache, so the search's re-read of the previous sector costs no
// system call.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reelhound/core/cdvd.h"
#include "reelhound/image/disc_image.h"

namespace reelhound {

enum class ImageLayout { UserData2048, Raw2352 };

// The layout an image path implies: ".bin" (any case) is raw, anything else 2048-byte sectors.
// Used before an image is opened; the open image's layout comes from its content.
ImageLayout LayoutForPath(const std::string& path);

// Opens the image afresh at each Open; nullptr and a message when it cannot.
using DiscImageOpener = std::function<std::unique_ptr<DiscImage>(std::string& error)>;

class ImageCdvd : public Cdvd {
public:
    explicit ImageCdvd(std::string path);
    // A plain image of the given layout, whatever its content.
    ImageCdvd(std::string path, ImageLayout layout);
    // An image from elsewhere (memory, in tests and benchmarks).
    explicit ImageCdvd(DiscImageOpener opener);

    int32_t Open() override;  // -1 when the file cannot be opened or is no image this reads
    void Close() override;
    int32_t GetType() override;
    int32_t GetTrackCount(CdvdTrackCount& count) override;
    int32_t GetTrack(uint8_t track, CdvdTrackRecord& record) override;
    // -1 past the end or on a read error; the buffer then holds zeros.
    int32_t ReadTrack(uint32_t sector, int32_t mode) override;
    const uint8_t* GetBuffer() override;
    int64_t KnownSectorCount() override { return open_ ? sectorCount_ : -1; }

    // For the front end's messages after a failed Open or read: the system's code (0 when the
    // failure was not the system's), and the reason in words.
    uint32_t LastError() const { return lastError_; }
    const std::string& ErrorText() const { return errorText_; }
    // "ISO", "BIN/CUE", "BIN", "CSO", "ZSO", "CHD"; empty while closed.
    std::string FormatName() const { return image_ ? image_->FormatName() : std::string(); }
    int64_t SectorCount() const { return sectorCount_; }
    int SectorSize() const { return layout_ == ImageLayout::Raw2352 ? kRawSectorSize : kUserDataSectorSize; }
    ImageLayout Layout() const { return layout_; }

private:
    bool LoadChunk(int64_t firstSector);

    std::string path_;
    ImageLayout layout_;
    bool forced_ = false;
    DiscImageOpener opener_;
    std::unique_ptr<DiscImage> image_;
    std::vector<ImageTrack> tracks_;
    bool open_ = false;
    int64_t sectorCount_ = 0;
    uint32_t lastError_ = 0;
    std::string errorText_;
    // Whole sectors as the image hands them out; left unzeroed (only loaded sectors are read) and
    // kept across opens, as it is large next to a probe of a small image.
    std::unique_ptr<uint8_t[]> chunk_;
    size_t chunkBytes_ = 0;
    int64_t chunkFirst_ = -1;
    int64_t chunkCount_ = 0;
    std::vector<uint8_t> built_;  // a raw sector built around user data, or a failed read's zeros
    const uint8_t* buffer_ = nullptr;
};

}  // namespace reelhound
