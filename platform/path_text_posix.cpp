/*
 * Hands path text through unchanged, as POSIX file names are plain bytes.
 */
#include "platform/path_text.h"

namespace platform {

std::filesystem::path PathOf(const std::string& text) { return std::filesystem::path(text); }
std::string TextOf(const std::filesystem::path& path) { return path.string(); }
std::string Utf8Of(const std::string& text) { return text; }

}  // namespace platform
