#pragma once
// The command line's own texts.

namespace reelhound::cli {

inline constexpr char kUsage[] =
    "Usage:\n"
    "  reelhound-cli search IMAGE [--method 1|2] [--first N] [--last N] [--list OUT.fls] [--log FILE]\n"
    "      Searches the image for MPEG program streams. Without --last the sector count comes from\n"
    "      the disc's volume descriptor. Prints the job's log lines, then the found rows as list-file\n"
    "      lines (or writes them into OUT.fls).\n"
    "  reelhound-cli extract IMAGE --list IN.fls --dest PATH [--rows KEY,...] [--log FILE]\n"
    "      Copies every row of the list (or the rows with the given keys) to\n"
    "      PREFIX_sector_offset.mpg files. PATH is split at its last path separator into folder and\n"
    "      prefix (an empty prefix means \"stream\"); missing folders are created.\n"
    "  reelhound-cli range IMAGE --first N [--last N] [--raw] --dest PATH [--log FILE]\n"
    "      Copies sectors N to the last one (both included) to PREFIX_first_last.bin, as 2048-byte\n"
    "      sectors, or 2352-byte raw sectors with --raw. Without --last the sector count comes from\n"
    "      the disc's volume descriptor. An empty prefix means \"range\".\n"
    "  reelhound-cli info IMAGE [--log FILE]\n"
    "      Shows the disc type, the track list and the size.\n"
    "\n"
    "IMAGE is a disc image, its format told by its content: .iso (2048-byte sectors), .bin of raw\n"
    "2352-byte sectors, a .cue sheet with the files it names, .cso, .zso or .chd. The jobs never\n"
    "read past the sectors the image holds.\n"
    "--log FILE also writes the time-stamped lines into FILE (CR LF line ends).\n"
    "Ctrl-C stops a running job as the Stop button does: the job ends, closes the disc and keeps\n"
    "what it found.\n"
    "Exit code: 0 on success, 1 when the job failed or reported an error, 2 for a wrong command\n"
    "line, 130 when stopped with Ctrl-C.\n";

inline constexpr char kProgram[] = "reelhound-cli: ";
inline constexpr char kStopped[] = "stopped by Ctrl-C";
inline constexpr char kNoCommand[] = "no command given (try --help)";
inline constexpr char kUnknownCommand[] = "unknown command: ";
inline constexpr char kUnknownOption[] = "unknown option for this command: ";
inline constexpr char kMissingValue[] = "missing value after ";
inline constexpr char kNoImage[] = "no disc image given";
inline constexpr char kExtraArgument[] = "unexpected argument: ";
inline constexpr char kNotWholeNumber[] = " needs a whole number in the signed 32-bit range: ";
inline constexpr char kBadMethod[] = "--method must be 1 or 2";
inline constexpr char kNeedsList[] = "extract needs --list IN.fls";
inline constexpr char kNeedsDest[] = " needs --dest PATH";
inline constexpr char kNeedsFirst[] = "range needs --first N";
inline constexpr char kCannotOpenImage[] = "cannot open the disc image ";
inline constexpr char kCannotReadList[] = "cannot read the list file ";
inline constexpr char kListTooLarge[] = "the list file is too large to be a stream list: ";
inline constexpr char kCannotWriteList[] = "cannot write the list file ";
inline constexpr char kCannotOpenLog[] = "cannot create the log file ";
inline constexpr char kLogWriteFailed[] = "writing the log file failed: ";
inline constexpr char kLogIsInput[] = "the log file must not be the disc image or the list file: ";
inline constexpr char kListIsInput[] = "the list file must not be the disc image or the log file: ";
inline constexpr char kNoSuchRow[] = "no row with this key in the list: ";
inline constexpr char kImageFormat[] = "Image format: ";
inline constexpr char kImageSize[] = "Image size: ";
inline constexpr char kImageSectorsOf[] = " sectors of ";
inline constexpr char kImageBytes[] = " bytes";

}  // namespace reelhound::cli
