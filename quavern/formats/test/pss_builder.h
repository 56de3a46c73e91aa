#pragma once
// Builds MPEG-2 program stream bytes for tests: pack headers, a system header, video-like
// packets and private-stream-1 audio packets carrying SS2-headed streams.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "quavern/formats/byte_order.h"

namespace quavern::test {

class PssBuilder {
public:
    void Pack() {
        static const uint8_t kPack[14] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8};
        Append(kPack, 14);
    }
    void Packet(uint8_t code, size_t length, uint8_t fill = 0xAB) {
        Append({0, 0, 1, code, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
        bytes.resize(bytes.size() + length, fill);
    }
    // A private-stream-1 packet: PES flags, h bytes of header data, the 4-byte sub-stream
    // header (type at packet offset 20, number at 22 when h is 11) and the payload.
    void Audio(uint8_t type, uint8_t number, const std::vector<uint8_t>& payload, uint8_t h = 11) {
        size_t length = 3 + h + 4 + payload.size();
        Append({0, 0, 1, 0xBD, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0x81, 0x80, h});
        std::vector<uint8_t> header(h, 0xFF);
        header.insert(header.end(), {0, 0, 0, 0});
        // Type and number sit at packet offsets 20 and 22 whatever h is.
        header[20 - 9] = type;
        header[22 - 9] = number;
        Append(header.data(), header.size());
        Append(payload.data(), payload.size());
    }
    void End() { Append({0, 0, 1, 0xB9}); }
    void Append(const uint8_t* data, size_t size) {
        size_t at = bytes.size();
        bytes.resize(at + size);
        if (size) std::memcpy(&bytes[at], data, size);
    }
    void Append(std::initializer_list<uint8_t> data) { Append(data.begin(), data.size()); }

    std::vector<uint8_t> bytes;
};

// The 40-byte SS2 header of a stream.
inline std::vector<uint8_t> Ss2Head(uint32_t type, uint32_t rate, uint32_t channels, uint32_t interleave,
                                    uint32_t dataSize) {
    std::vector<uint8_t> h(40, 0);
    PutTag(&h[0], "SShd");
    PutLe32(&h[4], 24);
    PutLe32(&h[8], type);
    PutLe32(&h[12], rate);
    PutLe32(&h[16], channels);
    PutLe32(&h[20], interleave);
    PutLe32(&h[24], 0xFFFFFFFFu);
    PutLe32(&h[28], 0xFFFFFFFFu);
    PutTag(&h[32], "SSbd");
    PutLe32(&h[36], dataSize);
    return h;
}

}  // namespace quavern::test
