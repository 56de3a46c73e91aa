#pragma once
// The command line of reelhound-cli, parsed and checked before any disc access.

#include <optional>
#include <string>
#include <vector>

namespace reelhound::cli {

enum class Command { Help, Version, Search, Extract, Range, Info, Ls, Movies, Replace, Verify };

struct Options {
    Command command = Command::Help;
    std::string image;
    int method = 1;
    std::optional<std::string> first;
    std::optional<std::string> last;
    std::optional<std::string> list;
    std::optional<std::string> dest;
    std::optional<std::string> log;
    std::vector<std::string> rows;
    bool raw = false;
    bool names = false;  // extract: name files after the disc files holding the streams
    std::optional<std::string> file;  // movies: one extracted program stream instead of an image
    std::vector<std::string> operands;  // replace: the disc path and the new file after the image
    std::optional<std::string> out;     // replace: the copy to write
};

// Empty error text on success.
std::string ParseCommandLine(const std::vector<std::string>& args, Options& options);

}  // namespace reelhound::cli
