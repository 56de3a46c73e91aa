#include "quavern/engine/temporary_output.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/file.h"
#include "platform/memory_files.h"
#include "platform/path_text.h"
#include "quavern/formats/audio_stream_desc.h"

namespace quavern {

// The output is made beside its final name and takes that name only once complete, so a full disk,
// a bad input or a cancel leaves a file already there as it was. The name written first is
// created here, exclusively: it was no one's file before (an OUTPUT.part of the user's included).
std::string ReserveTemporaryFor(const std::string& path) {
    if (!platform::MemoryFiles::IsMemoryPath(path)) {
        std::error_code ec;
        std::filesystem::file_status status = std::filesystem::status(platform::PathOf(path), ec);
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return path;
    }
    static std::atomic<unsigned> serial{0};
    static const unsigned run = std::random_device{}();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[40];
        std::snprintf(suffix, sizeof suffix, ".%08x-%u.part", run, serial.fetch_add(1));
        std::string candidate = path + suffix;
        // The descriptor holds 259 characters: a name with no room for the suffix is written in place.
        if (candidate.size() >= kMaxPath) return path;
        platform::File file;
        if (file.Open(candidate, platform::OpenMode::CreateNew)) {
            file.Close();
            return candidate;
        }
        if (file.LastError() != platform::File::ExistsError()) break;
    }
    return path;  // the folder takes no new file: writing in place fails with the system's reason
}

bool PathInUse(const std::string& path) {
    if (platform::MemoryFiles::IsMemoryPath(path)) return platform::MemoryFiles::Find(path) != nullptr;
    std::error_code ec;
    return std::filesystem::exists(platform::PathOf(path), ec);
}

}  // namespace quavern
