#pragma once
// Extract Checked with "Save as movies (.mkv)": every checked stream copied off the disc as the
// written extraction copies it (same caption, log lines, Stop and errors), then made into a
// Matroska movie named after the disc file that holds it, as reelhound-cli movies names them.
// Portable, so its tests run natively beside ffprobe.

#include "reelhound/core/session.h"
#include "reelhound/win/window_jobs.h"

namespace rhwin {

void ExtractCheckedMovies(reelhound::ReelhoundSession& session, WindowHost& host);

}  // namespace rhwin
