#pragma once
// ZSO images (magic "ZISO"): the CSO layout with LZ4 blocks. Builds without LZ4 answer with a
// message instead.

#include <memory>
#include <string>

#include "platform/byte_source.h"
#include "reelhound/image/disc_image.h"

namespace reelhound {

std::unique_ptr<DiscImage> OpenZsoImage(std::unique_ptr<platform::ByteSource> source, std::string& error);

}  // namespace reelhound
