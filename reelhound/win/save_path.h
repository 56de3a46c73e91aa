#pragma once
// The save path box and folders: what Browse puts into the box, and the folder an extraction
// wrote into (for Open folder). Portable, so the rules are tested natively.

#include <string>

namespace rhwin {

// The save path typed, with its folder replaced by folder: the prefix after the last separator
// is kept (empty: the jobs' default prefix); a text without a separator is all prefix.
std::string PathInFolder(const std::string& typed, const std::string& folder);

// The folder of a destination base (folder, separator, prefix) with its separator, or empty.
std::string FolderOfDestination(const std::string& destinationBase);

// The last part of a path (after its last '\' or '/'): the file name an image choice shows.
std::string FileNameOf(const std::string& path);

}  // namespace rhwin
