#pragma once
// One replacement from start to end: the image's layout, the checks, the copy and, for a cue
// sheet, the .cue beside the copy. Every refusal comes before the first byte is written.

#include <string>

#include "reelhound/replace/image_layout.h"
#include "reelhound/replace/replacement_plan.h"

namespace reelhound::replace {

struct ReplaceRequest {
    std::string image;     // .iso, raw .bin or .cue
    std::string discPath;  // the file on the disc
    std::string newFile;   // its new bytes
    std::string out;       // the copy to write; empty with inPlace
    bool inPlace = false;  // write into the image itself (ISO and raw BIN only)
};

struct ReplaceResult {
    bool ok = false;
    std::string error;       // why it was refused or failed; no output is left then
    ReplacementPlan plan;
    std::string formatName;  // of the image: "ISO", "BIN", "BIN/CUE", "CSO", "ZSO", "CHD"
    bool uncompressed = false;  // a compressed image was written out as .iso or .bin
    std::string outFormat;   // of the copy: the image's own, or "ISO" or "BIN/CUE" for a compressed one
    std::string outImage;    // the copy written
    std::string outCue;      // the cue sheet written beside it, empty without one
};

ReplaceResult ReplaceFile(const ReplaceRequest& request);

struct UndoResult {
    bool ok = false;
    std::string error;
    std::string dataPath;       // the image file put back
    int64_t restoredBytes = 0;
};

// Puts back the old sectors an interrupted in-place replacement of image left beside it.
UndoResult UndoInPlaceReplacement(const std::string& image);

}  // namespace reelhound::replace
