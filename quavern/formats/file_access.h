#pragma once
// Positioned reads over platform::File that keep its read buffer when the position already fits,
// so walks of 16-byte reads cost no system call each; and the byte sources the readers take.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/byte_source.h"
#include "platform/file.h"

namespace quavern {

// Reads up to size bytes at offset; the bytes past the end of the file are zeroed.
// Returns the bytes really read, or -1 when the seek or read failed.
int64_t ReadAt(platform::File& file, int64_t offset, void* dest, size_t size);

// The same over any byte source: the readers' probes see zeros past the end of the input.
int64_t ReadZeroFilled(platform::ByteSource& source, int64_t offset, void* dest, size_t size);

// An already open file seen as a byte source, for the header walks that need more than the probe.
class OpenFileSource : public platform::ByteSource {
public:
    explicit OpenFileSource(platform::File& file) : file_(file) {}
    int64_t Size() override { return file_.Size(); }
    int64_t ReadAt(int64_t offset, void* dest, size_t size) override {
        return quavern::ReadAt(file_, offset, dest, size);
    }
    uint32_t LastError() const override { return file_.LastError(); }

private:
    platform::File& file_;
};

// An input file the reader opens and closes itself, read through ReadAt above.
class InputFileSource final : public platform::ByteSource {
public:
    bool Open(const std::string& path) { return file_.Open(path, platform::OpenMode::Read); }
    bool Close() { return file_.Close(); }
    int64_t Size() override { return file_.Size(); }
    int64_t ReadAt(int64_t offset, void* dest, size_t size) override {
        return quavern::ReadAt(file_, offset, dest, size);
    }
    uint32_t LastError() const override { return file_.LastError(); }

private:
    platform::File file_;
};

}  // namespace quavern
