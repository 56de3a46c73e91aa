#pragma once
// One decoding thread's own window onto an image file's stored bytes. Blocks stored one after
// another (a CHD's hunks as they are written) are then read from the file 64 KiB at a time, not
// one by one, and threads decoding different places no longer take turns moving one shared file
// position, which cost a seek and a refill of the file's buffer for nearly every hunk.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace reelhound {

class StoredWindow {
public:
    // read fills out with exactly size bytes at offset, or says it cannot.
    using ReadFunction = std::function<bool(uint64_t offset, uint8_t* out, size_t size)>;

    StoredWindow(ReadFunction read, uint64_t fileSize, size_t windowBytes = 64 * 1024)
        : read_(std::move(read)), fileSize_(fileSize), windowBytes_(windowBytes) {}

    // The size bytes at offset, valid until the next call; nullptr when they lie past the end of
    // the file or cannot be read.
    const uint8_t* Bytes(uint64_t offset, size_t size);

private:
    ReadFunction read_;
    uint64_t fileSize_;
    size_t windowBytes_;
    std::vector<uint8_t> bytes_;
    uint64_t start_ = 0;  // file offset of bytes_[0]
    size_t filled_ = 0;   // bytes of bytes_ read from there
};

}  // namespace reelhound
