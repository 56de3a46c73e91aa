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
        bool plain = u >= 0x20 && u < 0x7F && std::strchr("/\\:*?\"<>|", c) == nullptr;
        safe += plain ? c : '_';
    }
    if (safe.size() > kMaxBaseLength) safe.resize(kMaxBaseLength);
    if (!safe.empty() && safe.front() == '.') safe.front() = '_';
    for (size_t i = safe.size(); i > 0 && (safe[i - 1] == '.' || safe[i - 1] == ' '); --i) safe[i - 1] = '_';
    if (safe.empty()) safe = "_";
    if (IsDeviceName(safe)) safe = "_" + safe;
    return safe;
}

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

}  // namespace reelhound::fs
