// Any bytes after the ZSO magic read as a ZSO image: its header, index and blocks.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/reelhound/image_fuzz_common.h"
#include "reelhound/image/zso_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() >= 4) std::memcpy(bytes.data(), "ZISO", 4);
    std::string error;
    auto image = reelhound::OpenZsoImage(std::make_unique<platform::MemoryByteSource>(std::move(bytes)), error);
    if (!image) {
        if (error.empty()) std::abort();
        return 0;
    }
    reelhound::fuzz::ReadAround(*image);
    return 0;
}
