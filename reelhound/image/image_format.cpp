/*
 * Picks the first table row whose probe claims a source and opens the image through that row.
 * Opening by path adds what a source alone cannot give: the folder in which a cue sheet's files
 * are looked for, and the system's error code. Listing a sheet's files resolves names by the same
 * helpers, so both arrive at the same paths.
 */
#include "reelhound/image/image_format.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "media/ascii.h"
#include "platform/system.h"

namespace reelhound {

namespace {

// Both path styles count on every system: "/a.bin", "\a.bin" and "C:\a.bin" are absolute, "a.bin"
// is not. The cast matters because isalpha is undefined for negative char values.
bool IsAbsolute(const std::string& name) {
    return (!name.empty() && (name[0] == '/' || name[0] == '\\')) ||
           (name.size() > 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':');
}

// Sheets made on Windows name files with backslashes and in any letter case; on a system whose
// names are case-sensitive, the file in the sheet's folder whose name differs only in case.
std::string FindInFolder(const std::string& folder, std::string name) {
#ifndef _WIN32
    std::replace(name.begin(), name.end(), '\\', '/');
    std::error_code code;
    const std::filesystem::path wanted = std::filesystem::path(folder.empty() ? "." : folder) / name;
    // An exact match wins before letter case is ignored. Passing code keeps a failed lookup from
    // throwing.
    if (std::filesystem::exists(wanted, code)) return wanted.string();
    const std::string lower = media::LowerAscii(wanted.filename().string());
    // Only the last part of the name is compared without case; folders in it must match exactly.
    // If several files differ only in case, the first one listed is taken.
    for (const auto& entry : std::filesystem::directory_iterator(wanted.parent_path(), code)) {
        if (media::LowerAscii(entry.path().filename().string()) == lower) return entry.path().string();
    }
#endif
    // With no match the joined name is returned anyway, so that opening it yields the system's
    // reason.
    return folder + name;
}

// The folder part of a path, with its last separator.
std::string FolderOf(const std::string& path) {
    // "img/a.cue" gives "img/", and "a.cue" gives an empty string, so the folder can be put
    // straight before a name.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

const ImageFormatRow& DetectImageFormatRow(platform::ByteSource& source, const std::string& name) {
    const std::span<const ImageFormatRow> rows = ImageFormatRows();
    for (const ImageFormatRow& row : rows) {
        if (row.probe(source, name)) return row;
    }
    return rows.back();
}

ImageFormatKind DetectImageFormat(platform::ByteSource& source, const std::string& name) {
    return DetectImageFormatRow(source, name).kind;
}

std::unique_ptr<DiscImage> OpenDiscImage(std::unique_ptr<platform::ByteSource> source, const std::string& name,
                                         const CueFileOpener& openFile, std::string& error) {
    // The row must be found before the source is moved into its opener.
    const ImageFormatRow& row = DetectImageFormatRow(*source, name);
    return row.open(std::move(source), openFile, error);
}

std::vector<std::string> CueSheetFilePaths(const std::string& cuePath) {
    std::vector<std::string> paths;
    uint32_t code = 0;
    auto source = platform::FileByteSource::Open(cuePath, code);
    // Probing first avoids loading a whole disc image as text.
    if (!source || !LooksLikeCueFile(*source)) return paths;
    std::string text(static_cast<size_t>(source->Size()), '\0');
    CueSheet sheet;
    std::string error;
    if (!source->ReadExact(0, text.data(), text.size()) || !ParseCueSheet(text, sheet, error)) return paths;
    const std::string folder = FolderOf(cuePath);
    for (const std::string& name : sheet.files) paths.push_back(IsAbsolute(name) ? name : FindInFolder(folder, name));
    return paths;
}

std::unique_ptr<DiscImage> OpenDiscImageFile(const std::string& path, std::string& error, uint32_t& systemError) {
    systemError = 0;
    uint32_t code = 0;
    auto source = platform::FileByteSource::Open(path, code);
    if (!source) {
        systemError = code;
        error = platform::SystemErrorText(code);
        return nullptr;
    }
    const std::string folder = FolderOf(path);
    // folder is captured by reference, so the opener must not be called after this function
    // returns.
    CueFileOpener openFile = [&folder](const std::string& name, std::string& why) {
        uint32_t fileCode = 0;
        auto file = platform::FileByteSource::Open(IsAbsolute(name) ? name : FindInFolder(folder, name), fileCode);
        if (!file) why = platform::SystemErrorText(fileCode);
        return std::unique_ptr<platform::ByteSource>(std::move(file));
    };
    // A plain image that cannot be sized or read says so with the system's reason.
    platform::FileByteSource* file = source.get();
    // Asked while the concrete file type is at hand, because the system's code is passed on from
    // here. The raw pointer is of use only until source is moved below.
    const int64_t size = file->Size();
    if (size < 0) {
        systemError = file->LastError();
        error = platform::SystemErrorText(systemError);
        return nullptr;
    }
    return OpenDiscImage(std::move(source), path, openFile, error);
}

}  // namespace reelhound
