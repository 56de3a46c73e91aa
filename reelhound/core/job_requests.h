#pragma once
// What a disc job is asked to do: typed, already read from whatever the front end shows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace reelhound {

// The sectors a job reads. An empty number is one the front end could not read: the job says so in
// its log at the point where it needs the number, as it always has.
struct SectorBounds {
    std::optional<int32_t> first = 0;
    // The last sector is the volume size from the volume descriptor (sector 16) minus one.
    bool lastFromVolume = true;
    std::optional<int32_t> last = 0;  // when not lastFromVolume
};

enum class ReadMode { UserData, Raw };  // 2048-byte sectors, or the whole 2352 bytes

// A cell of a stream row that was not a number: the job refuses the row in its turn.
enum class UnreadableCell { None, Sector, Offset, Length };

struct StreamToCopy {
    int32_t sector = 0;
    int32_t offset = 0;
    int64_t length = 0;
    UnreadableCell unreadable = UnreadableCell::None;
    // The output file; empty: PREFIX_sector_offset.mpg in the destination folder.
    std::string path;
};

// Makes each copied stream into the file its row is for (the window's movies): the job copies the
// stream's bytes to CopyPath(name) as it would copy them to name, then hands them over.
class StreamConverter {
public:
    virtual ~StreamConverter() = default;
    // Where the stream's bytes wait for the conversion; the job removes that file afterwards.
    virtual std::string CopyPath(const std::string& name) = 0;
    // Makes name from the complete bytes at copied; false, with why, when it could not (and then
    // leaves nothing under name that was not there before).
    virtual bool Convert(const std::string& copied, const std::string& name, std::string& why) = 0;
};

struct ExtractRequest {
    // Folder and file-name prefix, split at the last path separator; a missing folder is made
    // after asking, a blank prefix means "stream".
    std::string destination;
    std::vector<StreamToCopy> streams;
    // None: each stream's bytes are its file.
    StreamConverter* converter = nullptr;
};

struct RangeRequest {
    SectorBounds bounds;
    ReadMode mode = ReadMode::UserData;
    std::string destination;  // as for ExtractRequest; a blank prefix means "range"
    // The first and last sector as they go into the file name, PREFIX_first_last.bin; once the job
    // settles the last sector itself, that number is used instead.
    std::string firstName;
    std::string lastName;
};

}  // namespace reelhound
