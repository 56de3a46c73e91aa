#pragma once
// The command line's options as the engine's requests.

#include "reelhound/cli/command_line.h"
#include "reelhound/core/job_requests.h"
#include "reelhound/core/job_results.h"
#include "reelhound/core/stream_list.h"

namespace reelhound::cli {

// --first (0 without it) and --last; without --last the volume descriptor's size.
SectorBounds BoundsFromOptions(const Options& options);
RangeRequest RangeFromOptions(const Options& options);
// The found streams as list rows, as the window's list shows them (an open stream's length
// reads "Processing...").
void ListFoundStreams(const SearchResult& result, StreamList& list);

}  // namespace reelhound::cli
