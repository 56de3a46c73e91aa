#pragma once
// The PSS commands: pss-audio (a movie, alone or on a disc image, with one audio stream's sound
// replaced) and pss-mux (a new movie in an original's layout).

#include <ostream>

#include "reelhound/cli/command_line.h"

namespace reelhound::cli {

// Returns the exit code: 0 when the output was written, 1 when refused or failed (none left then).
int RunPssAudio(const Options& options, std::ostream& out, std::ostream& err);
int RunPssMux(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace reelhound::cli
