#pragma once
// A text as a JSON string literal, for the programs' --json lines. Names are UTF-8 (disc file
// names, and paths on POSIX and in the Windows command lines); their characters pass unchanged.
// A byte that starts no valid UTF-8 sequence (an ISO 9660 name or a path in an 8-bit code page)
// is written as the Latin-1 character it would be, so every line is valid JSON whatever it holds.

#include <string>

namespace media {

std::string JsonQuoted(const std::string& text);

}  // namespace media
