/*
 * Turns text into a JSON string literal in one pass over its bytes. JsonQuoted escapes what JSON
 * forbids, copies each sequence that Utf8SequenceAt accepts, and recodes a high byte it rejects as
 * a two-byte character.
 */
#include "media/json_text.h"

#include <cstdint>
#include <cstdio>

namespace media {

namespace {

// Length of the valid UTF-8 sequence starting at text[at], or 0 (overlong forms, surrogates and
// code points past U+10FFFF are not valid).
size_t Utf8SequenceAt(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    size_t length = 0;
    uint32_t code = 0;
    // Leads 0xC0 and 0xC1 could only start overlong forms, so a two-byte sequence needs no check
    // for them below.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // E0 80 80 decodes to 0, below 0x800, so it is overlong; ED A0 80 decodes to 0xD800, a
    // surrogate.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code < 0xE000;
    return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

}  // namespace

std::string JsonQuoted(const std::string& text) {
    std::string json = "\"";
    for (size_t at = 0; at < text.size();) {
        const uint8_t c = static_cast<uint8_t>(text[at]);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            json += escaped;
        } else if (c >= 0x80) {
            if (const size_t length = Utf8SequenceAt(text, at)) {
                json.append(text, at, length);
                at += length;
                continue;
            }
            // 0xE9 becomes C3 A9. Only this one byte is consumed, so the byte after it is tested
            // afresh as a possible lead.
            json += static_cast<char>(0xC0 | (c >> 6));
            json += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            json += static_cast<char>(c);
        }
        ++at;
    }
    return json + "\"";
}

}  // namespace media
