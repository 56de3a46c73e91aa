#include "reelhound/image/image_cdvd.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace reelhound {

namespace {

constexpr int64_t kChunkSectors = 128;
// An 80-minute CD holds 360000 sectors; a larger 2048-byte image is taken for a DVD.
constexpr int64_t kLargestCd = 360000;
constexpr int32_t kDiscTypePs2Cd = 0x12;
constexpr int32_t kDiscTypePs2Dvd = 0x14;
constexpr int32_t kDiscTypeNoDisc = 0;
constexpr uint8_t kTrackMode1 = 0x41;
constexpr uint8_t kTrackMode2 = 0x61;

uint8_t Bcd(int value) { return static_cast<uint8_t>((value / 10) << 4 | (value % 10)); }

// The error detection code of a raw sector: CRC-32 with the reversed polynomial 0xD8018001.
uint32_t SectorEdc(const uint8_t* data, size_t size) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t v = i;
            for (int k = 0; k < 8; ++k) v = (v >> 1) ^ ((v & 1) ? 0xD8018001u : 0u);
            t[i] = v;
        }
        return t;
    }();
    uint32_t edc = 0;
    for (size_t i = 0; i < size; ++i) edc = (edc >> 8) ^ table[(edc ^ data[i]) & 0xFF];
    return edc;
}

// Sync, header (address 2 seconds after the start, mode 1), the user data and its EDC; the error
// correction bytes stay zero.
void BuildRawSector(uint32_t sector, const uint8_t* userData, uint8_t* raw) {
    std::memset(raw, 0, kRawSectorSize);
    std::memset(raw + 1, 0xFF, 10);
    uint32_t address = sector + 150;
    raw[12] = Bcd(static_cast<int>(address / 4500 % 100));
    raw[13] = Bcd(static_cast<int>(address / 75 % 60));
    raw[14] = Bcd(static_cast<int>(address % 75));
    raw[15] = 1;
    std::memcpy(raw + 16, userData, kUserDataSectorSize);
    uint32_t edc = SectorEdc(raw, 16 + kUserDataSectorSize);
    for (int i = 0; i < 4; ++i) raw[2064 + i] = static_cast<uint8_t>(edc >> (8 * i));
}

}  // namespace

ImageLayout LayoutForPath(const std::string& path) {
    if (path.size() < 4) return ImageLayout::UserData2048;
    std::string extension = path.substr(path.size() - 4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".bin" ? ImageLayout::Raw2352 : ImageLayout::UserData2048;
}

ImageCdvd::ImageCdvd(std::string path) : ImageCdvd(path, LayoutForPath(path)) {}

ImageCdvd::ImageCdvd(std::string path, ImageLayout layout)
    : path_(std::move(path)), layout_(layout), built_(kRawSectorSize, 0) {
    buffer_ = built_.data();
}

int32_t ImageCdvd::Open() {
    Close();
    lastError_ = 0;
    if (!file_.Open(path_, platform::OpenMode::Read)) {
        lastError_ = file_.LastError();
        return -1;
    }
    int64_t size = file_.Size();
    if (size < 0) lastError_ = file_.LastError();
    sectorCount_ = size < 0 ? 0 : size / SectorSize();
    if (sectorCount_ == 0) {
        file_.Close();
        return -1;
    }
    // The track type comes from the mode byte of the first raw sector, read here so that asking
    // for the track list never replaces the buffer of the last read.
    firstSectorMode_ = 1;
    uint8_t header[16];
    if (layout_ == ImageLayout::Raw2352 && file_.Seek(0) && file_.Read(header, sizeof header) == 16) {
        firstSectorMode_ = header[15];
    }
    chunk_.resize(static_cast<size_t>(kChunkSectors * SectorSize()));
    chunkFirst_ = -1;
    chunkCount_ = 0;
    open_ = true;
    return 0;
}

void ImageCdvd::Close() {
    if (file_.IsOpen()) file_.Close();
    open_ = false;
    chunkFirst_ = -1;
    chunkCount_ = 0;
    sectorCount_ = 0;
}

int32_t ImageCdvd::GetType() {
    if (!open_) return kDiscTypeNoDisc;
    if (layout_ == ImageLayout::UserData2048 && sectorCount_ > kLargestCd) return kDiscTypePs2Dvd;
    return kDiscTypePs2Cd;
}

int32_t ImageCdvd::GetTrackCount(CdvdTrackCount& count) {
    if (!open_) {
        count = CdvdTrackCount{};
        return -1;
    }
    count.first = 1;
    count.last = 1;
    return 0;
}

int32_t ImageCdvd::GetTrack(uint8_t track, CdvdTrackRecord& record) {
    record = CdvdTrackRecord{};
    if (!open_ || track != 1) return -1;
    uint8_t type = firstSectorMode_ == 2 ? kTrackMode2 : kTrackMode1;
    // The one data track starts two seconds in, like every data disc.
    record.bytes[0] = 0;
    record.bytes[1] = 2;
    record.bytes[2] = 0;
    record.bytes[3] = type;
    return 0;
}

bool ImageCdvd::LoadChunk(int64_t sector) {
    // One sector of overlap backwards: the search reads the previous sector again now and then.
    int64_t first = sector > 0 ? sector - 1 : 0;
    int64_t count = std::min(kChunkSectors, sectorCount_ - first);
    chunkFirst_ = -1;
    if (!file_.Seek(first * SectorSize())) return false;
    size_t want = static_cast<size_t>(count * SectorSize());
    size_t got = 0;
    while (got < want) {
        int64_t n = file_.Read(chunk_.data() + got, want - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    if (got < static_cast<size_t>(SectorSize())) return false;
    chunkFirst_ = first;
    chunkCount_ = static_cast<int64_t>(got) / SectorSize();
    return sector < chunkFirst_ + chunkCount_;
}

int32_t ImageCdvd::ReadTrack(uint32_t sector, int32_t mode) {
    auto fail = [this] {
        std::fill(built_.begin(), built_.end(), 0);
        buffer_ = built_.data();
        return -1;
    };
    if (!open_ || sector >= static_cast<uint64_t>(sectorCount_)) return fail();
    if (chunkFirst_ < 0 || sector < chunkFirst_ || sector >= chunkFirst_ + chunkCount_) {
        if (!LoadChunk(sector)) {
            lastError_ = file_.LastError();
            return fail();
        }
    }
    const uint8_t* stored = chunk_.data() + (sector - chunkFirst_) * SectorSize();
    if (layout_ == ImageLayout::UserData2048) {
        if (mode == kCdvdModeUserData) {
            buffer_ = stored;
            return 0;
        }
        if (mode == kCdvdModeRaw) {
            BuildRawSector(sector, stored, built_.data());
            buffer_ = built_.data();
            return 0;
        }
        return fail();
    }
    switch (mode) {
        case kCdvdModeRaw: buffer_ = stored; return 0;
        // Mode 2 sectors carry an 8-byte subheader before their user data.
        case kCdvdModeUserData: buffer_ = stored + (stored[15] == 2 ? 24 : 16); return 0;
        case 1: buffer_ = stored + 24; return 0;  // 2328 bytes
        case 2: buffer_ = stored + 12; return 0;  // 2340 bytes
        default: return fail();
    }
}

const uint8_t* ImageCdvd::GetBuffer() { return buffer_; }

}  // namespace reelhound
