// Any bytes opened as a disc image by content, with every name a cue sheet gives answered by
// the same bytes, then read through the image backend as a job would.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/reelhound/image_fuzz_common.h"
#include "reelhound/image/image_cdvd.h"
#include "reelhound/image/image_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    auto openFile = [&bytes](const std::string&, std::string&) -> std::unique_ptr<platform::ByteSource> {
        return std::make_unique<platform::MemoryByteSource>(bytes);
    };
    std::optional<reelhound::ImageFormatKind> opened;
    for (const char* name : {"disc.iso", "disc.bin"}) {
        platform::MemoryByteSource probe(bytes);
        // The name decides only between ISO and raw sectors: the same format is opened once.
        const reelhound::ImageFormatKind kind = reelhound::DetectImageFormat(probe, name);
        if (opened == kind) continue;
        opened = kind;
        reelhound::ImageCdvd image([&](std::string& error) {
            return reelhound::OpenDiscImage(std::make_unique<platform::MemoryByteSource>(bytes), name, openFile, error);
        });
        if (image.Open() != 0) {
            if (image.ErrorText().empty()) std::abort();
            continue;
        }
        reelhound::CdvdTrackCount count;
        image.GetTrackCount(count);
        for (int track = count.first; track <= count.last; ++track) {
            reelhound::CdvdTrackRecord record;
            image.GetTrack(static_cast<uint8_t>(track), record);
        }
        const int64_t sectors = image.SectorCount();
        for (int64_t s : {int64_t{0}, int64_t{1}, int64_t{16}, sectors / 2, sectors - 1, sectors}) {
            if (s < 0 || s > UINT32_MAX) continue;
            for (int32_t mode : {reelhound::kCdvdModeUserData, reelhound::kCdvdModeRaw}) {
                image.ReadTrack(static_cast<uint32_t>(s), mode);
                if (image.GetBuffer() == nullptr) std::abort();
            }
        }
        image.Close();
    }
    return 0;
}
