// Any bytes after "RIFF" and "WAVE" read as a WAV file: the header probe, the whole chunk walk,
// then the samples read in the size the file declares; the input's bytes also go through the
// sample conversion of every stored size.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/quavern/fuzz_input.h"
#include "quavern/formats/wav_samples.h"

using namespace quavern;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes = fuzz::WithTag(data, size, 0, "RIFF");
    if (bytes.size() >= 12) std::memcpy(bytes.data() + 8, "WAVE", 4);
    fuzz::MemoryInput input("in.wav", bytes.data(), bytes.size());

    uint8_t head[kHeaderProbeSize];
    fuzz::Probe(bytes, head);
    AudioStreamDesc probed = input.Desc();
    if (const ReadStatus status = ParseWavHeader(probed, head); !status.ok() && status.message.empty()) __builtin_trap();

    AudioStreamDesc desc = input.Desc();
    if (const ReadStatus status = ParseWavFile(desc, input.Source()); status.ok()) {
        if (desc.bitsPerSample != 16) __builtin_trap();
        fuzz::ReadWholeStream(desc);
    } else if (status.error != ReadError::Refused || status.message.empty()) {
        __builtin_trap();  // a rejection always says why; memory never fails to read
    }

    static int16_t converted[1024];
    for (StoredSample kind : {SAMPLE_S16, SAMPLE_U8, SAMPLE_S24, SAMPLE_S32, SAMPLE_F32}) {
        size_t count = size / StoredSampleBytes(kind);
        if (count > 1024) count = 1024;
        ConvertStoredSamples(kind, data, count, converted);
    }
    return 0;
}
