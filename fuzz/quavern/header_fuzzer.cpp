// Any bytes after a header's magic word read as that headed format (VAG, VAGi or SS2, picked
// when built): the header parser on the probe identification hands it, then the whole stream.
#include <cstddef>
#include <cstdint>

#include "fuzz/quavern/fuzz_input.h"

using namespace quavern;

namespace {

#if defined(QUAVERN_FUZZ_VAGI)
constexpr const char* kTag = "VAGi";
int64_t fuzzFileSize = -1;  // the VAGi parser also reads the file's size
ReadStatus kParse(AudioStreamDesc& desc, const uint8_t* head) { return ParseVagiHeader(desc, head, fuzzFileSize); }
#elif defined(QUAVERN_FUZZ_SS2)
constexpr const char* kTag = "SShd";
constexpr auto kParse = ParseSs2Header;
#else
constexpr const char* kTag = "VAGp";
constexpr auto kParse = ParseVagHeader;
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes = fuzz::WithTag(data, size, 0, kTag);
    fuzz::MemoryInput input("in.bin", bytes.data(), bytes.size());
    uint8_t head[kHeaderProbeSize];
    fuzz::Probe(bytes, head);
    AudioStreamDesc desc = input.Desc();
#if defined(QUAVERN_FUZZ_VAGI)
    fuzzFileSize = static_cast<int64_t>(bytes.size());
#endif
    if (const ReadStatus status = kParse(desc, head); !status.ok()) {
        if (status.error != ReadError::Refused || status.message.empty()) __builtin_trap();  // says why
        return 0;
    }
    if (desc.dataOffset < 0 || desc.dataSize < 0) __builtin_trap();  // channel counts meet the reader's check
    fuzz::ReadWholeStream(desc);
    return 0;
}
