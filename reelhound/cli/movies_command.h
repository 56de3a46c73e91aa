#pragma once
// reelhound-cli movies: streams of a disc image (or one extracted file) to Matroska movies.

#include "reelhound/cli/command_line.h"

namespace reelhound::cli {

// Returns the exit code.
int RunMovies(const Options& options);

}  // namespace reelhound::cli
