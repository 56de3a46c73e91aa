/*
 * Serves disc-drive style calls from an image file, one sector at a time. Open picks a DiscImage
 * by opener, forced layout or content, then takes its sector count, layout and tracks. ReadTrack
 * looks for the sector in a chunk of consecutive sectors, has LoadChunk refill it on a miss, and
 * points buffer_ at the requested bytes, either inside the chunk or in built_. GetBuffer hands out
 * that pointer, so it is called after ReadTrack and before the next one.
 */
#include "reelhound/image/image_cdvd.h"

#include <algorithm>
#include <cstring>

#include "media/ascii.h"
#include "media/cd_sector.h"
#include "platform/byte_source.h"
#include "platform/system.h"
#include "reelhound/image/bincue_image.h"
#include "reelhound/image/image_format.h"
#include "reelhound/image/iso_image.h"

namespace reelhound {

namespace {

// One chunk takes 128 * 2048 = 262144 bytes, or 128 * 2352 = 301056 for raw sectors.
constexpr int64_t kChunkSectors = 128;
// An 80-minute CD holds 360000 sectors; a larger 2048-byte image is taken for a DVD.
constexpr int64_t kLargestCd = 360000;
constexpr int32_t kDiscTypePs2Cd = 0x12;
constexpr int32_t kDiscTypePs2CdWithAudio = 0x13;
constexpr int32_t kDiscTypePs2Dvd = 0x14;
constexpr int32_t kDiscTypeNoDisc = 0;

}  // namespace

ImageLayout LayoutForPath(const std::string& path) {
    return media::EndsWithLowerAscii(path, ".bin") ? ImageLayout::Raw2352 : ImageLayout::UserData2048;
}

// path_ is declared before layout_ and so is set first; the layout must come from the member, as
// the parameter has been moved from. buffer_ starts on a sector of zeros, so GetBuffer has
// something to return before any read.
ImageCdvd::ImageCdvd(std::string path) : path_(std::move(path)), layout_(LayoutForPath(path_)), built_(kRawSectorSize, 0) {
    buffer_ = built_.data();
}

// forced_ makes Open skip the detection by content and use the given layout.
ImageCdvd::ImageCdvd(std::string path, ImageLayout layout)
    : path_(std::move(path)), layout_(layout), forced_(true), built_(kRawSectorSize, 0) {
    buffer_ = built_.data();
}

ImageCdvd::ImageCdvd(DiscImageOpener opener)
    : layout_(ImageLayout::UserData2048), opener_(std::move(opener)), built_(kRawSectorSize, 0) {
    buffer_ = built_.data();
}

int32_t ImageCdvd::Open() {
    Close();
    lastError_ = 0;
    errorText_.clear();
    std::unique_ptr<DiscImage> image;
    if (opener_) {
        image = opener_(errorText_);
    } else if (forced_) {
        uint32_t code = 0;
        auto source = platform::FileByteSource::Open(path_, code);
        if (!source) {
            lastError_ = code;
            errorText_ = platform::SystemErrorText(code);
            return -1;
        }
        image = layout_ == ImageLayout::Raw2352 ? OpenRawBinImage(std::move(source), errorText_)
                                                : OpenIsoImage(std::move(source), errorText_);
    } else {
        image = OpenDiscImageFile(path_, errorText_, lastError_);
    }
    if (!image) return -1;
    sectorCount_ = image->SectorCount();
    // Checked before image_ and open_ are set, so an image without sectors leaves the object
    // closed.
    if (sectorCount_ <= 0) {
        errorText_ = "the image holds no whole sector";
        return -1;
    }
    layout_ = image->Format() == SectorFormat::Raw2352 ? ImageLayout::Raw2352 : ImageLayout::UserData2048;
    tracks_ = image->Tracks();
    image_ = std::move(image);
    const size_t chunkBytes = static_cast<size_t>(kChunkSectors * SectorSize());
    // The buffer only grows: after a raw image, one with 2048-byte sectors reuses the larger
    // allocation.
    if (chunkBytes_ < chunkBytes) {
        chunk_ = std::make_unique_for_overwrite<uint8_t[]>(chunkBytes);
        chunkBytes_ = chunkBytes;
    }
    chunkFirst_ = -1;
    chunkCount_ = 0;
    open_ = true;
    return 0;
}

// The error code and text are left alone, so the reason for a failure can still be read after
// closing.
void ImageCdvd::Close() {
    image_.reset();
    tracks_.clear();
    open_ = false;
    chunkFirst_ = -1;
    chunkCount_ = 0;
    sectorCount_ = 0;
}

int32_t ImageCdvd::GetType() {
    if (!open_) return kDiscTypeNoDisc;
    // The test is strict: 360000 sectors still count as a CD, 360001 as a DVD. Raw images are
    // reported as CDs whatever their size.
    if (layout_ == ImageLayout::UserData2048 && sectorCount_ > kLargestCd) return kDiscTypePs2Dvd;
    bool audio = std::any_of(tracks_.begin(), tracks_.end(), [](const ImageTrack& t) { return t.type == kTrackTypeAudio; });
    return audio ? kDiscTypePs2CdWithAudio : kDiscTypePs2Cd;
}

int32_t ImageCdvd::GetTrackCount(CdvdTrackCount& count) {
    if (!open_ || tracks_.empty()) {
        count = CdvdTrackCount{};
        return -1;
    }
    // Relies on the image listing its tracks in ascending order, as only the two ends are looked
    // at.
    count.first = tracks_.front().number;
    count.last = tracks_.back().number;
    return 0;
}

int32_t ImageCdvd::GetTrack(uint8_t track, CdvdTrackRecord& record) {
    record = CdvdTrackRecord{};
    if (!open_) return -1;
    auto found = std::find_if(tracks_.begin(), tracks_.end(), [track](const ImageTrack& t) { return t.number == track; });
    if (found == tracks_.end()) return -1;
    // Where the track starts on the disc, as minute, second, frame (sector 0 is 00:02:00).
    media::cd::DiscTime time = media::cd::SectorTime(found->startSector);
    record.bytes[0] = static_cast<uint8_t>(time.minute);
    record.bytes[1] = static_cast<uint8_t>(time.second);
    record.bytes[2] = static_cast<uint8_t>(time.frame);
    record.bytes[3] = found->type;
    return 0;
}

bool ImageCdvd::LoadChunk(int64_t sector) {
    // One sector of overlap backwards: the search reads the previous sector again now and then.
    int64_t first = sector > 0 ? sector - 1 : 0;
    // A miss on sector 1000 of a large image loads 999 to 1126. Near the end the count shrinks; it
    // stays at least 1 because ReadTrack has already checked the range.
    int64_t count = std::min(kChunkSectors, sectorCount_ - first);
    // The read may overwrite part of the chunk before it fails, so the old contents are given up
    // first.
    chunkFirst_ = -1;
    if (!image_->ReadSectors(first, count, chunk_.get())) {
        // A damaged block further on must not cost the sectors before it: try this one alone.
        first = sector;
        count = 1;
        if (!image_->ReadSectors(first, count, chunk_.get())) return false;
    }
    chunkFirst_ = first;
    chunkCount_ = count;
    return true;
}

int32_t ImageCdvd::ReadTrack(uint32_t sector, int32_t mode) {
    auto fail = [this] {
        std::fill(built_.begin(), built_.end(), 0);
        buffer_ = built_.data();
        return -1;
    };
    // A sector past the end fails here without changing lastError_ or errorText_, which keep their
    // earlier values.
    if (!open_ || sector >= static_cast<uint64_t>(sectorCount_)) return fail();
    if (chunkFirst_ < 0 || sector < chunkFirst_ || sector >= chunkFirst_ + chunkCount_) {
        if (!LoadChunk(sector)) {
            lastError_ = image_->SystemError();
            errorText_ = image_->ErrorText();
            return fail();
        }
    }
    // With a chunk starting at 999, sector 1001 of a 2048-byte image lies at 2 * 2048 = 4096.
    const uint8_t* stored = chunk_.get() + (sector - chunkFirst_) * SectorSize();
    if (layout_ == ImageLayout::UserData2048) {
        if (mode == kCdvdModeUserData) {
            // No copy is made: the pointer leads into the chunk, and a later load overwrites what
            // it shows.
            buffer_ = stored;
            return 0;
        }
        if (mode == kCdvdModeRaw) {
            media::cd::BuildSector(media::cd::SectorKind::Mode1, sector, stored, built_.data());
            buffer_ = built_.data();
            return 0;
        }
        // Modes 1 and 2 are answered only for raw images.
        return fail();
    }
    // The choices differ only in where the pointer starts within the stored 2352 bytes. Byte 15
    // holds the sector's mode, after 12 sync bytes and a 3-byte address.
    switch (mode) {
        case kCdvdModeRaw: buffer_ = stored; return 0;
        // Mode 2 sectors carry an 8-byte subheader before their user data.
        case kCdvdModeUserData: buffer_ = stored + (stored[15] == 2 ? 24 : 16); return 0;
        // Skips sync, header and subheader: 2352 - 24 = 2328.
        case 1: buffer_ = stored + 24; return 0;  // 2328 bytes
        // Skips the sync bytes only: 2352 - 12 = 2340.
        case 2: buffer_ = stored + 12; return 0;  // 2340 bytes
        default: return fail();
    }
}

const uint8_t* ImageCdvd::GetBuffer() { return buffer_; }

}  // namespace reelhound
