#pragma once
// Small services of the operating system the core needs besides files: the reason text of an
// error code, the local time, and a few whole-file operations.

#include <cstdint>
#include <string>

namespace platform {

// The system's own text for an error code (errno on POSIX, GetLastError() on Windows).
std::string SystemErrorText(uint32_t code);

// The error code of the last failed system call on this thread.
uint32_t LastSystemError();

struct LocalTime {
    int year, month, day;            // month 1..12
    int hour, minute, second, milliseconds;
};
LocalTime CurrentLocalTime();

// Size of the file at path, or -1 when it cannot be read.
int64_t FileSizeOf(const std::string& path);
bool FileExists(const std::string& path);
// Clears a read-only attribute so the file can be replaced; false when the file is missing.
bool MakeWritable(const std::string& path);
// Deletes a file; false (with the system's error code kept) when it cannot.
bool RemoveFile(const std::string& path);
// Renames from to to, replacing a file at to in one step; false (error code kept) when it cannot.
// Both paths in the same folder: a file written beside its final name then takes that name whole.
bool RenameFile(const std::string& from, const std::string& to);
// Creates every missing folder on the way to and including path.
bool MakeDirectories(const std::string& path);
// True when both paths name the same existing file (hard links and different spellings included;
// memory paths only when spelt alike).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace platform
