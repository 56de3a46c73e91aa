#pragma once
// The replace command: a copy of a disc image with one file's bytes replaced in place.

#include <ostream>

#include "reelhound/cli/command_line.h"

namespace reelhound::cli {

// Returns the exit code: 0 when OUT was written, 1 when refused or failed (no OUT left then).
int RunReplace(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace reelhound::cli
