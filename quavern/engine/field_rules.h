#pragma once
// The rules of the value fields shared by the window and the command line: parsing, ranges, the
// two format-dependent validators, and how the output descriptor follows the input.
// Each check returns "" when the value is accepted, else the exact message to show.

#include <cstdint>
#include <string>

#include "quavern/formats/audio_stream_desc.h"
#include "quavern/formats/user_services.h"

namespace quavern {

struct FieldRule {
    const char* errorCaption;  // caption of the parse and range error boxes
    bool hex;                  // parsed as hexadecimal, else decimal
    bool ranged;
    uint32_t min, max;
};

inline constexpr FieldRule kInputFreqRule{"Input Frequency", false, true, 11025, 48000};
inline constexpr FieldRule kInputSamplesRule{"Input Samples", false, true, 16, 16};
inline constexpr FieldRule kInputChannelsRule{"Input Channels", false, true, 1, 2};
inline constexpr FieldRule kInputInterleaveRule{"Input Interleave", true, false, 0, 0};
inline constexpr FieldRule kInputHSkipRule{"Input Offset", true, false, 0, 0};
inline constexpr FieldRule kOutputFreqRule{"Output Frequency", false, true, 11025, 48000};
inline constexpr FieldRule kOutputSamplesRule{"Output Samples", false, true, 16, 16};
inline constexpr FieldRule kOutputChannelsRule{"Output Channels", false, true, 1, 2};
inline constexpr FieldRule kOutputInterleaveRule{"Output Interleave", true, false, 0, 0};

// A field's text as the field parses it: spaces skipped, unsigned 32-bit wrapping, "" gives 0.
std::string ParseFieldText(const FieldRule& rule, const std::string& text, uint32_t& value);
// The range check on the full 32-bit value.
std::string CheckFieldRange(const FieldRule& rule, uint32_t value);

// The validators of the channel and interleave fields, for the descriptor the field belongs to.
std::string ChannelsProblem(const AudioStreamDesc& desc);
std::string InterleaveProblem(const AudioStreamDesc& desc);
// The same, showing the message through services.ShowError (caption "Error").
bool ValidateChannels(const AudioStreamDesc& desc, UserServices& services);
bool ValidateInterleave(const AudioStreamDesc& desc, UserServices& services);

// The output takes over every field of the input except path and fileTitle, with the format
// mapped to a writable one.
void DeriveOutputFromInput(const AudioStreamDesc& in, AudioStreamDesc& out);
// The reaction to a new output format: VAG forces mono, leaving VAG restores a stereo input's
// two channels, ADPCM SS2/RAW get an interleave of at least 0x10.
void ApplyOutputFormat(AudioFormatId newFormat, const AudioStreamDesc& in, AudioStreamDesc& out);
// A committed header skip: dataOffset = headerSkip, dataSize = file size - dataOffset.
// Shows the file errors with their reason; an offset beyond the end of the file is refused.
bool ApplyHeaderSkip(AudioStreamDesc& in, UserServices& services);

}  // namespace quavern
