#include "quavern/ui/input_state.h"

#include <cstdio>

#include "quavern/formats/format_table.h"
#include "quavern/ui/ui_strings.h"

namespace quavern::ui {

InputLayout InputLayoutFor(AudioFormatId format, uint16_t channels) {
    const FieldState stereoLocked = channels == 1 ? FieldState::Off : FieldState::Locked;
    const InputKind kind = format >= 0 && format < kFormatCount ? FormatTable[format].kind : InputKind::Raw;
    switch (kind) {
        case InputKind::Wav:
            return {true, true, true, true, FieldState::Off, FieldState::Off, false};
        case InputKind::Headed:
            return {true, true, true, true, stereoLocked, FieldState::Off, false};
        case InputKind::Container:
            return {true, true, true, true, stereoLocked, FieldState::Off, true};
        case InputKind::Raw:
        default:
            return {false, false, true, false, channels == 1 ? FieldState::Off : FieldState::Editable,
                    FieldState::Editable, false};
    }
}

bool OutputInterleaveShown(AudioFormatId format, uint16_t channels) {
    if (format == FMT_WAV) return false;
    return channels != 1;
}

LockChange InputInterleaveLockAfterChannels(AudioFormatId format) {
    switch (format) {
        case FMT_RAW_PCM:
        case FMT_RAW_ADPCM:
            return LockChange::Unlock;
        case FMT_VAS:
        case FMT_STZ:
            return LockChange::Keep;
        default:
            return LockChange::Lock;
    }
}

LockChange OutputInterleaveLockAfterChannels(AudioFormatId format) {
    switch (format) {
        case FMT_WAV:
        case FMT_SS2_PCM:
        case FMT_SS2_ADPCM:
        case FMT_VAG:
            return LockChange::Lock;
        case FMT_RAW_PCM:
        case FMT_RAW_ADPCM:
            return LockChange::Unlock;
        default:
            return LockChange::Keep;
    }
}

const char* ChannelsLabelText(uint32_t channels) {
    if (channels == 1) return kMono;
    if (channels == 2) return kStereo;
    return "";
}

SaveChoice SaveChoiceFor(AudioFormatId format) {
    switch (format) {
        case FMT_WAV:
            return {1, "wav"};
        case FMT_SS2_PCM:
        case FMT_SS2_ADPCM:
            return {2, "ss2"};
        case FMT_VAG:
            return {3, "vag"};
        case FMT_RAW_PCM:
        case FMT_RAW_ADPCM:
            return {4, "raw"};
        default:
            return {5, nullptr};
    }
}

std::string StreamIdText(uint16_t id) {
    char text[8];
    std::snprintf(text, sizeof text, "%.2X", static_cast<unsigned>(id));
    return text;
}

}  // namespace quavern::ui
