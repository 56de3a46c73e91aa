#pragma once
// What the reelhound-cli tests share: the program's path and program streams made by ffmpeg.

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace clitest {

// The built program, quoted for the shell.
inline std::string Cli() {
    return testsupport::ShellQuote(std::string(std::getenv("TOOLKIT_BIN_DIR")) + "/reelhound-cli");
}

// What a run printed, its standard error apart.
struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

// The program run with args inside dir (names in args are relative to it).
inline Outcome RunIn(const testsupport::TempDir& dir, const std::string& args) {
    testsupport::CommandResult result = testsupport::RunCommand("cd " + testsupport::ShellQuote(dir.path().string()) +
                                                                " && " + Cli() + " " + args + " 2>err.txt");
    std::vector<unsigned char> err = testsupport::ReadWholeFile(dir.File("err.txt"));
    return {result.exitCode, result.output, std::string(err.begin(), err.end())};
}

// "" when ffmpeg and xorriso are both there to make a disc, else what is missing.
inline std::string DiscToolsMissing() {
    return testsupport::ToolAvailable("ffmpeg") && testsupport::ToolAvailable("xorriso") ? ""
                                                                                      : "ffmpeg and xorriso are needed";
}

// "" when the command succeeded, else the command and what it printed.
inline std::string Run(const std::string& command) {
    testsupport::CommandResult result = testsupport::RunCommand(command + " 2>&1");
    return result.exitCode == 0 ? "" : command + " failed:\n" + result.output;
}

// A program stream from ffmpeg's test picture with the program end code it leaves out appended,
// written to path and kept in data. "" or what went wrong.
inline std::string MakeProgramStream(const std::string& path, const std::string& format, const std::string& codec,
                                     int frames, const std::string& size, std::vector<unsigned char>& data) {
    std::string error = Run("ffmpeg -v error -y -f lavfi -i testsrc=size=" + size + ":rate=25 -frames:v " +
                            std::to_string(frames) + " -c:v " + codec + " -f " + format + " " +
                            testsupport::ShellQuote(path));
    if (!error.empty()) return error;
    data = testsupport::ReadWholeFile(path);
    const unsigned char end[4] = {0x00, 0x00, 0x01, 0xB9};
    data.insert(data.end(), end, end + 4);
    testsupport::WriteWholeFile(path, data.data(), data.size());
    return "";
}

}  // namespace clitest
