/*
 * Implements the system services with Windows calls, sending memory paths of removals and renames
 * to the store. Failures on disk leave their code for GetLastError(), to be read before another
 * call replaces it.
 */
#include <windows.h>

#include "platform/memory_files.h"
#include "platform/system.h"

namespace platform {

std::string SystemErrorText(uint32_t code) {
    char* text = nullptr;
    // The system allocates the text, hence the LocalFree below; inserts such as %1 are left alone
    // because no arguments are given.
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0,
        nullptr);
    std::string result = length && text ? std::string(text, length) : std::string();
    if (text) LocalFree(text);
    return result;
}

uint32_t LastSystemError() { return GetLastError(); }

LocalTime CurrentLocalTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

bool MakeWritable(const std::string& path) {
    // This replaces the whole attribute set, so hidden and system flags go along with read-only.
    return SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL) != 0;
}

bool RemoveFile(const std::string& path) {
    if (MemoryFiles::IsMemoryPath(path)) return MemoryFiles::Rename(path, "");
    return DeleteFileA(path.c_str()) != 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
    if (MemoryFiles::IsMemoryPath(from) || MemoryFiles::IsMemoryPath(to)) return MemoryFiles::Rename(from, to);
    // Without this flag an existing target makes the move fail; a move to another volume fails
    // too, as copying is not allowed for.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace platform
