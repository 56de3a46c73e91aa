#pragma once
// File names for extracted streams after the disc files that hold them: OPENING.PSS.mpg, or
// OPENING.PSS_<offset>.mpg when the file holds several streams. Names come from the disc, so they
// are made safe for any file system: no path separators, no "..", no device names.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "reelhound/core/stream_list.h"
#include "reelhound/fs/iso9660.h"

namespace reelhound::fs {

struct StreamPlace {
    std::string key;  // the row key
    int32_t sector = 0;
    int32_t offset = 0;
};

// A name from the disc as one file name: bytes that are not printable ASCII or that a file system
// treats specially become '_', a leading dot and trailing dots and blanks too; never empty.
std::string SafeFileName(const std::string& name);

// Output file names (no folder) by row key, for the rows whose stream starts inside a file. A
// file's name alone when it is the only file of that name among the rows, else its whole path
// with '/' as '_'. namePrefix (may be empty) goes in front with '_'. Names never repeat (case
// blind, as on Windows) and never equal defaultPrefix_sector_offset.mpg of a row left out, which
// keeps its default name.
std::map<std::string, std::string> NameStreamsAfterFiles(const Volume& volume, const std::vector<StreamPlace>& rows,
                                                         const std::string& namePrefix,
                                                         const std::string& defaultPrefix);

// A movie's file name (no folder, ending .mkv) for each row of the list, in order: after the disc
// file holding the stream when the volume was read (OPENING.PSS.mkv), LBA<sector>[_<offset>].mkv
// for a stream no file covers, else prefix_<Segment>_<Offset>.mkv as the extraction names files.
struct MovieName {
    std::string name;
    bool valid = false;         // the row's cells make a stream that can be copied
    bool outsideFiles = false;  // the disc has files, none holds this stream
};
std::vector<MovieName> NameMoviesAfterFiles(const StreamList& rows, const Volume& volume, const std::string& prefix);

}  // namespace reelhound::fs
