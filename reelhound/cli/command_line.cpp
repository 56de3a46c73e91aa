/*
 * Turns the argument list into an Options value, or into one error text, without opening any file.
 * ParseCommandLine first looks for help and version, then takes the first argument as the command
 * and picks the options it allows, then walks the rest once, and last checks which options must or
 * must not stand together. It stops at the first error, so Options may be half filled when the
 * returned text is not empty. It also never resets Options, so callers should pass a fresh one.
 */
#include "reelhound/cli/command_line.h"

#include <cstdlib>
#include <set>

#include "reelhound/cli/cli_text.h"
#include "reelhound/core/disc_session.h"

namespace reelhound::cli {

namespace {

// Cuts at commas and drops empty pieces: "1,,2" gives "1" and "2", because at position 2 the next
// comma is at 2 as well and nothing lies between. Blanks around a key are kept.
std::vector<std::string> SplitKeys(const std::string& text) {
    std::vector<std::string> keys;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string::npos) comma = text.size();
        if (comma > pos) keys.push_back(text.substr(pos, comma - pos));
        // After the last piece comma equals the text's size, so pos becomes size + 1 and the loop
        // ends.
        pos = comma + 1;
    }
    return keys;
}

}  // namespace

std::string ParseCommandLine(const std::vector<std::string>& args, Options& options) {
    if (args.empty()) return kNoCommand;
    // Looks through all arguments before anything is checked, so help works beside a mistake or an
    // unknown command. Whichever of help and version comes first wins, even where it stands as an
    // option's value.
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
    // Commands that add to this set keep --log; movies erases it, and those that assign or clear
    // the set lose it.
    std::set<std::string> allowed = {"--log"};
    if (name == "search") {
        options.command = Command::Search;
        allowed.insert({"--method", "--first", "--last", "--list", "--json"});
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
        allowed.insert({"--method", "--first", "--last", "--list", "--dest", "--file", "--json", "-j"});
    } else if (name == "replace") {
        options.command = Command::Replace;
        allowed = {"--out", "--in-place", "--undo"};
    } else if (name == "pss-audio") {
        options.command = Command::PssAudio;
        allowed = {"--stream", "--with", "--from-stream", "--out", "--file"};
    } else if (name == "pss-mux") {
        options.command = Command::PssMux;
        allowed = {"--video", "--audio", "--like", "--out", "--max-size"};
    } else if (name == "ls") {
        options.command = Command::Ls;
        allowed = {"--json"};
    } else if (name == "verify") {
        options.command = Command::Verify;
        allowed.clear();
    } else {
        return kUnknownCommand + name;
    }

    bool haveImage = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The one value option with a single dash. It has to be tested before the "--" test below,
        // which would take it for a positional argument.
        if (arg == "-j" && allowed.count(arg) != 0) {
            if (i + 1 >= args.size()) return kMissingValue + arg;
            int32_t number = 0;
            if (!ParseWholeNumber(args[i + 1], number) || number < 1 || number > 64) return kBadJobs + args[i + 1];
            options.jobs = number;
            ++i;
            continue;
        }
        if (arg.rfind("--", 0) != 0) {
            // For replace the first positional argument is the image and the next two are the disc
            // path and the new file, in that order. A fourth falls through to the error.
            if (haveImage && options.command == Command::Replace && options.operands.size() < 2) {
                options.operands.push_back(arg);
                continue;
            }
            if (haveImage) return kExtraArgument + arg;
            options.image = arg;
            haveImage = true;
            continue;
        }
        // Tested before the value is fetched, so an option of another command is reported as
        // unknown and not as lacking a value.
        if (allowed.count(arg) == 0) return kUnknownOption + arg;
        if (arg == "--raw") {
            options.raw = true;
            continue;
        }
        if (arg == "--names") {
            options.names = true;
            continue;
        }
        if (arg == "--json") {
            options.json = true;
            continue;
        }
        if (arg == "--in-place" || arg == "--undo") {
            (arg == "--undo" ? options.undo : options.inPlace) = true;
            continue;
        }
        // All options without a value have been dealt with above. A new one has to be added there,
        // or it would swallow the next argument.
        if (i + 1 >= args.size()) return kMissingValue + arg;
        // The next argument is taken whatever it looks like, so a value may begin with a dash.
        const std::string& value = args[++i];
        if (arg == "--method") {
            if (value != "1" && value != "2") return kBadMethod;
            options.method = value == "1" ? 1 : 2;
        } else if (arg == "--first" || arg == "--last") {
            // The number serves only as a check; the text itself is stored, and Options keeps "not
            // given" apart from any value.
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
        } else if (arg == "--stream" || arg == "--from-stream") {
            int32_t number = 0;
            if (!ParseWholeNumber(value, number) || number < 0 || number > 255) return arg + kNotStreamNumber + value;
            (arg == "--stream" ? options.stream : options.fromStream) = number;
        } else if (arg == "--video" || arg == "--audio" || arg == "--like") {
            (arg == "--video" ? options.video : arg == "--audio" ? options.audio : options.like) = value;
        } else if (arg == "--max-size") {
            char* end = nullptr;
            const long long bytes = std::strtoll(value.c_str(), &end, 10);
            // The whole text has to be digits up to its end: "12k" stops at the k and is refused,
            // as are 0 and negative numbers.
            if (value.empty() || *end != '\0' || value[0] == '-' || bytes <= 0) return arg + kNotByteCount + value;
            options.maxSize = bytes;
        } else if (arg == "--with") {
            options.with = value;
        } else if (arg == "--rows") {
            options.rows = SplitKeys(value);
        }
    }
    // Movies has two kinds of input, so it is checked before the general rule that an image is
    // required. Each of these command blocks returns, which keeps the later rules from applying.
    if (options.command == Command::Movies) {
        if (options.file && (haveImage || options.list || options.first || options.last)) return kMoviesFileAlone;
        if (!options.file && !haveImage) return kNoImage;
        if (options.list && (options.first || options.last)) return kMoviesListOrSearch;
        if (!options.dest) return std::string("movies") + kNeedsDest;
        return "";
    }
    // Any positional argument is an error here, and the loop has put the first one into
    // options.image.
    if (options.command == Command::PssMux) {
        if (haveImage) return kExtraArgument + options.image;
        if (!options.video || !options.audio || !options.like || !options.out) return kPssMuxNeedsOptions;
        return "";
    }
    // From here on a positional argument is required.
    if (!haveImage) return options.command == Command::PssAudio ? kPssAudioNeedsMovie : kNoImage;
    if (options.command == Command::PssAudio) {
        if (!options.stream || !options.with || !options.out) return kPssAudioNeedsOptions;
        return "";
    }
    if (options.command == Command::Extract) {
        if (!options.list) return kNeedsList;
        if (!options.dest) return std::string("extract") + kNeedsDest;
    }
    if (options.command == Command::Replace) {
        // Both outcomes return, so the demand for two operands below does not apply to --undo.
        if (options.undo) return options.operands.empty() && !options.out && !options.inPlace ? "" : kReplaceUndoAlone;
        if (options.operands.size() < 2) return kReplaceNeedsOperands;
        if (options.inPlace && options.out) return kReplaceOutOrInPlace;
        if (!options.out && !options.inPlace) return kReplaceNeedsOut;
    }
    if (options.command == Command::Range) {
        if (!options.first) return kNeedsFirst;
        if (!options.dest) return std::string("range") + kNeedsDest;
    }
    return "";
}

}  // namespace reelhound::cli
