/*
 * Builds the literal in one pass over the bytes, between two added quotes.
 */
#include "quavern/cli/json_text.h"

#include <cstdio>

namespace quavern {

std::string JsonString(const std::string& text) {
    std::string json = "\"";
    // Unsigned, so that UTF-8 bytes from 0x80 up don't compare as below 0x20.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') json.push_back('\\');
        if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            json += escape;
        } else {
            json.push_back(static_cast<char>(c));
        }
    }
    json.push_back('"');
    return json;
}

}  // namespace quavern
