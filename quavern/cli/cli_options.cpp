/*
 * Turns the argument list into a CliRequest in one pass from left to right. Each argument is
 * either collected as a file name or matched against the long options, and what remains goes to
 * the shared value option table through ApplyOptionToken. File names are assigned to input and
 * output only after the loop, so options may stand before, between or after them. A refusal
 * returns at once and leaves the request partly filled, so it must not be used then.
 */
#include "quavern/cli/cli_options.h"

#include <algorithm>

#include "media/ascii.h"

namespace quavern {

namespace {

// "/" opens an option only when no further "/" follows, so absolute paths stay file names.
bool IsOption(const std::string& arg) {
    // A lone "-" is therefore a file name, which lets OUTPUT "-" stand for standard output.
    if (arg.size() < 2) return false;
    if (arg[0] == '-') return true;
    return arg[0] == '/' && arg.find('/', 1) == std::string::npos;
}

}  // namespace

bool ParseCliArguments(const std::vector<std::string>& args, CliRequest& r, std::string& badItem) {
    std::vector<std::string> files;
    bool filesOnly = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Set before the argument is examined, so each early return already names the culprit.
        // When an option's separate value is bad, the option is reported, not the value.
        badItem = arg;
        if (filesOnly || !IsOption(arg)) {
            files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            filesOnly = true;
        } else if (arg == "--help") {
            r.help = true;
        } else if (arg == "--version") {
            r.version = true;
        } else if (arg == "--info") {
            r.info = true;
        } else if (arg == "--quiet") {
            r.quiet = true;
        } else if (arg == "--all-streams") {
            r.allStreams = true;
        } else if (arg == "--stream" || arg.rfind("--stream=", 0) == 0) {
            std::string value;
            if (arg == "--stream") {
                if (i + 1 >= args.size()) return false;
                value = args[++i];
            } else {
                value = arg.substr(9);
            }
            // Four hex digits reach at most FFFF, the range of the 16-bit stream ids this is later
            // compared with.
            if (value.empty() || value.size() > 4 || !ParseHexOption(media::LowerAscii(value), r.streamId, NumberOverflow::Refuse)) return false;
            r.streamGiven = true;
        } else if (arg == "--quality" || arg.rfind("--quality=", 0) == 0) {
            std::string value;
            if (arg == "--quality") {
                if (i + 1 >= args.size()) return false;
                value = args[++i];
            } else {
                value = arg.substr(10);
            }
            value = media::LowerAscii(value);
            if (value == "high") r.quality = AdpcmQuality::High;
            else if (value == "standard") r.quality = AdpcmQuality::Standard;
            else return false;
        } else if (arg == "--like") {
            // An empty name is refused because RunCli takes an empty likeOriginal to mean that
            // --like was not given.
            if (i + 1 >= args.size() || args[i + 1].empty()) return false;
            r.likeOriginal = args[++i];
        } else if (arg == "--reencode") {
            r.reencode = true;
        } else if (arg == "--no-loop") {
            r.noLoop = true;
        } else if (arg == "--recursive") {
            r.recursive = true;
        } else if (arg == "--json") {
            r.json = true;
        } else if (arg == "--to" || arg.rfind("--to=", 0) == 0) {
            std::string value;
            if (arg == "--to") {
                if (i + 1 >= args.size()) return false;
                value = args[++i];
            } else {
                value = arg.substr(5);
            }
            value = media::LowerAscii(value);
            if (value != "wav" && value != "vag" && value != "ss2" && value != "raw") return false;
            r.to = value;
        } else if (arg == "-j" || arg == "--jobs" || arg.rfind("--jobs=", 0) == 0 ||
                   (arg.size() > 2 && arg.rfind("-j", 0) == 0 && arg[2] >= '0' && arg[2] <= '9')) {
            std::string value;
            if (arg == "-j" || arg == "--jobs") {
                if (i + 1 >= args.size()) return false;
                value = args[++i];
            } else {
                // "-j8" drops two characters and "--jobs=8" drops seven; the second character
                // tells them apart, and both leave "8".
                value = arg.substr(arg[1] == 'j' ? 2 : 7);
            }
            // Zero cannot be asked for: in the request it means one job per core.
            if (value.empty() || !ParseDecimalOption(value, r.jobs, NumberOverflow::Refuse) || r.jobs == 0 ||
                r.jobs > 256)
                return false;
        } else if (arg == "--scan-limit" || arg.rfind("--scan-limit=", 0) == 0) {
            std::string value;
            if (arg == "--scan-limit") {
                if (i + 1 >= args.size()) return false;
                value = args[++i];
            } else {
                value = arg.substr(13);
            }
            // Up to 4095 MiB fits the setting's 32 bits; beyond that only a whole-file scan helps.
            if (value.empty() || value.size() > 9 || !ParseDecimalOption(value, r.scanLimitMib.value, NumberOverflow::Refuse)) return false;
            // Records that the option was present, since 0 is itself a valid value meaning the
            // whole file.
            r.scanLimitMib.given = true;
        } else if (arg.rfind("--", 0) == 0) {
            return false;
        } else {
            // Drops the '-' or '/' and lowers the case, so "/OF22050" is looked up as "of22050".
            // The options matched above are case-sensitive.
            std::string token = media::LowerAscii(arg.substr(1));
            if (token == "?" || token == "h" || token == "help") {
                r.help = true;
            } else if (token == "q") {
                r.quiet = true;
            } else if (ApplyOptionToken(token, r, NumberOverflow::Refuse) != OptionResult::Applied) {
                return false;
            }
        }
    }
    if (files.size() > 2) {
        // The third file name is the first one too many, so it is the one reported.
        badItem = files[2];
        return false;
    }
    if (!files.empty()) r.input = files[0];
    if (files.size() > 1) r.output = files[1];
    // The loop left the last argument here even though it was accepted.
    badItem.clear();
    return true;
}

}  // namespace quavern
