// The ISO 9660 reader on hostile discs in memory: no crash, no hang, and the names made from what
// it reads stay single safe file names that never repeat.
//
// The first input byte picks the mode. Odd: the rest is the disc from sector 16 on, with the
// descriptor's magic put in place. Even: the rest patches a sound disc (descriptors, a Joliet tree,
// nested folders, a file of three extents) three bytes at a time (position low, high, value), so
// the fuzzer starts deep inside the structures.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "reelhound/fs/iso9660.h"
#include "reelhound/fs/stream_names.h"

namespace {

using namespace reelhound::fs;

constexpr uint32_t kSectors = 48;

// Writes the value twice, little-endian in the first four bytes and big-endian in the next four:
// 2048 becomes 00 08 00 00 00 00 08 00.
void Both32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = p[7 - i] = static_cast<uint8_t>(v >> (8 * i));
}

// Lays out the disc in zeroed memory, so fields left unwritten read as zero. The cursor holds, per
// sector, where the next directory record goes; nothing checks that records still fit the sector.
struct Builder {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kSectors * 2048);
    std::vector<size_t> cursor = std::vector<size_t>(kSectors);
    uint8_t* At(uint32_t s) { return &bytes[s * 2048]; }
    static size_t Record(uint8_t* p, const std::string& name, uint32_t extent, uint32_t length, uint8_t flags) {
        // A pad byte after a name of even length keeps records even: the 5 letters of MOVIE give
        // 38 bytes, the 12 of SYSTEM.CNF;1 give 46.
        size_t size = 33 + name.size() + (name.size() % 2 == 0 ? 1 : 0);
        p[0] = static_cast<uint8_t>(size);
        Both32(p + 2, extent);
        Both32(p + 10, length);
        p[25] = flags;
        p[32] = static_cast<uint8_t>(name.size());
        std::memcpy(p + 33, name.data(), name.size());
        return size;
    }
    void Descriptor(uint32_t s, uint8_t type, uint32_t root, bool joliet) {
        uint8_t* p = At(s);
        p[0] = type;
        std::memcpy(p + 1, "CD001", 5);
        p[6] = 1;
        Both32(p + 80, kSectors);
        if (joliet) p[88] = 0x25, p[89] = 0x2F, p[90] = 0x45;
        // The block size 2048 as a 16-bit field in both byte orders: 00 08, then 08 00.
        p[128] = p[131] = 0x00;
        p[129] = p[130] = 0x08;
        Record(p + 156, std::string(1, '\0'), root, 2048, 2);
    }
    void Add(uint32_t dir, const std::string& name, uint32_t extent, uint32_t length, uint8_t flags) {
        cursor[dir] += Record(At(dir) + cursor[dir], name, extent, length, flags);
    }
    // Must run before any other Add to the sector, since a directory's records for itself and its
    // parent come first.
    void Directory(uint32_t s, uint32_t parent) {
        Add(s, std::string(1, '\0'), s, 2048, 2);
        Add(s, std::string(1, '\1'), parent, 2048, 2);
    }
};

const std::vector<uint8_t>& SoundDisc() {
    static const std::vector<uint8_t> disc = [] {
        Builder b;
        b.Descriptor(16, 1, 20, false);
        b.Descriptor(17, 2, 24, true);
        b.At(18)[0] = 255;
        std::memcpy(b.At(18) + 1, "CD001", 5);
        b.Directory(20, 20);
        b.Add(20, "MOVIE", 21, 2048, 2);
        b.Add(20, "SYSTEM.CNF;1", 30, 40, 0);
        // Flag 0x80 says another extent of the same file follows; the last record leaves it clear.
        // The three make one file of 4096 + 2048 + 100 = 6244 bytes, with gaps between the
        // extents.
        b.Add(20, "BIG.PSS;1", 31, 4096, 0x80);
        b.Add(20, "BIG.PSS;1", 35, 2048, 0x80);
        b.Add(20, "BIG.PSS;1", 37, 100, 0);
        b.Directory(21, 20);
        b.Add(21, "OPENING.PSS;1", 40, 5000, 0);
        b.Add(21, "SUB", 22, 2048, 2);
        b.Directory(22, 21);
        b.Add(22, "OPENING.PSS;1", 43, 100, 0);
        b.Directory(24, 24);
        const char16_t name[] = u"Movie";
        std::string joliet;
        // Joliet names are big-endian 16-bit characters, so M is stored as 00 4D and the name
        // takes 10 bytes.
        for (char16_t c : std::u16string(name)) joliet += static_cast<char>(c >> 8), joliet += static_cast<char>(c);
        b.Add(24, joliet, 21, 2048, 2);
        return b.bytes;
    }();
    return disc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<uint8_t> disc;
    if ((data[0] & 1) != 0) {
        disc.assign(16 * 2048, 0);
        disc.insert(disc.end(), data + 1, data + size);
        // Only done when the input fills sector 16 whole; the type byte before the magic stays the
        // fuzzer's.
        if (disc.size() >= 17 * 2048) std::memcpy(&disc[16 * 2048 + 1], "CD001", 5);
    } else {
        disc = SoundDisc();
        for (size_t i = 1; i + 2 < size; i += 3) {
            // Patches land in sectors 16 to 27, which hold the descriptors and directories.
            // Position bytes 00 20 give 8192, the first byte of sector 20.
            size_t at = 16 * 2048 + ((data[i] | data[i + 1] << 8) % (12 * 2048));
            disc[at] = data[i + 2];
        }
    }
    MemorySectors source(disc);
    for (bool joliet : {true, false}) {
        Volume volume = ReadIso9660(source, ReadOptions{joliet, 8});
        if (!volume.ok) continue;
        std::vector<StreamPlace> rows;
        for (size_t i = 0; i < volume.files.size(); ++i) {
            const FileEntry& file = volume.files[i];
            if (FilePath(volume, file).empty()) std::abort();
            // An empty extent has no byte to locate, and the sector bound keeps the cast to
            // int32_t below lossless.
            if (file.extents.empty() || file.extents[0].length == 0 || file.extents[0].sector > 0x3FFFFFFF) continue;
            std::optional<FilePosition> place = LocateByte(volume, file.extents[0].sector, 0);
            // Files may overlap on a hostile disc, so an earlier file may claim the sector, but a
            // later one must not.
            if (!place || place->file > i) std::abort();
            rows.push_back({std::to_string(i), static_cast<int32_t>(file.extents[0].sector), 0});
        }
        std::set<std::string> seen;
        for (const auto& [key, name] : NameStreamsAfterFiles(volume, rows, "", "stream")) {
            if (name.find_first_of("/\\") != std::string::npos || name[0] == '.') std::abort();
            // Names differing only in ASCII case count as repeats, as they would collide on a file
            // system that ignores case.
            std::string lower = name;
            for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (!seen.insert(lower).second) std::abort();
        }
    }
    return 0;
}
