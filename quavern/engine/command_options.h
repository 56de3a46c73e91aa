#pragma once
// The value options both front ends read (-IF44100, -OTss2c, ...): one table of keys, the field
// each fills and its base, the output-type words and the number rules. Quavern.exe and
// quavern-cli differ only in how a token reaches here and what they do with the values.

#include <cstdint>
#include <string>
#include <string_view>

#include "quavern/formats/audio_stream_desc.h"

namespace quavern {

struct OptionValue {
    bool given = false;
    uint32_t value = 0;
};

struct ValueOptions {
    OptionValue inputFrequency, inputChannels, inputInterleave, inputHeaderSkip;
    OptionValue outputType;  // value: the AudioFormatId of the word
    OptionValue outputFrequency, outputChannels, outputInterleave;
};

enum class OptionResult { Applied, Help, Invalid };
// What a number beyond 32 bits does: the window wraps it as it always has; quavern-cli refuses
// it, since a wrapped value passes the range checks as another number.
enum class NumberOverflow { Wrap, Refuse };
// Applies one lower-cased option token (its "/" or "-" removed): "?", "h" and "help" ask for
// help, a two-letter key with its value sets that option (a later value replaces an earlier one).
OptionResult ApplyOptionToken(std::string_view token, ValueOptions& options,
                              NumberOverflow overflow = NumberOverflow::Wrap);

// Digits of the base only (hex digits arrive lower-cased), building the value in unsigned 32
// bits that wrap without notice (or, with Refuse, fail past 32 bits); value is untouched on failure.
bool ParseDecimalOption(std::string_view text, uint32_t& value, NumberOverflow overflow = NumberOverflow::Wrap);
bool ParseHexOption(std::string_view text, uint32_t& value, NumberOverflow overflow = NumberOverflow::Wrap);
// The output-type word of a writable format ("wavu", "ss2c", ... in lower case), from the format
// table's command-line words.
bool OutputTypeFromWord(std::string_view word, AudioFormatId& format);

}  // namespace quavern
