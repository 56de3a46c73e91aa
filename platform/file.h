#pragma once
// Buffered file access for the core. Failures keep the system's error code so the caller can
// show the system's reason text; small reads (16-byte chunks) are served from a buffer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/memory_files.h"

namespace platform {

enum class OpenMode {
    Read,         // existing file, read only, others may read too
    CreateWrite,  // create or truncate, read and write
    CreateNew,    // create a file no one has yet, read and write; fails when the name is taken
    ReadWrite,    // existing file, read and write
};

class File {
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;

    // Paths starting with kMemoryPrefix open a file of the in-memory store (memory_files.h).
    bool Open(const std::string& path, OpenMode mode);
    bool IsOpen() const;

    // Reads up to size bytes; returns the count read (0 at the end of the file) or -1 on failure.
    int64_t Read(void* dest, size_t size);
    // Writes all of size bytes (buffered); false on failure.
    bool Write(const void* src, size_t size);
    // Moves to an absolute offset; pending writes are flushed first.
    bool Seek(int64_t offset);
    int64_t Position() const { return position_; }
    // Size of the file including buffered writes, or -1 on failure.
    int64_t Size();
    bool Flush();
    // Flushes and closes; false when the flush or the close failed. Safe to call twice.
    bool Close();

    // System error code of the last failed call (errno or GetLastError()).
    uint32_t LastError() const { return lastError_; }
    // The code a CreateNew open fails with when the name is taken.
    static uint32_t ExistsError();

private:
    bool FlushWrites();
    void DropReadBuffer();
    int64_t RawRead(void* dest, size_t size);
    bool RawWrite(const void* src, size_t size);
    bool RawSeek(int64_t offset);
    int64_t RawSize();
    void RememberError();
    // The system's side of the file layer (file_posix.cpp, file_win32.cpp).
    bool OpenSystem(const std::string& path, OpenMode mode);
    bool CloseSystem();
    int64_t SystemRead(void* dest, size_t size);
    bool SystemWrite(const void* src, size_t size);
    bool SystemSeek(int64_t offset);
    int64_t SystemSize();
    static uint32_t DiskFullError();
    static uint32_t NotFoundError();
    static uint32_t NegativeSeekError();

    intptr_t handle_ = -1;                 // -1 closed; kMemoryHandle for a memory file
    std::shared_ptr<MemoryFile> memory_;   // the open memory file
    int64_t memoryPosition_ = 0;
    int64_t position_ = 0;         // logical position seen by the caller
    // kBufferSize bytes once first used, left unzeroed: a file read once or twice (a probe, a
    // fuzz input) would otherwise spend more on clearing it than on reading.
    std::unique_ptr<unsigned char[]> buffer_;
    size_t readBegin_ = 0, readEnd_ = 0;  // unread bytes of the read buffer
    size_t writeFill_ = 0;                // pending bytes of the write buffer
    uint32_t lastError_ = 0;
};

}  // namespace platform
