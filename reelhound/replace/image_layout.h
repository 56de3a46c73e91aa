#pragma once
// Where a disc's sectors lie in the files of an image that replace can write: a plain ISO of
// 2048-byte sectors, a lone .bin of raw 2352-byte sectors, a cue sheet naming one such file, or
// a compressed image (CSO, ZSO, CHD) whose sectors are read through its reader and written out
// uncompressed.

#include <cstdint>
#include <string>

namespace reelhound::replace {

struct ImageLayout {
    std::string dataPath;      // the file holding the sectors
    int64_t firstOffset = 0;   // byte offset of disc sector 0 in dataPath
    int storedBytes = 2048;    // 2048 (user data only) or 2352 (raw sectors)
    int64_t dataSectors = 0;   // sectors of the data track
    bool compressed = false;   // dataPath is read through the disc image reader
    std::string cuePath;       // the cue sheet, empty when the image has none
    std::string cueText;       // its text as read, or made for a compressed image of raw sectors
    std::string formatName;    // "ISO", "BIN", "BIN/CUE", "CSO", "ZSO", "CHD"
};

// The layout of the image at path, or false and a message saying why replace cannot write it.
bool ReadImageLayout(const std::string& path, ImageLayout& layout, std::string& error);

// The cue sheet's text with its FILE command naming binName instead; the rest as it was.
std::string CueTextNaming(const std::string& cueText, const std::string& binName);

}  // namespace reelhound::replace
