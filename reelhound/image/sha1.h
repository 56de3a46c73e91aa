#pragma once
// SHA-1 (FIPS 180-4), for the check values CHD images store over their data and metadata.

#include <array>
#include <cstddef>
#include <cstdint>

namespace reelhound {

class Sha1 {
public:
    using Digest = std::array<uint8_t, 20>;

    void Update(const uint8_t* data, size_t size);
    Digest Final();

private:
    void Block(const uint8_t* block);

    uint32_t state_[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    uint8_t buffer_[64] = {};
    size_t buffered_ = 0;
    uint64_t totalBytes_ = 0;
};

}  // namespace reelhound
