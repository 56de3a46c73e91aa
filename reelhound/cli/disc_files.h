#pragma once
// The disc's files for the command line: rows named by the file holding them, stream files
// named after disc files, and the ls listing.

#include <map>
#include <ostream>
#include <string>

#include "reelhound/core/stream_list.h"
#include "reelhound/fs/iso9660.h"

namespace reelhound::cli {

// The file system of the image at path (opened and closed here).
fs::Volume ReadDiscFiles(const std::string& imagePath);

// The list-file lines of the rows, each followed, when the row's first byte lies in a file, by a
// tab, the file's path, a tab and the byte's offset in the file.
void PrintRowsWithFiles(const StreamList& rows, const fs::Volume& volume, std::ostream& out);

// --json: one object per row: key, sector, offset, length (null while "Processing..."), and the
// disc file with the offset in it when the first byte lies in one.
void PrintRowsAsJson(const StreamList& rows, const fs::Volume& volume, std::ostream& out);

// The output paths of the rows whose streams lie in the disc's files, by row key: the --dest
// folder and the name after the file. typedDestination is the --dest text: a prefix typed after
// its last separator goes in front of each name.
std::map<std::string, std::string> StreamPathsAfterDiscFiles(const StreamList& rows, const fs::Volume& volume,
                                                             const std::string& typedDestination);

// The ls listing; returns the exit code (1 when the file system cannot be read or is damaged).
// json: the volume as one object, then one object per file.
int ListDiscFiles(const std::string& imagePath, std::ostream& out, std::ostream& err, bool json = false);

}  // namespace reelhound::cli
