// Any bytes classified as headerless audio (PCM or ADPCM, its start and interleave guessed),
// then read as the guess says. The ADPCM probe needs 16 KiB, so inputs run to 64 KiB.
#include <cstddef>
#include <cstdint>

#include "fuzz/quavern/fuzz_input.h"
#include "quavern/formats/detection.h"

using namespace quavern;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::MemoryInput input("in.raw", data, size);
    PlayerSettings settings;
    AudioStreamDesc desc = input.Desc();
    if (!DetectRawAudio(desc, input.Source(), settings).ok()) __builtin_trap();  // memory never fails to read
    if (desc.dataOffset < 0 || desc.dataSize < 0 || desc.dataOffset + desc.dataSize > static_cast<int64_t>(size)) {
        __builtin_trap();
    }
    if (desc.format == FMT_RAW_ADPCM && (desc.interleave == 0 || desc.interleave % 16 != 0)) __builtin_trap();
    fuzz::ReadWholeStream(desc);
    return 0;
}
