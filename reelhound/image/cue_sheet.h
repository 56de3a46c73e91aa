#pragma once
// Cue sheets: the text that names the files of a BIN/CUE image and lays its tracks out in them.

#include <cstdint>
#include <string>
#include <vector>

#include "media/cd_sector.h"

namespace reelhound {

struct CueTrack {
    int number = 0;
    media::cd::TrackMode mode = media::cd::TrackMode::Mode1Raw;  // AUDIO, MODE1/2352, MODE2/2352, MODE1/2048
    size_t file = 0;        // index into CueSheet::files
    int64_t index0 = -1;    // frame of INDEX 00 in its file, -1 when absent
    int64_t index1 = -1;    // frame of INDEX 01 in its file
    int64_t pregap = 0;     // PREGAP frames: not stored in the file
    int64_t postgap = 0;    // POSTGAP frames: not stored either
};

struct CueSheet {
    std::vector<std::string> files;  // as written, quotes removed
    std::vector<CueTrack> tracks;    // in the order of the sheet
};

// True when the bytes read like a cue sheet (text with FILE and TRACK commands).
bool LooksLikeCueSheet(const uint8_t* data, size_t size);

// Parses a cue sheet; false and a message naming the line when it is not one this reader can use.
bool ParseCueSheet(const std::string& text, CueSheet& sheet, std::string& error);

}  // namespace reelhound
