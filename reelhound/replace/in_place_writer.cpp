/*
 * Overwrites the changed sectors inside the image, with a journal of their old bytes as the way
 * back. WriteInPlace refuses to start over an existing journal, opens both files, saves the old
 * sectors, and then lets WriteSectors read, edit and write back one block at a time. Success ends
 * with the journal's removal; failure ends with a restore from it. The journal must be complete
 * before the first image write and must outlast the last one.
 */
#include "reelhound/replace/in_place_writer.h"

#include <algorithm>
#include <vector>

#include "platform/file.h"
#include "platform/system.h"
#include "reelhound/replace/sector_editor.h"
#include "reelhound/replace/undo_journal.h"

namespace reelhound::replace {

namespace {

// Sectors per block read, edited and written back.
constexpr int64_t kBlockSectors = 1024;

bool WriteSectors(const ImageLayout& layout, const ReplacementPlan& plan, const std::vector<SectorRange>& ranges,
                  platform::File& newFile, platform::File& image, std::string& error) {
    SectorEditor editor(layout, plan, newFile);
    std::vector<uint8_t> block(static_cast<size_t>(kBlockSectors * layout.storedBytes));
    for (const SectorRange& range : ranges) {
        // Ranges come ascending and merged from ChangedSectors, which gives the editor the order
        // it needs and has it visit a sector once.
        for (int64_t first = range.first; first < range.first + range.count; first += kBlockSectors) {
            const int64_t count = std::min(kBlockSectors, range.first + range.count - first);
            const int64_t offset = layout.firstOffset + first * layout.storedBytes;
            const auto bytes = static_cast<size_t>(count * layout.storedBytes);
            if (!image.Seek(offset) || image.Read(block.data(), bytes) != static_cast<int64_t>(bytes)) {
                error = FileFailure("the image cannot be read at sector " + std::to_string(first), image.LastError());
                return false;
            }
            if (!editor.EditBlock(first, count, block.data(), error)) return false;
            // The read moved the file position past the block, so it is set back before writing.
            // Flushing here reports a failed write while its block is still known.
            if (!image.Seek(offset) || !image.Write(block.data(), bytes) || !image.Flush()) {
                error =
                    FileFailure("the image could not be written at sector " + std::to_string(first), image.LastError());
                return false;
            }
        }
    }
    if (!image.Close()) {
        error = FileFailure("the image could not be written", image.LastError());
        return false;
    }
    return true;
}

}  // namespace

bool WriteInPlace(const ImageLayout& layout, const ReplacementPlan& plan, const std::string& newFilePath,
                  std::string& error) {
    const std::string journal = JournalPath(layout.dataPath);
    // The image may hold a mix of old and new sectors now. A new journal would record that mix as
    // the old state and lose the way back.
    if (platform::FileExists(journal)) {
        error = "an earlier in-place replacement was interrupted (" + journal +
                " holds the image's old sectors); undo it first with replace --undo";
        return false;
    }
    platform::File newFile;
    if (!newFile.Open(newFilePath, platform::OpenMode::Read)) {
        error = FileFailure("the new file cannot be opened", newFile.LastError());
        return false;
    }
    const std::vector<SectorRange> ranges = ChangedSectors(plan);
    std::vector<ByteRun> runs;
    for (const SectorRange& range : ranges) {
        // Sector ranges become byte ranges of the data file: with raw sectors and firstOffset 0,
        // sectors 16 and 17 give offset 37632 and length 4704.
        runs.push_back({layout.firstOffset + range.first * layout.storedBytes, range.count * layout.storedBytes});
    }
    // Opened before the old sectors are kept: an image that cannot be written is left alone.
    platform::File image;
    if (!image.Open(layout.dataPath, platform::OpenMode::ReadWrite)) {
        error = FileFailure("the image cannot be opened for writing", image.LastError());
        return false;
    }
    // Nothing has been written to the image yet, so a failure here needs no restore.
    if (!WriteJournal(layout.dataPath, runs, error)) return false;
    const bool written = WriteSectors(layout, plan, ranges, newFile, image, error);
    // WriteSectors returns early on an error with the file still open; it is closed here before
    // the restore works on the same path.
    image.Close();
    if (written) {
        // A journal left behind would block the next in-place run, so this is reported as a
        // failure although the new sectors are in the image.
        if (!platform::RemoveFile(journal)) {
            error =
                FileFailure("the image is written but " + journal + " cannot be removed", platform::LastSystemError());
            return false;
        }
        return true;
    }
    int64_t restored = 0;
    std::string undoError;
    if (RestoreFromJournal(layout.dataPath, restored, undoError)) {
        error += "; the image's old sectors were put back";
    } else {
        error += "; its old sectors are kept in " + journal + " (" + undoError + "): run replace --undo";
    }
    return false;
}

}  // namespace reelhound::replace
