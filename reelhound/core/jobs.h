#pragma once
// The four disc jobs. Each returns at once when PluginInitialized is clear; otherwise it runs
// inside the caller (a button handler or the command line) and yields once per sector.

#include <string>

#include "reelhound/core/session.h"

namespace reelhound {

void SearchStreamsMethod1(ReelhoundSession& session);
void SearchStreamsMethod2(ReelhoundSession& session);
void ExtractCheckedStreams(ReelhoundSession& session);
void ExtractSectorRange(ReelhoundSession& session);

// The destination check of both extractions; on true DestinationBase is set.
bool CheckDestinationPath(ReelhoundSession& session, const std::string& defaultPrefix);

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
