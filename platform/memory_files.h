#pragma once
// Files held in memory, opened through the file layer like files on disk: fuzz targets hand a
// parser its input without touching the disk, and tests inject faults a disk shows rarely (a
// full disk, a file that shrinks or vanishes while it is read).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// A path of the in-memory store: kMemoryPrefix + name.
inline constexpr char kMemoryPrefix[] = "mem:";

struct MemoryFile {
    std::vector<uint8_t> bytes;
    // Writes beyond this many bytes fail as on a full disk; negative: no limit.
    int64_t capacity = -1;
};

// The store. Tests and fuzz targets are single-threaded; the store is not locked.
class MemoryFiles {
public:
    // Adds or replaces a file; returns it so a test can change it while it is open.
    static std::shared_ptr<MemoryFile> Put(const std::string& path, std::vector<uint8_t> bytes = {});
    // A new empty file made by a writer: it gets the capacity set by LimitNewFiles.
    static std::shared_ptr<MemoryFile> Create(const std::string& path);
    // Files that writers create from now on take at most capacity bytes (negative: no limit), so
    // a test can fill the disk under a file whose name it does not know.
    static void LimitNewFiles(int64_t capacity);
    // The file under path, or nullptr.
    static std::shared_ptr<MemoryFile> Find(const std::string& path);
    // Removes it from the store; a File that has it open keeps reading what it holds.
    static void Remove(const std::string& path);
    // Moves the file at from to to (replacing what is there), or removes it when to is empty;
    // false when from is not in the store or to is not a memory path.
    static bool Rename(const std::string& from, const std::string& to);
    static bool IsMemoryPath(const std::string& path);
    // Every path in the store, in order.
    static std::vector<std::string> Names();
};

}  // namespace platform
