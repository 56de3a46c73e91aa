#pragma once
// Which format a disc image file is in, told by its content (magic, a cue sheet's text, the
// sync pattern of raw sectors), and opening it with the right reader.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "reelhound/image/bincue_image.h"
#include "reelhound/image/disc_image.h"

namespace reelhound {

enum class ImageFormatKind { Iso, RawBin, Cue, Cso, Zso, Chd };

// One disc image format: what it is called, the file names it usually has, how its content is
// recognised, and how it is opened (a cue sheet's files come from openFile).
struct ImageFormatRow {
    ImageFormatKind kind;
    const char* name;        // as the opened image's FormatName() gives it
    const char* extensions;  // file dialog patterns, "*.cso"
    bool (*probe)(platform::ByteSource& source, const std::string& name);
    std::unique_ptr<DiscImage> (*open)(std::unique_ptr<platform::ByteSource> source, const CueFileOpener& openFile,
                                       std::string& error);
};

// Every format, in the order their probes are tried; the last (ISO) takes whatever is left.
std::span<const ImageFormatRow> ImageFormatRows();

// The first row whose probe claims the source. The name ends the tie only for a file without
// sync pattern whose size fits both sector sizes' multiples badly: a ".bin" of whole raw sectors.
const ImageFormatRow& DetectImageFormatRow(platform::ByteSource& source, const std::string& name);
ImageFormatKind DetectImageFormat(platform::ByteSource& source, const std::string& name);

// Opens an image of any format from source; the files a cue sheet names come from openFile.
// nullptr and a message in error when the image is damaged or unsupported.
std::unique_ptr<DiscImage> OpenDiscImage(std::unique_ptr<platform::ByteSource> source, const std::string& name,
                                         const CueFileOpener& openFile, std::string& error);

// Opens the image file at path; a cue sheet's files are looked for beside it. On failure the
// result is nullptr, error says why, and systemError holds the system's code when the file
// itself could not be opened or read (0 otherwise).
std::unique_ptr<DiscImage> OpenDiscImageFile(const std::string& path, std::string& error, uint32_t& systemError);

// The paths of the files the cue sheet at cuePath names, found as opening it finds them (beside
// it, in any letter case); empty when the file is no cue sheet.
std::vector<std::string> CueSheetFilePaths(const std::string& cuePath);

}  // namespace reelhound
