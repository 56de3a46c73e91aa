/*
 * Reads the header of a version 5 CHD file and expands its hunk map into one ChdMapEntry per hunk.
 * ReadChdHeader must succeed first, because ReadChdMap relies on the sizes it has checked and on
 * the hunk count it works out. An uncompressed image has a plain table of block numbers; a
 * compressed one has a bit stream holding a Huffman tree, then the types of the hunks, then their
 * lengths, checksums and references. The expanded entries are run through ChdCrc16 and compared
 * with the checksum stored in front of the map.
 */
#include "reelhound/image/chd_map.h"

#include <algorithm>
#include <cstring>

#include "media/byte_order.h"
#include "reelhound/image/chd_huffman.h"

namespace reelhound {
namespace {

using media::GetBeBytes;

// Compression types of the compressed map before the references are resolved.
enum : uint32_t {
    // Types 0 to 6 are the ones left after expansion. 7 and 8 repeat the previous type, and 9 to
    // 13 are short forms of kMapSelf and kMapParent that take no operand from the stream.
    kMapCodec0 = 0, kMapCodec3 = 3, kMapNone = 4, kMapSelf = 5, kMapParent = 6,
    kMapRleSmall = 7, kMapRleLarge = 8, kMapSelf0 = 9, kMapSelf1 = 10, kMapParentSelf = 11,
    kMapParent0 = 12, kMapParent1 = 13,
};

// Slice tables: entry k gives a byte's share in the CRC when k zero bytes follow it, so eight
// bytes fold in at once (hunks are checked on every read).
using Crc16Tables = std::array<std::array<uint16_t, 256>, 8>;

constexpr Crc16Tables MakeCrc16Tables() {
    Crc16Tables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        // The byte enters at the top of the register and is shifted out over eight steps. For i =
        // 1 the set bit reaches the top after seven shifts, so the eighth gives 0x1021. Bits above
        // 16 are dropped by the cast.
        uint32_t crc = i << 8;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        tables[0][i] = static_cast<uint16_t>(crc);
    }
    // Each table pushes the previous one through one more zero byte: for i = 1, 0x1021 becomes
    // 0x2100 ^ tables[0][0x10] = 0x3331.
    for (size_t k = 1; k < 8; ++k) {
        for (size_t i = 0; i < 256; ++i) {
            uint16_t previous = tables[k - 1][i];
            tables[k][i] = static_cast<uint16_t>((previous << 8) ^ tables[0][previous >> 8]);
        }
    }
    return tables;
}
constexpr Crc16Tables kCrc16 = MakeCrc16Tables();

const char kDamagedMap[] = "The CHD image's hunk map is damaged.";

}  // namespace

// Can be fed in pieces by passing the last result as crc, which is how ReadChdMap sums its
// entries. A size of 0 returns crc unchanged.
uint16_t ChdCrc16(const uint8_t* data, size_t size, uint16_t crc) {
    for (; size >= 8; size -= 8, data += 8) {
        // The register's two bytes fold into the first two bytes of the slice.
        crc = static_cast<uint16_t>(kCrc16[7][data[0] ^ (crc >> 8)] ^ kCrc16[6][data[1] ^ (crc & 0xFF)] ^
                                    kCrc16[5][data[2]] ^ kCrc16[4][data[3]] ^ kCrc16[3][data[4]] ^
                                    kCrc16[2][data[5]] ^ kCrc16[1][data[6]] ^ kCrc16[0][data[7]]);
    }
    // The up to seven bytes that do not fill a slice go one at a time; both loops give the same
    // result for the same bytes.
    for (size_t i = 0; i < size; ++i) {
        crc = static_cast<uint16_t>((crc << 8) ^ kCrc16[0][((crc >> 8) ^ data[i]) & 0xFF]);
    }
    return crc;
}

std::string ChdTagText(uint32_t tag) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // Starts with the highest byte, so the text reads in the order of the tag. Bytes that are
        // not printable ASCII become '?', which keeps the result at four characters.
        char c = static_cast<char>((tag >> shift) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}

bool ReadChdHeader(platform::ByteSource& source, ChdHeader& header, std::string& error) {
    uint8_t raw[kChdHeaderBytes];
    // The first 16 bytes are enough for magic, length and version, so another version is named in
    // the message even if its header is shorter than this one.
    if (!source.ReadExact(0, raw, 16) || std::memcmp(raw, "MComprHD", 8) != 0) {
        error = "The file is not a CHD image.";
        return false;
    }
    uint32_t length = static_cast<uint32_t>(GetBeBytes(raw + 8, 4));
    uint32_t version = static_cast<uint32_t>(GetBeBytes(raw + 12, 4));
    if (version != 5) {
        error = "CHD version " + std::to_string(version) + " is not supported (only version 5).";
        return false;
    }
    // The second read starts at 0 again and fills the whole header, so the offsets below count
    // from the start of the file.
    if (length != kChdHeaderBytes || !source.ReadExact(0, raw, sizeof raw)) {
        error = "The CHD image's header is damaged.";
        return false;
    }
    for (int i = 0; i < 4; ++i) header.compressors[static_cast<size_t>(i)] = static_cast<uint32_t>(GetBeBytes(raw + 16 + 4 * i, 4));
    header.logicalBytes = GetBeBytes(raw + 32, 8);
    header.mapOffset = GetBeBytes(raw + 40, 8);
    header.metaOffset = GetBeBytes(raw + 48, 8);
    header.hunkBytes = static_cast<uint32_t>(GetBeBytes(raw + 56, 4));
    header.unitBytes = static_cast<uint32_t>(GetBeBytes(raw + 60, 4));
    std::copy(raw + 64, raw + 84, header.rawSha1.begin());
    std::copy(raw + 84, raw + 104, header.sha1.begin());
    // These 20 bytes are all zero when there is no parent; one set byte is enough to refuse the
    // image.
    header.needsParent = std::any_of(raw + 104, raw + 124, [](uint8_t b) { return b != 0; });
    if (header.needsParent) {
        error = "The CHD image needs its parent image (it stores only the differences), which cannot be opened here.";
        return false;
    }
    // chdman writes no hunk above 1 MiB; a larger one is a damaged header asking for memory (each
    // of the reader's cached hunks takes that much, and a zero hunk is written out whole).
    if (header.hunkBytes == 0 || header.hunkBytes > kChdMaxHunkBytes || header.unitBytes == 0 ||
        header.hunkBytes % header.unitBytes != 0 || header.logicalBytes == 0 ||
        header.logicalBytes > (uint64_t{1} << 50)) {
        error = "The CHD image's header is damaged.";
        return false;
    }
    // Rounds up so that a partly used last hunk counts: 10000 bytes in 4096-byte hunks make 3. It
    // is at least 1, since logicalBytes is not 0 here.
    header.hunkCount = (header.logicalBytes + header.hunkBytes - 1) / header.hunkBytes;
    return true;
}

namespace {

bool ReadPlainMap(platform::ByteSource& source, const ChdHeader& header, std::vector<ChdMapEntry>& map,
                  std::string& error) {
    int64_t size = source.Size();
    // Checked before the table is allocated, so a damaged hunk count cannot ask for more memory
    // than the file has bytes.
    if (size < 0 || header.hunkCount * 4 > static_cast<uint64_t>(size)) {
        error = kDamagedMap;
        return false;
    }
    std::vector<uint8_t> raw(static_cast<size_t>(header.hunkCount) * 4);
    if (raw.empty() || !source.ReadExact(static_cast<int64_t>(header.mapOffset), raw.data(), raw.size())) {
        error = kDamagedMap;
        return false;
    }
    map.assign(static_cast<size_t>(header.hunkCount), ChdMapEntry{});
    for (size_t i = 0; i < map.size(); ++i) {
        uint64_t block = GetBeBytes(raw.data() + 4 * i, 4);
        // Block 0 is the header's place, so 0 marks a hunk that was never written.
        map[i].kind = block == 0 ? ChdHunkKind::Zero : ChdHunkKind::Uncompressed;
        // Positions are stored in units of a hunk: block 3 with 4096-byte hunks lies at 12288. A
        // plain map has no checksums, so hasCrc keeps its default of false.
        map[i].offset = block * header.hunkBytes;
        map[i].length = header.hunkBytes;
    }
    return true;
}

}  // namespace

// On failure the map may already hold some entries and must not be used.
bool ReadChdMap(platform::ByteSource& source, const ChdHeader& header, std::vector<ChdMapEntry>& map,
                std::string& error) {
    if (!header.compressed()) return ReadPlainMap(source, header, map, error);

    uint8_t head[16];
    int64_t fileSize = source.Size();
    if (fileSize < 0 || !source.ReadExact(static_cast<int64_t>(header.mapOffset), head, sizeof head)) {
        error = kDamagedMap;
        return false;
    }
    uint64_t mapBytes = GetBeBytes(head, 4);
    // The file position of the first stored hunk. Later positions are not in the map; they follow
    // from adding up the lengths.
    uint64_t nextOffset = GetBeBytes(head + 4, 6);
    uint16_t mapCrc = static_cast<uint16_t>(GetBeBytes(head + 10, 2));
    // The widths in bits of the operands read further down, chosen per image. Read returns 32
    // bits, hence the limit below.
    int lengthBits = head[12];
    int selfBits = head[13];
    int parentBits = head[14];
    // The smallest coding of a hunk takes well over 1/300 of a bit (a long run); more hunks than
    // that cannot come from a map of this size.
    // No disc needs more than 2^24 hunks (64 GiB in 4 KiB hunks).
    if (lengthBits > 32 || selfBits > 32 || parentBits > 32 || mapBytes > static_cast<uint64_t>(fileSize) ||
        header.hunkCount > (mapBytes + 1) * 8 * 300 || header.hunkCount > (uint64_t{1} << 24)) {
        error = kDamagedMap;
        return false;
    }
    std::vector<uint8_t> packed(static_cast<size_t>(mapBytes));
    if (packed.empty() || !source.ReadExact(static_cast<int64_t>(header.mapOffset) + 16, packed.data(), packed.size())) {
        error = kDamagedMap;
        return false;
    }

    // One reader runs through the tree, all types and then all operands, so each part has to be
    // consumed completely and in this order.
    ChdBitReader in(packed.data(), packed.size());
    ChdHuffman tree(16, 8);
    if (!tree.ImportTreeRle(in)) {
        error = kDamagedMap;
        return false;
    }
    size_t count = static_cast<size_t>(header.hunkCount);
    std::vector<uint8_t> types(count);
    // A stream that opens with a repeat code repeats type 0.
    uint32_t last = 0;
    uint32_t repeat = 0;
    for (size_t i = 0; i < count; ++i) {
        if (repeat > 0) {
            types[i] = static_cast<uint8_t>(last);
            --repeat;
            continue;
        }
        uint32_t value = tree.DecodeOne(in);
        if (value == kMapRleSmall) {
            // The repeat counts the hunks after this one, which takes the type as well: a decoded
            // 0 covers 3 hunks in all.
            repeat = 2 + tree.DecodeOne(in);
        } else if (value == kMapRleLarge) {
            // The high part comes first. Decoded values 1 and 2 give 18 + 16 + 2 = 36 repeats, 37
            // hunks with this one.
            repeat = 2 + 16 + (tree.DecodeOne(in) << 4);
            repeat += tree.DecodeOne(in);
        } else {
            last = value;
        }
        types[i] = static_cast<uint8_t>(last);
        // Stops as soon as the stream has run out, instead of filling the rest of the map from
        // bits that are not there.
        if (in.Overrun()) {
            error = kDamagedMap;
            return false;
        }
    }

    map.assign(count, ChdMapEntry{});
    uint64_t lastSelf = 0;
    uint64_t lastParent = 0;
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < count; ++i) {
        ChdMapEntry& entry = map[i];
        uint32_t type = types[i];
        // Right for the hunks with stored data: with nextOffset 1000 and length 300 the hunk lies
        // at 1000 and the next one at 1300. The reference types replace it and leave nextOffset
        // alone.
        uint64_t offset = nextOffset;
        uint32_t length = 0;
        uint16_t hunkCrc = 0;
        switch (type) {
        case kMapCodec0: case kMapCodec0 + 1: case kMapCodec0 + 2: case kMapCodec3:
            length = in.Read(lengthBits);
            nextOffset += length;
            hunkCrc = static_cast<uint16_t>(in.Read(16));
            break;
        case kMapNone:
            length = header.hunkBytes;
            nextOffset += length;
            hunkCrc = static_cast<uint16_t>(in.Read(16));
            break;
        case kMapSelf:
            // Here offset is a hunk number, not a file position. It is remembered for the short
            // forms, which mean the same hunk again or the one after it.
            offset = lastSelf = in.Read(selfBits);
            break;
        case kMapParent:
            offset = lastParent = in.Read(parentBits);
            break;
        case kMapSelf1:
            ++lastSelf;
            [[fallthrough]];
        case kMapSelf0:
            type = kMapSelf;
            offset = lastSelf;
            break;
        case kMapParentSelf:
            type = kMapParent;
            // Parent references count in units, not hunks: hunk 10 with 4096-byte hunks and
            // 2048-byte units refers to unit 20, its own place in the parent.
            offset = lastParent = i * static_cast<uint64_t>(header.hunkBytes) / header.unitBytes;
            break;
        case kMapParent1:
            // Moves on by one hunk's worth of units, the counterpart of ++lastSelf.
            lastParent += header.hunkBytes / header.unitBytes;
            [[fallthrough]];
        case kMapParent0:
            type = kMapParent;
            offset = lastParent;
            break;
        // Reached by types above 13, since the repeat codes were replaced in the first pass.
        default:
            error = kDamagedMap;
            return false;
        }
        // Types 0 to 3 have the same values as Codec0 to Codec3, which makes the cast valid; the
        // two lists must stay in step.
        if (type <= kMapCodec3) {
            entry.kind = static_cast<ChdHunkKind>(type);
        } else if (type == kMapNone) {
            entry.kind = ChdHunkKind::Uncompressed;
        } else if (type == kMapSelf) {
            entry.kind = ChdHunkKind::Self;
        } else {
            entry.kind = ChdHunkKind::Parent;
        }
        entry.offset = offset;
        entry.length = length;
        entry.crc = hunkCrc;
        // References carry no checksum of their own, so their crc of 0 must not be compared with
        // anything.
        entry.hasCrc = type <= kMapNone;

        // The map's CRC covers each entry in its 12-byte expanded form.
        uint8_t expanded[12] = {
            static_cast<uint8_t>(type),
            static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
            static_cast<uint8_t>(offset >> 40), static_cast<uint8_t>(offset >> 32), static_cast<uint8_t>(offset >> 24),
            static_cast<uint8_t>(offset >> 16), static_cast<uint8_t>(offset >> 8), static_cast<uint8_t>(offset),
            static_cast<uint8_t>(hunkCrc >> 8), static_cast<uint8_t>(hunkCrc),
        };
        crc = ChdCrc16(expanded, sizeof expanded, crc);
    }
    // The operands are checked for an overrun just once, here, because this loop is already
    // bounded by the hunk count.
    if (in.Overrun() || crc != mapCrc) {
        error = kDamagedMap;
        return false;
    }
    return true;
}

}  // namespace reelhound
