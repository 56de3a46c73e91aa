/*
 * Finds the disc file that holds a stream's first byte. PluginSectors adapts a Cdvd to the sector
 * interface the ISO 9660 reader takes; ReadDiscVolume opens and closes the disc around that
 * reading, while ReadOpenDiscVolume needs it open already. NameRows then looks up the rows of a
 * list in the resulting volume.
 */
#include "reelhound/win/disc_names.h"

#include <cstdio>
#include <cstring>

#include "reelhound/fs/sector_source.h"

namespace rhwin {

using namespace reelhound;

namespace {

// The plugin's sectors: a read the plugin says failed, or one that left no buffer, is no sector
// (the zeros it would show are not the disc's).
class PluginSectors : public fs::SectorSource {
public:
    explicit PluginSectors(Cdvd& cdvd) : cdvd_(cdvd), count_(cdvd.KnownSectorCount()) {}
    int64_t SectorCount() const override { return count_; }
    bool ReadSector(uint32_t sector, uint8_t* out) override {
        // A negative count means the size is not known; the limit is then left to the read itself.
        if (count_ >= 0 && sector >= count_) return false;
        if (cdvd_.ReadTrack(sector, kCdvdModeUserData) != 0) return false;
        const uint8_t* data = cdvd_.GetBuffer();
        if (data == nullptr || !cdvd_.BufferGiven()) return false;
        std::memcpy(out, data, fs::kSectorSize);
        return true;
    }

private:
    Cdvd& cdvd_;
    int64_t count_;
};

}  // namespace

fs::Volume ReadDiscVolume(Cdvd& cdvd) {
    // A failed open returns without calling Close.
    if (cdvd.Open() != 0) {
        fs::Volume none;
        none.error = "the disc cannot be opened";
        return none;
    }
    fs::Volume volume = ReadOpenDiscVolume(cdvd);
    cdvd.Close();
    return volume;
}

fs::Volume ReadOpenDiscVolume(Cdvd& cdvd) {
    PluginSectors sectors(cdvd);
    return fs::ReadIso9660(sectors);
}

std::string StreamFileName(const fs::Volume& volume, int32_t sector, int32_t offset) {
    if (!volume.ok || sector < 0 || offset < 0 || offset >= kUserDataSectorSize) return "";
    const auto place = fs::LocateByte(volume, sector, offset);
    if (!place) return "";
    std::string name = fs::FilePath(volume, volume.files[place->file]);
    if (place->offset != 0) {
        char hex[24];
        std::snprintf(hex, sizeof hex, " +0x%llX", static_cast<unsigned long long>(place->offset));
        name += hex;
    }
    return name;
}

void NameRows(StreamList& list, const fs::Volume& volume) {
    for (size_t i = 0; i < list.Count(); ++i) {
        const StreamToCopy place = RowToCopy(list.Row(i));
        // A row without a usable place gets an empty name, which also clears one left from an
        // earlier volume.
        const bool located = place.unreadable != UnreadableCell::Sector && place.unreadable != UnreadableCell::Offset;
        list.SetName(i, located ? StreamFileName(volume, place.sector, place.offset) : "");
    }
}

}  // namespace rhwin
