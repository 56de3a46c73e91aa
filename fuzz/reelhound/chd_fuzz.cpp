// Any bytes opened as a CHD image: no crash, no hang, and an opened image reads its sectors or
// says why not.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "reelhound/image/chd_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto image = reelhound::OpenChdImage(std::make_unique<platform::MemoryByteSource>(data, size), error);
    if (!image) {
        if (error.empty()) std::abort();
        return 0;
    }
    int64_t count = image->SectorCount();
    if (count < 0) std::abort();
    std::vector<uint8_t> buffer(static_cast<size_t>(reelhound::SectorBytes(image->Format())));
    // The first sectors, a few spread through the image, and the last.
    int64_t sectors[] = {0, 1, 2, count / 3, count / 2, count - 1, count};
    for (int64_t s : sectors) {
        if (s < 0 || s >= count) continue;
        if (!image->ReadSectors(s, 1, buffer.data()) && image->ErrorText().empty()) std::abort();
    }
    if (image->ReadSectors(count, 1, buffer.data())) std::abort();
    (void)image->Tracks();
    return 0;
}
