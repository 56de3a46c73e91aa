/*
 * Names streams after the disc files that hold their first byte. NameStreamsAfterFiles locates
 * each row in the Volume and builds .mpg names that do not collide; NameMoviesAfterFiles feeds it
 * the usable rows of a StreamList, changes the ending to .mkv and names uncovered rows by sector.
 * Collisions are judged on lower-cased names, so names differing only in case count as the same.
 */
#include "reelhound/fs/stream_names.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>

#include "media/ascii.h"

namespace reelhound::fs {

namespace {

using media::LowerAscii;

// Leaves room under the usual 255-byte limit for a prefix, an offset and ".mpg".
constexpr size_t kMaxBaseLength = 160;

// Windows opens a device for these names whatever the extension.
bool IsDeviceName(const std::string& name) {
    // Only the part before the first dot counts, so "con.tar.gz" is a device name as well.
    std::string stem = LowerAscii(name.substr(0, name.find('.')));
    static const char* const kDevices[] = {"con", "prn", "aux", "nul"};
    for (const char* device : kDevices) {
        if (stem == device) return true;
    }
    return stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

std::string SafeFileName(const std::string& name) {
    std::string safe;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        // Works byte by byte: a two-byte UTF-8 letter becomes two underscores. The range test
        // comes first because strchr would also match a NUL, the end of its own string.
        bool plain = u >= 0x20 && u < 0x7F && std::strchr("/\\:*?\"<>|", c) == nullptr;
        safe += plain ? c : '_';
    }
    // Cutting comes before the check of the end, since it can leave a dot or space last, which
    // Windows would drop from the name.
    if (safe.size() > kMaxBaseLength) safe.resize(kMaxBaseLength);
    if (!safe.empty() && safe.front() == '.') safe.front() = '_';
    for (size_t i = safe.size(); i > 0 && (safe[i - 1] == '.' || safe[i - 1] == ' '); --i) safe[i - 1] = '_';
    if (safe.empty()) safe = "_";
    if (IsDeviceName(safe)) safe = "_" + safe;
    return safe;
}

// Returns names by row key; rows outside all files get no entry. The first pass must finish before
// any name is built, because the names depend on how many streams share a file and which files
// share a name.
std::map<std::string, std::string> NameStreamsAfterFiles(const Volume& volume, const std::vector<StreamPlace>& rows,
                                                         const std::string& namePrefix,
                                                         const std::string& defaultPrefix) {
    std::vector<std::optional<FilePosition>> places;
    std::map<size_t, int> streamsInFile;
    std::set<std::string> used;
    for (const StreamPlace& row : rows) {
        std::optional<FilePosition> place;
        // Rows the extraction refuses keep their default name (and are refused).
        if (row.sector >= 0 && row.offset >= 0 && row.offset < kSectorSize) {
            place = LocateByte(volume, row.sector, row.offset);
        }
        places.push_back(place);
        if (place) {
            ++streamsInFile[place->file];
        } else {
            // Reserves the default name such a row keeps, so that no name built below takes it.
            used.insert(LowerAscii(defaultPrefix + "_" + std::to_string(row.sector) + "_" + std::to_string(row.offset) + ".mpg"));
        }
    }
    // Files of the rows by their shown name, so that two folders' OPENING.PSS do not meet.
    std::map<std::string, std::set<size_t>> filesByName;
    for (const auto& [file, count] : streamsInFile) filesByName[LowerAscii(volume.files[file].name)].insert(file);

    std::map<std::string, std::string> names;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!places[i]) continue;
        const FileEntry& file = volume.files[places[i]->file];
        std::string base = file.name;
        // OPENING.PSS in both MOVIE and EXTRA becomes MOVIE_OPENING.PSS and EXTRA_OPENING.PSS.
        // Several streams of one file count once here and are told apart by their offset below.
        if (filesByName[LowerAscii(file.name)].size() > 1) {
            base = FilePath(volume, file);
            std::replace(base.begin(), base.end(), '/', '_');
        }
        std::string stem = (namePrefix.empty() ? "" : namePrefix + "_") + SafeFileName(base);
        if (streamsInFile[places[i]->file] > 1) stem += "_" + std::to_string(places[i]->offset);
        std::string name = stem + ".mpg";
        // Paths joined by '_' can still meet ("A_B/C" and "A/B_C"); the row's place tells them apart.
        if (used.count(LowerAscii(name)) != 0) {
            stem += "_" + std::to_string(rows[i].sector) + "_" + std::to_string(rows[i].offset);
            name = stem + ".mpg";
            for (int n = 2; used.count(LowerAscii(name)) != 0; ++n) name = stem + "_" + std::to_string(n) + ".mpg";
        }
        used.insert(LowerAscii(name));
        names[rows[i].key] = name;
    }
    return names;
}

// The result has one entry per row in list order, which lets the loops below pair named[i] with
// rows.Row(i). Rows that are not valid, or a volume that is not ok, leave the default name in
// place.
std::vector<MovieName> NameMoviesAfterFiles(const StreamList& rows, const Volume& volume, const std::string& prefix) {
    std::vector<StreamPlace> places;
    std::vector<MovieName> named;
    for (const StreamRow& stream : rows.Rows()) {
        MovieName row;
        const StreamToCopy place = RowToCopy(stream);
        row.valid = place.unreadable == UnreadableCell::None && place.sector >= 0 && place.offset >= 0 &&
                    place.offset < kSectorSize && place.length > 0;
        row.name = prefix + "_" + stream.segment + "_" + stream.offset + ".mkv";
        if (row.valid) places.push_back(StreamPlace{stream.key, place.sector, place.offset});
        named.push_back(row);
    }
    if (!volume.ok) return named;
    auto names = NameStreamsAfterFiles(volume, places, "", prefix);
    std::set<std::string> taken;
    for (size_t i = 0; i < named.size(); ++i) {
        auto found = names.find(rows.Row(i).key);
        if (found == names.end()) continue;
        std::string name = found->second;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mpg") == 0) name.resize(name.size() - 4);
        named[i].name = name + ".mkv";
        taken.insert(LowerAscii(named[i].name));
    }
    // Data no file covers (past the volume's end, between files) is named by its sector.
    for (size_t i = 0; i < named.size(); ++i) {
        MovieName& row = named[i];
        if (!row.valid || names.count(rows.Row(i).key) != 0) continue;
        const StreamToCopy place = RowToCopy(rows.Row(i));
        std::string name = "LBA" + std::to_string(place.sector);
        if (place.offset != 0) name += "_" + std::to_string(place.offset);
        while (taken.count(LowerAscii(name + ".mkv")) != 0) name += "_";
        row.name = name + ".mkv";
        row.outsideFiles = true;
        taken.insert(LowerAscii(row.name));
    }
    return named;
}

}  // namespace reelhound::fs
