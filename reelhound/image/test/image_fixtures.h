#pragma once
// Disc images written by the tests themselves from 2048-byte user data: raw sectors as a CD
// writer lays them out, cue sheets, and CSO/ZSO files from a small compressor over zlib and
// LZ4, written from the public layout of those formats (not from the reader under test).

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#ifdef REELHOUND_HAVE_LZ4
#include <lz4.h>
#endif

namespace reelhound::fixtures {

using Bytes = std::vector<uint8_t>;

inline uint8_t ToBcd(int v) { return static_cast<uint8_t>((v / 10) * 16 + v % 10); }

// One raw sector: sync, BCD address of disc sector lba (+150), mode, (subheader), data; the
// rest filled with fill so tests can tell it from built sectors.
inline void AppendRawSector(Bytes& out, int64_t lba, int mode, const uint8_t* data, uint8_t fill = 0xEE) {
    uint8_t raw[2352];
    std::memset(raw, fill, sizeof raw);
    raw[0] = 0;
    std::memset(raw + 1, 0xFF, 10);
    raw[11] = 0;
    int64_t a = lba + 150;
    raw[12] = ToBcd(static_cast<int>(a / 4500));
    raw[13] = ToBcd(static_cast<int>(a / 75 % 60));
    raw[14] = ToBcd(static_cast<int>(a % 75));
    raw[15] = static_cast<uint8_t>(mode);
    if (mode == 2) std::memset(raw + 16, 0, 8);
    std::memcpy(raw + (mode == 2 ? 24 : 16), data, 2048);
    out.insert(out.end(), raw, raw + sizeof raw);
}

inline Bytes RawFromUserData(const Bytes& iso, int mode, int64_t firstLba = 0) {
    Bytes out;
    for (size_t s = 0; s * 2048 < iso.size(); ++s) AppendRawSector(out, firstLba + static_cast<int64_t>(s), mode, iso.data() + s * 2048);
    return out;
}

enum class BlockChoice { Deflate, Lz4 };

struct CisoOptions {
    const char* magic = "CISO";
    uint8_t version = 1;
    uint32_t blockSize = 2048;
    uint8_t shift = 0;
    BlockChoice codec = BlockChoice::Deflate;
};

inline void PutLe32(Bytes& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline bool DeflateRaw(const uint8_t* in, size_t size, Bytes& out) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    out.resize(deflateBound(&z, static_cast<uLong>(size)));
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int r = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return r == Z_STREAM_END;
}

// A CSO (or, with magic "ZISO", a ZSO) of data: each block compressed, or stored when that
// is not smaller. Version 1 and ZSO flag stored blocks; version 2 stores them at full block
// size and flags LZ4 blocks.
inline Bytes WriteCiso(const Bytes& data, const CisoOptions& o) {
    const size_t blocks = (data.size() + o.blockSize - 1) / o.blockSize;
    Bytes out(24 + (blocks + 1) * 4, 0);
    std::memcpy(out.data(), o.magic, 4);
    PutLe32(out, 4, 24);
    PutLe32(out, 8, static_cast<uint32_t>(data.size()));
    PutLe32(out, 12, static_cast<uint32_t>(static_cast<uint64_t>(data.size()) >> 32));
    PutLe32(out, 16, o.blockSize);
    out[20] = o.version;
    out[21] = o.shift;
    const size_t align = size_t{1} << o.shift;
    const bool zso = std::memcmp(o.magic, "ZISO", 4) == 0;
    for (size_t b = 0; b < blocks; ++b) {
        while (out.size() % align != 0) out.push_back(0);
        const size_t at = b * o.blockSize;
        const size_t size = std::min<size_t>(o.blockSize, data.size() - at);
        Bytes packed;
        bool lz4 = zso || o.codec == BlockChoice::Lz4;
        if (lz4) {
#ifdef REELHOUND_HAVE_LZ4
            packed.resize(static_cast<size_t>(LZ4_compressBound(static_cast<int>(size))));
            int n = LZ4_compress_default(reinterpret_cast<const char*>(data.data() + at), reinterpret_cast<char*>(packed.data()),
                                         static_cast<int>(size), static_cast<int>(packed.size()));
            packed.resize(n > 0 ? static_cast<size_t>(n) : 0);
#endif
        } else {
            DeflateRaw(data.data() + at, size, packed);
        }
        uint32_t entry = static_cast<uint32_t>(out.size() >> o.shift);
        const bool store = packed.empty() || packed.size() >= size;
        if (store) {
            if (o.version < 2 || zso) entry |= 0x80000000u;
            out.insert(out.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + size));
            // Version 2 knows a stored block by its full block size.
            if (o.version >= 2 && !zso) out.resize(out.size() + (o.blockSize - size), 0);
        } else {
            if (lz4 && !zso) entry |= 0x80000000u;
            out.insert(out.end(), packed.begin(), packed.end());
        }
        PutLe32(out, 24 + b * 4, entry);
    }
    while (out.size() % align != 0) out.push_back(0);
    PutLe32(out, 24 + blocks * 4, static_cast<uint32_t>(out.size() >> o.shift));
    return out;
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace reelhound::fixtures
