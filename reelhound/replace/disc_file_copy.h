#pragma once
// One file of a disc image copied out whole, found as replace finds it (either tree's names), so
// that it can be changed and put back in its own sectors.

#include <cstdint>
#include <string>

namespace reelhound::replace {

// Writes the bytes of discPath on image to outPath; false and a message when it cannot (no
// outPath is left then). size gets the file's size.
bool CopyDiscFile(const std::string& image, const std::string& discPath, const std::string& outPath, uint64_t& size,
                  std::string& error);

}  // namespace reelhound::replace
