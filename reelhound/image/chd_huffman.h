#pragma once
// The bit reader and canonical Huffman decoder of CHD files: the hunk map's compression types
// and the "huff" codec's bytes are Huffman-coded, most significant bit first, with the code
// lengths stored in one of two packed forms ahead of the data.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace reelhound {

// Reads bits most significant first; past the end it hands out zeros and remembers the overrun.
class ChdBitReader {
public:
    ChdBitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // bits is 0..32.
    uint32_t Peek(int bits) {
        if (bits == 0) return 0;
        if (have_ < bits) Fill();
        return static_cast<uint32_t>(buffer_ >> (64 - bits));
    }
    void Remove(int bits) {
        if (bits == 0) return;
        if (have_ < bits) Fill();
        buffer_ <<= bits;
        have_ -= bits;
        consumed_ += static_cast<uint64_t>(bits);
    }
    uint32_t Read(int bits) {
        uint32_t value = Peek(bits);
        Remove(bits);
        return value;
    }
    bool Overrun() const { return consumed_ > static_cast<uint64_t>(size_) * 8; }

private:
    void Fill() {
        while (have_ <= 56) {
            uint64_t byte = pos_ < size_ ? data_[pos_] : 0;
            ++pos_;
            buffer_ |= byte << (56 - have_);
            have_ += 8;
        }
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    uint64_t buffer_ = 0;  // the next bits, at the top
    int have_ = 0;
    uint64_t consumed_ = 0;
};

class ChdHuffman {
public:
    ChdHuffman(int codeCount, int maxBits);

    // Code lengths as a run-length coded list (the hunk map's form).
    bool ImportTreeRle(ChdBitReader& in);
    // Code lengths themselves Huffman-coded through a small tree (the "huff" codec's form).
    bool ImportTreeHuffman(ChdBitReader& in);
    // Sets the lengths directly (the small tree of the form above); false when no code fits them.
    bool SetLengths(const std::vector<uint8_t>& lengths);

    uint32_t DecodeOne(ChdBitReader& in) {
        uint32_t entry = lookup_[in.Peek(lookupBits_)];
        in.Remove(static_cast<int>(entry & 0x1F));
        return entry >> 5;
    }

private:
    bool BuildCodes();

    int codeCount_;
    int maxBits_;
    int lookupBits_ = 1;
    std::vector<uint8_t> lengths_;
    std::vector<uint32_t> lookup_;  // symbol << 5 | length, indexed by the next lookupBits_ bits
};

}  // namespace reelhound
