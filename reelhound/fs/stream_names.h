#pragma once
// File names for extracted streams after the disc files that hold them: OPENING.PSS.mpg, or
// OPENING.PSS_<offset>.mpg when the file holds several streams. Names come from the disc, so they
// are made safe for any file system: no path separators, no "..", no device names.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "reelhound/fs/iso9660.h"

namespace reelhound::fs {

struct StreamPlace {
    std::string key;  // the row key
    int32_t sector = 0;
    int32_t offset = 0;
};

// A name from the disc as one file name: bytes that are not printable ASCII or that a file system
// treats specially become '_', a leading dot and trailing dots and blanks too; never empty.
std::string SafeFileName(const std::string& name);

// Output file names (no folder) by row key, for the rows whose stream starts inside a file. A
// file's name alone when it is the only file of that name among the rows, else its whole path
// with '/' as '_'. namePrefix (may be empty) goes in front with '_'. Names never repeat (case
// blind, as on Windows) and never equal defaultPrefix_sector_offset.mpg of a row left out, which
// keeps its default name.
std::map<std::string, std::string> NameStreamsAfterFiles(const Volume& volume, const std::vector<StreamPlace>& rows,
                                                         const std::string& namePrefix,
                                                         const std::string& defaultPrefix);

}  // namespace reelhound::fs
