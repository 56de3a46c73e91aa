#pragma once
// Turns old sectors of an image into new ones as a replacement plan says: the file's extent
// filled from the new file, the size fields of its directory records set, raw sectors rebuilt
// with their header, EDC and parity. Sectors come in ascending order, a block at a time.

#include <cstdint>
#include <string>

#include "platform/file.h"
#include "reelhound/replace/image_layout.h"
#include "reelhound/replace/replacement_plan.h"

namespace reelhound::replace {

class SectorEditor {
public:
    // newFile is read front to back as the extent's sectors go by.
    SectorEditor(const ImageLayout& layout, const ReplacementPlan& plan, platform::File& newFile);

    // Changes the sectors of block (disc sectors first.., count of them) that the plan touches.
    // Blocks must come in ascending order; false and a message when a sector cannot be built.
    bool EditBlock(int64_t first, int64_t count, uint8_t* block, std::string& error);

private:
    bool EditSector(int64_t sector, uint8_t* stored, bool inExtent, std::string& error);
    bool FillFromNewFile(int64_t sector, uint8_t* user, std::string& error);
    void SetSizes(int64_t sector, uint8_t* user);

    const ImageLayout& layout_;
    const ReplacementPlan& plan_;
    platform::File& newFile_;
    bool raw_;
    size_t nextRecord_ = 0;
};

// The text of a failed file call: what failed and, when known, the system's reason.
std::string FileFailure(const std::string& what, uint32_t systemError);

}  // namespace reelhound::replace
