#pragma once
// Plain images of 2048-byte user-data sectors (.iso).

#include <memory>
#include <string>

#include "platform/byte_source.h"
#include "reelhound/image/disc_image.h"

namespace reelhound {

// nullptr and a message in error when the source holds no whole sector or cannot be sized.
std::unique_ptr<DiscImage> OpenIsoImage(std::unique_ptr<platform::ByteSource> source, std::string& error);

}  // namespace reelhound
