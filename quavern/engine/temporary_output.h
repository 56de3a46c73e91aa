#pragma once
// The name an output is written under until it is complete: beside its final name, created here
// exclusively, so that replacing or removing it touches nothing of the user's.

#include <string>

namespace quavern {

// Creates an empty OUTPUT.<run>-<n>.part beside path and returns its name. Devices and pipes, a
// name too long for the suffix, or a folder that takes no new file give path itself (written in
// place; a failure then shows the system's reason).
std::string ReserveTemporaryFor(const std::string& path);

// Whether a file (on disk or in memory) exists at path.
bool PathInUse(const std::string& path);

}  // namespace quavern
