/*
 * Copies one file out of a disc image by having PlanReplacement locate its sectors and then
 * writing them in order to a new file. The image stays open through both steps and is closed on
 * either outcome.
 */
#include "reelhound/replace/disc_file_copy.h"

#include <algorithm>
#include <vector>

#include "platform/file.h"
#include "platform/system.h"
#include "reelhound/fs/sector_source.h"
#include "reelhound/image/image_cdvd.h"
#include "reelhound/replace/replacement_plan.h"

namespace reelhound::replace {

namespace {

bool CopyExtent(fs::SectorSource& disc, const ReplacementPlan& plan, const std::string& outPath, std::string& error) {
    platform::File out;
    if (!out.Open(outPath, platform::OpenMode::CreateWrite)) {
        error = "cannot create " + outPath + " (" + platform::SystemErrorText(out.LastError()) + ")";
        return false;
    }
    std::vector<uint8_t> sector(fs::kSectorSize);
    uint64_t left = plan.oldSize;
    for (uint32_t s = 0; left > 0; ++s) {
        if (!disc.ReadSector(plan.firstSector + s, sector.data())) {
            error = "the image cannot be read at sector " + std::to_string(plan.firstSector + s);
            return false;
        }
        // The last sector is cut to the file's size: with sectors of 2048 bytes, 5000 bytes are
        // written as 2048, 2048 and 904.
        const size_t take = static_cast<size_t>(std::min<uint64_t>(left, fs::kSectorSize));
        if (!out.Write(sector.data(), take)) break;
        left -= take;
    }
    // Closing is part of the success test, so a failure reported only then still fails the copy.
    // An empty file skips the loop and arrives here directly.
    if (left == 0 && out.Close()) return true;
    error = "cannot write " + outPath + " (" + platform::SystemErrorText(out.LastError()) + ")";
    return false;
}

}  // namespace

bool CopyDiscFile(const std::string& image, const std::string& discPath, const std::string& outPath, uint64_t& size,
                  std::string& error) {
    ImageCdvd cdvd(image);
    if (cdvd.Open() != 0) {
        error = "the image cannot be opened: " + image;
        return false;
    }
    fs::CdvdSectors sectors(cdvd, cdvd.SectorCount());
    ReplacementPlan plan;
    // Planned as a replacement by nothing: the file's one extent, found in either tree.
    bool ok = PlanReplacement(sectors, discPath, 0, plan, error);
    if (ok) {
        size = plan.oldSize;
        ok = CopyExtent(sectors, plan, outPath, error);
        // CopyExtent has returned, so its File object is already destroyed when the partial output
        // is removed.
        if (!ok) platform::RemoveFile(outPath);
    }
    cdvd.Close();
    return ok;
}

}  // namespace reelhound::replace
