#pragma once
// What replacing one disc file changes: the sectors of its extent and the size fields of every
// directory record (primary and Joliet trees) that points at that extent. Worked out and checked
// before anything is written.

#include <cstdint>
#include <string>
#include <vector>

#include "reelhound/fs/sector_source.h"

namespace reelhound::replace {

struct RecordPlace {
    uint32_t sector = 0;
    uint32_t offset = 0;  // the record's first byte in sector
};

struct ReplacementPlan {
    std::string path;            // the file as found on the disc
    uint32_t firstSector = 0;    // of the extent
    uint32_t sectorCount = 0;    // the old size rounded up to whole sectors
    uint64_t oldSize = 0;
    uint64_t newSize = 0;
    std::vector<RecordPlace> records;  // sorted by sector, then offset
};

// A run of sectors the plan changes: first, first + 1, .., first + count - 1.
struct SectorRange {
    int64_t first = 0;
    int64_t count = 0;
};

// The sectors the plan writes (the extent and the sectors of its records), ascending, merged.
std::vector<SectorRange> ChangedSectors(const ReplacementPlan& plan);

// The plan for putting newSize bytes in place of discPath ("MOVIE/OPENING.PSS", a leading '/'
// allowed, either tree's names); false and a message when it must be refused.
bool PlanReplacement(fs::SectorSource& disc, const std::string& discPath, uint64_t newSize, ReplacementPlan& plan,
                     std::string& error);

}  // namespace reelhound::replace
