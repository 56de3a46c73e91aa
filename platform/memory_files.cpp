/*
 * Keeps named byte vectors in one ordered map for the whole process. The map and each open File
 * share ownership of a file, so removing or replacing a name leaves the bytes with those who still
 * hold them.
 */
#include "platform/memory_files.h"

#include <map>

namespace platform {

namespace {
// Built on first use, so it is ready even for a caller that runs during static initialisation.
std::map<std::string, std::shared_ptr<MemoryFile>>& Store() {
    static std::map<std::string, std::shared_ptr<MemoryFile>> store;
    return store;
}
}  // namespace

std::shared_ptr<MemoryFile> MemoryFiles::Put(const std::string& path, std::vector<uint8_t> bytes) {
    auto file = std::make_shared<MemoryFile>();
    file->bytes = std::move(bytes);
    Store()[path] = file;
    return file;
}

namespace {
// Read when Create runs; changing it leaves files already in the store with their old capacity.
int64_t newFileCapacity = -1;
}  // namespace

std::shared_ptr<MemoryFile> MemoryFiles::Create(const std::string& path) {
    auto file = Put(path);
    file->capacity = newFileCapacity;
    return file;
}

void MemoryFiles::LimitNewFiles(int64_t capacity) { newFileCapacity = capacity; }

std::shared_ptr<MemoryFile> MemoryFiles::Find(const std::string& path) {
    auto it = Store().find(path);
    return it == Store().end() ? nullptr : it->second;
}

void MemoryFiles::Remove(const std::string& path) { Store().erase(path); }

bool MemoryFiles::Rename(const std::string& from, const std::string& to) {
    auto it = Store().find(from);
    if (it == Store().end() || (!to.empty() && !IsMemoryPath(to))) return false;
    // Held before the entry is erased, so renaming a file to its own name keeps it.
    std::shared_ptr<MemoryFile> file = it->second;
    Store().erase(it);
    if (!to.empty()) Store()[to] = std::move(file);
    return true;
}

std::vector<std::string> MemoryFiles::Names() {
    std::vector<std::string> names;
    for (const auto& entry : Store()) names.push_back(entry.first);
    return names;
}

// Searching backwards from position 0 can match only at the start of the path.
bool MemoryFiles::IsMemoryPath(const std::string& path) { return path.rfind(kMemoryPrefix, 0) == 0; }

}  // namespace platform
