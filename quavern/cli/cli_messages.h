/*
 * Holds the wording of the command line tool as compile-time constants, which the command code
 * passes to fprintf, fputs or the console services. Some entries are whole messages, some are
 * beginnings or endings that the caller joins to a path, an id or the progress text. Others are
 * printf formats whose placeholders must agree in order and type with the arguments at the call.
 * Apart from the help text, the entries carry no closing newline, so the code that prints them has
 * to supply it.
 */
#pragma once
// Every text quavern-cli prints, in one table.

namespace quavern::climsg {

// Shown for a refused command line, followed by kAt and the argument that stopped the parser. The
// '/?' it recommends counts as an option because no second '/' follows the first.
inline constexpr const char* kInvalidOption =
    "Invalid command line option. Run with '/?' to list all available options.";
inline constexpr const char* kInputNotFound = "Input audio file not found, or cannot be accessed.";
inline constexpr const char* kNoInput = "No input file given. Run with --help to list all available options.";
// The id is appended directly, in at least two hex digits, so the space at the end must stay: id 5
// reads "id: 05".
inline constexpr const char* kStreamNotFound = "The input has no stream with this id: ";
// Serves both --stream and --all-streams, when detection listed no streams for the input.
inline constexpr const char* kNotContainer = "Streams can only be chosen in PSS, VAS and STZ files.";
// Shown when the path given to --all-streams exists but is not a folder; a path that does not
// exist yet is created instead.
inline constexpr const char* kAllStreamsNeedsFolder = "--all-streams needs an output folder.";
inline constexpr const char* kUnableCreateFolder = "Unable to create output folder.";
inline constexpr const char* kRecursiveNeedsFolders = "--recursive needs an input folder and an output folder.";
inline constexpr const char* kRecursiveInputNotFolder = "--recursive: the input is not a folder.";
inline constexpr const char* kRecursiveOutputNotFolder = "--recursive: the output exists and is not a folder.";
// The path of the log follows directly, so the space at the end must stay.
inline constexpr const char* kFailuresLogged = "Some files failed; they are listed in ";
// Goes with exit code 130. Conversions already running at Ctrl-C are finished first, so they are
// not among the files left out.
inline constexpr const char* kInterrupted = "Interrupted: the files not yet converted were left out; no partial file was kept.";
// Used for a short write and for a failed final flush, but shown once even when both happen.
inline constexpr const char* kUnableWriteStdout = "Unable to write to standard output.";
// The progress line of a conversion that encodes ADPCM names the encoder.
inline constexpr const char* kEncoderHigh = " (high-quality ADPCM encoder)";
// Like kEncoderHigh, this is appended to the progress text, hence the leading space. Neither
// appears when ADPCM blocks are copied, because no encoder runs then.
inline constexpr const char* kEncoderStandard = " (standard ADPCM encoder)";
// After a failed conversion that had begun writing: any file already under that name is as it was.
inline constexpr const char* kOutputNotWritten = "Output not written: ";
// Paths are kept in 260-byte fields; a cut path would name another file.
inline constexpr const char* kPathTooLong = "File path too long: at most 259 characters are supported.";
// Opens the second line of the invalid option message, with the offending argument behind it.
inline constexpr const char* kAt = "  at: ";
// Notes: what the conversion does that the command did not ask for.
inline constexpr const char* kNoteDownmix = "Note: the output holds one channel; the stereo input is mixed down to mono.";
// Takes two ints, the derived frequency and the one it is brought to, such as 96000 and 48000. The
// limits are spelled out here while the clamping reads kOutputFreqRule, so a change to that rule
// must be repeated in this text.
inline constexpr const char* kNoteRate =
    "Note: output frequencies lie between 11025 and 48000 Hz; the input's %d Hz is converted to %d Hz.";
// Warnings: the conversion goes on with what is there.
inline constexpr const char* kWarnNoAudio = "Warning: the input holds no audio; the output holds none either.";
// The arguments are the missing bytes, then the full data size, both cast to long long to match
// %lld.
inline constexpr const char* kWarnCutAudio =
    "Warning: the input file ends inside its audio: %lld of its %lld audio bytes are missing; "
    "the output holds what was there.";
// --like ORIGINAL NEW OUT.
inline constexpr const char* kLikeNeedsFiles = "--like ORIGINAL needs NEW and OUT.";
// The arguments must come in the order string, int, unsigned, unsigned, long long.
inline constexpr const char* kFitted = "wrote %s, %d Hz, %u channel(s), interleave 0x%X, %lld samples, as the original";
// Takes a long long and then a double, the same difference in samples and in seconds; kWarnFitCut
// takes the same pair.
inline constexpr const char* kWarnFitPadded =
    "Warning: the new sound is %lld samples (%.3f s) shorter than the original; padded with silence.";
inline constexpr const char* kWarnFitCut =
    "Warning: the new sound is %lld samples (%.3f s) longer than the original; its end is cut.";

// Printed with fputs, so a percent sign would appear as written. Option names and limits are plain
// text here and must be kept in step with ParseCliArguments by hand.
inline constexpr const char* kHelp =
    "Usage: quavern-cli [options] INPUT [OUTPUT]\n"
    "\n"
    "Identifies INPUT (WAV, VAG, SS2/ADS, PSS, VAS, STZ or headerless RAW audio) and converts it\n"
    "to OUTPUT. Without OUTPUT, prints what was detected.\n"
    "\n"
    "Value options (introduced by - or /, letters in any case, value attached):\n"
    "  -IFnnnnn   Input frequency          (RAW input only)\n"
    "  -ICn       Input channels           (RAW input only)\n"
    "  -IIxxxx    Input interleave (hex)   (RAW input only)\n"
    "  -IHxxxx    Input headerskip (hex)   (RAW input only)\n"
    "  -OTtttt    Output type: WAVU, SS2U, SS2C, VAGC, RAWU, RAWC\n"
    "  -OFnnnnn   Output frequency (11025..48000)\n"
    "  -OCn       Output channels (1 or 2)\n"
    "  -OIxxxx    Output interleave (hex)\n"
    "\n"
    "Other options:\n"
    "  --info          print the detection result, one 'key: value' line each\n"
    "  --stream XX     choose the stream with id XX (hex) of a PSS, VAS or STZ file\n"
    "  --all-streams   convert every stream; OUTPUT is a folder, files are named\n"
    "                  INPUTNAME_XX.ext after the input and the stream id\n"
    "  --quality Q     ADPCM encoder: high (the default: closer to the input,\n"
    "                  slower) or standard (the window's encoder, bit for bit)\n"
    "  --reencode      ADPCM to ADPCM at the same frequency and channels through\n"
    "                  the decoder and encoder (normally the blocks are copied)\n"
    "  --recursive     INPUT and OUTPUT are folders: every file Quavern reads in\n"
    "                  INPUT's tree is converted to the same path under OUTPUT\n"
    "                  (containers: NAME_sNN.EXT per stream); outputs newer than\n"
    "                  their input are kept; a summary ends the run\n"
    "  --to FORMAT     with --recursive: wav (the default), vag, ss2 or raw\n"
    "  -j N, --jobs N  with --recursive: N conversions at once (default: cores)\n"
    "  --json          one JSON object a line (--recursive, --info)\n"
    "  --no-loop       the output carries no loop points (they are kept by default:\n"
    "                  ADPCM loop flags, WAV 'smpl' and 'cue ' chunks)\n"
    "  --scan-limit N  MiB of a PSS file searched for audio streams (0: all;\n"
    "                  default 8)\n"
    "  --like ORIGINAL NEW OUT\n"
    "                  encodes NEW as ORIGINAL is stored (format, frequency,\n"
    "                  channels, interleave), cut or padded with silence to its\n"
    "                  exact sample count, keeping its header and the flag byte\n"
    "                  (loop points) of every ADPCM block: OUT has ORIGINAL's size\n"
    "  -q, --quiet     no progress bar\n"
    "  -?, /?, --help  this text\n"
    "  --version       the program's version\n"
    "  --              every later argument is a file name\n"
    "\n"
    "Without -OT the output format follows OUTPUT's extension: .wav WAV, .vag VAG,\n"
    ".ss2 or .ads SS2, .raw RAW (SS2 and RAW keep the input's coding, PCM or ADPCM);\n"
    "any other extension keeps the format derived from the input.\n"
    "OUTPUT '-' writes the input as raw 16-bit little-endian PCM to standard output.\n"
    "An argument starting with '/' that contains another '/' is a path, not an option.\n"
    "\n"
    "Exit code 0 on success, non-zero with the message on standard error otherwise.\n";

}  // namespace quavern::climsg
