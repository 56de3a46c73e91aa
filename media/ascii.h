#pragma once
// Letter case of ASCII names (extensions, cue sheet words, disc file names), blind to the
// locale: std::tolower would fold bytes above 0x7F differently per system.

#include <cstddef>
#include <string>
#include <string_view>

namespace media {

inline char ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline char ToUpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string LowerAscii(std::string text) {
    for (char& c : text) c = ToLowerAscii(c);
    return text;
}

inline std::string UpperAscii(std::string text) {
    for (char& c : text) c = ToUpperAscii(c);
    return text;
}

// True when name ends with ending, letters compared without case; ending is lower case.
inline bool EndsWithLowerAscii(std::string_view name, std::string_view ending) {
    if (name.size() < ending.size()) return false;
    const size_t start = name.size() - ending.size();
    for (size_t i = 0; i < ending.size(); ++i) {
        if (ToLowerAscii(name[start + i]) != ending[i]) return false;
    }
    return true;
}

}  // namespace media
