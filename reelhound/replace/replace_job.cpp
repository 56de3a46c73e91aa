#include "reelhound/replace/replace_job.h"

#include <filesystem>
#include <fstream>

#include "media/ascii.h"
#include "platform/system.h"
#include "reelhound/fs/sector_source.h"
#include "reelhound/image/image_cdvd.h"
#include "reelhound/replace/image_rewriter.h"

namespace reelhound::replace {

namespace {

bool IsCuePath(const std::string& path) {
    return media::LowerAscii(std::filesystem::path(path).extension().string()) == ".cue";
}

bool ReadPlan(const ReplaceRequest& request, uint64_t newSize, ReplacementPlan& plan, std::string& error) {
    ImageCdvd cdvd(request.image);
    if (cdvd.Open() != 0) {
        error = "the image cannot be opened: " + request.image;
        return false;
    }
    fs::CdvdSectors sectors(cdvd, cdvd.SectorCount());
    bool ok = PlanReplacement(sectors, request.discPath, newSize, plan, error);
    cdvd.Close();
    return ok;
}

// The checks that need no disc access: the output names none of the inputs, the new file is there.
bool CheckFiles(const ReplaceRequest& request, const ImageLayout& layout, ReplaceResult& result, uint64_t& newSize) {
    for (const std::string& written : {result.outImage, result.outCue}) {
        if (written.empty()) continue;
        for (const std::string& input : {request.image, layout.dataPath, layout.cuePath, request.newFile}) {
            if (!input.empty() && platform::SameFile(written, input)) {
                result.error = "the output would overwrite an input: " + written;
                return false;
            }
        }
    }
    std::error_code failed;
    newSize = std::filesystem::file_size(request.newFile, failed);
    if (failed || std::filesystem::is_directory(request.newFile)) {
        result.error = "the new file cannot be read: " + request.newFile;
        return false;
    }
    return true;
}

bool WriteCue(const ImageLayout& layout, const ReplaceResult& result) {
    std::ofstream cue(result.outCue, std::ios::binary | std::ios::trunc);
    cue << CueTextNaming(layout.cueText, std::filesystem::path(result.outImage).filename().string());
    cue.close();
    return static_cast<bool>(cue);
}

}  // namespace

ReplaceResult ReplaceFile(const ReplaceRequest& request) {
    ReplaceResult result;
    ImageLayout layout;
    if (!ReadImageLayout(request.image, layout, result.error)) {
        result.error += ": " + request.image;
        return result;
    }
    result.formatName = layout.formatName;
    result.outFormat = layout.formatName;
    // From a cue sheet the copy is a .bin with its own .cue beside it; a compressed image is
    // written out uncompressed, as .iso or as .bin and .cue.
    result.outImage = request.out;
    const bool withCue = !layout.cueText.empty();
    if (layout.compressed) {
        result.uncompressed = true;
        result.outFormat = withCue ? "BIN/CUE" : "ISO";
        result.outImage = std::filesystem::path(result.outImage).replace_extension(withCue ? ".bin" : ".iso").string();
    }
    if (withCue) {
        if (IsCuePath(result.outImage)) {
            result.outImage = std::filesystem::path(result.outImage).replace_extension(".bin").string();
        }
        result.outCue = std::filesystem::path(result.outImage).replace_extension(".cue").string();
    }
    uint64_t newSize = 0;
    if (!CheckFiles(request, layout, result, newSize)) return result;
    if (!ReadPlan(request, newSize, result.plan, result.error)) return result;
    if (static_cast<int64_t>(result.plan.firstSector) + result.plan.sectorCount > layout.dataSectors) {
        result.error = result.plan.path + " lies outside the image's data track";
        return result;
    }
    if (!WriteReplacedCopy(layout, result.plan, request.newFile, result.outImage, result.error)) return result;
    if (!result.outCue.empty() && !WriteCue(layout, result)) {
        std::error_code ignored;
        std::filesystem::remove(result.outImage, ignored);
        std::filesystem::remove(result.outCue, ignored);
        result.error = "the cue sheet could not be written: " + result.outCue;
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace reelhound::replace
