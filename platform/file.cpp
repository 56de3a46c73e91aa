/*
 * Puts one 64 KiB buffer in front of four raw calls, which go to a memory file when memory_ is set
 * and to the system otherwise. The buffer holds unread bytes or pending writes, never both: Read
 * flushes pending writes first, and Write drops unread bytes and seeks back. position_ is where
 * the caller stands; the raw position runs ahead of it after a buffered read and lags behind it
 * while writes are pending.
 */
#include "platform/file.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {

namespace {
constexpr size_t kBufferSize = 64 * 1024;
// Differs from -1 so that IsOpen() holds for a memory file; the raw calls choose their side by
// memory_, not by this value.
constexpr intptr_t kMemoryHandle = -2;
}  // namespace

bool File::Open(const std::string& path, OpenMode mode) {
    Close();
    if (!MemoryFiles::IsMemoryPath(path)) return OpenSystem(path, mode);
    std::shared_ptr<MemoryFile> file = MemoryFiles::Find(path);
    if (file != nullptr && mode == OpenMode::CreateNew) {
        lastError_ = ExistsError();
        return false;
    }
    // Only the two creating modes add a file to the store; for Read and ReadWrite a missing file
    // stays null and ends as not found below.
    if (file == nullptr && (mode == OpenMode::CreateWrite || mode == OpenMode::CreateNew)) file = MemoryFiles::Create(path);
    if (file == nullptr) {
        lastError_ = NotFoundError();
        return false;
    }
    // Empties the shared object in place, so everyone holding this file sees it truncated, and its
    // capacity stays as it was.
    if (mode == OpenMode::CreateWrite) file->bytes.clear();
    memory_ = std::move(file);
    memoryPosition_ = 0;
    handle_ = kMemoryHandle;
    position_ = 0;
    return true;
}

bool File::Close() {
    if (!IsOpen()) return true;
    // A failed flush is remembered in ok but does not stop the closing, so the handle is released
    // either way.
    bool ok = FlushWrites();
    if (memory_ != nullptr) {
        memory_.reset();
    } else if (!CloseSystem()) {
        ok = false;
    }
    handle_ = -1;
    DropReadBuffer();
    return ok;
}

// The memory store and the system answer the same four calls.
int64_t File::RawRead(void* dest, size_t size) {
    if (memory_ == nullptr) return SystemRead(dest, size);
    // The size is taken afresh on each read because a holder of the file may shrink it while it is
    // open; a position beyond the new end reads as end of file.
    const auto stored = static_cast<int64_t>(memory_->bytes.size());
    if (memoryPosition_ >= stored) return 0;
    size_t n = std::min(size, static_cast<size_t>(stored - memoryPosition_));
    std::memcpy(dest, memory_->bytes.data() + memoryPosition_, n);
    memoryPosition_ += static_cast<int64_t>(n);
    return static_cast<int64_t>(n);
}

bool File::RawWrite(const void* src, size_t size) {
    if (memory_ == nullptr) return SystemWrite(src, size);
    // Checked before anything is copied, so a memory write is stored whole or not at all: 70000
    // bytes at position 70000 end at 140000, and a capacity of 100000 refuses them.
    int64_t end = memoryPosition_ + static_cast<int64_t>(size);
    if (memory_->capacity >= 0 && end > memory_->capacity) {
        lastError_ = DiskFullError();
        return false;
    }
    // Grows only when the write ends past the current size; a gap left by seeking beyond the end
    // is filled with zeros.
    if (end > static_cast<int64_t>(memory_->bytes.size())) memory_->bytes.resize(static_cast<size_t>(end));
    if (size) std::memcpy(memory_->bytes.data() + memoryPosition_, src, size);
    memoryPosition_ = end;
    return true;
}

bool File::RawSeek(int64_t offset) {
    if (memory_ == nullptr) return SystemSeek(offset);
    if (offset < 0) {
        lastError_ = NegativeSeekError();
        return false;
    }
    memoryPosition_ = offset;
    return true;
}

int64_t File::RawSize() {
    if (memory_ == nullptr) return SystemSize();
    return static_cast<int64_t>(memory_->bytes.size());
}

File::~File() { Close(); }

// The member initialisers have already made this object a closed file, so the Close() inside the
// assignment has nothing to do.
File::File(File&& other) noexcept { *this = std::move(other); }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        // The source is left closed, so its destructor does not close the handle that now belongs
        // here.
        handle_ = std::exchange(other.handle_, -1);
        memory_ = std::move(other.memory_);
        memoryPosition_ = other.memoryPosition_;
        position_ = other.position_;
        buffer_ = std::move(other.buffer_);
        readBegin_ = std::exchange(other.readBegin_, 0);
        readEnd_ = std::exchange(other.readEnd_, 0);
        writeFill_ = std::exchange(other.writeFill_, 0);
        lastError_ = other.lastError_;
    }
    return *this;
}

bool File::IsOpen() const { return handle_ != -1; }

int64_t File::Read(void* dest, size_t size) {
    if (!IsOpen()) return -1;
    if (writeFill_ && !FlushWrites()) return -1;
    auto* out = static_cast<unsigned char*>(dest);
    size_t done = 0;
    while (done < size) {
        // With 16 unread bytes and a request for 65552, the first round copies the 16 and the
        // second reads the other 65536 straight into dest.
        if (readBegin_ == readEnd_) {
            // Large requests bypass the buffer; small ones refill it.
            if (size - done >= kBufferSize) {
                int64_t got = RawRead(out + done, size - done);
                if (got < 0) return done ? static_cast<int64_t>(done) : -1;
                if (got == 0) break;
                done += static_cast<size_t>(got);
                position_ += got;
                continue;
            }
            if (!buffer_) buffer_ = std::make_unique_for_overwrite<unsigned char[]>(kBufferSize);
            int64_t got = RawRead(buffer_.get(), kBufferSize);
            if (got < 0) return done ? static_cast<int64_t>(done) : -1;
            if (got == 0) break;
            readBegin_ = 0;
            readEnd_ = static_cast<size_t>(got);
        }
        size_t take = std::min(size - done, readEnd_ - readBegin_);
        std::memcpy(out + done, buffer_.get() + readBegin_, take);
        readBegin_ += take;
        done += take;
        position_ += static_cast<int64_t>(take);
    }
    return static_cast<int64_t>(done);
}

bool File::Write(const void* src, size_t size) {
    if (!IsOpen()) return false;
    if (readBegin_ != readEnd_) {
        // Writing after a buffered read: put the system position back where the caller is.
        int64_t logical = position_;
        DropReadBuffer();
        if (!RawSeek(logical)) return false;
    }
    const auto* in = static_cast<const unsigned char*>(src);
    // With 65000 bytes pending, a write of 1000 would reach 66000, so the pending bytes go out
    // first and the 1000 start a fresh buffer. A buffer filled to exactly 65536 waits for the next
    // write or flush.
    if (writeFill_ + size > kBufferSize) {
        if (!FlushWrites()) return false;
        if (size >= kBufferSize) {
            if (!RawWrite(in, size)) return false;
            position_ += static_cast<int64_t>(size);
            return true;
        }
    }
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<unsigned char[]>(kBufferSize);
    std::memcpy(buffer_.get() + writeFill_, in, size);
    writeFill_ += size;
    position_ += static_cast<int64_t>(size);
    return true;
}

bool File::Seek(int64_t offset) {
    if (!IsOpen()) return false;
    if (!FlushWrites()) return false;
    DropReadBuffer();
    if (!RawSeek(offset)) return false;
    position_ = offset;
    return true;
}

int64_t File::Size() {
    if (!IsOpen()) return -1;
    if (!FlushWrites()) return -1;
    return RawSize();
}

bool File::Flush() { return IsOpen() && FlushWrites(); }

bool File::FlushWrites() {
    if (writeFill_ == 0) return true;
    // Cleared before the write, so bytes whose flush failed are not sent again by a later Close()
    // or the destructor.
    size_t pending = std::exchange(writeFill_, 0);
    return RawWrite(buffer_.get(), pending);
}

void File::DropReadBuffer() { readBegin_ = readEnd_ = 0; }

}  // namespace platform
