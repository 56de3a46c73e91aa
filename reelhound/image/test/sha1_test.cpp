// SHA-1 against the test vectors of FIPS 180 and a million 'a's, fed whole and in uneven parts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reelhound/image/sha1.h"

namespace reelhound {
namespace {

std::string Hex(const Sha1::Digest& digest) {
    std::string text;
    // Each byte gives two digits, high half first: 0xda has 13 above and 10 below, so it adds
    // "da".
    for (uint8_t b : digest) {
        text += "0123456789abcdef"[b >> 4];
        text += "0123456789abcdef"[b & 15];
    }
    return text;
}

TEST(Sha1, PublishedVectors) {
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.message.data());
        Sha1 whole;
        whole.Update(bytes, c.message.size());
        EXPECT_EQ(Hex(whole.Final()), c.digest) << c.message.size();
        Sha1 parts;
        size_t at = 0;
        // Steps stay between 1 and 97, so the loop cannot stall: 1, 4, 13, 40, 24, 73 and on. The
        // last piece is cut to what is left, so the 56-byte message goes in as 1, 4, 13 and 38.
        // The empty message skips the loop, and Final runs with no Update before it.
        for (size_t step = 1; at < c.message.size(); step = step * 3 % 97 + 1) {
            size_t take = std::min(step, c.message.size() - at);
            parts.Update(bytes + at, take);
            at += take;
        }
        EXPECT_EQ(Hex(parts.Final()), c.digest) << c.message.size() << " in parts";
    }
}

}  // namespace
}  // namespace reelhound
