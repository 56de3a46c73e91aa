#include <filesystem>
#include <system_error>

#include "platform/system.h"

namespace platform {

namespace fs = std::filesystem;

int64_t FileSizeOf(const std::string& path) {
    std::error_code ec;
    auto size = fs::file_size(fs::path(path), ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::path(path), ec);
}

bool MakeDirectories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(fs::path(path), ec);
    return !ec || fs::is_directory(fs::path(path));
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    bool same = fs::equivalent(fs::path(a), fs::path(b), ec);
    return !ec && same;
}

}  // namespace platform
