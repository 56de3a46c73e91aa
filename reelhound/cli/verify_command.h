#pragma once
// The verify command: a compressed image checked against its stored SHA-1 or block index.

#include <ostream>

#include "reelhound/cli/command_line.h"

namespace reelhound::cli {

// Returns the exit code: 0 when every hunk or block and check value is right, 1 otherwise.
int RunVerify(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace reelhound::cli
