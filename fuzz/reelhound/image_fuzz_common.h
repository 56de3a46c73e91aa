#pragma once
// Reads what an opened image offers, as the image backend would: the first sectors one run at a
// time, a few single sectors, the last ones. Any failure must come with its reason.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "reelhound/image/disc_image.h"

namespace reelhound::fuzz {

inline void ReadAround(DiscImage& image) {
    const int64_t sectors = image.SectorCount();
    if (sectors <= 0) std::abort();
    const int size = SectorBytes(image.Format());
    std::vector<uint8_t> buffer(static_cast<size_t>(size) * 16);
    for (int64_t first = 0; first < std::min<int64_t>(sectors, 256); first += 16) {
        if (!image.ReadSectors(first, std::min<int64_t>(16, sectors - first), buffer.data()) && image.ErrorText().empty()) {
            std::abort();
        }
    }
    for (int64_t s : {sectors - 1, sectors / 2, int64_t{0}}) {
        if (!image.ReadSectors(s, 1, buffer.data()) && image.ErrorText().empty()) std::abort();
    }
    // Past the end is refused, never read.
    if (image.ReadSectors(sectors, 1, buffer.data())) std::abort();
    for (const ImageTrack& track : image.Tracks()) {
        if (track.startSector < 0 || track.sectorCount < 0 || track.startSector + track.sectorCount > sectors) std::abort();
    }
}

}  // namespace reelhound::fuzz
