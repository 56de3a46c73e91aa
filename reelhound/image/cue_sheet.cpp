/*
 * Recognises cue sheet text and turns it into a list of data files and the tracks laid out in
 * them, with positions counted in frames. ParseCueSheet walks the text line by line: SplitWords
 * cuts a line into words, the first word picks the command, and ParseNumber, ParseTime and
 * ParseMode check the arguments. TRACK attaches to the latest FILE, and INDEX, PREGAP and POSTGAP
 * to the latest TRACK, so the order of the lines matters. LooksLikeCueSheet is a separate test on
 * raw bytes that looks for commands without checking their syntax.
 */
#include "reelhound/image/cue_sheet.h"

#include "media/ascii.h"

namespace reelhound {

namespace {

using media::UpperAscii;

// Words of a line; a quoted word keeps its blanks and loses its quotes.
bool SplitWords(const std::string& line, std::vector<std::string>& words) {
    // Two quoted words need no blank between them, and an empty pair of quotes gives an empty
    // word, which the caller has to check for.
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (c == '"') {
            size_t close = line.find('"', i + 1);
            if (close == std::string::npos) return false;
            words.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        // Inside an unquoted word a quote is an ordinary character, so a"b stays one word.
        size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        words.push_back(line.substr(i, end - i));
        i = end;
    }
    return true;
}

// Accepts digits only. The cap of six characters, leading zeros included, keeps the sum from
// overflowing before it is compared with limit. On failure value may already have been changed.
bool ParseNumber(const std::string& text, int64_t limit, int64_t& value) {
    if (text.empty() || text.size() > 6) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= limit;
}

// mm:ss:ff in frames (75 a second).
bool ParseTime(const std::string& text, int64_t& frames) {
    // A missing first colon leaves b at npos too, so one test covers both. A third colon would
    // land in the last part, where ParseNumber refuses it.
    size_t a = text.find(':');
    size_t b = a == std::string::npos ? a : text.find(':', a + 1);
    if (b == std::string::npos) return false;
    int64_t minutes = 0, seconds = 0, frame = 0;
    if (!ParseNumber(text.substr(0, a), 9999, minutes) || !ParseNumber(text.substr(a + 1, b - a - 1), 59, seconds) ||
        !ParseNumber(text.substr(b + 1), 74, frame)) {
        return false;
    }
    // 01:02:03 gives (60 + 2) * 75 + 3 = 4653.
    frames = (minutes * 60 + seconds) * 75 + frame;
    return true;
}

// Unknown text leaves mode as it was and returns false. The comparison ignores ASCII case.
bool ParseMode(const std::string& text, media::cd::TrackMode& mode) {
    using media::cd::TrackMode;
    std::string upper = UpperAscii(text);
    if (upper == "AUDIO") mode = TrackMode::Audio;
    else if (upper == "MODE1/2352") mode = TrackMode::Mode1Raw;
    else if (upper == "MODE2/2352" || upper == "CDI/2352") mode = TrackMode::Mode2Raw;
    else if (upper == "MODE1/2048") mode = TrackMode::Mode1Cooked;
    else return false;
    return true;
}

}  // namespace

bool LooksLikeCueSheet(const uint8_t* data, size_t size) {
    size_t start = 0;
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) start = 3;  // UTF-8 mark
    bool sawFile = false, sawTrack = false, lineStart = true;
    for (size_t i = start; i < size; ++i) {
        uint8_t c = data[i];
        // A single zero or control byte other than tab, CR and LF rules the data out as text.
        // Bytes from 0x80 up pass, so accented file names do no harm.
        if (c == 0 || (c < 0x20 && c != '\r' && c != '\n' && c != '\t')) return false;
        if (c == '\r' || c == '\n') {
            lineStart = true;
            continue;
        }
        // Leading blanks leave lineStart set, so an indented TRACK is still found, while a TRACK
        // later in the line is not.
        if (lineStart && c != ' ' && c != '\t') {
            lineStart = false;
            auto word = [&](const char* w, size_t n) {
                // i is below size here, so the subtraction cannot wrap, and a word cut off by the
                // end of the data does not match.
                if (size - i < n) return false;
                for (size_t k = 0; k < n; ++k) {
                    if (media::ToUpperAscii(static_cast<char>(data[i + k])) != w[k]) return false;
                }
                return true;
            };
            // The blank is part of the match, so a line starting with FILENAME does not count.
            if (word("FILE ", 5) || word("FILE\t", 5)) sawFile = true;
            if (word("TRACK ", 6) || word("TRACK\t", 6)) sawTrack = true;
        }
    }
    return sawFile && sawTrack;
}

bool ParseCueSheet(const std::string& text, CueSheet& sheet, std::string& error) {
    // After a failure the sheet holds whatever was parsed before the bad line, so it is only
    // meaningful when the result is true.
    sheet = CueSheet{};
    std::vector<std::string> words;
    size_t lineStart = 0;
    int lineNumber = 0;
    auto fail = [&](const std::string& why) {
        error = "cue sheet line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) lineStart = 3;
    while (lineStart < text.size()) {
        size_t end = text.find('\n', lineStart);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(lineStart, end - lineStart);
        // For a last line without a newline this lands one past the size, which ends the loop.
        lineStart = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!SplitWords(line, words)) return fail("a quote is not closed");
        if (words.empty()) continue;
        const std::string command = UpperAscii(words[0]);
        if (command == "FILE") {
            if (words.size() != 3) return fail("FILE needs a name and a type");
            if (UpperAscii(words[2]) != "BINARY") return fail("file type " + words[2] + " is not supported (only BINARY)");
            if (words[1].empty()) return fail("FILE names no file");
            sheet.files.push_back(words[1]);
        } else if (command == "TRACK") {
            if (sheet.files.empty()) return fail("TRACK before any FILE");
            int64_t number = 0;
            if (words.size() != 3 || !ParseNumber(words[1], 99, number) || number == 0) {
                return fail("TRACK needs a number from 1 to 99 and a mode");
            }
            // Numbers must rise strictly but may skip: 1, 2, 5 passes, a second 2 does not.
            if (!sheet.tracks.empty() && number <= sheet.tracks.back().number) {
                return fail("track numbers must increase");
            }
            // A new TRACK closes the one before it, so this is where that one must be complete.
            // The last track has no successor and is checked after the loop.
            if (!sheet.tracks.empty() && sheet.tracks.back().index1 < 0) {
                return fail("track " + std::to_string(sheet.tracks.back().number) + " has no INDEX 01");
            }
            CueTrack track;
            track.number = static_cast<int>(number);
            if (!ParseMode(words[2], track.mode)) return fail("track mode " + words[2] + " is not supported");
            track.file = sheet.files.size() - 1;
            sheet.tracks.push_back(track);
        } else if (command == "INDEX") {
            if (sheet.tracks.empty()) return fail("INDEX before any TRACK");
            CueTrack& track = sheet.tracks.back();
            // Index times count from the start of the track's own file. Once a new FILE is named,
            // a new TRACK has to come before the next INDEX, or the time would be applied to the
            // wrong file.
            if (track.file != sheet.files.size() - 1) return fail("INDEX of a track in an earlier FILE");
            int64_t number = 0, frame = 0;
            if (words.size() != 3 || !ParseNumber(words[1], 99, number) || !ParseTime(words[2], frame)) {
                return fail("INDEX needs a number and a time mm:ss:ff");
            }
            if (number == 0) {
                track.index0 = frame;
            } else if (number == 1) {
                if (track.index0 >= 0 && frame < track.index0) return fail("INDEX 01 before INDEX 00");
                track.index1 = frame;
            }
            // Later indexes mark places inside the track; the layout does not need them.
        } else if (command == "PREGAP" || command == "POSTGAP") {
            if (sheet.tracks.empty()) return fail(command + " before any TRACK");
            int64_t frames = 0;
            if (words.size() != 2 || !ParseTime(words[1], frames)) return fail(command + " needs a time mm:ss:ff");
            (command == "PREGAP" ? sheet.tracks.back().pregap : sheet.tracks.back().postgap) = frames;
        }
        // REM, CATALOG, TITLE, PERFORMER, FLAGS, ISRC and the like say nothing about the layout.
    }
    // Faults that show only at the end of the text are reported one line past the last.
    ++lineNumber;
    if (sheet.tracks.empty()) return fail("the sheet has no TRACK");
    if (sheet.tracks.back().index1 < 0) {
        return fail("track " + std::to_string(sheet.tracks.back().number) + " has no INDEX 01");
    }
    // Within one file, tracks follow each other.
    for (size_t i = 1; i < sheet.tracks.size(); ++i) {
        // With INDEX 01 of the earlier track at frame 900, a next track in the same file may begin
        // at 900 but not at 825. INDEX 00 counts as the beginning when present. Tracks in
        // different files are not compared, as their frames have different origins.
        const CueTrack& before = sheet.tracks[i - 1];
        const CueTrack& track = sheet.tracks[i];
        int64_t first = track.index0 >= 0 ? track.index0 : track.index1;
        if (track.file == before.file && first < before.index1) {
            error = "cue sheet: track " + std::to_string(track.number) + " starts before track " +
                    std::to_string(before.number);
            return false;
        }
    }
    return true;
}

}  // namespace reelhound
