#pragma once
// The disc's files for the command line: rows named by the file holding them, stream files
// named after disc files, and the ls listing.

#include <ostream>
#include <string>

#include "reelhound/core/session.h"
#include "reelhound/fs/iso9660.h"

namespace reelhound::cli {

// The file system of the image at path (opened and closed here).
fs::Volume ReadDiscFiles(const std::string& imagePath);

// The list-file lines of the rows, each followed, when the row's first byte lies in a file, by a
// tab, the file's path, a tab and the byte's offset in the file.
void PrintRowsWithFiles(const StreamList& rows, const fs::Volume& volume, std::ostream& out);

// Sets the session's naming of stream files after the disc's files. typedDestination is the
// --dest text: a prefix typed after its last separator goes in front of each name.
void NameStreamFilesAfterDiscFiles(ReelhoundSession& session, const fs::Volume& volume,
                                   const std::string& typedDestination);

// The ls listing; returns the exit code (1 when the file system cannot be read or is damaged).
int ListDiscFiles(const std::string& imagePath, std::ostream& out, std::ostream& err);

}  // namespace reelhound::cli
