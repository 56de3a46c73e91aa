#pragma once
// quavern-cli --recursive IN_DIR OUT_DIR: every file of a folder tree that Quavern reads,
// converted into the same relative path under OUT_DIR, several at a time.

#include <cstdio>
#include <string>

#include "quavern/cli/cli_options.h"
#include "quavern/cli/console_services.h"
#include "quavern/engine/player_state.h"

namespace quavern {

int RunRecursive(const CliRequest& request, std::FILE* out, std::FILE* err);

// From cli_run.cpp: one conversion as the single-file command makes it (its notes and messages
// on err), the loop lookup the command makes first, and a container stream's name suffix.
bool ConvertOne(const CliRequest& r, PlayerState& state, const std::string& outputPath, ConsoleServices& services,
                std::FILE* err);
bool FindLoopUnlessDropped(const CliRequest& r, AudioStreamDesc& in, ConsoleServices& services);
std::string StreamFileSuffix(uint16_t id);

}  // namespace quavern
