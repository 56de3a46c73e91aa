/*
 * Serves a file as user-data sectors laid end to end, sector n starting at n times the sector
 * size. The opener fixes the sector count from the file's size, and the image then owns the source
 * and holds every read to that count.
 */
#include "reelhound/image/iso_image.h"

#include <cstring>

#include "reelhound/core/cdvd.h"

namespace reelhound {

namespace {

class IsoImage : public DiscImage {
public:
    IsoImage(std::unique_ptr<platform::ByteSource> source, int64_t sectors)
        : source_(std::move(source)), sectors_(sectors) {}

    SectorFormat Format() const override { return SectorFormat::UserData2048; }
    int64_t SectorCount() const override { return sectors_; }
    std::vector<ImageTrack> Tracks() const override {
        return {ImageTrack{1, kTrackTypeMode1, 0, sectors_}};
    }
    bool ReadSectors(int64_t first, int64_t count, uint8_t* out) override {
        // Comparing count with what remains after first avoids a sum that could overflow. Of 100
        // sectors, first 98 with count 2 passes and with count 3 fails; first 100 with count 0
        // passes as an empty read.
        if (first < 0 || count < 0 || first > sectors_ || count > sectors_ - first) {
            error_ = "sector outside the image";
            return false;
        }
        size_t size = static_cast<size_t>(count) * kUserDataSectorSize;
        if (!source_->ReadExact(first * kUserDataSectorSize, out, size)) {
            error_ = "the image file cannot be read";
            return false;
        }
        return true;
    }
    std::string ErrorText() const override { return error_; }
    const char* FormatName() const override { return "ISO"; }
    uint32_t SystemError() const override { return source_->LastError(); }

private:
    std::unique_ptr<platform::ByteSource> source_;
    int64_t sectors_;
    std::string error_;
};

}  // namespace

std::unique_ptr<DiscImage> OpenIsoImage(std::unique_ptr<platform::ByteSource> source, std::string& error) {
    int64_t size = source->Size();
    // Tested before dividing, since -1 / 2048 is 0 and would be reported as a missing sector.
    if (size < 0) {
        error = "the image file cannot be sized";
        return nullptr;
    }
    // A trailing part sector is not a sector.
    int64_t sectors = size / kUserDataSectorSize;
    // 5000 bytes make 2 sectors with 904 bytes ignored; fewer than 2048 bytes end here.
    if (sectors == 0) {
        error = "the image holds no whole sector";
        return nullptr;
    }
    return std::make_unique<IsoImage>(std::move(source), sectors);
}

}  // namespace reelhound
