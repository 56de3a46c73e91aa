#pragma once
// Runs a shell command from a native test (peers such as ffmpeg and xorriso) and captures its
// standard output. POSIX only.

#include <string>
#include <vector>

namespace testsupport {

struct CommandResult {
    int exitCode = -1;
    std::string output;
};

CommandResult RunCommand(const std::string& command);
// Quotes one argument for /bin/sh.
std::string ShellQuote(const std::string& text);
bool ToolAvailable(const std::string& name);

std::vector<unsigned char> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const void* data, size_t size);

}  // namespace testsupport
