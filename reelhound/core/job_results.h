#pragma once
// What a disc job did. The log lines stay the job's account for a person; these are for programs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace reelhound {

enum class JobStatus {
    NotRun,         // no plugin initialised: nothing happened
    Cancelled,      // the destination was refused before the disc was opened
    DiscNotOpened,  // the plugin could not open the disc
    Done,           // the job ran to its end (errors may still have been reported)
    Stopped,        // Stop (or Ctrl-C) ended it early
};

struct JobOutcome {
    JobStatus status = JobStatus::NotRun;
    // The first error the job reported ("ERROR: ..." / "FATAL ERROR: ..."), empty when none.
    std::string error;
    // The last output file the job could not write, and the system's reason (0: none known).
    std::string failedFile;
    uint32_t failedFileError = 0;
};

struct FoundStream {
    int32_t sector = 0;
    int32_t offset = 0;
    std::optional<int64_t> length;  // empty while the search had not reached the end
};

struct SearchResult : JobOutcome {
    std::vector<FoundStream> streams;  // in the order found
};

enum class CopyOutcome {
    NotReached,  // the job ended before this stream's turn (or the front end skipped it)
    Refused,     // a cell was unreadable or out of range
    NotCreated,  // the output file could not be created (or is protected, or a folder)
    NotWritten,  // writing or finishing the file failed (a full disk); an older file stays
    NoData,      // the disc gave no data for a sector of the stream; no file was left
    Copied,      // the file holds the stream (cut short when the job was stopped in it)
};

struct ExtractResult : JobOutcome {
    std::vector<CopyOutcome> outcomes;  // one per requested stream
    int copied = 0;
    int refused = 0;
    int failed = 0;  // not created, not written or no data
};

struct RangeResult : JobOutcome {
    std::string fileName;  // the output file, empty when the job did not get that far
    int64_t sectorsCopied = 0;
    bool written = false;  // the file is in place
};

}  // namespace reelhound
