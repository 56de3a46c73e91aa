#pragma once
// Checks a compressed disc image against what it stores about itself: a CHD's SHA-1 of its data
// and metadata and the check value of each hunk, a CSO's or ZSO's block index (every block must
// decompress to its size). Every hunk or block is decoded, on the read-ahead's threads.

#include <cstdint>
#include <string>
#include <vector>

namespace reelhound {

struct ImageCheck {
    bool opened = false;     // false: error says why the image could not be opened
    bool checkable = false;  // false: the format stores nothing to check against
    std::string formatName;  // "CHD", "CSO", ...
    std::string unit;        // "hunk" or "block"
    uint64_t units = 0;
    std::vector<std::string> damage;  // a line for each damaged hunk or block, and each SHA-1 that differs
    std::string sha1;                 // CHD: the data's SHA-1 in hex, as stored and found
    bool noStoredSha1 = false;        // CHD: the image keeps none (chdman's uncompressed images)
    std::string error;
    uint32_t systemError = 0;
    bool ok() const { return opened && checkable && !noStoredSha1 && damage.empty(); }
};

ImageCheck CheckImageFile(const std::string& path);

}  // namespace reelhound
