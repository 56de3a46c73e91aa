/*
 * The Windows side of File: unbuffered calls on the handle that OpenSystem stores in handle_ as an
 * integer. A failing call leaves the GetLastError() code in lastError_.
 */
#include <windows.h>

#include "platform/file.h"

namespace platform {

namespace {
HANDLE AsHandle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }
}  // namespace

void File::RememberError() { lastError_ = GetLastError(); }

bool File::OpenSystem(const std::string& path, OpenMode mode) {
    DWORD access = GENERIC_READ;
    // In every mode others may open the file for reading while it is open here, but not for
    // writing or deleting.
    DWORD share = FILE_SHARE_READ;
    DWORD disposition = OPEN_EXISTING;
    if (mode == OpenMode::CreateWrite || mode == OpenMode::CreateNew) {
        access |= GENERIC_WRITE;
        // CREATE_NEW fails when the name is taken, while CREATE_ALWAYS empties an existing file.
        disposition = mode == OpenMode::CreateNew ? CREATE_NEW : CREATE_ALWAYS;
    } else if (mode == OpenMode::ReadWrite) {
        access |= GENERIC_WRITE;
    }
    HANDLE h = CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    // INVALID_HANDLE_VALUE is -1, the same value that marks a closed File, so a valid handle is
    // not mistaken for a closed one.
    if (h == INVALID_HANDLE_VALUE) {
        RememberError();
        return false;
    }
    handle_ = reinterpret_cast<intptr_t>(h);
    position_ = 0;
    return true;
}

bool File::CloseSystem() {
    if (!CloseHandle(AsHandle(handle_))) {
        RememberError();
        return false;
    }
    return true;
}

uint32_t File::NotFoundError() { return ERROR_FILE_NOT_FOUND; }
uint32_t File::ExistsError() { return ERROR_FILE_EXISTS; }
uint32_t File::NegativeSeekError() { return ERROR_NEGATIVE_SEEK; }
uint32_t File::DiskFullError() { return ERROR_DISK_FULL; }


int64_t File::SystemRead(void* dest, size_t size) {
    auto* out = static_cast<char*>(dest);
    int64_t total = 0;
    while (size) {
        // ReadFile counts in 32 bits, so large requests go in pieces of at most 1 GiB; 4 GiB cast
        // directly to DWORD would become 0.
        DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD got = 0;
        if (!ReadFile(AsHandle(handle_), out, want, &got, nullptr)) {
            RememberError();
            // Bytes from earlier pieces are still reported when a later piece fails; -1 means that
            // nothing was read.
            return total ? total : -1;
        }
        if (got == 0) break;
        total += got;
        out += got;
        size -= got;
        // A short piece is taken as the end of the data, which saves one more call just to be told
        // 0.
        if (got < want) break;
    }
    return total;
}

bool File::SystemWrite(const void* src, size_t size) {
    const auto* in = static_cast<const char*>(src);
    while (size) {
        // Cut into pieces for the same 32-bit count as in SystemRead.
        DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD put = 0;
        if (!WriteFile(AsHandle(handle_), in, want, &put, nullptr)) {
            RememberError();
            return false;
        }
        in += put;
        size -= put;
    }
    return true;
}

bool File::SystemSeek(int64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = offset;
    if (!SetFilePointerEx(AsHandle(handle_), to, nullptr, FILE_BEGIN)) {
        RememberError();
        return false;
    }
    return true;
}

int64_t File::SystemSize() {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(AsHandle(handle_), &size)) {
        RememberError();
        return -1;
    }
    return size.QuadPart;
}

}  // namespace platform
