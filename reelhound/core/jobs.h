#pragma once
// The disc jobs. Each returns at once (status NotRun) when PluginInitialized is clear; otherwise it
// runs inside the caller, writes its stamped log lines, yields once per sector and reports through
// the events.

#include <string>

#include "reelhound/core/job_events.h"
#include "reelhound/core/job_requests.h"
#include "reelhound/core/job_results.h"
#include "reelhound/core/session.h"

namespace reelhound {

// Streams that begin with the whole 8-byte start pattern (a pack header whose clock is zero) and
// end with FF FF FF FF and the end code.
SearchResult SearchForStartPattern(ReelhoundSession& session, const SectorBounds& bounds, JobEvents& events);
// Streams that begin at any MPEG-2 or MPEG-1 pack start code and end at the end code.
SearchResult SearchForPackStartCodes(ReelhoundSession& session, const SectorBounds& bounds, JobEvents& events);
// Copies each stream to its own file.
ExtractResult ExtractStreams(ReelhoundSession& session, const ExtractRequest& request, JobEvents& events);
// Copies the sectors from the first to the last (both included) into one file.
RangeResult ExtractRange(ReelhoundSession& session, const RangeRequest& request, JobEvents& events);

// The destination check of both extractions; on true DestinationBase is set.
bool CheckDestinationPath(ReelhoundSession& session, JobEvents& events, const std::string& typed,
                          const std::string& defaultPrefix);

// Directory and prefix parts of a destination text (split at its last path separator).
struct DestinationParts {
    bool valid = false;  // false: no separator
    std::string directory;
    std::string prefix;
};
DestinationParts SplitDestination(const std::string& text);
// Separators of paths typed by the user: '\' and '/' on Windows, '/' elsewhere.
bool IsPathSeparator(char c);
// The separator DestinationBase is joined with.
char NativePathSeparator();

}  // namespace reelhound
