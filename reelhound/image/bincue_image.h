#pragma once
// BIN/CUE images: a cue sheet and the files it names (raw 2352-byte or 2048-byte sectors, data
// and audio tracks), and a lone .bin of raw sectors, taken as one data track.

#include <functional>
#include <memory>
#include <string>

#include "platform/byte_source.h"
#include "reelhound/image/cue_sheet.h"
#include "reelhound/image/disc_image.h"

namespace reelhound {

// Opens a file that a cue sheet names (as written in the sheet); nullptr and a message when it
// cannot.
using CueFileOpener = std::function<std::unique_ptr<platform::ByteSource>(const std::string& name, std::string& error)>;

// nullptr and a message in error when the sheet cannot be used or a file it names is missing
// or too short for its tracks.
std::unique_ptr<DiscImage> OpenCueImage(const CueSheet& sheet, const CueFileOpener& openFile, std::string& error);

// A .bin of raw sectors without a sheet: one data track of the mode its first sector gives.
std::unique_ptr<DiscImage> OpenRawBinImage(std::unique_ptr<platform::ByteSource> source, std::string& error);

// A file of raw sectors: it starts with the sync pattern, or it is named .bin and its size is
// a whole number of raw sectors but not of 2048-byte ones.
bool LooksLikeRawBin(platform::ByteSource& source, const std::string& name);

// A small text file that reads like a cue sheet.
bool LooksLikeCueFile(platform::ByteSource& source);

// Reads and parses the cue sheet in source, then opens the image it describes.
std::unique_ptr<DiscImage> OpenCueFile(platform::ByteSource& source, const CueFileOpener& openFile, std::string& error);

}  // namespace reelhound
