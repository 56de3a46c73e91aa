/*
 * Answers questions about whole files for both memory and disk paths. Memory paths are looked up
 * in the store; others go through PathOf to std::filesystem.
 */
#include <filesystem>
#include <system_error>

#include "platform/memory_files.h"
#include "platform/path_text.h"
#include "platform/system.h"

namespace platform {

namespace fs = std::filesystem;

int64_t FileSizeOf(const std::string& path) {
    if (MemoryFiles::IsMemoryPath(path)) {
        std::shared_ptr<MemoryFile> file = MemoryFiles::Find(path);
        return file ? static_cast<int64_t>(file->bytes.size()) : -1;
    }
    std::error_code ec;
    auto size = fs::file_size(PathOf(path), ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

bool FileExists(const std::string& path) {
    if (MemoryFiles::IsMemoryPath(path)) return MemoryFiles::Find(path) != nullptr;
    std::error_code ec;
    // The error_code form reports a missing file as false instead of throwing; a folder is false
    // too.
    return fs::is_regular_file(PathOf(path), ec);
}

bool MakeDirectories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(PathOf(path), ec);
    // An error does not matter if the folder is there afterwards.
    return !ec || fs::is_directory(PathOf(path));
}

bool SameFile(const std::string& a, const std::string& b) {
    // A memory path and a disk path never match, and equal spelling counts only while the file
    // exists.
    if (MemoryFiles::IsMemoryPath(a) || MemoryFiles::IsMemoryPath(b)) return a == b && MemoryFiles::Find(a) != nullptr;
    std::error_code ec;
    bool same = fs::equivalent(PathOf(a), PathOf(b), ec);
    return !ec && same;
}

}  // namespace platform
