/*
 * Turns a single lower-cased option token into a field of ValueOptions. ApplyOptionToken deals
 * with the help words first, then splits off a two-letter key; the output type is looked up as a
 * word in the format table, while the other keys go through a row table that names the target
 * field and the number base. A field is written only after its value has parsed, so an invalid
 * token leaves an earlier setting in place.
 */
#include "quavern/engine/command_options.h"

#include "media/ascii.h"
#include "quavern/formats/format_table.h"

namespace quavern {

namespace {

// Ties a two-letter key to the ValueOptions member it fills and to its number base. A further
// numeric option needs a member there and a row in the table below.
struct ValueOptionRow {
    const char* key;
    OptionValue ValueOptions::*field;
    bool hex;
};
constexpr ValueOptionRow kValueOptionRows[] = {
    {"if", &ValueOptions::inputFrequency, false},  {"ic", &ValueOptions::inputChannels, false},
    {"ii", &ValueOptions::inputInterleave, true},  {"ih", &ValueOptions::inputHeaderSkip, true},
    {"of", &ValueOptions::outputFrequency, false}, {"oc", &ValueOptions::outputChannels, false},
    {"oi", &ValueOptions::outputInterleave, true},
};

// The table's words are upper case; tokens arrive lower-cased, so only lower case matches.
bool IsLowerWord(std::string_view text, const char* word) {
    size_t i = 0;
    for (; word[i] != '\0'; ++i) {
        if (i >= text.size()) return false;
        if (text[i] != media::ToLowerAscii(word[i])) return false;
    }
    // The text must end together with the word: a word "AB" matches "ab" but neither "a" nor
    // "abc".
    return i == text.size();
}

}  // namespace

bool ParseDecimalOption(std::string_view text, uint32_t& value, NumberOverflow overflow) {
    uint32_t v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        // With v at most 0xFFFFFFFF the 64-bit product cannot overflow, so the excess is still
        // visible here. 4294967296 is refused or wraps to 0.
        uint64_t wide = uint64_t{v} * 10u + static_cast<uint32_t>(ch - '0');
        if (overflow == NumberOverflow::Refuse && wide > 0xFFFFFFFFu) return false;
        v = static_cast<uint32_t>(wide);  // wraps in 32 bits
    }
    value = v;
    return true;
}

bool ParseHexOption(std::string_view text, uint32_t& value, NumberOverflow overflow) {
    uint32_t v = 0;
    for (char ch : text) {
        // One more digit shifts v by four bits, so anything above 0x0FFFFFFF would lose its top
        // bits. The test looks at the value and not at the length, which lets leading zeros
        // through.
        if (overflow == NumberOverflow::Refuse && v > 0x0FFFFFFFu) return false;
        uint32_t digit;
        if (ch >= '0' && ch <= '9') {
            digit = static_cast<uint32_t>(ch - '0');
        } else if (ch >= 'a' && ch <= 'f') {
            digit = static_cast<uint32_t>(ch - 'a' + 10);
        } else {
            return false;
        }
        v = v * 16u + digit;  // wraps in 32 bits
    }
    value = v;
    return true;
}

bool OutputTypeFromWord(std::string_view word, AudioFormatId& format) {
    for (int id = 0; id < kFormatCount; ++id) {
        // A format without a command-line word has a null pointer here and cannot be chosen.
        const char* known = FormatTable[id].commandLineType;
        if (known != nullptr && IsLowerWord(word, known)) {
            format = static_cast<AudioFormatId>(id);
            return true;
        }
    }
    return false;
}

OptionResult ApplyOptionToken(std::string_view token, ValueOptions& options, NumberOverflow overflow) {
    if (token == "?" || token == "h" || token == "help") return OptionResult::Help;
    // A key without a value stops here; the number parsers would accept the empty text as 0.
    if (token.size() < 3) return OptionResult::Invalid;
    const std::string_view key = token.substr(0, 2), value = token.substr(2);
    if (key == "ot") {
        AudioFormatId format;
        if (!OutputTypeFromWord(value, format)) return OptionResult::Invalid;
        options.outputType = {true, static_cast<uint32_t>(format)};
        return OptionResult::Applied;
    }
    for (const ValueOptionRow& row : kValueOptionRows) {
        if (key != row.key) continue;
        uint32_t parsed = 0;
        if (!(row.hex ? ParseHexOption(value, parsed, overflow) : ParseDecimalOption(value, parsed, overflow)))
            return OptionResult::Invalid;
        options.*row.field = {true, parsed};
        return OptionResult::Applied;
    }
    return OptionResult::Invalid;
}

}  // namespace quavern
