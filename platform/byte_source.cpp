/*
 * Serves reads at a given offset from a file or from a byte vector, with a negative offset giving
 * -1 and an offset past the end giving 0 in both.
 */
#include "platform/byte_source.h"

#include <algorithm>
#include <cstring>

namespace platform {

std::unique_ptr<FileByteSource> FileByteSource::Open(const std::string& path, uint32_t& error) {
    auto source = std::unique_ptr<FileByteSource>(new FileByteSource);
    if (!source->file_.Open(path, OpenMode::Read)) {
        error = source->file_.LastError();
        return nullptr;
    }
    error = 0;
    return source;
}

int64_t FileByteSource::Size() { return file_.Size(); }

int64_t FileByteSource::ReadAt(int64_t offset, void* dest, size_t size) {
    if (offset < 0) return -1;
    // Seek drops the file's read buffer, so it is skipped when the file already stands at offset;
    // consecutive small reads keep using that buffer.
    if (file_.Position() != offset && !file_.Seek(offset)) return -1;
    auto* out = static_cast<unsigned char*>(dest);
    size_t got = 0;
    while (got < size) {
        int64_t n = file_.Read(out + got, size - got);
        // Bytes read before a failure are still returned as a short count, which ReadExact reports
        // as false.
        if (n < 0) return got ? static_cast<int64_t>(got) : -1;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(got);
}

int64_t MemoryByteSource::ReadAt(int64_t offset, void* dest, size_t size) {
    if (offset < 0) return -1;
    if (offset >= static_cast<int64_t>(bytes_.size())) return 0;
    // With 5000 bytes, offset 4996 and size 8 this is min(8, 4) = 4.
    size_t n = std::min(size, bytes_.size() - static_cast<size_t>(offset));
    if (n == 0) return 0;
    std::memcpy(dest, bytes_.data() + offset, n);
    return static_cast<int64_t>(n);
}

}  // namespace platform
