#pragma once
// The copy of an image's old bytes kept beside it while it is changed in place: written whole
// and renamed to its final name before the image's first byte changes, removed once the
// image is complete. Put back, it restores the image byte for byte after an interrupted write.
//
// Layout (little-endian): "RHUNDO01", the image's size (8 bytes), the count of runs (4), then
// per run its byte offset in the image (8), its length (8) and the bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace reelhound::replace {

struct ByteRun {
    int64_t offset = 0;
    int64_t length = 0;
};

// The journal's name beside the image file dataPath.
std::string JournalPath(const std::string& dataPath);

// Writes the journal of the image's bytes in runs (ascending, inside the image). False and a
// message when it cannot; no journal is left then.
bool WriteJournal(const std::string& dataPath, const std::vector<ByteRun>& runs, std::string& error);

// Puts the journal's bytes back into the image and removes the journal; restoredBytes counts
// them. False and a message when the journal is damaged, belongs to an image of another size or
// cannot be written back; the journal stays then.
bool RestoreFromJournal(const std::string& dataPath, int64_t& restoredBytes, std::string& error);

}  // namespace reelhound::replace
