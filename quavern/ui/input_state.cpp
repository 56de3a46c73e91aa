/*
 * Decides, without touching a control, how the main window reacts to a format, channel count or
 * file name. Switches over the format yield lock states and Save As choices; the extension helpers
 * keep output names and formats in step in both directions, with SaveChoiceFor as the common
 * source of each format's extension. The remaining functions word the labels and the input summary
 * from the descriptor's numbers.
 */
#include "quavern/ui/input_state.h"

#include <cstdio>
#include <iterator>

#include "quavern/formats/format_table.h"
#include "quavern/ui/ui_strings.h"

namespace quavern::ui {

InputLayout InputLayoutFor(AudioFormatId format, uint16_t channels) {
    // One channel has nothing to interleave, so mono switches the field off; more channels show
    // it, but locked to the value found in the file.
    const FieldState stereoLocked = channels == 1 ? FieldState::Off : FieldState::Locked;
    // The range check comes before the table is indexed; an id outside the table is treated as raw
    // input.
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

// Raw input stays editable because no header supplies the value; Keep leaves the field's lock as
// it stands.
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
            // Other formats have no extension of their own, so NameFollowingFormat returns names
            // unchanged for them.
            return {5, nullptr};
    }
}

namespace {

// Where the extension of the last path part begins (at its dot), or npos.
size_t ExtensionDot(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t separator = path.find_last_of("\\/:");
    // A dot before the last separator belongs to a folder: "a.b\song" has no extension, while
    // "a.b\song.wav" has one.
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return std::string::npos;
    return dot;
}

std::string LowerExtension(const std::string& path) {
    const size_t dot = ExtensionDot(path);
    std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
    for (char& ch : extension) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return extension;
}

bool IsOutputExtension(const std::string& extension) {
    return extension == "wav" || extension == "ss2" || extension == "vag" || extension == "raw";
}

}  // namespace

std::string NameFollowingFormat(const std::string& path, AudioFormatId format) {
    const char* wanted = SaveChoiceFor(format).extension;
    if (wanted == nullptr || path.empty()) return path;
    const std::string extension = LowerExtension(path);
    if (extension == wanted) return path;
    const size_t dot = ExtensionDot(path);
    if (dot == std::string::npos) return path + "." + wanted;
    // Only a known output extension is exchanged: for VAG, "song.wav" becomes "song.vag", but
    // "song.bak" stays as it is.
    if (!IsOutputExtension(extension)) return path;
    return path.substr(0, dot + 1) + wanted;
}

AudioFormatId FormatForName(const std::string& path, AudioFormatId current) {
    const std::string extension = LowerExtension(path);
    const char* now = SaveChoiceFor(current).extension;
    // Formats sharing an extension are not switched: with SS2 PCM current, "song.ss2" keeps it,
    // although the same name chooses SS2 ADPCM when WAV is current.
    if (!IsOutputExtension(extension) || (now != nullptr && extension == now)) return current;
    if (extension == "wav") return FMT_WAV;
    if (extension == "ss2") return FMT_SS2_ADPCM;
    if (extension == "vag") return FMT_VAG;
    return FMT_RAW_PCM;
}

std::string SuggestedOutputName(const std::string& inputTitle, AudioFormatId format) {
    const size_t dot = ExtensionDot(inputTitle);
    const std::string base = dot == std::string::npos ? inputTitle : inputTitle.substr(0, dot);
    const char* extension = SaveChoiceFor(format).extension;
    return extension == nullptr || base.empty() ? base : base + "." + extension;
}

namespace {

// Sample frames of one channel in the stream's audio bytes.
int64_t FramesOf(const AudioStreamDesc& in) {
    if (in.dataSize <= 0) return 0;
    // An ADPCM block of 16 bytes holds 28 samples of one channel: 32000 stereo bytes are 2000
    // blocks, 56000 samples and so 28000 frames.
    if (IsAdpcmFormat(in.format)) return in.dataSize / 16 * 28 / in.channels;
    const int64_t sampleBytes = in.format == FMT_WAV ? StoredSampleBytes(in.storedSample) : 2;
    return in.dataSize / (sampleBytes * in.channels);
}

std::string SizeText(int64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes < 0 ? 0 : bytes) + " bytes";
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024.0;
    size_t unit = 0;
    // 1023.96 KB shows as 1.0 MB, not as 1024.0 KB.
    while (unit + 1 < std::size(kUnits) && value * 10.0 + 0.5 >= 10240.0) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

}  // namespace

std::string InputSummaryText(const AudioStreamDesc& in, int64_t fileBytes) {
    if (in.frequency <= 0 || in.channels == 0) return {};
    // Multiplying before dividing keeps the tenths: 600000 frames at 48000 Hz give 125, printed
    // below as 0 minutes, 12 seconds and 5 tenths. The check above keeps both divisors from being
    // zero.
    const int64_t tenths = FramesOf(in) * 10 / in.frequency;
    char time[48];
    std::snprintf(time, sizeof time, "%lld:%02lld.%lld", static_cast<long long>(tenths / 600),
                  static_cast<long long>(tenths % 600 / 10), static_cast<long long>(tenths % 10));
    return std::string(time) + ", " + SizeText(fileBytes);
}

std::string StreamIdText(uint16_t id) {
    char text[8];
    // The precision is a minimum: 5 gives "05", but 0x1A5 gives "1A5". Four digits, the most a
    // 16-bit id needs, fit the buffer.
    std::snprintf(text, sizeof text, "%.2X", static_cast<unsigned>(id));
    return text;
}

}  // namespace quavern::ui
