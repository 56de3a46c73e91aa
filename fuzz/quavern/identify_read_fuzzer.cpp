// Arbitrary bytes as an input file: identification, then a full read of the chosen stream. The
// input lives in the file layer's memory store, so no input touches the disk.
#include <memory>
#include <string>
#include <vector>

#include "fuzz/quavern/fuzz_input.h"
#include "quavern/formats/detection.h"
#include "quavern/formats/input_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the name, so the extension-driven archive scans are reached too.
    static const char* kTitles[] = {"in.raw", "in.vas", "in.stz", "in.VAS"};
    quavern::fuzz::MemoryInput file(kTitles[size ? data[0] % 4 : 0], data, size);
    quavern::fuzz::QuietServices services;
    quavern::PlayerSettings settings;
    const auto list = std::make_unique<quavern::StreamList>();
    quavern::AudioStreamDesc input{};
    if (quavern::IdentifyInputFile(input, *list, file.Path(), file.Title(), settings, services)) {
        for (int s = 0; s < (list->count() ? list->count() : 1) && s < 4; ++s) {
            if (list->count()) input = list->streams[s];
            quavern::InputStream reader;
            if (!quavern::OpenInputStream(reader, input).ok()) continue;
            if (reader.fileChunk.size() > quavern::fuzz::kLargestWholeChunk) continue;  // zeros after the input
            std::vector<uint8_t> buffer(4096);
            while (!quavern::InputStreamFinished(reader)) quavern::ReadInputStream(reader, buffer.data(), buffer.size());
            quavern::CloseInputStream(reader);
        }
    }
    return 0;
}
