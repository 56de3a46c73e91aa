// Any bytes walked as a container of streams (PSS movie, VAS or STZ archive, picked when built),
// then the first few streams found read whole. A PSS input gets the pack and system header start
// codes identification looks for.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/quavern/fuzz_input.h"
#include "media/program_stream.h"
#include "quavern/formats/containers.h"

using namespace quavern;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto list = std::make_unique<StreamList>();
#if defined(QUAVERN_FUZZ_PSS)
    PlayerSettings settings;
    std::vector<uint8_t> bytes(data, data + size);
    static const uint8_t kSystemStart[4] = {0x00, 0x00, 0x01, media::mpeg::kSystemHeader};
    if (bytes.size() >= 5) {
        std::memcpy(bytes.data(), media::mpeg::kPackStartCode, 4);
        bytes[4] = static_cast<uint8_t>((bytes[4] & 0x3F) | 0x40);  // the MPEG-2 pack form
    }
    // The system header right after the pack and its stuffing.
    const size_t system = bytes.size() >= 14 ? 14 + (bytes[13] & 7) : 14;
    if (bytes.size() >= system + 4) std::memcpy(bytes.data() + system, kSystemStart, 4);
    fuzz::MemoryInput input("in.pss", bytes.data(), bytes.size());
#elif defined(QUAVERN_FUZZ_STZ)
    fuzz::MemoryInput input("in.stz", data, size);
#else
    fuzz::MemoryInput input("in.vas", data, size);
#endif
#if defined(QUAVERN_FUZZ_PSS)
    const ReadStatus status = ScanPssFile(*list, input.Path(), input.Title(), input.Source(), settings);
#elif defined(QUAVERN_FUZZ_STZ)
    const ReadStatus status = ScanStzFile(*list, input.Path(), input.Title(), input.Source());
#else
    const ReadStatus status = ScanVasFile(*list, input.Path(), input.Title(), input.Source());
#endif
    if (status.error == ReadError::ReadFailed) __builtin_trap();  // memory never fails to read
    if (!status.ok()) {
        if (status.message.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    if (list->count() == 0 || list->count() > kMaxStreams || list->selected >= list->count()) __builtin_trap();
    for (int s = 0; s < list->count() && s < 3; ++s) {
        const AudioStreamDesc& desc = list->streams[s];
        if (desc.dataOffset < 0 || desc.dataSize < 0) __builtin_trap();
        fuzz::ReadWholeStream(desc);
    }
    return 0;
}
