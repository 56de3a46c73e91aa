/*
 * Works out which sectors and directory records a replacement touches, without writing anything.
 * PlanReplacement reads the disc's directory trees twice, with and without a preference for
 * Joliet, finds the file in one of them, checks that the new size fits the old extent, and
 * collects the records of both trees that describe that extent. ChangedSectors later turns the
 * finished plan into sorted ranges for the in-place writer. The file's start sector stays as it
 * was, so the size fields are all that the records need changed.
 */
#include "reelhound/replace/replacement_plan.h"

#include <algorithm>

#include "media/ascii.h"
#include "reelhound/fs/iso9660.h"

namespace reelhound::replace {

namespace {

// The file or directory named path in volume: exact names first, then ignoring case.
const fs::FileEntry* FindFile(const fs::Volume& volume, const std::string& path, bool& isDirectory) {
    // The exact pass covers files and directories before case is ignored, so of two names
    // differing in case the one spelled as asked wins. The returned pointer points into volume,
    // which must outlive it.
    for (bool exact : {true, false}) {
        auto same = [&](const std::string& name) {
            return exact ? name == path : media::UpperAscii(name) == media::UpperAscii(path);
        };
        for (const fs::FileEntry& file : volume.files) {
            if (same(fs::FilePath(volume, file))) return &file;
        }
        if (std::any_of(volume.directories.begin(), volume.directories.end(), same)) {
            isDirectory = true;
            return nullptr;
        }
    }
    return nullptr;
}

}  // namespace

// Overlapping and touching ranges are joined. Records in sectors 20, 20, 50 and 150 with an extent
// of 100 to 149 give {20, 1}, {50, 1} and {100, 51}, so no sector is journaled or edited twice. An
// empty extent adds no range of its own.
std::vector<SectorRange> ChangedSectors(const ReplacementPlan& plan) {
    std::vector<SectorRange> ranges;
    if (plan.sectorCount > 0) ranges.push_back({plan.firstSector, plan.sectorCount});
    for (const RecordPlace& record : plan.records) ranges.push_back({record.sector, 1});
    std::sort(ranges.begin(), ranges.end(), [](const SectorRange& a, const SectorRange& b) { return a.first < b.first; });
    std::vector<SectorRange> merged;
    for (const SectorRange& range : ranges) {
        if (!merged.empty() && range.first <= merged.back().first + merged.back().count) {
            // The larger count is kept because a range may lie wholly inside the one before it.
            merged.back().count = std::max(merged.back().count, range.first + range.count - merged.back().first);
        } else {
            merged.push_back(range);
        }
    }
    return merged;
}

bool PlanReplacement(fs::SectorSource& disc, const std::string& discPath, uint64_t newSize, ReplacementPlan& plan,
                     std::string& error) {
    std::string path = discPath;
    while (!path.empty() && path.front() == '/') path.erase(0, 1);
    while (!path.empty() && path.back() == '/') path.pop_back();

    // Both trees are read: the file's size must change in each of them.
    std::vector<fs::Volume> trees;
    for (bool joliet : {true, false}) {
        fs::ReadOptions options;
        options.preferJoliet = joliet;
        trees.push_back(fs::ReadIso9660(disc, options));
        if (!trees.back().ok) {
            error = "no ISO 9660 file system: " + trees.back().error;
            return false;
        }
        if (!trees.back().warnings.empty()) {
            error = "the file system is damaged (" + trees.back().warnings.front() + "); nothing is written";
            return false;
        }
    }
    const fs::FileEntry* file = nullptr;
    const fs::Volume* found = nullptr;
    bool isDirectory = false;
    // The search starts after both trees are stored, since adding to the vector could move them
    // and leave file dangling. The Joliet read comes first, so its names win.
    for (const fs::Volume& tree : trees) {
        if (file != nullptr || isDirectory) break;
        file = FindFile(tree, path, isDirectory);
        found = &tree;
    }
    // An empty path is what remains of "/", the root directory.
    if (isDirectory || path.empty()) {
        error = "/" + path + " is a directory, not a file";
        return false;
    }
    if (file == nullptr) {
        error = "the disc has no file " + discPath;
        return false;
    }
    plan = ReplacementPlan();
    plan.path = fs::FilePath(*found, *file);
    // The plan has room for one run of sectors, so a file with several extents, or none, is
    // refused.
    if (file->extents.size() != 1) {
        error = plan.path + " is stored in " + std::to_string(file->extents.size()) +
                " extents; only a file of one extent can be replaced";
        return false;
    }
    const fs::FileExtent& extent = file->extents[0];
    plan.firstSector = extent.sector;
    plan.oldSize = extent.length;
    // Rounded up to whole sectors: an old size of 5000 bytes takes 3 sectors of 2048, so the new
    // file may grow to 6144 bytes without reaching the next sector.
    plan.sectorCount = static_cast<uint32_t>((plan.oldSize + fs::kSectorSize - 1) / fs::kSectorSize);
    plan.newSize = newSize;
    const uint64_t budget = static_cast<uint64_t>(plan.sectorCount) * fs::kSectorSize;
    if (newSize > budget) {
        error = "the new file is " + std::to_string(newSize) + " bytes; " + plan.path + " has room for " +
                std::to_string(budget) + " bytes (" + std::to_string(plan.sectorCount) + " sectors), " +
                std::to_string(newSize - budget) + " bytes too many";
        return false;
    }
    // Every record of either tree that points at the same extent with the same size is this file.
    for (const fs::Volume& tree : trees) {
        for (const fs::FileEntry& other : tree.files) {
            if (other.extents.size() != 1) continue;
            const fs::FileExtent& e = other.extents[0];
            // Names are not compared, as the two trees may spell them differently. A record missed
            // here would keep the old size.
            if (e.sector != extent.sector || e.length != extent.length) continue;
            RecordPlace place{e.recordSector, e.recordOffset};
            // Both reads can return the same record, which must be listed once.
            bool known = std::any_of(plan.records.begin(), plan.records.end(), [&](const RecordPlace& r) {
                return r.sector == place.sector && r.offset == place.offset;
            });
            if (!known) plan.records.push_back(place);
        }
    }
    // SectorEditor walks the records with an index that moves only forward, so it depends on this
    // order.
    std::sort(plan.records.begin(), plan.records.end(), [](const RecordPlace& a, const RecordPlace& b) {
        return a.sector != b.sector ? a.sector < b.sector : a.offset < b.offset;
    });
    return true;
}

}  // namespace reelhound::replace
