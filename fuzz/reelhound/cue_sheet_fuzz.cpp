// Any text read as a cue sheet, and a sheet that parses laid out over files held in memory.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/reelhound/image_fuzz_common.h"
#include "reelhound/image/bincue_image.h"
#include "reelhound/image/cue_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    reelhound::LooksLikeCueSheet(data, size);
    reelhound::CueSheet sheet;
    std::string error;
    if (!reelhound::ParseCueSheet(text, sheet, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    // Each file gets a size from its name, so layouts both fit and overrun their files.
    auto openFile = [](const std::string& name, std::string&) -> std::unique_ptr<platform::ByteSource> {
        size_t sectors = name.size() % 7 == 0 ? 0 : name.size() * 3 + static_cast<unsigned char>(name[0]) % 5;
        return std::make_unique<platform::MemoryByteSource>(std::vector<uint8_t>(sectors * 2352 + name.size() % 3, 0x5A));
    };
    auto image = reelhound::OpenCueImage(sheet, openFile, error);
    if (!image) {
        if (error.empty()) std::abort();
        return 0;
    }
    reelhound::fuzz::ReadAround(*image);
    return 0;
}
