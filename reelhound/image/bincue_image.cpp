/*
 * Turns a cue sheet and its files, or a lone raw .bin, into a DiscImage that is read by disc
 * sector number. Both ways in gather owned byte sources and a CueSheet and hand them to Build,
 * which lays the tracks out as a sorted list of extents, either file bytes or gaps, and renumbers
 * them so that sector 0 is the first track's INDEX 01. BinCueImage then serves a read by finding
 * the extent of a sector and copying, zeroing or rebuilding a run from it. The LooksLike functions
 * only probe a source and keep nothing.
 */
#include "reelhound/image/bincue_image.h"

#include <algorithm>
#include <cstring>

#include "media/ascii.h"
#include "media/cd_sector.h"
#include "reelhound/core/cdvd.h"

namespace reelhound {

namespace {

using media::cd::StoredSectorBytes;
using media::cd::TrackMode;

// Cue sheets are a few lines; anything larger is a disc image.
constexpr int64_t kLargestCueSheet = 1 << 16;

// The size is checked before the text is allocated, so a disc image passed in here costs no large
// read. No error message is set; the caller supplies one.
bool ReadCueText(platform::ByteSource& source, std::string& text) {
    int64_t size = source.Size();
    if (size <= 0 || size > kLargestCueSheet) return false;
    text.resize(static_cast<size_t>(size));
    return source.ReadExact(0, text.data(), text.size()) &&
           LooksLikeCueSheet(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// A run of disc sectors stored one after another in one file, or not stored at all (a gap
// of the sheet, read as zeros).
struct Extent {
    // Build first counts this from the start of the layout and shifts it later, so only the
    // extents given to BinCueImage hold final sector numbers.
    int64_t discFirst = 0;
    int64_t count = 0;
    int file = -1;  // -1: a gap
    int64_t byteOffset = 0;
    int storedSize = kRawSectorSize;
    TrackMode mode = TrackMode::Mode1Raw;
};

uint8_t TrackType(TrackMode mode) {
    switch (mode) {
        case TrackMode::Audio: return kTrackTypeAudio;
        case TrackMode::Mode2Raw: return kTrackTypeMode2;
        default: return kTrackTypeMode1;
    }
}

// Relies on extents_ being sorted by discFirst, without overlap and starting at 0, as Build makes
// them. Reads share cooked_ and the error fields, so two threads must not read from one image at
// once.
class BinCueImage : public DiscImage {
public:
    BinCueImage(std::vector<std::unique_ptr<platform::ByteSource>> files, std::vector<Extent> extents,
                std::vector<ImageTrack> tracks, SectorFormat format, int64_t sectors, const char* name)
        : files_(std::move(files)), extents_(std::move(extents)), tracks_(std::move(tracks)), format_(format),
          sectors_(sectors), name_(name), cooked_(kRawSectorSize) {}

    SectorFormat Format() const override { return format_; }
    int64_t SectorCount() const override { return sectors_; }
    std::vector<ImageTrack> Tracks() const override { return tracks_; }
    std::string ErrorText() const override { return error_; }
    const char* FormatName() const override { return name_; }
    uint32_t SystemError() const override { return systemError_; }

    bool ReadSectors(int64_t first, int64_t count, uint8_t* out) override {
        systemError_ = 0;
        // Subtracting from sectors_ rather than adding first and count keeps huge values from
        // overflowing. A count of 0 passes, even at first == sectors_.
        if (first < 0 || count < 0 || first > sectors_ || count > sectors_ - first) {
            error_ = "sector outside the image";
            return false;
        }
        const int size = SectorBytes(format_);
        while (count > 0) {
            // The last extent that starts at or before first.
            auto next = std::upper_bound(extents_.begin(), extents_.end(), first,
                                         [](int64_t sector, const Extent& e) { return sector < e.discFirst; });
            if (next == extents_.begin()) {
                error_ = "sector outside the image";
                return false;
            }
            const Extent& extent = *(next - 1);
            // A read may cross extents: with an extent of 50 sectors from 100, a read of 60 at 120
            // takes 100 + 50 - 120 = 30 here and the other 30 from the next one.
            int64_t run = std::min(count, extent.discFirst + extent.count - first);
            if (run <= 0) {
                error_ = "sector outside the image";
                return false;
            }
            if (extent.file < 0) {
                std::memset(out, 0, static_cast<size_t>(run) * size);
            } else {
                platform::ByteSource& file = *files_[static_cast<size_t>(extent.file)];
                int64_t offset = extent.byteOffset + (first - extent.discFirst) * extent.storedSize;
                if (extent.storedSize == size) {
                    if (!file.ReadExact(offset, out, static_cast<size_t>(run) * size)) return ReadFailed(file);
                } else {
                    // A track storing less than whole sectors on a disc of raw sectors: build each one.
                    for (int64_t i = 0; i < run; ++i) {
                        if (!file.ReadExact(offset + i * extent.storedSize, cooked_.data(),
                                            static_cast<size_t>(extent.storedSize))) {
                            return ReadFailed(file);
                        }
                        media::cd::RawSectorFromStored(extent.mode, first + i, cooked_.data(), out + i * size);
                    }
                }
            }
            out += run * size;
            first += run;
            count -= run;
        }
        return true;
    }

private:
    // Returns false so that a failed read can report and leave in one statement; sectors copied
    // before the failure stay in out.
    bool ReadFailed(platform::ByteSource& file) {
        systemError_ = file.LastError();
        error_ = "a file of the image cannot be read";
        return false;
    }

    std::vector<std::unique_ptr<platform::ByteSource>> files_;
    std::vector<Extent> extents_;
    std::vector<ImageTrack> tracks_;
    SectorFormat format_;
    int64_t sectors_;
    const char* name_;
    std::vector<uint8_t> cooked_;
    std::string error_;
    uint32_t systemError_ = 0;
};

// The files must be in the order of sheet.files, as track.file indexes both, and the sheet needs
// at least one track for starts.front().
std::unique_ptr<DiscImage> Build(const CueSheet& sheet, std::vector<std::unique_ptr<platform::ByteSource>> files,
                                 const char* name, std::string& error) {
    std::vector<int64_t> fileSizes;
    for (auto& file : files) {
        int64_t size = file->Size();
        if (size < 0) {
            error = "a file of the image cannot be sized";
            return nullptr;
        }
        fileSizes.push_back(size);
    }
    std::vector<Extent> extents;
    std::vector<ImageTrack> tracks;
    std::vector<int64_t> starts;
    bool anyRaw = false;
    int64_t cursor = 0;
    int64_t byteOffset = 0;  // of the stored first frame of the previous track in the same file
    for (size_t i = 0; i < sheet.tracks.size(); ++i) {
        const CueTrack& track = sheet.tracks[i];
        const CueTrack* before = i > 0 ? &sheet.tracks[i - 1] : nullptr;
        const int size = StoredSectorBytes(track.mode);
        anyRaw = anyRaw || size == kRawSectorSize;
        const int64_t storedFirst = track.index0 >= 0 ? track.index0 : track.index1;
        if (before && before->file == track.file) {
            // Frames count sectors of each track's own size, one track after the other.
            int64_t beforeFirst = before->index0 >= 0 ? before->index0 : before->index1;
            // If the previous track stores 2048-byte sectors from frame 0 and this one begins at
            // frame 100, it starts at byte 204800, whatever its own sector size.
            byteOffset += (storedFirst - beforeFirst) * StoredSectorBytes(before->mode);
        } else {
            byteOffset = storedFirst * size;
        }
        int64_t storedCount;
        const CueTrack* after = i + 1 < sheet.tracks.size() ? &sheet.tracks[i + 1] : nullptr;
        if (after && after->file == track.file) {
            storedCount = (after->index0 >= 0 ? after->index0 : after->index1) - storedFirst;
        } else {
            int64_t left = fileSizes[track.file] - byteOffset;
            // The last track of a file takes the whole sectors that remain: 5000 bytes left at
            // 2048 each give 2, and the tail is dropped.
            storedCount = left > 0 ? left / size : 0;
        }
        // The INDEX 01 frame itself must be stored: INDEX 00 at 1000 and INDEX 01 at 1150 need 151
        // sectors.
        const int64_t needed = track.index1 - storedFirst + 1;
        if (storedCount < needed || byteOffset + storedCount * size > fileSizes[track.file]) {
            error = "track " + std::to_string(track.number) + " lies past the end of " + sheet.files[track.file];
            return nullptr;
        }
        if (track.pregap > 0) {
            // A gap takes disc sectors but no file bytes, so cursor moves on while byteOffset
            // stays.
            extents.push_back(Extent{cursor, track.pregap, -1, 0, size, track.mode});
            cursor += track.pregap;
        }
        extents.push_back(Extent{cursor, storedCount, static_cast<int>(track.file), byteOffset, size, track.mode});
        starts.push_back(cursor + track.index1 - storedFirst);
        cursor += storedCount;
        if (track.postgap > 0) {
            extents.push_back(Extent{cursor, track.postgap, -1, 0, size, track.mode});
            cursor += track.postgap;
        }
        // The sector fields wait until all starts are known, since a track's length depends on
        // where the next one begins.
        tracks.push_back(ImageTrack{static_cast<uint8_t>(track.number), TrackType(track.mode), 0, 0});
    }
    // Sector 0 is where track 1 begins (INDEX 01); a stored pregap before it has no sector number.
    const int64_t shift = starts.front();
    std::vector<Extent> numbered;
    for (Extent extent : extents) {
        extent.discFirst -= shift;
        if (extent.discFirst + extent.count <= 0) continue;
        if (extent.discFirst < 0) {
            // Offset and count both need the negative discFirst, so it is zeroed last. With 150
            // stored pregap sectors of 2352 bytes ahead of INDEX 01, an extent of 1000 sectors
            // moves from -150 to 0, its offset grows by 352800 and its count falls to 850.
            extent.byteOffset += -extent.discFirst * extent.storedSize;
            extent.count += extent.discFirst;
            extent.discFirst = 0;
        }
        numbered.push_back(extent);
    }
    const int64_t sectors = cursor - shift;
    for (size_t i = 0; i < tracks.size(); ++i) {
        tracks[i].startSector = starts[i] - shift;
        // A track runs to the next one's INDEX 01, so the pregap of the next track counts as part
        // of this one.
        tracks[i].sectorCount = (i + 1 < tracks.size() ? starts[i + 1] - shift : sectors) - tracks[i].startSector;
    }
    if (sectors <= 0) {
        error = "the image holds no whole sector";
        return nullptr;
    }
    // One raw track makes the whole disc raw, and ReadSectors then builds raw sectors for the
    // tracks stored shorter.
    return std::make_unique<BinCueImage>(std::move(files), std::move(numbered), std::move(tracks),
                                         anyRaw ? SectorFormat::Raw2352 : SectorFormat::UserData2048, sectors, name);
}

}  // namespace

std::unique_ptr<DiscImage> OpenCueImage(const CueSheet& sheet, const CueFileOpener& openFile, std::string& error) {
    if (sheet.tracks.empty()) {
        error = "the cue sheet has no track";
        return nullptr;
    }
    std::vector<std::unique_ptr<platform::ByteSource>> files;
    for (const std::string& name : sheet.files) {
        std::string why;
        auto file = openFile(name, why);
        if (!file) {
            error = "the cue sheet names a file that cannot be opened: " + name + (why.empty() ? "" : " (" + why + ")");
            return nullptr;
        }
        files.push_back(std::move(file));
    }
    return Build(sheet, std::move(files), "BIN/CUE", error);
}

std::unique_ptr<DiscImage> OpenRawBinImage(std::unique_ptr<platform::ByteSource> source, std::string& error) {
    if (source->Size() < kRawSectorSize) {
        error = "the image holds no whole sector";
        return nullptr;
    }
    uint8_t header[16] = {};
    CueSheet sheet;
    sheet.files.push_back("");
    CueTrack track;
    track.number = 1;
    track.index1 = 0;
    // Byte 15 of a raw data sector is its mode, after 12 sync bytes and a 3-byte address. A failed
    // read falls back to mode 1 here.
    track.mode = source->ReadExact(0, header, sizeof header) && header[15] == 2 ? TrackMode::Mode2Raw : TrackMode::Mode1Raw;
    sheet.tracks.push_back(track);
    std::vector<std::unique_ptr<platform::ByteSource>> files;
    files.push_back(std::move(source));
    return Build(sheet, std::move(files), "BIN", error);
}

bool LooksLikeRawBin(platform::ByteSource& source, const std::string& name) {
    uint8_t head[12];
    const int64_t size = source.Size();
    if (size >= kRawSectorSize && source.ReadExact(0, head, sizeof head) &&
        std::memcmp(head, media::cd::kSync.data(), sizeof head) == 0) {
        return true;
    }
    // Sizes that fit both are left out as ambiguous: 128 raw sectors are 301056 bytes, which is
    // also 147 sectors of 2048.
    return media::EndsWithLowerAscii(name, ".bin") && size > 0 && size % kRawSectorSize == 0 &&
           size % kUserDataSectorSize != 0;
}

bool LooksLikeCueFile(platform::ByteSource& source) {
    std::string text;
    return ReadCueText(source, text);
}

std::unique_ptr<DiscImage> OpenCueFile(platform::ByteSource& source, const CueFileOpener& openFile, std::string& error) {
    std::string text;
    CueSheet sheet;
    if (!ReadCueText(source, text) || !ParseCueSheet(text, sheet, error)) {
        // ReadCueText leaves error alone, so this fills in a message only where the parser gave
        // none.
        if (error.empty()) error = "the cue sheet cannot be read";
        return nullptr;
    }
    return OpenCueImage(sheet, openFile, error);
}

}  // namespace reelhound
