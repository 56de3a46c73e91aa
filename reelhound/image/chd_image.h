#pragma once
// CHD (version 5) disc images: DVD images of 2048-byte units and CD images of raw sectors with
// subcode, in compressed hunks.

#include <memory>
#include <string>

#include "platform/byte_source.h"
#include "reelhound/image/disc_image.h"

namespace reelhound {

// True when the source starts with the CHD magic ("MComprHD").
bool LooksLikeChd(platform::ByteSource& source);

// Opens a CHD image; nullptr and a message in error when it is damaged or unsupported
// (version, parent, codec).
std::unique_ptr<DiscImage> OpenChdImage(std::unique_ptr<platform::ByteSource> source, std::string& error);

}  // namespace reelhound
