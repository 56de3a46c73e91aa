/*
 * Runs a replacement from the request to the finished files, or undoes an in-place one.
 * ReplaceFile reads the layout and then either hands over to ReplaceInPlace or settles the output
 * names for a copy. Both routes run CheckFiles and then PlanWithinTrack before a writer is called,
 * and one ReplaceResult is filled along the way, with ok set at the very end. The output names
 * must be final before CheckFiles, because it compares them with the inputs.
 */
#include "reelhound/replace/replace_job.h"

#include <filesystem>

#include "media/ascii.h"
#include "platform/path_text.h"
#include "platform/system.h"
#include "reelhound/fs/sector_source.h"
#include "reelhound/image/image_cdvd.h"
#include "platform/file.h"
#include "reelhound/replace/image_rewriter.h"
#include "reelhound/replace/sector_editor.h"
#include "reelhound/replace/in_place_writer.h"
#include "reelhound/replace/undo_journal.h"

namespace reelhound::replace {

namespace {

// The extension is lowered first, so "GAME.CUE" counts as well.
bool IsCuePath(const std::string& path) {
    return media::LowerAscii(platform::TextOf(platform::PathOf(path).extension())) == ".cue";
}

bool ReadPlan(const ReplaceRequest& request, uint64_t newSize, ReplacementPlan& plan, std::string& error) {
    ImageCdvd cdvd(request.image);
    // The plan is read through request.image, which may be a cue sheet or a compressed image, and
    // not through layout.dataPath. The reader is closed again before the image is written.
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
    // In place, the output is the data file by design, so the loop below skips it; the new file is
    // the one input that must still differ from it.
    if (request.inPlace && platform::SameFile(request.newFile, layout.dataPath)) {
        result.error = "the new file is the image itself: " + request.newFile;
        return false;
    }
    for (const std::string& written : {request.inPlace ? std::string() : result.outImage, result.outCue}) {
        if (written.empty()) continue;
        // For a cue sheet, request.image and layout.dataPath are different files, and overwriting
        // either would destroy the source. SameFile is used because two spellings of a path can
        // name one file.
        for (const std::string& input : {request.image, layout.dataPath, layout.cuePath, request.newFile}) {
            if (!input.empty() && platform::SameFile(written, input)) {
                result.error = "the output would overwrite an input: " + written;
                return false;
            }
        }
    }
    std::error_code failed;
    newSize = std::filesystem::file_size(platform::PathOf(request.newFile), failed);
    // What file_size does for a directory depends on the system, so directories are ruled out
    // separately.
    if (failed || std::filesystem::is_directory(platform::PathOf(request.newFile))) {
        result.error = "the new file cannot be read: " + request.newFile;
        return false;
    }
    return true;
}

// False with the system's error code when the cue sheet cannot be written.
bool WriteCue(const ImageLayout& layout, const ReplaceResult& result, uint32_t& systemError) {
    // The sheet names the .bin without its folder, so the pair can be moved together.
    const std::string text = CueTextNaming(layout.cueText, platform::TextOf(platform::PathOf(result.outImage).filename()));
    platform::File cue;
    if (cue.Open(result.outCue, platform::OpenMode::CreateWrite) && cue.Write(text.data(), text.size()) && cue.Close()) {
        return true;
    }
    systemError = cue.LastError();
    return false;
}

bool PlanWithinTrack(const ReplaceRequest& request, const ImageLayout& layout, uint64_t newSize, ReplaceResult& result) {
    if (!ReadPlan(request, newSize, result.plan, result.error)) return false;
    // Widened to 64 bits so the sum cannot wrap. The end is exclusive: sectors 100 to 149 fit a
    // track of 150 sectors but not one of 149.
    if (static_cast<int64_t>(result.plan.firstSector) + result.plan.sectorCount > layout.dataSectors) {
        result.error = result.plan.path + " lies outside the image's data track";
        return false;
    }
    return true;
}

ReplaceResult ReplaceInPlace(const ReplaceRequest& request, const ImageLayout& layout, ReplaceResult& result) {
    // The sectors of a compressed image are reached through a reader that gives them uncompressed,
    // so there is no plain sector offset in the file to write to.
    if (layout.compressed) {
        result.error = "a " + layout.formatName + " image cannot be changed in place (only ISO and BIN): " + request.image;
        return result;
    }
    result.outImage = layout.dataPath;
    uint64_t newSize = 0;
    if (!CheckFiles(request, layout, result, newSize) || !PlanWithinTrack(request, layout, newSize, result)) {
        return result;
    }
    result.ok = WriteInPlace(layout, result.plan, request.newFile, result.error);
    return result;
}

}  // namespace

// The layout is read first because the journal belongs to the data file: for a cue sheet that is
// the .bin it names, not the sheet.
UndoResult UndoInPlaceReplacement(const std::string& image) {
    UndoResult result;
    ImageLayout layout;
    if (!ReadImageLayout(image, layout, result.error)) {
        result.error += ": " + image;
        return result;
    }
    if (layout.compressed) {
        result.error = "a " + layout.formatName + " image is never changed in place: " + image;
        return result;
    }
    result.dataPath = layout.dataPath;
    result.ok = RestoreFromJournal(layout.dataPath, result.restoredBytes, result.error);
    return result;
}

ReplaceResult ReplaceFile(const ReplaceRequest& request) {
    ReplaceResult result;
    ImageLayout layout;
    if (!ReadImageLayout(request.image, layout, result.error)) {
        result.error += ": " + request.image;
        return result;
    }
    result.formatName = layout.formatName;
    result.outFormat = layout.formatName;
    if (request.inPlace) return ReplaceInPlace(request, layout, result);
    // From a cue sheet the copy is a .bin with its own .cue beside it; a compressed image is
    // written out uncompressed, as .iso or as .bin and .cue.
    result.outImage = request.out;
    // The text decides, not cuePath: a compressed image of raw sectors has no sheet of its own but
    // gets a made one, and its .bin needs it.
    const bool withCue = !layout.cueText.empty();
    if (layout.compressed) {
        result.uncompressed = true;
        result.outFormat = withCue ? "BIN/CUE" : "ISO";
        // The requested extension gives way to what is really written: "copy.cso" becomes
        // "copy.iso", or "copy.bin" when there is a cue sheet.
        result.outImage = platform::TextOf(platform::PathOf(result.outImage).replace_extension(withCue ? ".bin" : ".iso"));
    }
    if (withCue) {
        // When the request names "copy.cue", the sectors go to "copy.bin" and the sheet takes the
        // requested name. Without this, both outputs would have the same path.
        if (IsCuePath(result.outImage)) {
            result.outImage = platform::TextOf(platform::PathOf(result.outImage).replace_extension(".bin"));
        }
        result.outCue = platform::TextOf(platform::PathOf(result.outImage).replace_extension(".cue"));
    }
    uint64_t newSize = 0;
    if (!CheckFiles(request, layout, result, newSize)) return result;
    if (!PlanWithinTrack(request, layout, newSize, result)) return result;
    if (!WriteReplacedCopy(layout, result.plan, request.newFile, result.outImage, result.error)) return result;
    uint32_t cueError = 0;
    // The sheet comes last, once the .bin it names is complete. If it fails, both files are
    // removed so that no half of the pair remains; errors of the removal are ignored to keep the
    // first failure as the message.
    if (!result.outCue.empty() && !WriteCue(layout, result, cueError)) {
        std::error_code ignored;
        std::filesystem::remove(platform::PathOf(result.outImage), ignored);
        std::filesystem::remove(platform::PathOf(result.outCue), ignored);
        result.error = FileFailure("the cue sheet could not be written: " + result.outCue, cueError);
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace reelhound::replace
