/*
 * Saves the bytes an in-place change is about to overwrite and can put them back. The writer
 * copies each run from the image into a ".part" file, closes it and only then renames it. The
 * restorer walks the journal once to check every run and keep its position, then a second time to
 * copy. Both directions share CopyRun, which relies on its caller having positioned the two files.
 */
#include "reelhound/replace/undo_journal.h"

#include <algorithm>
#include <cstring>

#include "media/byte_order.h"
#include "platform/file.h"
#include "platform/system.h"
#include "reelhound/replace/sector_editor.h"

namespace reelhound::replace {

namespace {

constexpr char kMagic[] = "RHUNDO01";
// Leaves out the terminating zero that the array kMagic holds as its ninth byte.
constexpr size_t kMagicBytes = 8;
constexpr size_t kChunk = 4 << 20;

// The low half goes first: 0x0000000100000002 is stored as 02 00 00 00 01 00 00 00.
void PutLe64(uint8_t* p, uint64_t v) {
    media::PutLe32(p, static_cast<uint32_t>(v));
    media::PutLe32(p + 4, static_cast<uint32_t>(v >> 32));
}

// Keeps asking, because one Read may give fewer bytes than wanted. The end of the file before size
// bytes is a failure just like a read error; size 0 succeeds without reading.
bool ReadAll(platform::File& file, void* dest, int64_t size) {
    auto* bytes = static_cast<uint8_t*>(dest);
    int64_t got = 0;
    while (got < size) {
        const int64_t n = file.Read(bytes + got, static_cast<size_t>(size - got));
        if (n <= 0) return false;
        got += n;
    }
    return true;
}

// Copies length bytes from in (at its position) to out (at its position) in chunks.
bool CopyRun(platform::File& in, platform::File& out, int64_t length, std::vector<uint8_t>& buffer, bool& readFailed) {
    while (length > 0) {
        // The last piece is what is left: with a 4 MiB buffer, a run of 10 MiB goes as 4, 4 and 2.
        const int64_t take = std::min<int64_t>(length, static_cast<int64_t>(buffer.size()));
        // Tells the caller which of the two files holds the error: true for the one read, false
        // for the one written.
        readFailed = !ReadAll(in, buffer.data(), take);
        if (readFailed || !out.Write(buffer.data(), static_cast<size_t>(take))) return false;
        length -= take;
    }
    return true;
}

bool WriteJournalFile(const std::string& dataPath, const std::vector<ByteRun>& runs, const std::string& partPath,
                      std::string& error) {
    platform::File image, journal;
    if (!image.Open(dataPath, platform::OpenMode::Read)) {
        error = FileFailure("the image cannot be opened", image.LastError());
        return false;
    }
    if (!journal.Open(partPath, platform::OpenMode::CreateWrite)) {
        error = FileFailure("the copy of the old sectors cannot be created: " + partPath, journal.LastError());
        return false;
    }
    uint8_t header[kMagicBytes + 12];
    std::memcpy(header, kMagic, kMagicBytes);
    PutLe64(header + 8, static_cast<uint64_t>(image.Size()));
    media::PutLe32(header + 16, static_cast<uint32_t>(runs.size()));
    bool ok = journal.Write(header, sizeof header);
    std::vector<uint8_t> buffer(kChunk);
    bool readFailed = false;
    for (size_t i = 0; ok && i < runs.size(); ++i) {
        uint8_t place[16];
        PutLe64(place, static_cast<uint64_t>(runs[i].offset));
        PutLe64(place + 8, static_cast<uint64_t>(runs[i].length));
        // Only the image is positioned, since runs may have gaps between them; the journal is
        // written straight through.
        ok = journal.Write(place, sizeof place) && image.Seek(runs[i].offset) &&
             CopyRun(image, journal, runs[i].length, buffer, readFailed);
    }
    // A failed close counts as a failed write, so the caller does not rename a file whose last
    // bytes may be lacking.
    if (ok && journal.Close()) return true;
    error = readFailed ? FileFailure("the image cannot be read", image.LastError())
                       : FileFailure("the copy of the old sectors cannot be written: " + partPath, journal.LastError());
    return false;
}

}  // namespace

std::string JournalPath(const std::string& dataPath) {
    return dataPath + ".replace-undo";
}

bool WriteJournal(const std::string& dataPath, const std::vector<ByteRun>& runs, std::string& error) {
    const std::string journalPath = JournalPath(dataPath);
    const std::string partPath = journalPath + ".part";
    // Under its final name only when whole: a journal cut short is never taken for one.
    if (WriteJournalFile(dataPath, runs, partPath, error)) {
        if (platform::RenameFile(partPath, journalPath)) return true;
        error = FileFailure("the copy of the old sectors cannot be named " + journalPath, platform::LastSystemError());
    }
    // Reached after a failed write and after a failed rename.
    platform::RemoveFile(partPath);
    return false;
}

bool RestoreFromJournal(const std::string& dataPath, int64_t& restoredBytes, std::string& error) {
    // Set before the first return, so a failure ahead of the copying reports 0.
    restoredBytes = 0;
    const std::string journalPath = JournalPath(dataPath);
    platform::File journal, image;
    if (!journal.Open(journalPath, platform::OpenMode::Read)) {
        error = "no interrupted in-place replacement to undo: " + journalPath + " is not there";
        return false;
    }
    const int64_t journalSize = journal.Size();
    uint8_t header[kMagicBytes + 12];
    if (!ReadAll(journal, header, sizeof header) || std::memcmp(header, kMagic, kMagicBytes) != 0) {
        error = journalPath + " is not a copy of old sectors written by replace";
        return false;
    }
    if (!image.Open(dataPath, platform::OpenMode::ReadWrite)) {
        error = FileFailure("the image cannot be opened for writing", image.LastError());
        return false;
    }
    const int64_t imageSize = image.Size();
    if (static_cast<uint64_t>(imageSize) != media::GetLe64(header + 8)) {
        error = journalPath + " belongs to an image of " + std::to_string(media::GetLe64(header + 8)) +
                " bytes; this one has " + std::to_string(imageSize) + "; nothing is written";
        return false;
    }
    // Every run is checked against both files before the first byte goes back.
    const uint32_t count = media::GetLe32(header + 16);
    std::vector<std::pair<ByteRun, int64_t>> runs;  // and where its bytes are in the journal
    int64_t at = static_cast<int64_t>(sizeof header);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t place[16];
        // Leaving the loop early keeps runs shorter than count, which the test after the loop
        // reports as damage.
        if (!journal.Seek(at) || !ReadAll(journal, place, sizeof place)) break;
        const ByteRun run{static_cast<int64_t>(media::GetLe64(place)), static_cast<int64_t>(media::GetLe64(place + 8))};
        at += 16;
        // Length is compared first and then subtracted, so no sum of two stored values can
        // overflow. In an image of 1000 bytes, offset 900 with length 200 fails because 900 is
        // more than 800.
        if (run.offset < 0 || run.length < 0 || run.length > imageSize || run.offset > imageSize - run.length ||
            run.length > journalSize - at) {
            break;
        }
        runs.push_back({run, at});
        at += run.length;
    }
    // The runs must end exactly at the end of the journal: one run of 2048 bytes needs 20 + 16 +
    // 2048 = 2084.
    if (runs.size() != count || at != journalSize) {
        error = journalPath + " is damaged; nothing is written";
        return false;
    }
    std::vector<uint8_t> buffer(kChunk);
    // A failure in here may leave the image partly restored. The journal stays, and a new attempt
    // can start over, as it writes the same bytes to the same places.
    for (const auto& [run, from] : runs) {
        bool readFailed = false;
        if (!journal.Seek(from) || !image.Seek(run.offset) ||
            !CopyRun(journal, image, run.length, buffer, readFailed)) {
            error = readFailed ? FileFailure("the copy of the old sectors cannot be read", journal.LastError())
                               : FileFailure("the image cannot be written", image.LastError());
            return false;
        }
        restoredBytes += run.length;
    }
    if (!image.Close()) {
        error = FileFailure("the image cannot be written", image.LastError());
        return false;
    }
    // The journal goes only after the image has closed without error, and is closed first because
    // some systems refuse to delete an open file.
    journal.Close();
    platform::RemoveFile(journalPath);
    return true;
}

}  // namespace reelhound::replace
