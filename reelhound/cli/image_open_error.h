#pragma once
// The message for a disc image that does not open, with the image's or the system's reason: the
// same words from every command.

#include <string>

#include "platform/system.h"
#include "reelhound/cli/cli_text.h"
#include "reelhound/image/image_cdvd.h"

namespace reelhound::cli {

inline std::string ImageOpenError(const ImageCdvd& image, const std::string& path) {
    const std::string& why = image.ErrorText();
    if (!why.empty()) return kCannotOpenImage + path + " (" + why + ")";
    if (image.LastError() != 0) return kCannotOpenImage + path + " (" + platform::SystemErrorText(image.LastError()) + ")";
    return kCannotOpenImage + path;
}

}  // namespace reelhound::cli
