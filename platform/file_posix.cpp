/*
 * The POSIX side of File: unbuffered calls on the descriptor that OpenSystem stores in handle_. A
 * failing call leaves its errno value in lastError_ for the caller to turn into text.
 */
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"

namespace platform {

void File::RememberError() { lastError_ = static_cast<uint32_t>(errno); }

bool File::OpenSystem(const std::string& path, OpenMode mode) {
    // Keeps the descriptor from being passed on to programs started with exec.
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::Read: flags |= O_RDONLY; break;
        case OpenMode::CreateWrite: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
        // O_EXCL joins the check for an existing name and the creation into one step, so two
        // creators cannot both succeed.
        case OpenMode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
        case OpenMode::ReadWrite: flags |= O_RDWR; break;
    }
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        RememberError();
        return false;
    }
    struct stat info {};
    // A directory can be opened read-only on POSIX, so it is turned away here, before handle_ is
    // set.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        // Set by hand, since fstat succeeded and errno does not describe this refusal.
        lastError_ = EISDIR;
        return false;
    }
    handle_ = fd;
    position_ = 0;
    return true;
}

bool File::CloseSystem() {
    if (::close(static_cast<int>(handle_)) != 0) {
        RememberError();
        return false;
    }
    return true;
}

uint32_t File::NotFoundError() { return ENOENT; }
uint32_t File::ExistsError() { return EEXIST; }
uint32_t File::NegativeSeekError() { return EINVAL; }
uint32_t File::DiskFullError() { return ENOSPC; }


int64_t File::SystemRead(void* dest, size_t size) {
    for (;;) {
        ssize_t got = ::read(static_cast<int>(handle_), dest, size);
        if (got >= 0) return got;
        // A signal arrived before any data was read; nothing is lost by asking again.
        if (errno == EINTR) continue;
        RememberError();
        return -1;
    }
}

bool File::SystemWrite(const void* src, size_t size) {
    const auto* in = static_cast<const char*>(src);
    // write() may take fewer bytes than asked, so the loop goes on with the rest until all are
    // written or one call fails.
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

bool File::SystemSeek(int64_t offset) {
    if (::lseek(static_cast<int>(handle_), offset, SEEK_SET) < 0) {
        RememberError();
        return false;
    }
    return true;
}

int64_t File::SystemSize() {
    struct stat info {};
    if (::fstat(static_cast<int>(handle_), &info) != 0) {
        RememberError();
        return -1;
    }
    return info.st_size;
}

}  // namespace platform
