#pragma once
// Replaces a file inside the image itself: the old bytes of every sector that changes are first
// copied beside the image (undo_journal.h), then the sectors are written; a failed write puts
// the old bytes back, and an interrupted one leaves the copy for RestoreFromJournal.

#include <string>

#include "reelhound/replace/image_layout.h"
#include "reelhound/replace/replacement_plan.h"

namespace reelhound::replace {

// False and a message when it fails; the message says whether the image was put back or where
// the copy of its old sectors waits for an undo.
bool WriteInPlace(const ImageLayout& layout, const ReplacementPlan& plan, const std::string& newFilePath,
                  std::string& error);

}  // namespace reelhound::replace
