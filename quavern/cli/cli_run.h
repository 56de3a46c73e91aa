#pragma once
// The whole of quavern-cli behind main(), so tests can run it in-process.

#include <cstdio>
#include <string>
#include <vector>

namespace quavern {

// args without the program name. Returns the exit code.
int RunCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool errIsTerminal);

}  // namespace quavern
