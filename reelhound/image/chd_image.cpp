#include "reelhound/image/chd_image.h"

#include <cstring>

namespace reelhound {

bool LooksLikeChd(platform::ByteSource& source) {
    char magic[8];
    return source.ReadExact(0, magic, sizeof magic) && std::memcmp(magic, "MComprHD", 8) == 0;
}

std::unique_ptr<DiscImage> OpenChdImage(std::unique_ptr<platform::ByteSource>, std::string& error) {
    error = "CHD images are not supported yet.";
    return nullptr;
}

}  // namespace reelhound
