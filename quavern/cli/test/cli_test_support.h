#pragma once
// Runs quavern-cli in process with its output and error streams caught as text.

#include <cstdio>
#include <string>
#include <vector>

#include "quavern/cli/cli_run.h"

namespace quavern::test {

struct CliRun {
    int code;
    std::string out, err;
};

// Reads a stream written through a temporary file back as text, then closes it.
inline std::string Drain(std::FILE* f) {
    std::rewind(f);
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
    std::fclose(f);
    return text;
}

inline CliRun Cli(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    int code = RunCli(args, out, err, false);
    return {code, Drain(out), Drain(err)};  // a braced list runs left to right
}

}  // namespace quavern::test
