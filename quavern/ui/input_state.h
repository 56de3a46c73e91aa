#pragma once
// The decisions of the main window that depend only on the descriptors: which input controls are
// locked or switched off for a detected format, how the output follows the input, and what a
// change of output format or channel count does. The window applies them to its controls.

#include <cstdint>
#include <string>

#include "quavern/formats/audio_stream_desc.h"

namespace quavern::ui {

enum class FieldState { Off, Locked, Editable };

struct InputLayout {
    bool formatLocked;
    bool frequencyLocked;
    bool samplesLocked;
    bool channelsLocked;
    FieldState interleave;  // label, field and unit together
    FieldState offset;
    bool streamOn;          // label and list together
};

InputLayout InputLayoutFor(AudioFormatId format, uint16_t channels);

// Whether the output interleave trio is shown for a format and channel count.
bool OutputInterleaveShown(AudioFormatId format, uint16_t channels);

enum class LockChange { Lock, Unlock, Keep };
// What a committed stereo channel count does to the interleave field's lock.
LockChange InputInterleaveLockAfterChannels(AudioFormatId format);
LockChange OutputInterleaveLockAfterChannels(AudioFormatId format);

// "(Mono)", "(Stereo)" or nothing.
const char* ChannelsLabelText(uint32_t channels);

// The Save As dialog's first filter (1-based) and default extension for an output format.
struct SaveChoice {
    unsigned filterIndex;
    const char* extension;  // nullptr: none
};
SaveChoice SaveChoiceFor(AudioFormatId format);

// Output names and formats agree: a name ending in another output format's extension (.wav, .ss2,
// .vag, .raw) or in none takes the format's; a name the user gave some other extension keeps it.
std::string NameFollowingFormat(const std::string& path, AudioFormatId format);
// The output format a name's extension asks for: current when the extension fits it or is none of
// the output extensions; else WAV, SS2 ADPCM, VAG or raw PCM.
AudioFormatId FormatForName(const std::string& path, AudioFormatId current);
// Save As's first name: the input's file name with the output format's extension.
std::string SuggestedOutputName(const std::string& inputTitle, AudioFormatId format);

// How long the input plays and how big its file is, "0:12.5, 1.2 MB": minutes, seconds and
// tenths (cut, not rounded) of the stream's audio, then the file's size in bytes, KB, MB or GB
// (1024 each) with one decimal. Empty without audio (no frequency or channels).
std::string InputSummaryText(const AudioStreamDesc& in, int64_t fileBytes);

// The stream selector's text for an id: two upper-case hexadecimal digits.
std::string StreamIdText(uint16_t id);

}  // namespace quavern::ui
