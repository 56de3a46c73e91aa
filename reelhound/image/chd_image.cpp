/*
 * Turns an opened CHD file into a DiscImage that hands out whole sectors. OpenChdImage opens the
 * file, has ReadCdTracks build a track list from the metadata, and gives both to ChdImage. An
 * empty track list is the switch between the two forms: without tracks the image is a plain run of
 * 2048-byte sectors, with tracks it is raw CD sectors. Each read then finds the bytes through the
 * file's hunks and converts them if it has to. When CHD support is not built in, just the magic
 * test and an OpenChdImage that reports an error remain.
 */
#include "reelhound/image/chd_image.h"

#include <algorithm>
#include <cstring>

#if defined(REELHOUND_HAVE_CHD)
#include <map>
#include <sstream>

#include "media/cd_sector.h"
#include "reelhound/image/chd_codecs.h"
#include "reelhound/image/chd_file.h"
#endif

namespace reelhound {

bool LooksLikeChd(platform::ByteSource& source) {
    char magic[8];
    return source.ReadExact(0, magic, sizeof magic) && std::memcmp(magic, "MComprHD", 8) == 0;
}

#if !defined(REELHOUND_HAVE_CHD)

// Still takes ownership of the source, so a caller has given it up here too, just as when the open
// fails in a build with CHD support.
std::unique_ptr<DiscImage> OpenChdImage(std::unique_ptr<platform::ByteSource>, std::string& error) {
    error = "CHD images are not supported in this build.";
    return nullptr;
}

#else

namespace {

const char kNoDisc[] = "The CHD image holds no CD or DVD (a hard disk or laserdisc image?).";
const char kBadTracks[] = "The CHD image's CD track list is damaged.";
const char kPastEnd[] = "A read past the end of the CHD image.";

using media::cd::TrackMode;

struct CdTrack {
    ImageTrack track;
    TrackMode mode = TrackMode::Mode1Raw;  // how its sectors sit in their 2448-byte frames
    // Disc and image positions are kept apart because the image pads its tracks and the disc
    // numbering does not; ReadCdSector converts one into the other.
    int64_t discStart = 0;  // first stored frame on the disc (pregap included)
    int64_t frames = 0;     // stored frames
    int64_t chdStart = 0;   // its first frame in the image
};

// Sets the type reported to callers and the stored layout together. The name must match a row
// exactly, and an unknown name returns false with the track left as it was.
bool TrackTypeFor(const std::string& type, CdTrack& track) {
    struct Row {
        const char* name;
        uint8_t type;
        TrackMode mode;
    };
    static const Row kRows[] = {
        {"MODE1", kTrackTypeMode1, TrackMode::Mode1Cooked},     {"MODE1_RAW", kTrackTypeMode1, TrackMode::Mode1Raw},
        {"MODE2", kTrackTypeMode2, TrackMode::Mode2Cooked},     {"MODE2_FORM_MIX", kTrackTypeMode2, TrackMode::Mode2Cooked},
        {"MODE2_FORM1", kTrackTypeMode2, TrackMode::Mode2Form1Cooked}, {"MODE2_RAW", kTrackTypeMode2, TrackMode::Mode2Raw},
        {"AUDIO", kTrackTypeAudio, TrackMode::Audio},
    };
    for (const Row& row : kRows) {
        if (type == row.name) {
            track.track.type = row.type;
            track.mode = row.mode;
            return true;
        }
    }
    return false;
}

// "TRACK:1 TYPE:MODE2_RAW SUBTYPE:NONE FRAMES:300 PREGAP:0 PGTYPE:MODE1 ..." as key/value pairs.
std::map<std::string, std::string> ParseTrackText(const std::vector<uint8_t>& data) {
    // The text ends at the first zero byte, or at the end of the data if there is none.
    std::string text(data.begin(), std::find(data.begin(), data.end(), 0));
    std::map<std::string, std::string> fields;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        size_t colon = word.find(':');
        // Splits at the first colon, so a value may hold further ones. Words without a colon are
        // dropped, and a repeated key keeps its last value.
        if (colon != std::string::npos) fields[word.substr(0, colon)] = word.substr(colon + 1);
    }
    return fields;
}

// Takes nothing but decimal digits, so signs, spaces and empty text fail. The limit of 12 digits
// keeps std::stoll from overflowing and throwing. When the number is above the limit, value has
// already been overwritten although the result is false.
bool ParseCount(const std::string& text, int64_t limit, int64_t& value) {
    if (text.empty() || text.size() > 12 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    value = std::stoll(text);
    return value <= limit;
}

class ChdImage : public DiscImage {
public:
    ChdImage(std::unique_ptr<ChdFile> file, std::vector<CdTrack> tracks)
        : file_(std::move(file)), tracks_(std::move(tracks)) {
        // Read through file_, since the file parameter has been moved from by now.
        const ChdHeader& header = file_->Header();
        if (tracks_.empty()) {
            // Bytes after the last whole 2048-byte unit are not counted: 5000 logical bytes give 2
            // sectors.
            sectorCount_ = static_cast<int64_t>(header.logicalBytes / 2048);
        } else {
            // Tracks follow one another on the disc without gaps, so the end of the last one is
            // the size of the disc.
            sectorCount_ = tracks_.back().discStart + tracks_.back().frames;
        }
    }

    SectorFormat Format() const override { return tracks_.empty() ? SectorFormat::UserData2048 : SectorFormat::Raw2352; }
    int64_t SectorCount() const override { return sectorCount_; }

    std::vector<ImageTrack> Tracks() const override {
        // An image without a track list is shown as one track that covers every sector.
        if (tracks_.empty()) {
            ImageTrack track;
            track.sectorCount = sectorCount_;
            return {track};
        }
        std::vector<ImageTrack> list;
        for (const CdTrack& t : tracks_) list.push_back(t.track);
        return list;
    }

    // Fills out with count sectors of the size that Format() implies. If a sector fails, the ones
    // before it have already been written to out. A count of 0 succeeds without touching the file.
    bool ReadSectors(int64_t first, int64_t count, uint8_t* out) override {
        // Compared as count against the sectors left, because first + count could overflow for a
        // huge count.
        if (first < 0 || count < 0 || first > sectorCount_ || count > sectorCount_ - first) {
            error_ = kPastEnd;
            return false;
        }
        for (int64_t s = first; s < first + count; ++s) {
            bool ok = tracks_.empty() ? ReadUserSector(s, out) : ReadCdSector(s, out);
            if (!ok) return false;
            out += tracks_.empty() ? 2048 : kCdSectorBytes;
        }
        return true;
    }

    std::string ErrorText() const override { return error_; }
    const char* FormatName() const override { return "CHD"; }

private:
    // The image's logical bytes from offset to the end of that hunk; a sector never crosses one.
    const uint8_t* Bytes(uint64_t offset) {
        uint32_t hunkBytes = file_->Header().hunkBytes;
        const uint8_t* hunk = file_->Hunk(offset / hunkBytes);
        if (!hunk) {
            error_ = file_->ErrorText();
            return nullptr;
        }
        // With 4096-byte hunks, offset 10240 is byte 2048 of hunk 2.
        return hunk + offset % hunkBytes;
    }

    bool ReadUserSector(int64_t sector, uint8_t* out) {
        // Hunks hold whole 2048-byte units, so a sector lies in one hunk.
        const uint8_t* bytes = Bytes(static_cast<uint64_t>(sector) * 2048);
        if (!bytes) return false;
        std::memcpy(out, bytes, 2048);
        return true;
    }

    bool ReadCdSector(int64_t sector, uint8_t* out) {
        const CdTrack* track = &tracks_.back();
        // The tracks are in disc order, so the first one that ends after the sector holds it. A
        // track of 0 frames can never match and is passed over.
        for (const CdTrack& t : tracks_) {
            if (sector < t.discStart + t.frames) {
                track = &t;
                break;
            }
        }
        // If track 1 has 301 frames, track 2 starts at disc sector 301 but at image frame 304.
        // Disc sector 310 is then frame 304 + 9 = 313.
        uint64_t frame = static_cast<uint64_t>(track->chdStart + (sector - track->discStart));
        const uint8_t* bytes = Bytes(frame * kCdFrameBytes);
        if (!bytes) return false;
        switch (track->mode) {
        case TrackMode::Audio:
            // Kept big-endian in the image; a raw disc image holds the samples little-endian.
            for (int i = 0; i < kCdSectorBytes; i += 2) {
                out[i] = bytes[i + 1];
                out[i + 1] = bytes[i];
            }
            break;
        default:
            // Gets the sector's number on the disc, not its frame number in the image, which
            // differs once an earlier track was padded.
            media::cd::RawSectorFromStored(track->mode, sector, bytes, out);
            break;
        }
        return true;
    }

    std::unique_ptr<ChdFile> file_;
    std::vector<CdTrack> tracks_;
    int64_t sectorCount_ = 0;
    std::string error_;
};

// The CD track list from the metadata; false with a message when it is there but unusable.
bool ReadCdTracks(const ChdFile& file, std::vector<CdTrack>& tracks, std::string& error) {
    std::vector<std::map<std::string, std::string>> entries;
    for (const ChdMetadata& m : file.Metadata()) {
        if (m.tag == ChdTag("CHT2") || m.tag == ChdTag("CHTR")) entries.push_back(ParseTrackText(m.data));
        if (m.tag == ChdTag("CHCD") || m.tag == ChdTag("CHGD")) {
            error = "The CHD image's CD track list is in a form that cannot be read here.";
            return false;
        }
    }
    // Success with no tracks means that this is not a CD; OpenChdImage then checks whether it can
    // be read as a DVD.
    if (entries.empty()) return true;
    const ChdHeader& header = file.Header();
    // Whole frames in each hunk are what lets ReadCdSector take a full frame from one pointer.
    if (header.unitBytes != kCdFrameBytes || header.hunkBytes % kCdFrameBytes != 0 || entries.size() > 99) {
        error = kBadTracks;
        return false;
    }
    // Metadata order is not relied on. An entry with a missing or bad number sorts as 0, to the
    // front, where the numbering check below refuses it.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        auto number = [](const auto& fields) {
            auto it = fields.find("TRACK");
            int64_t value = 0;
            return it != fields.end() && ParseCount(it->second, 99, value) ? value : 0;
        };
        return number(a) < number(b);
    });
    int64_t chdFrames = static_cast<int64_t>(header.logicalBytes / kCdFrameBytes);
    int64_t chdStart = 0;
    int64_t discStart = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        auto& fields = entries[i];
        CdTrack track;
        int64_t number = 0;
        int64_t frames = 0;
        int64_t pregap = 0;
        // Numbers must run 1, 2, 3 without gaps or duplicates, so a second track 1 fails where 2
        // is expected. A missing key reads as empty text, which ParseCount refuses; PREGAP alone
        // may be absent and then counts as 0.
        if (!ParseCount(fields["TRACK"], 99, number) || number != static_cast<int64_t>(i + 1) ||
            !ParseCount(fields["FRAMES"], chdFrames, frames) ||
            (fields.count("PREGAP") && !ParseCount(fields["PREGAP"], frames, pregap))) {
            error = kBadTracks;
            return false;
        }
        if (!TrackTypeFor(fields["TYPE"], track)) {
            error = "The CHD image has a CD track of type " + fields["TYPE"] + ", which cannot be read here.";
            return false;
        }
        // A pregap whose type starts with V is stored with the track; others are not in the image.
        bool pregapStored = !fields["PGTYPE"].empty() && fields["PGTYPE"][0] == 'V';
        if (!pregapStored) pregap = 0;
        track.track.number = static_cast<uint8_t>(number);
        track.discStart = discStart;
        track.frames = frames;
        track.chdStart = chdStart;
        // With FRAMES:300, PREGAP:150 and a PGTYPE starting with V, the track starts 150 sectors
        // after discStart and has 150 sectors. Otherwise it starts at discStart and has all 300.
        track.track.startSector = discStart + pregap;
        track.track.sectorCount = frames - pregap;
        // ParseCount limited each track on its own; this catches tracks that together, padding
        // included, run past the image.
        if (chdStart + frames > chdFrames) {
            error = kBadTracks;
            return false;
        }
        // Each track's frames are padded to a multiple of four in the image.
        chdStart += (frames + 3) / 4 * 4;
        discStart += frames;
        tracks.push_back(track);
    }
    return true;
}

}  // namespace

// Returns nullptr with error set on failure, and the source is consumed either way. The tracks are
// read before the file moves into the ChdImage.
std::unique_ptr<DiscImage> OpenChdImage(std::unique_ptr<platform::ByteSource> source, std::string& error) {
    std::unique_ptr<ChdFile> file = ChdFile::Open(std::move(source), error);
    if (!file) return nullptr;
    std::vector<CdTrack> tracks;
    if (!ReadCdTracks(*file, tracks, error)) return nullptr;
    if (tracks.empty()) {
        bool dvd = std::any_of(file->Metadata().begin(), file->Metadata().end(),
                               [](const ChdMetadata& m) { return m.tag == ChdTag("DVD "); });
        const ChdHeader& header = file->Header();
        // Without the DVD tag, 2048-byte units are enough to accept the image. The hunk size must
        // be a multiple of 2048 in both cases, because ReadUserSector copies a whole sector from a
        // single hunk.
        if ((!dvd && header.unitBytes != 2048) || header.hunkBytes % 2048 != 0) {
            error = kNoDisc;
            return nullptr;
        }
        if (header.logicalBytes < 2048) {
            error = "The CHD image holds no whole sector.";
            return nullptr;
        }
    }
    return std::make_unique<ChdImage>(std::move(file), std::move(tracks));
}

#endif

}  // namespace reelhound
