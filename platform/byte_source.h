#pragma once
// Random-access reading of a whole input, from a file or from memory. Parsers that read what
// strangers send (disc images, their indexes and file systems) read through this, so tests and
// fuzz targets can hand them bytes without touching the disk.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"

namespace platform {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Size in bytes, or -1 when it cannot be told (LastError() then says why).
    virtual int64_t Size() = 0;
    // Reads up to size bytes at offset; returns the count read (short only at the end) or -1.
    virtual int64_t ReadAt(int64_t offset, void* dest, size_t size) = 0;
    // System error code of the last failure, 0 when none or when the source is not a file.
    virtual uint32_t LastError() const { return 0; }

    // Reads exactly size bytes at offset; false when fewer are there.
    bool ReadExact(int64_t offset, void* dest, size_t size) {
        return ReadAt(offset, dest, size) == static_cast<int64_t>(size);
    }
};

// A file opened for reading.
class FileByteSource : public ByteSource {
public:
    // nullptr when the file cannot be opened; error then holds the system's error code.
    static std::unique_ptr<FileByteSource> Open(const std::string& path, uint32_t& error);

    int64_t Size() override;
    int64_t ReadAt(int64_t offset, void* dest, size_t size) override;
    uint32_t LastError() const override { return file_.LastError(); }

private:
    File file_;
};

// Bytes held in memory (tests, fuzz targets).
class MemoryByteSource : public ByteSource {
public:
    explicit MemoryByteSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    MemoryByteSource(const uint8_t* data, size_t size) : bytes_(data, data + size) {}

    int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
    int64_t ReadAt(int64_t offset, void* dest, size_t size) override;

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace platform
