#pragma once
// The disc's ISO 9660 file system, read through a SectorSource: the primary volume descriptor,
// the directory tree, Joliet names when the disc has a Joliet descriptor, files of several
// extents. The disc is untrusted: loops, bogus extents and broken records end in warnings, never
// in a hang, a crash or a read outside the volume.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reelhound/fs/sector_source.h"

namespace reelhound::fs {

struct FileExtent {
    uint32_t sector = 0;  // first sector of the file's data in this extent
    uint32_t length = 0;  // bytes
    // Where the directory record describing this extent lies, so a writer can change its size.
    uint32_t recordSector = 0;
    uint32_t recordOffset = 0;  // byte offset of the record inside recordSector
};

struct FileEntry {
    std::string name;       // as shown: version (";1") and a bare trailing dot removed
    size_t directory = 0;   // index into Volume::directories
    std::vector<FileExtent> extents;
    uint64_t size = 0;      // all extents together
    bool damaged = false;   // an extent runs past the end of the volume
    int layer = 0;          // 1: on a dual-layer disc's second layer (extents are the disc's sectors all the same)
};

struct Volume {
    bool ok = false;
    std::string error;             // why the volume could not be read at all
    bool joliet = false;           // names come from the Joliet tree
    std::string volumeId;
    uint32_t volumeSectors = 0;    // as the primary volume descriptor says
    std::vector<std::string> directories;  // full paths without a leading '/'; [0] is the root ("")
    std::vector<FileEntry> files;          // a directory's files in record order, then its subdirectories'
    std::vector<std::string> warnings;     // damage met on the way; the listing may be incomplete
    // A dual-layer disc: the second layer's volume starts at layerBreak (the first layer's volume
    // size) with its own descriptors at layerBreak + 16; 0 on a single-layer disc.
    uint32_t layerBreak = 0;
    std::string secondLayerVolumeId;
    uint32_t secondLayerSectors = 0;
};

struct ReadOptions {
    bool preferJoliet = true;
    // Deeper trees are cut: ISO 9660 allows 8 levels, mastering tools go somewhat beyond.
    int maxDepth = 32;
};

// "MOVIE/OPENING.PSS".
std::string FilePath(const Volume& volume, const FileEntry& file);

// Both layers of a dual-layer disc: the second layer's files follow the first layer's, their
// extents and record places turned into the disc's sectors. A disc whose volume is smaller than
// the image is taken for two layers only when a primary volume descriptor stands at the break + 16.
Volume ReadIso9660(SectorSource& source, const ReadOptions& options = {});

struct FilePosition {
    size_t file = 0;      // index into Volume::files
    uint64_t offset = 0;  // byte offset inside the file
};

// The file holding the byte at (sector, offset) of the disc's user data, with the byte's offset
// in that file; the first such file in listing order when extents overlap.
std::optional<FilePosition> LocateByte(const Volume& volume, int64_t sector, int64_t offset);

}  // namespace reelhound::fs
