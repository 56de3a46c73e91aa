// Any bytes after "RIFF" and "WAVE" read as a WAV file: the header probe, the whole chunk walk,
// then the samples read in the size the file declares; the input's bytes also go through the
// sample conversion of every stored size.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/quavern/fuzz_input.h"
#include "platform/file.h"
#include "quavern/formats/file_access.h"
#include "quavern/formats/wav_samples.h"

using namespace quavern;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes = fuzz::WithTag(data, size, 0, "RIFF");
    if (bytes.size() >= 12) std::memcpy(bytes.data() + 8, "WAVE", 4);
    fuzz::MemoryInput input("in.wav", bytes.data(), bytes.size());
    fuzz::QuietServices services;

    uint8_t head[kHeaderProbeSize];
    fuzz::Probe(bytes, head);
    AudioStreamDesc probed = input.Desc();
    if (!ParseWavHeader(probed, head, services) && services.errors == 0) __builtin_trap();

    platform::File file;
    if (!file.Open(input.Path(), platform::OpenMode::Read)) __builtin_trap();
    OpenFileSource source(file);
    AudioStreamDesc desc = input.Desc();
    services.errors = 0;
    if (ParseWavFile(desc, source, services)) {
        if (desc.bitsPerSample != 16) __builtin_trap();
        file.Close();
        fuzz::ReadWholeStream(desc, services);
    } else if (services.errors == 0) {
        __builtin_trap();  // a rejection always says why
    }

    static int16_t converted[1024];
    for (StoredSample kind : {SAMPLE_S16, SAMPLE_U8, SAMPLE_S24, SAMPLE_S32, SAMPLE_F32}) {
        size_t count = size / StoredSampleBytes(kind);
        if (count > 1024) count = 1024;
        ConvertStoredSamples(kind, data, count, converted);
    }
    return 0;
}
