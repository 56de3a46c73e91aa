/*
 * Implements the system services with POSIX calls, sending memory paths of removals and renames to
 * the store. Failures on disk leave their code in errno, so LastSystemError() must be asked before
 * another call changes it.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/memory_files.h"
#include "platform/system.h"

namespace platform {

std::string SystemErrorText(uint32_t code) { return std::strerror(static_cast<int>(code)); }

uint32_t LastSystemError() { return static_cast<uint32_t>(errno); }

LocalTime CurrentLocalTime() {
    timeval now {};
    gettimeofday(&now, nullptr);
    tm local {};
    localtime_r(&now.tv_sec, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1; 987654
    // microseconds become 987 milliseconds.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
            local.tm_min,         local.tm_sec,     static_cast<int>(now.tv_usec / 1000)};
}

bool MakeWritable(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    // Adds the owner's write bit and keeps the others: 0444 becomes 0644.
    return ::chmod(path.c_str(), info.st_mode | S_IWUSR) == 0;
}

bool RemoveFile(const std::string& path) {
    // An empty target means removal, and unlike Remove this tells whether the file was there.
    if (MemoryFiles::IsMemoryPath(path)) return MemoryFiles::Rename(path, "");
    return ::unlink(path.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
    if (MemoryFiles::IsMemoryPath(from) || MemoryFiles::IsMemoryPath(to)) return MemoryFiles::Rename(from, to);
    return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace platform
