#pragma once
// std::filesystem paths to and from the program's own narrow strings. On Windows those are in the
// ANSI code page (UTF-8 for the command-line programs, whose manifest asks for it), which the
// standard library's narrow path conversion there does not follow: every path made from a string
// or turned back into one goes through these. On POSIX the bytes pass unchanged.

#include <filesystem>
#include <string>

namespace platform {

std::filesystem::path PathOf(const std::string& text);
std::string TextOf(const std::filesystem::path& path);

// The same text in UTF-8, for libraries whose file calls take UTF-8 on every system (FFmpeg).
std::string Utf8Of(const std::string& text);

}  // namespace platform
