#pragma once
// Builds MPEG program stream bytes for tests as the systems layer lays them out: pack headers
// (MPEG-2 with 0..7 stuffing bytes, or 12-byte MPEG-1 ones), a system header, video-like and
// padding packets, and private-stream-1 audio packets whose payload opens with Sony's 4-byte
// sub-stream header (type, 0, stream number, 0) right after the PES header.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "quavern/formats/byte_order.h"

namespace quavern::test {

// How the packs and audio packets are written; the default is what games write (9 + h = 20).
struct PssLayout {
    uint8_t packStuffing = 0;  // MPEG-2 packs: stuffing bytes after the 14-byte header, 0..7
    bool mpeg1 = false;        // 12-byte MPEG-1 packs and MPEG-1 packet headers
    uint8_t headerData = 11;   // MPEG-2 audio packets: PES header-data length h
    bool padding = false;      // a padding packet after every video packet
};

class PssBuilder {
public:
    PssBuilder() = default;
    explicit PssBuilder(PssLayout l) : layout(l) {}

    void Pack() {
        if (layout.mpeg1) {
            // '0010', SCR 0 and the mux rate with their marker bits.
            Append({0, 0, 1, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x00, 0x01});
        } else {
            // The low 3 bits of the last byte count the stuffing bytes that follow.
            const uint8_t stuffing = static_cast<uint8_t>(0xF8 | layout.packStuffing);
            Append({0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, stuffing});
            bytes.resize(bytes.size() + layout.packStuffing, 0xFF);
        }
    }
    // A video-like packet, and the padding packet the layout asks for after it.
    void Video(size_t length) {
        Packet(0xE0, length);
        if (layout.padding) Packet(0xBE, 30, 0xFF);
    }
    void Packet(uint8_t code, size_t length, uint8_t fill = 0xAB) {
        Append({0, 0, 1, code, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
        bytes.resize(bytes.size() + length, fill);
    }
    // A private-stream-1 packet of one stream: PES header (MPEG-2 with h bytes of header data,
    // h from the layout when not given; or MPEG-1 without time stamps), the sub-stream header,
    // the payload.
    void Audio(uint8_t type, uint8_t number, const std::vector<uint8_t>& payload, int h = -1) {
        std::vector<uint8_t> header;
        if (layout.mpeg1) {
            header = {0x0F};
        } else {
            const uint8_t data = h < 0 ? layout.headerData : static_cast<uint8_t>(h);
            // A PTS needs 5 bytes of header data; the rest is stuffing.
            header = {0x81, static_cast<uint8_t>(data >= 5 ? 0x80 : 0x00), data};
            header.resize(3 + data, 0xFF);
        }
        header.insert(header.end(), {type, 0, number, 0});
        const size_t length = header.size() + payload.size();
        Append({0, 0, 1, 0xBD, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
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

    PssLayout layout;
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
