#pragma once
// Which format a disc image file is in, told by its content (magic, a cue sheet's text, the
// sync pattern of raw sectors), and opening it with the right reader.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/byte_source.h"
#include "reelhound/image/bincue_image.h"
#include "reelhound/image/disc_image.h"

namespace reelhound {

enum class ImageFormatKind { Iso, RawBin, Cue, Cso, Zso, Chd };

// The name ends the tie only for a file without sync pattern whose size fits both sector
// sizes' multiples badly: a ".bin" of whole raw sectors.
ImageFormatKind DetectImageFormat(platform::ByteSource& source, const std::string& name);

// Opens an image of any format from source; the files a cue sheet names come from openFile.
// nullptr and a message in error when the image is damaged or unsupported.
std::unique_ptr<DiscImage> OpenDiscImage(std::unique_ptr<platform::ByteSource> source, const std::string& name,
                                         const CueFileOpener& openFile, std::string& error);

// Opens the image file at path; a cue sheet's files are looked for beside it. On failure the
// result is nullptr, error says why, and systemError holds the system's code when the file
// itself could not be opened or read (0 otherwise).
std::unique_ptr<DiscImage> OpenDiscImageFile(const std::string& path, std::string& error, uint32_t& systemError);

}  // namespace reelhound
