#pragma once
// Pieces both extraction jobs share.

#include <string>

#include "reelhound/core/session.h"

namespace reelhound {

// " *** Destination: '<folder><sep>'; Prefix: '<prefix>'" from DestinationBase.
void LogDestination(ReelhoundSession& session);
// True when the path names one of the files the session protects (the disc image).
bool IsProtectedFile(const ReelhoundSession& session, const std::string& path);

}  // namespace reelhound
