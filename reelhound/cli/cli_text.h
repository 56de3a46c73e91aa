/*
 * Holds the wording of the command-line tool as compile-time character arrays, from the long help
 * text down to short fragments. ParseCommandLine returns some of them as its error text and the
 * listing code streams others. Many are pieces of a sentence: a blank, comma, colon or bracket at
 * either end belongs to the text, because the code that joins them adds no spacing of its own.
 * Since they are arrays and not strings, two of them cannot be added with + until one side has
 * been made a std::string.
 */
#pragma once
// The command line's own texts.

namespace reelhound::cli {

// Adjacent literals join into one string, so each source line carries its own \n and its own
// indent. Nothing ties this text to the code it describes: the options shown for a command have to
// be kept equal to the allowed sets in ParseCommandLine, and the ls marks "yes", "pack" and "-" to
// what StreamMark returns. The movies lines show no --log because the parser refuses it there.
inline constexpr char kUsage[] =
    "Usage:\n"
    "  reelhound-cli search IMAGE [--method 1|2] [--first N] [--last N] [--list OUT.fls] [--log FILE] [--json]\n"
    "      Searches the image for MPEG program streams. Without --last the sector count comes from\n"
    "      the disc's volume descriptor. Prints the job's log lines, then the found rows as list-file\n"
    "      lines (or writes them into OUT.fls; \".fls\" is added to a path without a dot). Beside a\n"
    "      printed row, after a tab: the disc file that holds the stream's first byte, a tab, and the\n"
    "      byte's offset in that file. A stream too long for a list row (over 2 GiB) is shown with a\n"
    "      warning and the exit code is 1.\n"
    "  reelhound-cli extract IMAGE --list IN.fls --dest PATH [--rows KEY,...] [--names] [--log FILE]\n"
    "      Copies every row of the list (or the rows with the given keys) to\n"
    "      PREFIX_sector_offset.mpg files. PATH is split at its last path separator into folder and\n"
    "      prefix (an empty prefix means \"stream\"); missing folders are created.\n"
    "      --names names each file after the disc file holding the stream: OPENING.PSS.mpg, or\n"
    "      OPENING.PSS_<offset in the file>.mpg when the file holds several streams (a typed prefix\n"
    "      goes in front: mine_OPENING.PSS.mpg). Files of the same name in different folders get\n"
    "      the folder path with '_' (MOVIE_OPENING.PSS.mpg). Streams outside any file keep the\n"
    "      PREFIX_sector_offset.mpg name.\n"
    "  reelhound-cli range IMAGE --first N [--last N] [--raw] --dest PATH [--log FILE]\n"
    "      Copies sectors N to the last one (both included) to PREFIX_first_last.bin, as 2048-byte\n"
    "      sectors, or 2352-byte raw sectors with --raw. Without --last the sector count comes from\n"
    "      the disc's volume descriptor. An empty prefix means \"range\".\n"
    "  reelhound-cli movies IMAGE --dest DIR [--method 1|2] [--first N] [--last N] | [--list IN.fls]\n"
    "  reelhound-cli movies --file PATH.mpg|.pss --dest DIR\n"
    "  reelhound-cli movies FOLDER --dest DIR [-j N] [--method 1|2]\n"
    "      Searches the image as search does (or takes the rows of IN.fls) and writes each stream as\n"
    "      DIR/NAME.mkv: the MPEG video and MPEG audio copied with their timestamps, every Sony\n"
    "      ADPCM/PCM stream of private stream 1 decoded and stored as FLAC. NAME is the disc file\n"
    "      holding the stream (OPENING.PSS.mkv) when the disc has an ISO 9660 file system, else\n"
    "      stream_sector_offset. With --file, one extracted stream becomes DIR/<its name>.mkv.\n"
    "      A movie is written as NAME.mkv.part and renamed when complete; Ctrl-C stops after the\n"
    "      current stream. Ends with a table: name, duration, video size, audio streams, MB/s.\n"
    "      A stream whose time stamps start again plays on, re-stamped. Sony audio may be ADPCM or\n"
    "      16-bit PCM of either byte order; AC-3 is copied. Each audio stream is a track of its own,\n"
    "      in stream-number order, titled with its kind and number. An audio stream whose header is\n"
    "      refused is left out (exit code 3): the table and standard error say which and why.\n"
    "      Streams that no disc file holds are named LBA<sector>.mkv. Both layers of a dual-layer\n"
    "      disc are searched.\n"
    "      With a FOLDER, every disc image in it becomes DIR/<image name>/ with its own table, -j\n"
    "      images at a time (default: one per core), then a total line; a rerun skips the movies\n"
    "      already complete.\n"
    "  reelhound-cli replace IMAGE DISC-PATH NEWFILE --out OUT\n"
    "      Writes OUT, a copy of the image in which the file DISC-PATH holds the bytes of NEWFILE:\n"
    "      they go in place from the file's first sector, the rest of its old sectors is zeroed, and\n"
    "      its size in the directory records (ISO 9660 and Joliet) becomes NEWFILE's. No other byte\n"
    "      changes and no file moves, so a game finding files by sector still finds them. NEWFILE\n"
    "      must fit the old file's whole sectors. IMAGE is an .iso or a BIN/CUE image; raw sectors\n"
    "      that change get their header, EDC and ECC rebuilt. From a cue sheet OUT is the .bin and a\n"
    "      .cue naming it is written beside it (OUT ending in .cue: the .bin takes its name with\n"
    "      .bin). A compressed image (.cso, .zso, .chd of one data track) is written out\n"
    "      uncompressed: OUT takes the extension .iso, or .bin with a .cue for raw CD sectors.\n"
    "  reelhound-cli replace IMAGE DISC-PATH NEWFILE --in-place\n"
    "      The same, written into IMAGE itself (.iso, .bin or a .cue naming one .bin). The old bytes\n"
    "      of the sectors that change are first copied to IMAGE.replace-undo beside it (beside the\n"
    "      .bin for a cue sheet), which is removed once the write is complete. When a write fails the\n"
    "      old bytes are put back at once; when it is cut short (power, a killed process) the copy\n"
    "      stays for --undo.\n"
    "  reelhound-cli replace --undo IMAGE\n"
    "      Puts back the old sectors an interrupted --in-place replacement kept beside IMAGE and\n"
    "      removes the copy: IMAGE is then as it was before, byte for byte.\n"
    "  reelhound-cli pss-audio MOVIE.PSS --stream N --with AUDIO [--from-stream M] --out NEW.PSS\n"
    "  reelhound-cli pss-audio IMAGE --file DISC-PATH --stream N --with AUDIO [--from-stream M] --out OUT\n"
    "      Writes NEW.PSS, the movie with the sound of its Sony audio stream N (0..255) replaced:\n"
    "      AUDIO (any file quavern-cli reads) is converted to the stream's frequency and channel\n"
    "      count, encoded in the stream's own form (Sony ADPCM with the high-quality encoder, or PCM)\n"
    "      and laid into the same packets in the same amounts, every ADPCM block keeping its flag\n"
    "      byte. Video, packs, the other streams, the stream's SS2 header and the size stay byte for\n"
    "      byte. Shorter sound is padded with silence and longer cut; a line says by how many seconds.\n"
    "      With --from-stream M, AUDIO is another PSS: when its stream M has the same shape\n"
    "      (frequency, channels, interleave) its ADPCM blocks are copied without re-encoding, else it\n"
    "      is decoded and encoded. With --file the movie DISC-PATH of the disc image is changed and\n"
    "      OUT written as replace writes it.\n"
    "  reelhound-cli pss-mux --video V --audio A --like ORIGINAL.PSS --out NEW.PSS [--max-size BYTES]\n"
    "      Writes NEW.PSS, a new movie for ORIGINAL.PSS's slot: V (an MPEG video elementary stream or\n"
    "      program stream) and A (any sound quavern-cli reads) in the original's layout: packs of its\n"
    "      size holding one packet each, its system header, the sound encoded as its first Sony\n"
    "      audio stream (format, frequency, channels, interleave; Sony ADPCM with the high-quality\n"
    "      encoder) in private stream 1 with its sub-stream and SS2 headers, audio and video packets\n"
    "      in the order of their times. Refused, with the numbers and the video bit rate that would\n"
    "      fit, when NEW.PSS would be larger than BYTES (default: the size of ORIGINAL.PSS).\n"
    "  reelhound-cli verify IMAGE\n"
    "      Checks a compressed image against what it stores about itself: a .chd's SHA-1 of its data\n"
    "      and metadata and each hunk's check value, a .cso's or .zso's block index (every block\n"
    "      must decompress to its size). Names each damaged hunk or block; exits 1 on damage, and\n"
    "      for .iso, .bin and .cue images, which store nothing to check against.\n"
    "  reelhound-cli info IMAGE [--log FILE]\n"
    "      Shows the disc type, the track list and the size.\n"
    "  reelhound-cli ls IMAGE [--json]\n"
    "      Lists the files of the disc's ISO 9660 file system (Joliet names when the disc has them):\n"
    "      first sector, size in bytes, whether a stream starts there, path. The stream column reads\n"
    "      the file's first bytes: \"yes\" for the start pattern both search methods look for (a pack\n"
    "      header whose clock is zero), \"pack\" for another MPEG pack header (method 2 only), \"-\"\n"
    "      otherwise. A dual-layer disc's second layer follows under a line \"Layer 1 from sector N\"\n"
    "      (N: the layer break); its sectors are the disc's. Exits 1 when the file system is damaged\n"
    "      (the warnings go to standard error).\n"
    "\n"
    "IMAGE is a disc image, its format told by its content: .iso (2048-byte sectors), .bin of raw\n"
    "2352-byte sectors, a .cue sheet with the files it names, .cso, .zso or .chd. The jobs never\n"
    "read past the sectors the image holds.\n"
    "--log FILE also writes the time-stamped lines into FILE (CR LF line ends).\n"
    "--json (search, ls, movies) prints one JSON object per line instead of the text: search's\n"
    "rows (its log lines go only to --log), ls's volume and files, movies' movies and a summary\n"
    "object per image and per folder (\"summary\": \"source\" or \"folder\").\n"
    "-h or --help shows this text, --version the program's version.\n"
    "Ctrl-C stops a running job as the Stop button does: the job ends, closes the disc and keeps\n"
    "what it found.\n"
    "Exit code: 0 on success, 1 when the job failed or reported an error, 2 for a wrong command\n"
    "line, 3 when movies wrote every movie but left an audio stream out (the table and standard\n"
    "error say which and why), 130 when stopped with Ctrl-C.\n";

// ListDiscFiles puts this before each message on the error stream. The texts ParseCommandLine
// returns do not contain it, so adding it there as well could print it twice.
inline constexpr char kProgram[] = "reelhound-cli: ";
inline constexpr char kStopped[] = "stopped by Ctrl-C";
// Returned for an empty argument list. The list does not include the program's own name: its first
// element is already the command.
inline constexpr char kNoCommand[] = "no command given (try --help)";
// The first argument follows as typed. An option placed before the command ends up here too,
// because the first argument is read as the command: "--log" first gives "unknown command: --log".
inline constexpr char kUnknownCommand[] = "unknown command: ";
// The words "for this command" matter: "ls --raw" gives this message although range knows --raw.
inline constexpr char kUnknownOption[] = "unknown option for this command: ";
// The option's name follows, as in "missing value after --first" when --first is the last
// argument.
inline constexpr char kMissingValue[] = "missing value after ";
// Only the command's name and a colon, so the reason has to come from whatever is joined after it.
inline constexpr char kVerifyCannotOpen[] = "verify: ";
// Begins with a blank because the kind of image goes in front. The help text gives this case exit
// code 1, so a script does not take an image that could not be checked for one that passed.
inline constexpr char kVerifyNothingStored[] = " images store no check values: nothing to verify";
// Opens a bracket that kVerifyNoSha1End closes, with the computed digest between them. Change the
// two together.
inline constexpr char kVerifyNoSha1[] = "the CHD image stores no SHA-1 (its data's is ";
inline constexpr char kVerifyNoSha1End[] = "): nothing to verify against";
inline constexpr char kVerifyChecked[] = " checked";
// This and kVerifyOk begin with the colon, so they attach directly to the name of the thing
// checked.
inline constexpr char kVerifyDamaged[] = ": damaged";
inline constexpr char kVerifyOk[] = ": OK";
// Not used for pss-audio, which has its own text, nor for pss-mux, which takes no image at all.
inline constexpr char kNoImage[] = "no disc image given";
// Reported for a second positional argument, for a fourth one of replace (image, disc path and new
// file come first), and for the first one of pss-mux.
inline constexpr char kExtraArgument[] = "unexpected argument: ";
// Stands between the option and its value: "--last needs a whole number in the signed 32-bit
// range: 12x".
inline constexpr char kNotWholeNumber[] = " needs a whole number in the signed 32-bit range: ";
inline constexpr char kBadMethod[] = "--method must be 1 or 2";
// Given when the image is there but fewer than two operands follow it. With no positional argument
// at all, kNoImage is returned first.
inline constexpr char kReplaceNeedsOperands[] = "replace needs IMAGE DISC-PATH NEWFILE";
// This and the next text cover the two wrong cases of one choice: neither target given, or both.
inline constexpr char kReplaceNeedsOut[] = "replace needs --out OUT or --in-place";
inline constexpr char kReplaceOutOrInPlace[] = "replace takes --out OUT or --in-place, not both";
// One text for three mistakes beside --undo: extra operands, --out and --in-place.
inline constexpr char kReplaceUndoAlone[] = "replace --undo takes the image alone";
// The target's name goes between this and kReplacedInPlaceEnd.
inline constexpr char kReplacedInPlace[] = "wrote into ";
inline constexpr char kReplacedInPlaceEnd[] = " in place";
// Followed by a count, kUndoneBytes and a name: two 2048-byte sectors would read "put back 4096
// bytes of NAME".
inline constexpr char kUndone[] = "put back ";
inline constexpr char kUndoneBytes[] = " bytes of ";
inline constexpr char kReplaceRefused[] = "replace: ";
// Used for --stream and --from-stream alike, between option and value: "--stream needs a stream
// number from 0 to 255: 256".
inline constexpr char kNotStreamNumber[] = " needs a stream number from 0 to 255: ";
// Takes the place of kNoImage because the positional argument of pss-audio is the movie itself
// unless --file is given.
inline constexpr char kPssAudioNeedsMovie[] = "pss-audio needs a movie or, with --file, a disc image";
// Returned when one or more of the three are missing, without saying which.
inline constexpr char kPssAudioNeedsOptions[] = "pss-audio needs --stream N, --with AUDIO and --out";
inline constexpr char kPssAudioRefused[] = "pss-audio: ";
// Zero and negative numbers get this text too, not only words: "--max-size needs a whole number of
// bytes: 0".
inline constexpr char kNotByteCount[] = " needs a whole number of bytes: ";
inline constexpr char kPssMuxNeedsOptions[] = "pss-mux needs --video V, --audio A, --like ORIGINAL.PSS and --out";
inline constexpr char kPssMuxRefused[] = "pss-mux: ";
// First of several pieces of one success message. kReplacedRecords ends with a closing bracket
// that none of these pieces opens, so the code that joins them has to supply the opening one.
inline constexpr char kReplaced[] = "replaced ";
inline constexpr char kReplacedBytes[] = " bytes, sectors ";
inline constexpr char kReplacedRecords[] = " directory records)";
inline constexpr char kReplacedWrote[] = "wrote ";
inline constexpr char kReplacedCueBeside[] = " and beside it ";
// Opens the bracket that kReplacedUncompressedEnd closes, with the image's kind between them.
inline constexpr char kReplacedUncompressed[] = " (the ";
inline constexpr char kReplacedUncompressedEnd[] = " image's sectors, uncompressed)";
// Tested before the destination, so an extract command that lacks both reports the list first.
inline constexpr char kNeedsList[] = "extract needs --list IN.fls";
// Begins with a blank because the command's name goes in front: movies, extract and range share
// it, as in "range needs --dest PATH".
inline constexpr char kNeedsDest[] = " needs --dest PATH";
// Names its command in full because range is the only one that requires --first; elsewhere the
// option may be left out.
inline constexpr char kNeedsFirst[] = "range needs --first N";
// Ends in a blank and no colon, so the path reads on as part of the sentence.
inline constexpr char kCannotOpenImage[] = "cannot open the disc image ";
inline constexpr char kCannotReadList[] = "cannot read the list file ";
inline constexpr char kListTooLarge[] = "the list file is too large to be a stream list: ";
inline constexpr char kCannotWriteList[] = "cannot write the list file ";
inline constexpr char kCannotOpenLog[] = "cannot create the log file ";
inline constexpr char kLogWriteFailed[] = "writing the log file failed: ";
// After a failed extraction; a file already under that name is as it was.
inline constexpr char kOutputNotWritten[] = "output not written: ";
// Sectors the image did not give (it ends earlier or shrank during the job): zeros stood in for them.
inline constexpr char kReadsFailed[] = "sector reads failed, zeros used instead: ";
// Continues kReadsFailed after its count, as in "sector reads failed, zeros used instead: 3, the
// first at sector 1200".
inline constexpr char kReadsFailedFrom[] = ", the first at sector ";
// Writing the log over a file the job still has to read would destroy that input, so the clash is
// an error and not a warning.
inline constexpr char kLogIsInput[] = "the log file must not be the disc image or the list file: ";
inline constexpr char kListIsInput[] = "the list file must not be the disc image or the log file: ";
// The keys come from --rows, which SplitKeys cuts at the commas.
inline constexpr char kNoSuchRow[] = "no row with this key in the list: ";
// The largest length a row can hold is 2147483647 bytes, one less than 2 GiB. The help text
// promises exit code 1 with this warning, so a list that lacks a stream is not taken for complete.
inline constexpr char kRowDoesNotFit[] =
    "warning: this stream's length does not fit a list row (signed 32-bit), so the list leaves it out: ";
inline constexpr char kImageFormat[] = "Image format: ";
// Starts a line built from four pieces with two numbers between them, such as "Image size: 1000
// sectors of 2048 bytes".
inline constexpr char kImageSize[] = "Image size: ";
inline constexpr char kImageSectorsOf[] = " sectors of ";
inline constexpr char kImageBytes[] = " bytes";
// ListDiscFiles adds the volume's error text and ends with 1. Searches need no file system, so
// this matters only to work that goes by disc files.
inline constexpr char kNoFileSystem[] = "no ISO 9660 file system on the disc image: ";
// Put before each warning about a file system that could still be read. The listing has been
// printed by then, yet the exit code is 1.
inline constexpr char kFileSystemNote[] = "disc files: ";
// With --file the input is a stream already extracted, so there is no image, list or sector range
// to choose from.
inline constexpr char kMoviesFileAlone[] = "movies --file takes no image, --list, --first or --last";
// A list already fixes which streams are taken, which leaves nothing for a sector range to limit.
inline constexpr char kMoviesListOrSearch[] = "movies takes either --list or --first/--last";
inline constexpr char kMoviesNotAvailable[] = "movies is not available in this build (it needs FFmpeg's libraries)";
// Ends in a colon and a blank, so the detail has to follow.
inline constexpr char kMoviesProgramFailed[] = "movies is made by reelhound-cli-movies, which cannot be run: ";
inline constexpr char kCannotCreateFolder[] = "cannot create the folder ";
// A guard for the case where output and input are the same file; the path follows.
inline constexpr char kMovieIsInput[] = "the movie would replace its own input: ";
inline constexpr char kCannotOpenInput[] = "cannot open ";
inline constexpr char kNoStreamsFound[] = "no streams found";
// Closes a bracket that the joining code has to open, since this piece starts inside it.
inline constexpr char kOutsideFiles[] = " outside any disc file, named LBA<sector>)";
// The two leading blanks set it apart from the movie's name before it.
inline constexpr char kSkippedComplete[] = "  skipped: complete from an earlier run";
inline constexpr char kNoImagesInFolder[] = "no disc images (.iso, .bin/.cue, .cso, .zso, .chd) in the folder ";
inline constexpr char kImageHeading[] = "== ";
inline constexpr char kFolderTotal[] = "Total: ";
// The refused value follows. The limits are repeated in ParseCommandLine and must change with it.
// Options::jobs is 0 when -j is absent, but 0 cannot be typed: "-j 0" gets this message.
inline constexpr char kBadJobs[] = "-j needs a whole number from 1 to 64: ";
inline constexpr char kLeftOut[] = "  left out: ";
inline constexpr char kAudioLeftOut[] = ": audio left out, ";
// The headings end where ListDiscFiles pads its columns: sector right-aligned in 10 characters, a
// blank, size in 14, a blank, then the stream mark filled up to 7. Change a width there and this
// line has to follow.
inline constexpr char kLsHeader[] = "    Sector           Size Stream Path";
inline constexpr char kLsVolume[] = "Volume: ";
// Before the files of a dual-layer disc's second layer (their sectors are the disc's).
inline constexpr char kLsSecondLayer[] = "Layer 1 from sector ";
// The text listing shows either this or kLsIso, by the volume's joliet flag; the JSON form gives
// the flag itself.
inline constexpr char kLsJoliet[] = "names from the Joliet tree";
inline constexpr char kLsIso[] = "names from the ISO 9660 tree";

}  // namespace reelhound::cli
