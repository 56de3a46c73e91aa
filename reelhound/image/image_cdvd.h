#pragma once
// A Cdvd over a disc image file: .iso (2048-byte user-data sectors) or .bin (2352-byte raw
// sectors, mode 1 or mode 2 form 1). Reads go through a read-ahead cache, so the search's
// re-read of the previous sector costs no system call.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"
#include "reelhound/core/cdvd.h"

namespace reelhound {

enum class ImageLayout { UserData2048, Raw2352 };

// The layout an image path implies: ".bin" (any case) is raw, anything else 2048-byte sectors.
ImageLayout LayoutForPath(const std::string& path);

class ImageCdvd : public Cdvd {
public:
    explicit ImageCdvd(std::string path);
    ImageCdvd(std::string path, ImageLayout layout);

    int32_t Open() override;  // -1 when the file cannot be opened or holds no whole sector
    void Close() override;
    int32_t GetType() override;
    int32_t GetTrackCount(CdvdTrackCount& count) override;
    int32_t GetTrack(uint8_t track, CdvdTrackRecord& record) override;
    // -1 past the end or on a read error; the buffer then holds zeros.
    int32_t ReadTrack(uint32_t sector, int32_t mode) override;
    const uint8_t* GetBuffer() override;

    // For the front end's messages after a failed Open.
    uint32_t LastError() const { return lastError_; }
    int64_t SectorCount() const { return sectorCount_; }
    int SectorSize() const { return layout_ == ImageLayout::Raw2352 ? kRawSectorSize : kUserDataSectorSize; }
    ImageLayout Layout() const { return layout_; }

private:
    bool LoadChunk(int64_t firstSector);

    std::string path_;
    ImageLayout layout_;
    platform::File file_;
    bool open_ = false;
    uint8_t firstSectorMode_ = 1;
    int64_t sectorCount_ = 0;
    uint32_t lastError_ = 0;
    std::vector<uint8_t> chunk_;  // whole sectors as stored in the image
    int64_t chunkFirst_ = -1;
    int64_t chunkCount_ = 0;
    std::vector<uint8_t> built_;  // a raw sector built around user data, or a failed read's zeros
    const uint8_t* buffer_ = nullptr;
};

}  // namespace reelhound
