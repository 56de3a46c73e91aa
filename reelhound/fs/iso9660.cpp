/*
 * Turns the sectors of a disc into a Volume listing and maps disc positions back to files.
 * ReadIso9660 lets ReadOneLayer choose a descriptor and start a Walker at its root record, then
 * probes for a second volume behind the first and appends its files with their sectors shifted.
 * The Walker descends recursively and writes directories, files and warnings into the Volume that
 * all levels share. FilePath and LocateByte work on the finished Volume and read no sectors.
 */
#include "reelhound/fs/iso9660.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "media/byte_order.h"

namespace reelhound::fs {

namespace {

constexpr uint32_t kFirstDescriptorSector = 16;
// The descriptor set ends with a terminator; a disc without one is not read past this many.
constexpr uint32_t kMaxDescriptors = 64;
constexpr uint8_t kDescriptorPrimary = 1;
constexpr uint8_t kDescriptorSupplementary = 2;
constexpr uint8_t kDescriptorTerminator = 255;

constexpr uint8_t kFlagDirectory = 0x02;
constexpr uint8_t kFlagAssociated = 0x04;
constexpr uint8_t kFlagMultiExtent = 0x80;

constexpr size_t kMinRecordLength = 34;  // 33 fixed bytes and a one-byte identifier

// The lead byte tells the sequence length and each later byte carries six bits: U+00E9 becomes C3
// A9. JolietName passes at most 0x10FFFF, so four bytes are enough.
void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Joliet names are UCS-2 big endian; some tools write UTF-16, so surrogate pairs are joined.
std::string JolietName(const uint8_t* p, size_t length) {
    std::string out;
    size_t units = length / 2;
    for (size_t i = 0; i < units; ++i) {
        uint32_t c = media::GetBe16(p + 2 * i);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
            uint32_t low = media::GetBe16(p + 2 * i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // Each half gives ten bits: D83D DE00 is 0x10000 + 0xF400 + 0x200 = U+1F600. The
                // extra step of i skips the low half just used.
                AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
        AppendUtf8(out, c);
    }
    return out;
}

// "OPENING.PSS;1" -> "OPENING.PSS", "README.;1" -> "README". Characters that would break a
// path or a line of output are shown as '?'.
std::string ShownName(std::string name) {
    size_t semicolon = name.rfind(';');
    // The version goes only when digits alone follow the last semicolon, so "A;B" stays whole. A
    // semicolon at the very end goes too, because all_of holds for an empty range.
    if (semicolon != std::string::npos &&
        std::all_of(name.begin() + static_cast<long>(semicolon) + 1, name.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
        name.erase(semicolon);
    }
    // A bare trailing dot marks a name without extension; "." and ".." are left as they are.
    if (name.size() > 1 && name.back() == '.' && name.find_first_not_of('.') != std::string::npos) name.pop_back();
    for (char& c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '/' || c == '\\') c = '?';
    }
    if (name.empty()) name = "?";
    return name;
}

struct Record {
    uint32_t sector = 0;
    uint32_t length = 0;
    uint8_t flags = 0;
    std::string name;
    bool self = false;  // "." or ".."
};

// One directory record at p with `room` bytes left in its sector; false when it is broken.
bool ParseRecord(const uint8_t* p, size_t room, bool joliet, Record& record) {
    size_t length = p[0];
    if (length < kMinRecordLength || length > room) return false;
    size_t nameLength = p[32];
    if (nameLength == 0 || 33 + nameLength > length) return false;
    // Data follows the extended attribute record, which takes the first sectors of the extent.
    uint64_t sector = static_cast<uint64_t>(media::GetLe32(p + 2)) + p[1];
    if (sector > UINT32_MAX) return false;
    record.sector = static_cast<uint32_t>(sector);
    record.length = media::GetLe32(p + 10);
    record.flags = p[25];
    const uint8_t* name = p + 33;
    // Identifier byte 0 stands for the directory itself and 1 for its parent, in Joliet trees too.
    // Such a record keeps an empty name, and Walk skips it.
    record.self = nameLength == 1 && (name[0] == 0 || name[0] == 1);
    if (!record.self) {
        record.name = ShownName(joliet ? JolietName(name, nameLength)
                                       : std::string(reinterpret_cast<const char*>(name), nameLength));
    }
    return true;
}

struct ChildDirectory {
    std::string name;
    uint32_t sector;
    uint32_t length;
};

// Lists one directory tree into volume_. The visited sectors, the budget and the stop flag are
// shared by the whole recursion and never reset, so each tree needs a Walker of its own.
class Walker {
public:
    Walker(SectorSource& source, Volume& volume, uint32_t limit, bool joliet, int maxDepth)
        : source_(source), volume_(volume), limit_(limit), joliet_(joliet), maxDepth_(maxDepth),
          // A sound tree reads each directory sector once, so it never reads more than the volume.
          budget_(limit) {}

    // The directory's path must already stand at index `directory`. All its records are read
    // before any child is entered, which puts its own files ahead of those of its subdirectories.
    void Walk(uint32_t sector, uint32_t length, size_t directory, int depth) {
        if (stopped_) return;
        std::string path = volume_.directories[directory].empty() ? "/" : volume_.directories[directory];
        if (!visited_.insert(sector).second) {
            Warn("directory " + path + " repeats a directory met before (a loop); not read again");
            return;
        }
        // Rounds up, so 2049 bytes take two sectors and an empty directory takes none.
        uint64_t sectors = (static_cast<uint64_t>(length) + kSectorSize - 1) / kSectorSize;
        if (static_cast<uint64_t>(sector) + sectors > limit_) {
            Warn("directory " + path + " lies outside the volume; not read");
            return;
        }
        // visited_ compares start sectors only, so directories that overlap from different starts
        // pass it; the budget bounds their total. Running out ends the whole walk, while the two
        // checks above drop just this directory.
        if (sectors > budget_) {
            Warn("the directories are larger than the volume; the listing stops at " + path);
            stopped_ = true;
            return;
        }
        budget_ -= sectors;

        std::vector<ChildDirectory> children;
        std::vector<uint8_t> data(kSectorSize);
        FileEntry pending;
        bool open = false;  // pending holds a multi-extent file still waiting for its last part
        // Closes the file being collected. With broken set, its last record never came; the file
        // is still listed with the extents found so far.
        auto finish = [&](bool broken) {
            if (!open) return;
            if (broken) Warn("file " + Join(path, pending.name) + " misses the last part of its extents");
            AddFile(std::move(pending), path);
            pending = FileEntry();
            open = false;
        };
        for (uint64_t s = 0; s < sectors; ++s) {
            // A read error ends only this directory's records. Files already found stay listed,
            // and the children collected so far are still walked.
            if (!source_.ReadSector(static_cast<uint32_t>(sector + s), data.data())) {
                Warn("directory " + path + " cannot be read at sector " + std::to_string(sector + s));
                break;
            }
            // The last sector counts only up to the directory's length: 3000 bytes leave 952 in
            // the second one.
            size_t room = s + 1 == sectors ? length - s * kSectorSize : kSectorSize;
            size_t pos = 0;
            // Records do not cross sector borders, so a zero length byte marks padding and reading
            // goes on at the next sector.
            while (pos < room && data[pos] != 0) {
                Record record;
                // A broken record's length cannot lead to the next one, so the rest of this sector
                // is given up; the following sector starts afresh.
                if (!ParseRecord(data.data() + pos, room - pos, joliet_, record)) {
                    Warn("directory " + path + " holds a broken record in sector " + std::to_string(sector + s));
                    break;
                }
                const size_t at = pos;
                // Advancing before the skips below keeps them from meeting the same record
                // forever. ParseRecord has accepted this length, so it is at least 34 and stays
                // within room.
                pos += data[pos];
                if (record.self || (record.flags & kFlagAssociated) != 0) continue;
                if ((record.flags & kFlagDirectory) != 0) {
                    finish(true);
                    children.push_back({record.name, record.sector, record.length});
                    continue;
                }
                // Extents are joined only while consecutive file records carry the same name;
                // another name ends the pending file as incomplete.
                if (open && record.name != pending.name) finish(true);
                if (!open) {
                    pending.name = record.name;
                    pending.directory = directory;
                }
                pending.extents.push_back({record.sector, record.length, static_cast<uint32_t>(sector + s),
                                           static_cast<uint32_t>(at)});
                open = true;
                if ((record.flags & kFlagMultiExtent) == 0) finish(false);
            }
        }
        finish(true);
        data = std::vector<uint8_t>();

        for (const ChildDirectory& child : children) {
            if (stopped_) return;
            std::string childPath = Join(volume_.directories[directory], child.name);
            // The root has depth 0, so maxDepth 32 allows 32 levels below it. A directory cut here
            // is not listed, whereas one that Walk itself refuses keeps its entry without files.
            if (depth + 1 > maxDepth_) {
                Warn("directory " + childPath + " is nested too deep; not read");
                continue;
            }
            volume_.directories.push_back(childPath);
            Walk(child.sector, child.length, volume_.directories.size() - 1, depth + 1);
        }
    }

private:
    static std::string Join(const std::string& parent, const std::string& name) {
        if (parent.empty() || parent == "/") return name;
        return parent + "/" + name;
    }

    void AddFile(FileEntry file, const std::string& path) {
        for (const FileExtent& extent : file.extents) {
            file.size += extent.length;
            uint64_t end = static_cast<uint64_t>(extent.sector) * kSectorSize + extent.length;
            // With a limit of 100 sectors, 2049 bytes at sector 99 end at 204801, one past 204800,
            // and mark the file damaged. An empty extent is accepted wherever it points.
            if (extent.length > 0 && end > static_cast<uint64_t>(limit_) * kSectorSize) file.damaged = true;
        }
        if (file.damaged) Warn("file " + Join(path, file.name) + " runs past the end of the volume");
        volume_.files.push_back(std::move(file));
    }

    void Warn(const std::string& text) {
        // A disc built to be hostile could say the same thing a million times.
        if (volume_.warnings.size() < 100) volume_.warnings.push_back(text);
    }

    SectorSource& source_;
    Volume& volume_;
    uint32_t limit_;
    bool joliet_;
    int maxDepth_;
    uint64_t budget_;
    std::set<uint32_t> visited_;
    bool stopped_ = false;
};

bool IsJoliet(const uint8_t* descriptor) {
    const uint8_t* escape = descriptor + 88;
    return escape[0] == 0x25 && escape[1] == 0x2F && (escape[2] == 0x40 || escape[2] == 0x43 || escape[2] == 0x45);
}

std::string TrimmedText(const uint8_t* p, size_t length) {
    // Padding is stripped before control bytes are replaced; otherwise trailing NULs would show as
    // question marks.
    std::string text(reinterpret_cast<const char*>(p), length);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    for (char& c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = '?';
    }
    return text;
}

}  // namespace

bool CdvdSectors::ReadSector(uint32_t sector, uint8_t* out) {
    if (sectorCount_ >= 0 && sector >= sectorCount_) return false;
    if (cdvd_.ReadTrack(sector, kCdvdModeUserData) != 0) return false;
    std::memcpy(out, cdvd_.GetBuffer(), kSectorSize);
    return true;
}

bool MemorySectors::ReadSector(uint32_t sector, uint8_t* out) {
    // SectorCount rounds down: 5000 bytes hold sectors 0 and 1, so sector 2 is refused and the
    // copy stays inside the buffer.
    if (sector >= static_cast<uint64_t>(SectorCount())) return false;
    std::memcpy(out, data_ + static_cast<size_t>(sector) * kSectorSize, kSectorSize);
    return true;
}

std::string FilePath(const Volume& volume, const FileEntry& file) {
    const std::string& directory = volume.directories.at(file.directory);
    return directory.empty() ? file.name : directory + "/" + file.name;
}

namespace {

// The sectors of a dual-layer disc's second layer, numbered from the layer's start.
class LayerSectors : public SectorSource {
public:
    LayerSectors(SectorSource& disc, uint32_t start) : disc_(disc), start_(start) {}
    int64_t SectorCount() const override {
        // An unknown size stays unknown, and a start past the end gives 0, since a negative
        // difference would read as unknown.
        const int64_t all = disc_.SectorCount();
        return all < 0 ? -1 : std::max<int64_t>(all - start_, 0);
    }
    bool ReadSector(uint32_t sector, uint8_t* out) override {
        const uint64_t at = static_cast<uint64_t>(start_) + sector;
        return at <= UINT32_MAX && disc_.ReadSector(static_cast<uint32_t>(at), out);
    }

private:
    SectorSource& disc_;
    uint32_t start_;
};

// A primary volume descriptor of 2048-byte blocks and some sectors at sector 16 of source.
bool HoldsPrimaryDescriptor(SectorSource& source) {
    std::vector<uint8_t> d(kSectorSize);
    // Also asks for version 1 and a volume of more than 16 sectors, which ReadOneLayer does not,
    // so that ordinary data behind the first volume is less easily taken for a second layer.
    return source.ReadSector(kFirstDescriptorSector, d.data()) && d[0] == kDescriptorPrimary &&
           std::memcmp(d.data() + 1, "CD001", 5) == 0 && d[6] == 1 && media::GetLe16(d.data() + 128) == kSectorSize &&
           media::GetLe32(d.data() + 80) > kFirstDescriptorSector;
}

Volume ReadOneLayer(SectorSource& source, const ReadOptions& options);

}  // namespace

Volume ReadIso9660(SectorSource& source, const ReadOptions& options) {
    Volume volume = ReadOneLayer(source, options);
    const uint32_t layerBreak = volume.volumeSectors;
    const int64_t count = source.SectorCount();
    // The second layer's descriptor would be disc sector layerBreak + 16. With a break of 1000, an
    // image of 1016 sectors ends just before it and 1017 is the first size worth probing. A source
    // of unknown size is probed too.
    if (!volume.ok || (count >= 0 && count <= static_cast<int64_t>(layerBreak) + kFirstDescriptorSector)) return volume;
    LayerSectors second(source, layerBreak);
    if (!HoldsPrimaryDescriptor(second)) return volume;
    Volume upper = ReadOneLayer(second, options);
    if (!upper.ok) {
        volume.warnings.push_back("the second layer's file system cannot be read: " + upper.error);
        return volume;
    }
    volume.layerBreak = layerBreak;
    volume.secondLayerVolumeId = upper.volumeId;
    volume.secondLayerSectors = upper.volumeSectors;
    // Taken before the insert, as it is the shift for the upper layer's indices: after three
    // directories, its root moves from 0 to 3. That root is a second entry with an empty path.
    const size_t directoryBase = volume.directories.size();
    volume.directories.insert(volume.directories.end(), upper.directories.begin(), upper.directories.end());
    for (FileEntry& file : upper.files) {
        file.directory += directoryBase;
        file.layer = 1;
        for (FileExtent& extent : file.extents) {
            // A hostile extent past the 32-bit sector range stays unreadable rather than wrapping.
            if (static_cast<uint64_t>(extent.sector) + layerBreak > UINT32_MAX) {
                extent.sector = UINT32_MAX;
                file.damaged = true;
            } else {
                extent.sector += layerBreak;
            }
            // This cannot wrap: the record was read through LayerSectors, which refuses sectors
            // whose shifted number exceeds 32 bits.
            extent.recordSector += layerBreak;
        }
        volume.files.push_back(std::move(file));
    }
    for (const std::string& warning : upper.warnings) volume.warnings.push_back("second layer: " + warning);
    return volume;
}

namespace {

Volume ReadOneLayer(SectorSource& source, const ReadOptions& options) {
    Volume volume;
    std::vector<uint8_t> primary, joliet;
    std::vector<uint8_t> descriptor(kSectorSize);
    // The first primary and the first Joliet descriptor win. An unreadable or foreign sector ends
    // the search, and what was found before it is still used.
    for (uint32_t i = 0; i < kMaxDescriptors; ++i) {
        if (!source.ReadSector(kFirstDescriptorSector + i, descriptor.data())) break;
        if (std::memcmp(descriptor.data() + 1, "CD001", 5) != 0) break;
        uint8_t type = descriptor[0];
        if (type == kDescriptorTerminator) break;
        if (type == kDescriptorPrimary && primary.empty()) primary = descriptor;
        if (type == kDescriptorSupplementary && joliet.empty() && IsJoliet(descriptor.data())) joliet = descriptor;
    }
    if (primary.empty()) {
        volume.error = "no ISO 9660 primary volume descriptor at sector 16";
        return volume;
    }
    uint16_t blockSize = media::GetLe16(primary.data() + 128);
    if (blockSize != kSectorSize) {
        volume.error = "unsupported logical block size " + std::to_string(blockSize);
        return volume;
    }
    volume.volumeId = TrimmedText(primary.data() + 40, 32);
    volume.volumeSectors = media::GetLe32(primary.data() + 80);
    uint32_t limit = volume.volumeSectors;
    int64_t available = source.SectorCount();
    // Only the walk's limit shrinks for a short image; volumeSectors keeps the descriptor's
    // figure, which ReadIso9660 uses as the layer break.
    if (available >= 0 && available < limit) {
        volume.warnings.push_back("the image holds " + std::to_string(available) + " of the volume's " +
                                  std::to_string(limit) + " sectors");
        limit = static_cast<uint32_t>(available);
    }

    // Returns false before touching the volume when the root record is broken, which lets a failed
    // Joliet tree fall back to the primary one. Damage deeper down only adds warnings and does not
    // cause that fallback.
    auto walk = [&](const std::vector<uint8_t>& chosen, bool names16) {
        Record root;
        if (!ParseRecord(chosen.data() + 156, kMinRecordLength, names16, root) || (root.flags & kFlagDirectory) == 0) {
            return false;
        }
        volume.directories.assign(1, std::string());
        volume.files.clear();
        volume.joliet = names16;
        Walker walker(source, volume, limit, names16, options.maxDepth);
        walker.Walk(root.sector, root.length, 0, 0);
        return true;
    };
    if (options.preferJoliet && !joliet.empty()) {
        if (walk(joliet, true)) {
            volume.ok = true;
            return volume;
        }
        volume.warnings.push_back("the Joliet root directory record is broken; ISO 9660 names are used");
    }
    if (!walk(primary, false)) {
        volume.error = "the root directory record is broken";
        return volume;
    }
    volume.ok = true;
    return volume;
}

}  // namespace

std::optional<FilePosition> LocateByte(const Volume& volume, int64_t sector, int64_t offset) {
    if (sector < 0 || offset < 0) return std::nullopt;
    // Rows come from the user data of 2048-byte sectors, so sector * 2048 + offset is the byte.
    uint64_t position = static_cast<uint64_t>(sector) * kSectorSize + static_cast<uint64_t>(offset);
    for (size_t i = 0; i < volume.files.size(); ++i) {
        // Counts the bytes of the extents already passed. For 4096 bytes at sector 100 and 1000 at
        // sector 200, sector 200 with offset 10 gives file offset 4106. Bytes after an extent's
        // length, up to the sector's end, belong to no file.
        uint64_t before = 0;
        for (const FileExtent& extent : volume.files[i].extents) {
            uint64_t start = static_cast<uint64_t>(extent.sector) * kSectorSize;
            if (position >= start && position - start < extent.length) {
                return FilePosition{i, before + (position - start)};
            }
            before += extent.length;
        }
    }
    return std::nullopt;
}

}  // namespace reelhound::fs
