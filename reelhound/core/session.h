#pragma once
// The state a disc job shares with the window, owned by the front end and passed by reference.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "reelhound/core/cdvd.h"
#include "reelhound/core/clock.h"
#include "reelhound/core/job_host.h"
#include "reelhound/core/log.h"
#include "reelhound/core/log_sink.h"
#include "reelhound/core/stream_list.h"

namespace reelhound {

struct ProgressReference {
    double time = 0.0;   // Clock::Seconds() of the previous report
    int32_t sector = 0;  // sector at the previous report; kept from job to job
};

class ReelhoundSession {
public:
    ReelhoundSession(Cdvd& cdvdIn, JobHost& hostIn, LogSink& logIn, Clock& clockIn)
        : cdvd(cdvdIn), host(hostIn), log(logIn), clock(clockIn) {}

    Cdvd& cdvd;
    JobHost& host;
    LogSink& log;
    Clock& clock;
    NumberFormat numberFormat;

    int32_t LastSector = 0;
    ProgressReference progressReference;
    std::string DestinationBase;
    // Cleared by Stop and by closing the window; the jobs test it after each sector's yield.
    bool KeepRunning = false;
    bool PluginInitialized = false;
    StreamList streams;  // lvwStreams

    // Files an extraction must never replace (the command line puts the disc image here).
    std::vector<std::string> protectedFiles;
    // Scan one byte at a time instead of the skipping machine; tests and benchmarks compare them.
    bool referenceScan = false;
    // The output path of a stream's file, or empty for DestinationBase_sector_offset.mpg. The
    // command line names streams after the disc's files through it; the window leaves it unset.
    std::function<std::string(const StreamRow&)> streamFileName;
    // The last output file a job could not write, and the system's reason (0: none known); the
    // command line names it on exit.
    std::string failedFile;
    uint32_t failedFileError = 0;
};

// One stamped line to the session's log sink.
void LogPrint(ReelhoundSession& session, const std::string& message);

}  // namespace reelhound
