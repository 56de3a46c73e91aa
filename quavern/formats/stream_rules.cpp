/*
 * Decides whether a descriptor can be streamed, returning the first problem found as the message
 * to show. CheckStreamShape is the same test with the message shown.
 */
#include "quavern/formats/stream_rules.h"

#include "quavern/formats/format_table.h"
#include "quavern/formats/messages.h"

namespace quavern {

bool IsBlockInterleavedPcm(const AudioStreamDesc& desc) {
    // With 16-bit samples, an interleave of 2 is ordinary frame-by-frame stereo, so runs start
    // above that.
    return desc.channels == 2 && desc.interleave > static_cast<uint32_t>(desc.bitsPerSample / 8);
}

std::string StreamShapeProblem(const AudioStreamDesc& desc) {
    if (desc.channels != 1 && desc.channels != 2) return msg::kUnsupportedChannels;
    if (desc.bitsPerSample != 16) return msg::kUnsupportedBits;
    if (desc.frequency <= 0 || desc.frequency > kMaxStreamFrequency) return msg::kUnsupportedFrequency;
    if (desc.format < 0 || desc.format >= kFormatCount) return msg::kUnsupportedInterleave;
    if (desc.channels == 2) {
        if (desc.interleave > kMaxInterleave || desc.interleave % 2 != 0) return msg::kUnsupportedInterleave;
        // Runs must hold whole 16-byte ADPCM blocks: 1000 is even but leaves 8 over. The lower
        // bound is what refuses 0, which passes the remainder test.
        if (IsAdpcmFormat(desc.format) && (desc.interleave < 16 || desc.interleave % 16 != 0))
            return msg::kUnsupportedInterleave;
    }
    return {};
}

bool CheckStreamShape(const AudioStreamDesc& desc, UserServices& services) {
    std::string problem = StreamShapeProblem(desc);
    if (problem.empty()) return true;
    services.ShowError(problem);
    return false;
}

}  // namespace quavern
