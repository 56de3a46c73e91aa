#pragma once
// Raw CD sectors for the tests, written from ECMA-130's description and kept apart from the
// encoder the program uses, so a fault in either shows up as a difference.

#include <array>
#include <cstdint>
#include <vector>

namespace replacetest {

enum class RawMode { Mode1, Mode2Form1 };

inline uint32_t Edc(const uint8_t* data, size_t size) {
    // CRC-32 with polynomial x^32+x^31+x^16+x^15+x^4+x^3+x+1, bit-reversed (0xD8018001), no inversion.
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xD8018001u : 0u);
    }
    return crc;
}

// Multiplication in GF(2^8) with the field polynomial x^8+x^4+x^3+x^2+1.
inline uint8_t GfMultiply(uint8_t a, uint8_t b) {
    unsigned product = 0, x = a;
    for (int bit = 0; bit < 8; ++bit) {
        if ((b >> bit) & 1) product ^= x;
        x <<= 1;
        if (x & 0x100) x ^= 0x11D;
    }
    return static_cast<uint8_t>(product);
}

// The two check bytes of a code word of n bytes whose first n-2 are given: the word must satisfy
// sum(d_k) = 0 and sum(d_k * a^(n-1-k)) = 0 (a = 2), the check matrix of the P and Q codes.
inline void CheckBytes(const std::vector<uint8_t>& data, uint8_t& c0, uint8_t& c1) {
    // Horner's rule gives sum(d_k * a^(n-3-k)); two more factors of a make the exponents n-1-k.
    uint8_t s0 = 0, s1 = 0;
    for (uint8_t d : data) {
        s0 ^= d;
        s1 = static_cast<uint8_t>(GfMultiply(s1, 2) ^ d);
    }
    s1 = GfMultiply(s1, 4);
    // c0 * a + c1 = s1 and c0 + c1 = s0, so c0 = (s0 + s1) / (a + 1).
    uint8_t inverse3 = 1;
    while (GfMultiply(inverse3, 3) != 1) ++inverse3;
    c0 = GfMultiply(static_cast<uint8_t>(s0 ^ s1), inverse3);
    c1 = static_cast<uint8_t>(s0 ^ c0);
}

// P parity: 43 columns of 24 words over bytes 12..2075; Q parity: 26 diagonals of 43 words over
// bytes 12..2247. Each byte plane (low and high byte of a word) is its own code.
inline void Parity(uint8_t* raw) {
    uint8_t* words = raw + 12;
    for (int plane = 0; plane < 2; ++plane) {
        for (int column = 0; column < 43; ++column) {
            std::vector<uint8_t> data;
            for (int row = 0; row < 24; ++row) data.push_back(words[2 * (43 * row + column) + plane]);
            CheckBytes(data, words[2 * (43 * 24 + column) + plane], words[2 * (43 * 25 + column) + plane]);
        }
    }
    for (int plane = 0; plane < 2; ++plane) {
        for (int diagonal = 0; diagonal < 26; ++diagonal) {
            std::vector<uint8_t> data;
            for (int j = 0; j < 43; ++j) data.push_back(words[2 * ((44 * j + 43 * diagonal) % 1118) + plane]);
            CheckBytes(data, words[2 * (1118 + diagonal) + plane], words[2 * (1118 + 26 + diagonal) + plane]);
        }
    }
}

inline uint8_t Bcd(int value) { return static_cast<uint8_t>(value / 10 * 16 + value % 10); }

// The raw sector at disc sector `sector` (0 = 00:02:00) around 2048 bytes of user data.
inline std::array<uint8_t, 2352> RawSector(RawMode mode, int64_t sector, const uint8_t* user) {
    std::array<uint8_t, 2352> raw{};
    raw[0] = 0;
    for (int i = 1; i < 11; ++i) raw[i] = 0xFF;
    const int64_t frames = sector + 150;
    raw[12] = Bcd(static_cast<int>(frames / 75 / 60 % 100));
    raw[13] = Bcd(static_cast<int>(frames / 75 % 60));
    raw[14] = Bcd(static_cast<int>(frames % 75));
    auto putLe32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) raw[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    if (mode == RawMode::Mode1) {
        raw[15] = 1;
        std::copy(user, user + 2048, raw.begin() + 16);
        putLe32(2064, Edc(raw.data(), 2064));
        Parity(raw.data());
        return raw;
    }
    raw[15] = 2;
    // Subheader of a plain Form 1 data sector, twice: file 0, channel 0, submode "data".
    raw[18] = raw[22] = 0x08;
    std::copy(user, user + 2048, raw.begin() + 24);
    putLe32(2072, Edc(raw.data() + 16, 2056));
    // Form 1 parity is taken with the header as zeros.
    std::array<uint8_t, 4> header = {raw[12], raw[13], raw[14], raw[15]};
    std::fill(raw.begin() + 12, raw.begin() + 16, 0);
    Parity(raw.data());
    std::copy(header.begin(), header.end(), raw.begin() + 12);
    return raw;
}

// A whole image of raw sectors from the 2048-byte sectors of an ISO.
inline std::vector<uint8_t> RawImage(RawMode mode, const std::vector<uint8_t>& iso) {
    std::vector<uint8_t> out;
    out.reserve(iso.size() / 2048 * 2352);
    for (size_t s = 0; s < iso.size() / 2048; ++s) {
        auto raw = RawSector(mode, static_cast<int64_t>(s), iso.data() + s * 2048);
        out.insert(out.end(), raw.begin(), raw.end());
    }
    return out;
}

}  // namespace replacetest
