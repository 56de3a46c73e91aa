#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"

namespace platform {

void File::RememberError() { lastError_ = static_cast<uint32_t>(errno); }

bool File::Open(const std::string& path, OpenMode mode) {
    Close();
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::Read: flags |= O_RDONLY; break;
        case OpenMode::CreateWrite: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
        case OpenMode::ReadWrite: flags |= O_RDWR; break;
    }
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        RememberError();
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        lastError_ = EISDIR;
        return false;
    }
    handle_ = fd;
    position_ = 0;
    return true;
}

bool File::Close() {
    if (!IsOpen()) return true;
    bool ok = FlushWrites();
    if (::close(static_cast<int>(handle_)) != 0 && ok) {
        RememberError();
        ok = false;
    }
    handle_ = -1;
    DropReadBuffer();
    return ok;
}

int64_t File::RawRead(void* dest, size_t size) {
    for (;;) {
        ssize_t got = ::read(static_cast<int>(handle_), dest, size);
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        RememberError();
        return -1;
    }
}

bool File::RawWrite(const void* src, size_t size) {
    const auto* in = static_cast<const char*>(src);
    while (size) {
        ssize_t put = ::write(static_cast<int>(handle_), in, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            RememberError();
            return false;
        }
        in += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

bool File::RawSeek(int64_t offset) {
    if (::lseek(static_cast<int>(handle_), offset, SEEK_SET) < 0) {
        RememberError();
        return false;
    }
    return true;
}

int64_t File::RawSize() {
    struct stat info {};
    if (::fstat(static_cast<int>(handle_), &info) != 0) {
        RememberError();
        return -1;
    }
    return info.st_size;
}

}  // namespace platform
