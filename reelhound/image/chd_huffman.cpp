#include "reelhound/image/chd_huffman.h"

#include <algorithm>

namespace reelhound {

ChdHuffman::ChdHuffman(int codeCount, int maxBits)
    : codeCount_(codeCount), maxBits_(maxBits), lengths_(static_cast<size_t>(codeCount), 0) {}

bool ChdHuffman::ImportTreeRle(ChdBitReader& in) {
    // Lengths need 3, 4 or 5 bits depending on the longest code allowed.
    int lengthBits = maxBits_ >= 16 ? 5 : maxBits_ >= 8 ? 4 : 3;
    int code = 0;
    while (code < codeCount_) {
        uint32_t length = in.Read(lengthBits);
        if (length != 1) {
            lengths_[static_cast<size_t>(code++)] = static_cast<uint8_t>(length);
            continue;
        }
        // 1 escapes: 1 again is a literal 1, anything else repeats that length count + 3 times.
        length = in.Read(lengthBits);
        if (length == 1) {
            lengths_[static_cast<size_t>(code++)] = 1;
            continue;
        }
        uint32_t repeat = in.Read(lengthBits) + 3;
        if (code + static_cast<int>(repeat) > codeCount_) return false;
        for (uint32_t i = 0; i < repeat; ++i) lengths_[static_cast<size_t>(code++)] = static_cast<uint8_t>(length);
    }
    return !in.Overrun() && BuildCodes();
}

bool ChdHuffman::ImportTreeHuffman(ChdBitReader& in) {
    // The small tree codes the lengths 0..22 (value - 1) and a run marker (0).
    std::vector<uint8_t> small(24, 0);
    small[0] = static_cast<uint8_t>(in.Read(3));
    uint32_t start = in.Read(3) + 1;
    uint32_t last = 0;
    for (uint32_t i = 1; i < 24; ++i) {
        if (i < start || last == 7) {
            small[i] = 0;
        } else {
            last = in.Read(3);
            small[i] = static_cast<uint8_t>(last == 7 ? 0 : last);
        }
    }
    ChdHuffman smallTree(24, 6);
    if (!smallTree.SetLengths(small)) return false;

    // A long run carries extra bits enough for any count up to the number of codes.
    int runBits = 0;
    for (uint32_t rest = static_cast<uint32_t>(codeCount_ - 9); rest != 0; rest >>= 1) ++runBits;

    int code = 0;
    uint8_t previous = 0;
    while (code < codeCount_) {
        uint32_t value = smallTree.DecodeOne(in);
        if (value != 0) {
            previous = static_cast<uint8_t>(value - 1);
            lengths_[static_cast<size_t>(code++)] = previous;
            continue;
        }
        uint32_t count = in.Read(3) + 2;
        if (count == 9) count += in.Read(runBits);
        for (; count != 0 && code < codeCount_; --count) lengths_[static_cast<size_t>(code++)] = previous;
        if (in.Overrun()) return false;
    }
    return !in.Overrun() && BuildCodes();
}

bool ChdHuffman::SetLengths(const std::vector<uint8_t>& lengths) {
    if (lengths.size() != lengths_.size()) return false;
    lengths_ = lengths;
    return BuildCodes();
}

bool ChdHuffman::BuildCodes() {
    // Canonical codes: the longest codes take the lowest values, each length's codes in symbol
    // order; a set of lengths that cannot form a prefix code is damage.
    uint32_t histogram[33] = {};
    int longest = 0;
    for (uint8_t length : lengths_) {
        if (length > maxBits_) return false;
        ++histogram[length];
        longest = std::max<int>(longest, length);
    }
    uint32_t next[33] = {};
    uint32_t start = 0;
    for (int length = 32; length > 0; --length) {
        uint32_t sum = start + histogram[length];
        uint32_t nextStart = sum >> 1;
        if (length != 1 && nextStart * 2 != sum) return false;
        next[length] = start;
        start = nextStart;
    }
    lookupBits_ = std::max(longest, 1);
    // Bits no code claims decode as symbol 0 and use up every peeked bit, so damaged data still ends.
    lookup_.assign(size_t{1} << lookupBits_, static_cast<uint32_t>(lookupBits_));
    for (size_t symbol = 0; symbol < lengths_.size(); ++symbol) {
        int length = lengths_[symbol];
        if (length == 0) continue;
        uint32_t code = next[length]++;
        int shift = lookupBits_ - length;
        size_t first = static_cast<size_t>(code) << shift;
        size_t last = (static_cast<size_t>(code) + 1) << shift;
        if (last > lookup_.size()) return false;
        uint32_t entry = static_cast<uint32_t>(symbol) << 5 | static_cast<uint32_t>(length);
        std::fill(lookup_.begin() + static_cast<ptrdiff_t>(first), lookup_.begin() + static_cast<ptrdiff_t>(last), entry);
    }
    return true;
}

}  // namespace reelhound
