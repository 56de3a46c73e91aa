/*
 * Links found streams to the files of the disc and lists those files. ReadDiscFiles opens an
 * image, reads its file system and closes it again; the volume it returns then serves the row
 * printers and the path builder, which need no open image. ListDiscFiles does its own opening,
 * because it also reads the first sector of files while it prints. Where no file system was found,
 * the row printers still print the rows, only without file names.
 */
#include "reelhound/cli/disc_files.h"

#include <cstring>

#include "media/program_stream.h"
#include "reelhound/cli/cli_text.h"
#include "reelhound/cli/image_open_error.h"
#include "reelhound/cli/json_line.h"
#include "reelhound/core/jobs.h"
#include "reelhound/core/list_file.h"
#include "reelhound/core/messages.h"
#include "reelhound/core/numbers.h"
#include "reelhound/fs/stream_names.h"
#include "reelhound/image/image_cdvd.h"

namespace reelhound::cli {

namespace {

// What the searches would make of a stream starting at the file's first byte.
const char* StreamMark(ImageCdvd& image, const fs::FileEntry& file) {
    // Both tests below look at the start of the sector. A file under 8 bytes cannot hold the
    // pattern, and the bytes after its end are not its own.
    if (file.extents.empty() || file.extents[0].length < 8) return "-";
    // A result other than 0 is a failed read. It must not go on, since the buffer belongs to the
    // image and would not hold this file's bytes.
    if (image.ReadTrack(file.extents[0].sector, kCdvdModeUserData) != 0) return "-";
    const uint8_t* bytes = image.GetBuffer();
    // The narrower test goes first: the start pattern is itself a pack header, so in the other
    // order such a file would be marked "pack".
    if (std::memcmp(bytes, media::mpeg::kStreamStartPattern, 8) == 0) return "yes";
    // Method 2 takes any MPEG-2 (01) or MPEG-1 (0010) pack header.
    if (media::mpeg::IsPackStart(bytes)) return "pack";
    return "-";
}

}  // namespace

// A failed open is reported inside the returned volume, through its error text, so callers have
// one result to look at.
fs::Volume ReadDiscFiles(const std::string& imagePath) {
    ImageCdvd image(imagePath);
    if (image.Open() != 0) {
        fs::Volume volume;
        volume.error = "the image cannot be opened";
        return volume;
    }
    fs::CdvdSectors sectors(image, image.SectorCount());
    fs::Volume volume = fs::ReadIso9660(sectors);
    image.Close();
    return volume;
}

// A tab, the path and the byte's offset within that file follow the row only when a file holds the
// stream's first byte. Otherwise the line ends after the row.
void PrintRowsWithFiles(const StreamList& rows, const fs::Volume& volume, std::ostream& out) {
    for (const ListRecord& record : ListRecords(rows)) {
        out << FormatListRecord(record);
        if (volume.ok) {
            std::optional<fs::FilePosition> place = fs::LocateByte(volume, record.segment, record.offset);
            if (place) out << '\t' << fs::FilePath(volume, volume.files[place->file]) << '\t' << place->offset;
        }
        out << '\n';
    }
}

void PrintRowsAsJson(const StreamList& rows, const fs::Volume& volume, std::ostream& out) {
    for (const ListRecord& record : ListRecords(rows)) {
        JsonLine line;
        line.Add("key", record.key).Add("sector", static_cast<int64_t>(record.segment)).Add("offset", static_cast<int64_t>(record.offset))
            .Add("length", static_cast<int64_t>(record.length));
        if (volume.ok) {
            std::optional<fs::FilePosition> place = fs::LocateByte(volume, record.segment, record.offset);
            // A stream outside all files has no file, fileOffset or layer key at all, so readers
            // must test for them.
            if (place) {
                const fs::FileEntry& file = volume.files[place->file];
                line.Add("file", fs::FilePath(volume, file)).Add("fileOffset", static_cast<int64_t>(place->offset))
                    .Add("layer", file.layer);
            }
        }
        out << line.Text();
    }
}

// Returns full output paths by row key. A row missing from the map is not an error: it keeps its
// default name.
std::map<std::string, std::string> StreamPathsAfterDiscFiles(const StreamList& rows, const fs::Volume& volume,
                                                             const std::string& typedDestination) {
    DestinationParts typed = SplitDestination(typedDestination);
    // True for an empty prefix as well as for one of blanks only.
    bool blank = typed.prefix.find_first_not_of(' ') == std::string::npos;
    std::vector<fs::StreamPlace> places;
    for (const StreamRow& row : rows.Rows()) {
        StreamToCopy stream = RowToCopy(row);
        // Rows the extraction refuses are left out: they keep the default name (and are refused).
        if (stream.unreadable == UnreadableCell::Sector || stream.unreadable == UnreadableCell::Offset) continue;
        places.push_back(fs::StreamPlace{row.key, stream.sector, stream.offset});
    }
    // The typed prefix is passed twice, for two uses that differ when it is blank: names taken
    // from disc files then get nothing in front, while the other names still need a word and get
    // the default one.
    auto names = fs::NameStreamsAfterFiles(volume, places, blank ? "" : typed.prefix,
                                           blank ? text::kDefaultStreamPrefix : typed.prefix);
    // The folder with the separator typed after it; a destination without one is refused anyway.
    const std::string folder = typed.valid ? typedDestination.substr(0, typed.directory.size() + 1) : std::string();
    // For "out/mine" the directory is "out", so the folder is the first 4 characters, "out/", and
    // each name is added to it directly.
    std::map<std::string, std::string> paths;
    for (const auto& [key, name] : names) paths[key] = folder + name;
    return paths;
}

// Returns the exit code: 1 when the image or its file system cannot be read, and also when the
// listing is complete but came with warnings.
int ListDiscFiles(const std::string& imagePath, std::ostream& out, std::ostream& err, bool json) {
    ImageCdvd image(imagePath);
    if (image.Open() != 0) {
        err << kProgram << ImageOpenError(image, imagePath) << "\n";
        return 1;
    }
    fs::CdvdSectors sectors(image, image.SectorCount());
    fs::Volume volume = fs::ReadIso9660(sectors);
    if (!volume.ok) {
        image.Close();
        err << kProgram << kNoFileSystem << volume.error << "\n";
        return 1;
    }
    if (json) {
        JsonLine line;
        line.Add("volume", volume.volumeId).Add("sectors", volume.volumeSectors).Add("joliet", volume.joliet);
        // A layer break of 0 means there is no second layer to describe, so its keys are left out.
        if (volume.layerBreak > 0) {
            line.Add("layerBreak", volume.layerBreak).Add("secondLayerVolume", volume.secondLayerVolumeId)
                .Add("secondLayerSectors", volume.secondLayerSectors);
        }
        out << line.Text();
    } else {
        out << kLsVolume << volume.volumeId << " (" << volume.volumeSectors << " sectors), "
            << (volume.joliet ? kLsJoliet : kLsIso) << "\n"
            << kLsHeader << "\n";
    }
    // Pads on the left: "123" in width 10 gets 7 blanks. The comparison comes first because the
    // subtraction is unsigned; a longer text is printed whole and pushes the columns right.
    auto right = [](const std::string& text, size_t width) {
        return std::string(text.size() < width ? width - text.size() : 0, ' ') + text;
    };
    // Starts at the first layer, which therefore gets no heading of its own. The heading is
    // printed when the layer changes, so the files have to come grouped by layer.
    int layer = 0;
    for (const fs::FileEntry& file : volume.files) {
        // Guards each use of extents[0] below. A file of size 0 shows "-" for its sector even if
        // it has an extent.
        bool empty = file.extents.empty() || file.size == 0;
        if (json) {
            JsonLine line;
            line.Add("path", fs::FilePath(volume, file)).Add("size", static_cast<int64_t>(file.size));
            if (!empty) line.Add("sector", file.extents[0].sector);
            line.Add("stream", empty ? "-" : StreamMark(image, file)).Add("layer", file.layer).Add("damaged", file.damaged);
            out << line.Text();
            continue;
        }
        if (file.layer != layer) {
            layer = file.layer;
            out << kLsSecondLayer << volume.layerBreak << ": " << volume.secondLayerVolumeId << " ("
                << volume.secondLayerSectors << " sectors)\n";
        }
        // StreamMark reads from the image, so the image stays open until the loop is done. Its
        // longest mark has 4 characters, which keeps the unsigned 7 - size below from wrapping.
        std::string stream = empty ? "-" : StreamMark(image, file);
        out << right(empty ? "-" : std::to_string(file.extents[0].sector), 10) << ' '
            << right(std::to_string(file.size), 14) << ' ' << stream << std::string(7 - stream.size(), ' ')
            << fs::FilePath(volume, file) << "\n";
    }
    image.Close();
    // Pushes the listing out before the warnings go to the other stream, so they appear after it
    // when both share a terminal.
    out.flush();
    for (const std::string& warning : volume.warnings) err << kProgram << kFileSystemNote << warning << "\n";
    return volume.warnings.empty() ? 0 : 1;
}

}  // namespace reelhound::cli
