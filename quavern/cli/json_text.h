#pragma once
// A string as a JSON string literal, for the --json lines: quotes and backslashes escaped, control
// characters as \uXXXX; other bytes pass through (paths and names are UTF-8).

#include <string>

namespace quavern {

std::string JsonString(const std::string& text);

}  // namespace quavern
