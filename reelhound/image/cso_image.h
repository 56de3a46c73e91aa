#pragma once
// CSO images (magic "CISO"), versions 1 and 2: raw deflate blocks, stored blocks, and in
// version 2 LZ4 blocks where the build has LZ4.

#include <memory>
#include <string>

#include "platform/byte_source.h"
#include "reelhound/image/disc_image.h"

namespace reelhound {

std::unique_ptr<DiscImage> OpenCsoImage(std::unique_ptr<platform::ByteSource> source, std::string& error);

}  // namespace reelhound
