/*
 * Works out how an image stores its data track: which file holds it, how many bytes each sector
 * takes there and how many sectors there are. ReadImageLayout detects the format and hands cue
 * sheets and compressed images to their own readers, while plain images are measured by file size.
 * CueTextNaming is a separate text step that points a cue sheet at another data file.
 */
#include "reelhound/replace/image_layout.h"

#include <filesystem>
#include <sstream>

#include "platform/byte_source.h"
#include "platform/path_text.h"
#include "reelhound/image/cue_sheet.h"
#include "reelhound/image/image_format.h"

namespace reelhound::replace {

namespace {

using media::cd::TrackMode;

// Gives -1 instead of throwing when the size cannot be had, which the caller turns into its own
// message.
int64_t FileSize(const std::string& path) {
    std::error_code failed;
    auto size = std::filesystem::file_size(platform::PathOf(path), failed);
    return failed ? -1 : static_cast<int64_t>(size);
}

bool ReadCueLayout(platform::ByteSource& source, const std::string& path, ImageLayout& layout, std::string& error) {
    int64_t size = source.Size();
    // A cue sheet is a few lines; the probe already took it for text.
    if (size < 0 || size > (1 << 20)) {
        error = "the cue sheet cannot be read";
        return false;
    }
    std::string text(static_cast<size_t>(size), '\0');
    if (!source.ReadExact(0, text.data(), text.size())) {
        error = "the cue sheet cannot be read";
        return false;
    }
    CueSheet sheet;
    if (!ParseCueSheet(text, sheet, error)) return false;
    // Disc sector 0 must be the file's first stored sector for the writer's arithmetic to hold.
    if (sheet.files.size() != 1 || sheet.tracks.empty() || sheet.tracks[0].mode == TrackMode::Audio ||
        sheet.tracks[0].mode == TrackMode::Mode2Cooked || sheet.tracks[0].index1 != 0 ||
        sheet.tracks[0].index0 > 0 || sheet.tracks[0].pregap != 0) {
        error = "only a cue sheet of one file whose first track is data starting at its first sector can be written";
        return false;
    }
    layout.cuePath = path;
    layout.cueText = text;
    // The name in the sheet is taken relative to the sheet's own folder, not the current
    // directory; an absolute name replaces that folder.
    layout.dataPath = platform::TextOf(platform::PathOf(path).parent_path() / platform::PathOf(sheet.files[0]));
    layout.storedBytes = media::cd::StoredSectorBytes(sheet.tracks[0].mode);
    int64_t dataBytes = FileSize(layout.dataPath);
    if (dataBytes < 0) {
        error = "the file the cue sheet names cannot be opened: " + layout.dataPath;
        return false;
    }
    int64_t end = dataBytes / layout.storedBytes;
    if (sheet.tracks.size() > 1 && sheet.tracks[1].file == 0) {
        // The data track ends where the second track's gap begins, or at its index 1 when it has
        // no index 0. With index 0 at 1000 and index 1 at 1150, the data track has 1000 sectors.
        end = sheet.tracks[1].index0 >= 0 ? sheet.tracks[1].index0 : sheet.tracks[1].index1;
    }
    layout.dataSectors = end;
    layout.formatName = "BIN/CUE";
    return true;
}

// A compressed image is copied out as the sectors its reader gives: one data track only, as a
// .bin with a cue sheet made for it when the sectors are raw.
bool ReadCompressedLayout(const std::string& path, ImageLayout& layout, std::string& error) {
    uint32_t systemError = 0;
    std::unique_ptr<DiscImage> image = OpenDiscImageFile(path, error, systemError);
    if (!image) return false;
    std::vector<ImageTrack> tracks = image->Tracks();
    if (tracks.size() != 1 || tracks[0].type == kTrackTypeAudio) {
        error = "only a compressed image of one data track can be written";
        return false;
    }
    layout.compressed = true;
    // This names the compressed image itself, so a sector number times storedBytes is no offset
    // into it; the compressed flag marks that case.
    layout.dataPath = path;
    layout.formatName = image->FormatName();
    layout.storedBytes = SectorBytes(image->Format());
    layout.dataSectors = image->SectorCount();
    // Other sector formats leave cueText empty. The name image.bin can be exchanged later through
    // CueTextNaming.
    if (image->Format() == SectorFormat::Raw2352) {
        layout.cueText = std::string("FILE \"image.bin\" BINARY\r\n  TRACK 01 ") +
                         (tracks[0].type == kTrackTypeMode2 ? "MODE2/2352" : "MODE1/2352") +
                         "\r\n    INDEX 01 00:00:00\r\n";
    }
    return true;
}

}  // namespace

bool ReadImageLayout(const std::string& path, ImageLayout& layout, std::string& error) {
    uint32_t systemError = 0;
    auto source = platform::FileByteSource::Open(path, systemError);
    if (!source) {
        error = "the image cannot be opened";
        return false;
    }
    // Reset only once the image has opened, so a failed open leaves the caller's layout as it was.
    layout = ImageLayout();
    switch (DetectImageFormat(*source, path)) {
        case ImageFormatKind::Cso:
        case ImageFormatKind::Zso:
        case ImageFormatKind::Chd: return ReadCompressedLayout(path, layout, error);
        case ImageFormatKind::Cue: return ReadCueLayout(*source, path, layout, error);
        case ImageFormatKind::RawBin:
            layout.storedBytes = media::cd::kRawSectorBytes;
            layout.formatName = "BIN";
            break;
        // An ISO keeps the storedBytes that ImageLayout starts with, and the division below relies
        // on it.
        case ImageFormatKind::Iso: layout.formatName = "ISO"; break;
    }
    layout.dataPath = path;
    int64_t size = source->Size();
    if (size < 0) {
        error = "the image cannot be read";
        return false;
    }
    // Whole sectors only: with 2352 bytes stored for each, a file of 5000 bytes counts as 2.
    layout.dataSectors = size / layout.storedBytes;
    return true;
}

std::string CueTextNaming(const std::string& cueText, const std::string& binName) {
    std::istringstream lines(cueText);
    std::string out, line;
    bool named = false;
    while (std::getline(lines, line)) {
        size_t start = line.find_first_not_of(" \t");
        // Only the first FILE line is renamed. The blank required after the word keeps a longer
        // word that merely begins with FILE from matching.
        bool isFile = !named && start != std::string::npos && line.compare(start, 4, "FILE") == 0 &&
                      start + 4 < line.size() && (line[start + 4] == ' ' || line[start + 4] == '\t');
        if (isFile) {
            // The type (BINARY) is the last word; the name between may hold spaces.
            size_t typeAt = line.find_last_of(" \t", line.find_last_not_of(" \t\r"));
            // Taken up to the line's end, so a carriage return stays: FILE "my game.bin" BINARY
            // becomes FILE "new.bin" BINARY with its line ending unchanged.
            std::string type = line.substr(typeAt + 1);
            line = line.substr(0, start) + "FILE \"" + binName + "\" " + type;
            named = true;
        }
        out += line;
        // Reading a last line without a newline sets eof, so none is added and the text ends as it
        // did before.
        if (!lines.eof()) out += '\n';
    }
    return out;
}

}  // namespace reelhound::replace
