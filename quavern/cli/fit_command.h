#pragma once
// quavern-cli --like ORIGINAL NEW OUT: NEW made to take ORIGINAL's place.

#include <cstdio>

#include "quavern/cli/cli_options.h"
#include "quavern/cli/console_services.h"

namespace quavern {

// Returns the exit code; the pad or cut is said on err.
int RunFitToOriginal(const CliRequest& request, ConsoleServices& services, std::FILE* out, std::FILE* err);

}  // namespace quavern
