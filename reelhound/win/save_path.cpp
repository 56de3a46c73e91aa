/*
 * Cuts and joins path strings, with SplitDestination dividing a destination into directory and
 * prefix.
 */
#include "reelhound/win/save_path.h"

#include "reelhound/core/jobs.h"

namespace rhwin {

std::string PathInFolder(const std::string& typed, const std::string& folder) {
    const reelhound::DestinationParts parts = reelhound::SplitDestination(typed);
    const std::string prefix = parts.valid ? parts.prefix : typed;
    // A root such as "C:\" already ends with its separator.
    if (!folder.empty() && reelhound::IsPathSeparator(folder.back())) return folder + prefix;
    return folder + reelhound::NativePathSeparator() + prefix;
}

std::string FolderOfDestination(const std::string& destinationBase) {
    const reelhound::DestinationParts parts = reelhound::SplitDestination(destinationBase);
    if (!parts.valid) return "";
    // The one extra character is the separator: with the directory "C:\out" of 6 characters, the
    // first 7 are kept.
    return destinationBase.substr(0, parts.directory.size() + 1);
}

std::string FileNameOf(const std::string& path) {
    const size_t last = path.find_last_of("\\/");
    // A path that ends in a separator gives an empty name.
    return last == std::string::npos ? path : path.substr(last + 1);
}

}  // namespace rhwin
