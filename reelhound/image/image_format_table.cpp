// The disc image formats, one row each. A new format is a file of its own with a probe and an
// opener, and a row here in the place its probe must be tried.

#include <array>

#include "reelhound/image/bincue_image.h"
#include "reelhound/image/chd_image.h"
#include "reelhound/image/ciso_image.h"
#include "reelhound/image/cso_image.h"
#include "reelhound/image/image_format.h"
#include "reelhound/image/iso_image.h"
#include "reelhound/image/zso_image.h"

namespace reelhound {

namespace {

using Source = std::unique_ptr<platform::ByteSource>;

// Magic numbers first, then the text of a cue sheet, then the sync pattern of raw sectors;
// plain user data is what is left.
const std::array<ImageFormatRow, 6> kRows = {{
    {ImageFormatKind::Chd, "CHD", "*.chd",
     [](platform::ByteSource& s, const std::string&) { return LooksLikeChd(s); },
     [](Source s, const CueFileOpener&, std::string& e) { return OpenChdImage(std::move(s), e); }},
    {ImageFormatKind::Cso, "CSO", "*.cso",
     [](platform::ByteSource& s, const std::string&) { return LooksLikeCiso(s, CisoKind::Cso); },
     [](Source s, const CueFileOpener&, std::string& e) { return OpenCsoImage(std::move(s), e); }},
    {ImageFormatKind::Zso, "ZSO", "*.zso",
     [](platform::ByteSource& s, const std::string&) { return LooksLikeCiso(s, CisoKind::Zso); },
     [](Source s, const CueFileOpener&, std::string& e) { return OpenZsoImage(std::move(s), e); }},
    {ImageFormatKind::Cue, "BIN/CUE", "*.cue",
     [](platform::ByteSource& s, const std::string&) { return LooksLikeCueFile(s); },
     [](Source s, const CueFileOpener& files, std::string& e) { return OpenCueFile(*s, files, e); }},
    {ImageFormatKind::RawBin, "BIN", "*.bin",
     [](platform::ByteSource& s, const std::string& name) { return LooksLikeRawBin(s, name); },
     [](Source s, const CueFileOpener&, std::string& e) { return OpenRawBinImage(std::move(s), e); }},
    {ImageFormatKind::Iso, "ISO", "*.iso;*.img",
     [](platform::ByteSource&, const std::string&) { return true; },
     [](Source s, const CueFileOpener&, std::string& e) { return OpenIsoImage(std::move(s), e); }},
}};

}  // namespace

std::span<const ImageFormatRow> ImageFormatRows() { return kRows; }

}  // namespace reelhound
