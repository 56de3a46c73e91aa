#pragma once
// Writes the copy of an image with one file replaced: the image streamed through in large blocks,
// only the planned sectors changed (raw sectors rebuilt with their header, EDC and parity).

#include <string>

#include "reelhound/replace/image_layout.h"
#include "reelhound/replace/replacement_plan.h"

namespace reelhound::replace {

// Copies layout's data file to outPath with the plan applied, the new bytes read from
// newFilePath. False and a message when it fails; no partial outPath is left then.
bool WriteReplacedCopy(const ImageLayout& layout, const ReplacementPlan& plan, const std::string& newFilePath,
                       const std::string& outPath, std::string& error);

}  // namespace reelhound::replace
