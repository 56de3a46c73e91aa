/*
 * Parses, checks and propagates the values of the stream fields. ParseFieldText turns text into a
 * number and CheckFieldRange tests it against the same FieldRule; the two Problem functions then
 * judge a whole descriptor, since their limits depend on its format. These report through a
 * message text that is empty on success, and the Validate functions show that text. The remaining
 * functions rewrite descriptors when the input, the output format or the header skip changes.
 */
#include "quavern/engine/field_rules.h"

#include <cstdio>
#include <cstring>

#include "platform/system.h"
#include "quavern/formats/format_table.h"
#include "quavern/formats/messages.h"

namespace quavern {

namespace {

std::string Format(const char* pattern, unsigned a, unsigned b = 0) {
    char text[256];
    // A pattern with a single conversion ignores b; a result longer than the buffer is cut.
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// The decimal pattern "%d" prints the values as the window does (they stay below 2^31 here).
std::string FormatSigned(const char* pattern, uint32_t a, uint32_t b = 0) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, static_cast<int>(a), static_cast<int>(b));
    return text;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string ParseFieldText(const FieldRule& rule, const std::string& text, uint32_t& value) {
    uint32_t v = 0;
    // Characters past the first 259 are ignored, and spaces are skipped anywhere, so "1 000" reads
    // as 1000. In decimal, 4294967297 wraps to 1. The caller's value is set only after every
    // character has passed.
    for (char c : text.substr(0, 259)) {
        if (c == ' ') continue;
        if (rule.hex) {
            int d = HexDigit(c);
            if (d < 0) return msg::kHexOnly;
            v = v * 16u + static_cast<uint32_t>(d);
        } else {
            if (c < '0' || c > '9') return msg::kDecimalOnly;
            v = v * 10u + static_cast<uint32_t>(c - '0');
        }
    }
    value = v;
    return {};
}

std::string CheckFieldRange(const FieldRule& rule, uint32_t value) {
    if (!rule.ranged || (value >= rule.min && value <= rule.max)) return {};
    // A rule such as 16 to 16 names the single allowed value instead of a range.
    if (rule.min == rule.max) return FormatSigned(msg::kValueCanOnlyBe, rule.min);
    return rule.hex ? Format(msg::kValueBetweenHex, rule.min, rule.max)
                    : FormatSigned(msg::kValueBetweenDec, rule.min, rule.max);
}

std::string ChannelsProblem(const AudioStreamDesc& desc) {
    if (desc.format == FMT_VAG && desc.channels != 1) return msg::kVagMonoOnly;
    return {};
}

std::string InterleaveProblem(const AudioStreamDesc& desc) {
    if (desc.format == FMT_PSS_ADPCM || desc.format == FMT_SS2_ADPCM || desc.format == FMT_VAG ||
        desc.format == FMT_RAW_ADPCM) {
        // 0 passes the multiple test and is caught by the minimum below; 8 already fails here.
        if (desc.interleave % 0x10 != 0) return msg::kAdpcmInterleaveMultiple;
        if (desc.interleave < 0x10) return msg::kAdpcmInterleaveMinimum;
    }
    // Fewer than 8 bits give a size of 0, which skips the check and avoids a division by zero.
    // With 16 bits the size is 2, so 0x11 is refused.
    unsigned sampleSize = desc.bitsPerSample / 8u;
    if (sampleSize != 0 && desc.interleave % sampleSize != 0) return Format(msg::kInterleaveMultiple, sampleSize);
    return {};
}

bool ValidateChannels(const AudioStreamDesc& desc, UserServices& services) {
    std::string problem = ChannelsProblem(desc);
    if (!problem.empty()) services.ShowError(problem);
    return problem.empty();
}

bool ValidateInterleave(const AudioStreamDesc& desc, UserServices& services) {
    std::string problem = InterleaveProblem(desc);
    if (!problem.empty()) services.ShowError(problem);
    return problem.empty();
}

void DeriveOutputFromInput(const AudioStreamDesc& in, AudioStreamDesc& out) {
    // Saved before the assignment, which would overwrite them with the input's path and title.
    std::string path = std::move(out.path), title = std::move(out.fileTitle);
    out = in;
    out.path = std::move(path);
    out.fileTitle = std::move(title);
    out.format = WritableFormatFor(in.format);
    out.storedSample = SAMPLE_S16;  // the writers write 16-bit samples whatever the input stored
}

void ApplyOutputFormat(AudioFormatId newFormat, const AudioStreamDesc& in, AudioStreamDesc& out) {
    // Two channels come back only when VAG is left. Between other formats, an output set to mono
    // stays mono even for a stereo input.
    AudioFormatId old = out.format;
    out.format = newFormat;
    if (newFormat == FMT_VAG)
        out.channels = 1;
    else if (old == FMT_VAG && in.channels == 2)
        out.channels = 2;
    // This only raises small values; one like 0x18 is kept, and InterleaveProblem rejects it.
    if ((newFormat == FMT_SS2_ADPCM || newFormat == FMT_RAW_ADPCM) && out.interleave < 0x10) out.interleave = 0x10;
}

bool ApplyHeaderSkip(AudioStreamDesc& in, UserServices& services) {
    in.dataOffset = in.headerSkip;
    int64_t size = platform::FileSizeOf(in.path);
    if (size < 0) {
        services.ShowErrorWithReason(msg::kUnableOpenInput, platform::LastSystemError());
        return false;
    }
    // Past the end there is no audio: a negative size would ask the reader for bytes that do not exist.
    if (in.dataOffset > size) {
        services.ShowError(msg::kOffsetBeyondEnd);
        return false;
    }
    // An offset exactly at the end of the file is accepted and gives a size of 0.
    in.dataSize = size - in.dataOffset;
    return true;
}

}  // namespace quavern
