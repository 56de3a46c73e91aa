#pragma once
// The state the disc jobs share from job to job, owned by the front end and passed by reference.

#include <cstdint>
#include <string>
#include <vector>

#include "reelhound/core/cdvd.h"
#include "reelhound/core/clock.h"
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
    ReelhoundSession(Cdvd& cdvdIn, LogSink& logIn, Clock& clockIn) : cdvd(cdvdIn), log(logIn), clock(clockIn) {}

    Cdvd& cdvd;
    LogSink& log;
    Clock& clock;
    NumberFormat numberFormat;

    int32_t LastSector = 0;
    ProgressReference progressReference;
    std::string DestinationBase;
    // Cleared by Stop and by closing the window; the jobs test it after each sector's yield.
    bool KeepRunning = false;
    bool PluginInitialized = false;
    // The front end's stream list (the window's list view); the jobs themselves never touch it.
    StreamList streams;

    // Files an extraction must never replace (the command line puts the disc image here).
    std::vector<std::string> protectedFiles;
    // Scan one byte at a time instead of the skipping machine; tests and benchmarks compare them.
    bool referenceScan = false;
    // The window says what a job came to: a file error with the system's reason, a stop as a stop
    // (with the unfinished file removed) and an extraction whose files failed as failed. Off, the
    // written account stands: "Extraction Finished." whatever happened, a stopped file kept cut short.
    bool tellOutcome = false;
    // The first error line of the running job; the job hands it over in its result.
    std::string jobError;
};

// One stamped line to the session's log sink.
void LogPrint(ReelhoundSession& session, const std::string& message);
// The same for an error line ("ERROR: ..."), which the running job also keeps for its result.
void LogError(ReelhoundSession& session, const std::string& message);

}  // namespace reelhound
