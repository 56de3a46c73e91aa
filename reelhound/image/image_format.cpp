#include "reelhound/image/image_format.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/system.h"
#include "reelhound/core/cdvd.h"
#include "reelhound/image/chd_image.h"
#include "reelhound/image/ciso_image.h"
#include "reelhound/image/cso_image.h"
#include "reelhound/image/cue_sheet.h"
#include "reelhound/image/iso_image.h"
#include "reelhound/image/zso_image.h"

namespace reelhound {

namespace {

// Cue sheets are a few lines; anything larger is a disc image.
constexpr int64_t kLargestCueSheet = 1 << 16;

bool NameEndsWith(const std::string& name, const char* ending) {
    size_t n = std::strlen(ending);
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != ending[i]) return false;
    }
    return true;
}

bool ReadCueText(platform::ByteSource& source, std::string& text) {
    int64_t size = source.Size();
    if (size <= 0 || size > kLargestCueSheet) return false;
    text.resize(static_cast<size_t>(size));
    return source.ReadExact(0, text.data(), text.size()) &&
           LooksLikeCueSheet(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool IsAbsolute(const std::string& name) {
    return (!name.empty() && (name[0] == '/' || name[0] == '\\')) ||
           (name.size() > 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':');
}

#ifndef _WIN32
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
#endif

// Sheets made on Windows name files with backslashes and in any letter case; on a system whose
// names are case-sensitive, the file in the sheet's folder whose name differs only in case.
std::string FindInFolder(const std::string& folder, std::string name) {
#ifndef _WIN32
    std::replace(name.begin(), name.end(), '\\', '/');
    std::error_code code;
    const std::filesystem::path wanted = std::filesystem::path(folder.empty() ? "." : folder) / name;
    if (std::filesystem::exists(wanted, code)) return wanted.string();
    const std::string lower = Lower(wanted.filename().string());
    for (const auto& entry : std::filesystem::directory_iterator(wanted.parent_path(), code)) {
        if (Lower(entry.path().filename().string()) == lower) return entry.path().string();
    }
#endif
    return folder + name;
}

}  // namespace

ImageFormatKind DetectImageFormat(platform::ByteSource& source, const std::string& name) {
    if (LooksLikeChd(source)) return ImageFormatKind::Chd;
    if (LooksLikeCiso(source, CisoKind::Cso)) return ImageFormatKind::Cso;
    if (LooksLikeCiso(source, CisoKind::Zso)) return ImageFormatKind::Zso;
    std::string text;
    if (ReadCueText(source, text)) return ImageFormatKind::Cue;
    static const uint8_t kSync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    uint8_t head[12];
    const int64_t size = source.Size();
    if (size >= kRawSectorSize && source.ReadExact(0, head, sizeof head) && std::memcmp(head, kSync, 12) == 0) {
        return ImageFormatKind::RawBin;
    }
    if (NameEndsWith(name, ".bin") && size > 0 && size % kRawSectorSize == 0 && size % kUserDataSectorSize != 0) {
        return ImageFormatKind::RawBin;
    }
    return ImageFormatKind::Iso;
}

std::unique_ptr<DiscImage> OpenDiscImage(std::unique_ptr<platform::ByteSource> source, const std::string& name,
                                         const CueFileOpener& openFile, std::string& error) {
    switch (DetectImageFormat(*source, name)) {
        case ImageFormatKind::Chd: return OpenChdImage(std::move(source), error);
        case ImageFormatKind::Cso: return OpenCsoImage(std::move(source), error);
        case ImageFormatKind::Zso: return OpenZsoImage(std::move(source), error);
        case ImageFormatKind::RawBin: return OpenRawBinImage(std::move(source), error);
        case ImageFormatKind::Cue: {
            std::string text;
            CueSheet sheet;
            if (!ReadCueText(*source, text) || !ParseCueSheet(text, sheet, error)) {
                if (error.empty()) error = "the cue sheet cannot be read";
                return nullptr;
            }
            return OpenCueImage(sheet, openFile, error);
        }
        case ImageFormatKind::Iso: break;
    }
    return OpenIsoImage(std::move(source), error);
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
    const size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    CueFileOpener openFile = [&folder](const std::string& name, std::string& why) {
        uint32_t fileCode = 0;
        auto file = platform::FileByteSource::Open(IsAbsolute(name) ? name : FindInFolder(folder, name), fileCode);
        if (!file) why = platform::SystemErrorText(fileCode);
        return std::unique_ptr<platform::ByteSource>(std::move(file));
    };
    // A plain image that cannot be sized or read says so with the system's reason.
    platform::FileByteSource* file = source.get();
    const int64_t size = file->Size();
    if (size < 0) {
        systemError = file->LastError();
        error = platform::SystemErrorText(systemError);
        return nullptr;
    }
    return OpenDiscImage(std::move(source), path, openFile, error);
}

}  // namespace reelhound
