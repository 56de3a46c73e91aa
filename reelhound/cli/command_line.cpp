#include "reelhound/cli/command_line.h"

#include <set>

#include "reelhound/cli/cli_text.h"
#include "reelhound/core/disc_session.h"

namespace reelhound::cli {

namespace {

std::vector<std::string> SplitKeys(const std::string& text) {
    std::vector<std::string> keys;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string::npos) comma = text.size();
        if (comma > pos) keys.push_back(text.substr(pos, comma - pos));
        pos = comma + 1;
    }
    return keys;
}

}  // namespace

std::string ParseCommandLine(const std::vector<std::string>& args, Options& options) {
    if (args.empty()) return kNoCommand;
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            options.command = Command::Help;
            return "";
        }
        if (arg == "--version") {
            options.command = Command::Version;
            return "";
        }
    }
    const std::string& name = args[0];
    std::set<std::string> allowed = {"--log"};
    if (name == "search") {
        options.command = Command::Search;
        allowed.insert({"--method", "--first", "--last", "--list"});
    } else if (name == "extract") {
        options.command = Command::Extract;
        allowed.insert({"--list", "--dest", "--rows", "--names"});
    } else if (name == "range") {
        options.command = Command::Range;
        allowed.insert({"--first", "--last", "--raw", "--dest"});
    } else if (name == "info") {
        options.command = Command::Info;
    } else if (name == "movies") {
        options.command = Command::Movies;
        allowed.erase("--log");
        allowed.insert({"--method", "--first", "--last", "--list", "--dest", "--file"});
    } else if (name == "replace") {
        options.command = Command::Replace;
        allowed = {"--out"};
    } else if (name == "ls") {
        options.command = Command::Ls;
        allowed.clear();
    } else if (name == "verify") {
        options.command = Command::Verify;
        allowed.clear();
    } else {
        return kUnknownCommand + name;
    }

    bool haveImage = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.rfind("--", 0) != 0) {
            if (haveImage && options.command == Command::Replace && options.operands.size() < 2) {
                options.operands.push_back(arg);
                continue;
            }
            if (haveImage) return kExtraArgument + arg;
            options.image = arg;
            haveImage = true;
            continue;
        }
        if (allowed.count(arg) == 0) return kUnknownOption + arg;
        if (arg == "--raw") {
            options.raw = true;
            continue;
        }
        if (arg == "--names") {
            options.names = true;
            continue;
        }
        if (i + 1 >= args.size()) return kMissingValue + arg;
        const std::string& value = args[++i];
        if (arg == "--method") {
            if (value != "1" && value != "2") return kBadMethod;
            options.method = value == "1" ? 1 : 2;
        } else if (arg == "--first" || arg == "--last") {
            int32_t number = 0;
            if (!ParseWholeNumber(value, number)) return arg + kNotWholeNumber + value;
            (arg == "--first" ? options.first : options.last) = value;
        } else if (arg == "--list") {
            options.list = value;
        } else if (arg == "--dest") {
            options.dest = value;
        } else if (arg == "--log") {
            options.log = value;
        } else if (arg == "--out") {
            options.out = value;
        } else if (arg == "--file") {
            options.file = value;
        } else if (arg == "--rows") {
            options.rows = SplitKeys(value);
        }
    }
    if (options.command == Command::Movies) {
        if (options.file && (haveImage || options.list || options.first || options.last)) return kMoviesFileAlone;
        if (!options.file && !haveImage) return kNoImage;
        if (options.list && (options.first || options.last)) return kMoviesListOrSearch;
        if (!options.dest) return std::string("movies") + kNeedsDest;
        return "";
    }
    if (!haveImage) return kNoImage;
    if (options.command == Command::Extract) {
        if (!options.list) return kNeedsList;
        if (!options.dest) return std::string("extract") + kNeedsDest;
    }
    if (options.command == Command::Replace) {
        if (options.operands.size() < 2) return kReplaceNeedsOperands;
        if (!options.out) return kReplaceNeedsOut;
    }
    if (options.command == Command::Range) {
        if (!options.first) return kNeedsFirst;
        if (!options.dest) return std::string("range") + kNeedsDest;
    }
    return "";
}

}  // namespace reelhound::cli
