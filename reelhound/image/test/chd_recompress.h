#pragma once
// Test fixtures for CHD codecs the installed chdman cannot write: an uncompressed CHD from chdman,
// its hunks recompressed one by one (zlib, zstd, or the CD codecs cdzl and cdzs) into a new
// version 5 file with the same logical data, metadata and SHA-1s, and a compressed map written as
// the format describes it. Writing zlib and cdzl the same way lets chdman itself check the writer.

#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "reelhound/image/chd_map.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace reelhound::testchd {

using Bytes = std::vector<uint8_t>;

enum class Recompress { Zlib, Zstd, CdZlib, CdZstd };

inline uint64_t GetBe(const Bytes& bytes, size_t at, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes.at(at + static_cast<size_t>(i));
    return value;
}

inline void PutBe(Bytes& bytes, size_t at, uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i, value >>= 8) bytes.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(value);
}

inline void AppendBe(Bytes& bytes, uint64_t value, int count) {
    bytes.resize(bytes.size() + static_cast<size_t>(count));
    PutBe(bytes, bytes.size() - static_cast<size_t>(count), value, count);
}

// Most significant bit first, as the map is read.
class BitWriter {
public:
    void Write(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (used_ == 0) bytes_.push_back(0);
            if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> used_);
            used_ = (used_ + 1) % 8;
        }
    }
    const Bytes& Data() const { return bytes_; }

private:
    Bytes bytes_;
    int used_ = 0;
};

inline Bytes Deflate(const uint8_t* data, size_t size) {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&stream, static_cast<uLong>(size)));
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline Bytes Zstd(const uint8_t* data, size_t size) {
    Bytes out(ZSTD_compressBound(size));
    out.resize(ZSTD_compress(out.data(), out.size(), data, size, 9));
    return out;
}

// A CD hunk: frames of 2352 sector bytes and 96 subcode bytes, coded apart after a bitmap of
// frames whose ECC was left out (none here) and the length of the sector part.
inline Bytes CompressCdHunk(const uint8_t* hunk, size_t hunkBytes, bool zstd) {
    size_t frames = hunkBytes / 2448;
    Bytes sectors;
    Bytes subcode;
    for (size_t f = 0; f < frames; ++f) {
        sectors.insert(sectors.end(), hunk + f * 2448, hunk + f * 2448 + 2352);
        subcode.insert(subcode.end(), hunk + f * 2448 + 2352, hunk + f * 2448 + 2448);
    }
    Bytes packedSectors = zstd ? Zstd(sectors.data(), sectors.size()) : Deflate(sectors.data(), sectors.size());
    Bytes packedSubcode = zstd ? Zstd(subcode.data(), subcode.size()) : Deflate(subcode.data(), subcode.size());
    Bytes out((frames + 7) / 8, 0);
    AppendBe(out, packedSectors.size(), hunkBytes < 65536 ? 2 : 3);
    out.insert(out.end(), packedSectors.begin(), packedSectors.end());
    out.insert(out.end(), packedSubcode.begin(), packedSubcode.end());
    return out;
}

inline uint32_t CodecTag(Recompress codec) {
    switch (codec) {
    case Recompress::Zlib: return 0x7A6C6962;    // "zlib"
    case Recompress::Zstd: return 0x7A737464;    // "zstd"
    case Recompress::CdZlib: return 0x63647A6C;  // "cdzl"
    case Recompress::CdZstd: return 0x63647A73;  // "cdzs"
    }
    return 0;
}

// The uncompressed CHD at source rewritten with every hunk in codec; "" or what went wrong.
inline std::string RecompressChd(const std::string& source, const std::string& out, Recompress codec) {
    const Bytes in = testsupport::ReadWholeFile(source);
    if (in.size() < kChdHeaderBytes || GetBe(in, 12, 4) != 5 || GetBe(in, 16, 4) != 0) {
        return source + " is not an uncompressed version 5 CHD";
    }
    const uint64_t logicalBytes = GetBe(in, 32, 8);
    const uint64_t mapOffset = GetBe(in, 40, 8);
    const uint32_t hunkBytes = static_cast<uint32_t>(GetBe(in, 56, 4));
    const uint64_t hunks = (logicalBytes + hunkBytes - 1) / hunkBytes;

    Bytes file(in.begin(), in.begin() + kChdHeaderBytes);
    PutBe(file, 16, CodecTag(codec), 4);

    // Metadata entries copied in their order, chained anew right after the header.
    std::vector<size_t> entryStarts;
    for (uint64_t at = GetBe(in, 48, 8); at != 0; at = GetBe(in, at + 8, 8)) {
        size_t length = static_cast<size_t>(GetBe(in, at + 5, 3));
        if (!entryStarts.empty()) PutBe(file, entryStarts.back() + 8, file.size(), 8);
        entryStarts.push_back(file.size());
        file.insert(file.end(), in.begin() + static_cast<long>(at), in.begin() + static_cast<long>(at + 16 + length));
        PutBe(file, file.size() - length - 8, 0, 8);
    }
    PutBe(file, 48, entryStarts.empty() ? 0 : entryStarts.front(), 8);

    // Hunks, each compressed whole; the map keeps their lengths and CRCs.
    const uint64_t firstOffset = file.size();
    std::vector<uint32_t> lengths;
    std::vector<uint16_t> crcs;
    for (uint64_t h = 0; h < hunks; ++h) {
        uint64_t block = GetBe(in, static_cast<size_t>(mapOffset + 4 * h), 4);
        Bytes hunk(hunkBytes, 0);
        if (block != 0) hunk.assign(in.begin() + static_cast<long>(block * hunkBytes), in.begin() + static_cast<long>((block + 1) * hunkBytes));
        Bytes packed;
        switch (codec) {
        case Recompress::Zlib: packed = Deflate(hunk.data(), hunk.size()); break;
        case Recompress::Zstd: packed = Zstd(hunk.data(), hunk.size()); break;
        case Recompress::CdZlib: packed = CompressCdHunk(hunk.data(), hunk.size(), false); break;
        case Recompress::CdZstd: packed = CompressCdHunk(hunk.data(), hunk.size(), true); break;
        }
        lengths.push_back(static_cast<uint32_t>(packed.size()));
        crcs.push_back(ChdCrc16(hunk.data(), hunk.size()));
        file.insert(file.end(), packed.begin(), packed.end());
    }

    // The map: every compression type takes a 4-bit code (all sixteen lengths 4), each hunk is
    // type 0 (the first codec) with a 24-bit length and its CRC; the map's CRC covers each entry
    // in its 12-byte expanded form.
    BitWriter bits;
    for (int symbol = 0; symbol < 16; ++symbol) bits.Write(4, 4);
    for (uint64_t h = 0; h < hunks; ++h) bits.Write(0, 4);
    uint16_t mapCrc = 0xFFFF;
    uint64_t offset = firstOffset;
    for (uint64_t h = 0; h < hunks; ++h) {
        bits.Write(lengths[h], 24);
        bits.Write(crcs[h], 16);
        Bytes expanded(12, 0);
        PutBe(expanded, 1, lengths[h], 3);
        PutBe(expanded, 4, offset, 6);
        PutBe(expanded, 10, crcs[h], 2);
        mapCrc = ChdCrc16(expanded.data(), expanded.size(), mapCrc);
        offset += lengths[h];
    }
    PutBe(file, 40, file.size(), 8);
    AppendBe(file, bits.Data().size(), 4);
    AppendBe(file, firstOffset, 6);
    AppendBe(file, mapCrc, 2);
    file.insert(file.end(), {24, 0, 0, 0});
    file.insert(file.end(), bits.Data().begin(), bits.Data().end());
    testsupport::WriteWholeFile(out, file.data(), file.size());
    return "";
}

}  // namespace reelhound::testchd
