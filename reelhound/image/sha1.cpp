/*
 * Hashes data that arrives in pieces of any size. Update cuts it into 64-byte blocks and keeps an
 * unfinished one in the buffer, so the way the data is split does not change the digest. Final
 * sends its padding through Update and resets nothing, so an object serves for one message.
 */
#include "reelhound/image/sha1.h"

#include <algorithm>
#include <cstring>

namespace reelhound {

namespace {

// bits must be 1 to 31; with 0 the right shift would be by 32, which is undefined.
uint32_t Rotate(uint32_t value, int bits) { return value << bits | value >> (32 - bits); }

}  // namespace

void Sha1::Block(const uint8_t* block) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
        w[i] = static_cast<uint32_t>(block[4 * i]) << 24 | static_cast<uint32_t>(block[4 * i + 1]) << 16 |
               static_cast<uint32_t>(block[4 * i + 2]) << 8 | block[4 * i + 3];
    }
    for (int i = 16; i < 80; ++i) w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f;
        uint32_t k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        uint32_t next = Rotate(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rotate(b, 30);
        b = a;
        a = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
}

void Sha1::Update(const uint8_t* data, size_t size) {
    totalBytes_ += size;
    if (buffered_ > 0) {
        size_t take = std::min(size, sizeof buffer_ - buffered_);
        std::memcpy(buffer_ + buffered_, data, take);
        buffered_ += take;
        data += take;
        size -= take;
        // A block still unfilled must wait: going on would reach the copy below, which resets
        // buffered_.
        if (buffered_ < sizeof buffer_) return;
        Block(buffer_);
        buffered_ = 0;
    }
    for (; size >= 64; size -= 64, data += 64) Block(data);
    // At most 63 bytes are left and the buffer is empty here, so they go to its start.
    std::memcpy(buffer_, data, size);
    buffered_ = size;
}

Sha1::Digest Sha1::Final() {
    // A 1 bit, zeros to 56 bytes of the last block, then the length in bits, big-endian.
    const uint64_t bits = totalBytes_ * 8;
    uint8_t pad[72] = {0x80};
    // With 3 bytes buffered, 53 of padding and 8 of length fill the block. With 60 the length no
    // longer fits, so 60 and 8 fill a second one. The longest case, 56 buffered, takes 64 + 8 = 72
    // bytes, the size of pad.
    size_t padBytes = (buffered_ < 56 ? 56 : 120) - buffered_;
    for (int i = 0; i < 8; ++i) pad[padBytes + static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    // The length was taken beforehand, because this call adds the padding to totalBytes_.
    Update(pad, padBytes + 8);
    Digest digest;
    for (int i = 0; i < 20; ++i) digest[static_cast<size_t>(i)] = static_cast<uint8_t>(state_[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

}  // namespace reelhound
