#pragma once
// A disc whose every byte tells where it lies, so a copied file shows which bytes it took.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "reelhound/core/jobs.h"

namespace reelhound::test {

inline const std::string kSep(1, NativePathSeparator());

inline std::vector<uint8_t> Pattern(int64_t from, int64_t count) {
    std::vector<uint8_t> out;
    for (int64_t i = from; i < from + count; ++i) out.push_back(static_cast<uint8_t>(i * 7 + i / 2048));
    return out;
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace reelhound::test
