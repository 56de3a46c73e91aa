/*
 * Supplies the fixed texts for the windows, error boxes, file dialogs, tooltips and command-line
 * help. Wording shared with the engine is an alias of a constant in msg and is changed there; the
 * rest is written out here. Some constants are whole sentences, while others are fragments, a
 * printf format or lists with embedded zeros, which the code using them has to complete or pass on
 * in a set way. Two macros build tips that share their wording and are undefined after their last
 * use.
 */
#pragma once
// Every text Quavern's windows show, in one place so that a reader finds them at once and the
// tests compare against the same constants.

#include "quavern/formats/messages.h"

// Texts the engine also shows are taken from its table, so each exists once.
namespace quavern::ui {

// Program start
inline constexpr const char* kMainClass = "QUAVERN";
inline constexpr const char* kMainTitle = "Quavern";
inline constexpr const char* kErrWindowsVersion = "Unable to detect Windows version.";
inline constexpr const char* kErrCommonControls = "Unable to initialise common controls libary";
inline constexpr const char* kErrRegisterMain = "Unable to register main window";
inline constexpr const char* kErrCreateMain = "Unable to create main window";

// Error boxes
inline constexpr const char* kErrorCaption = msg::kErrorCaption;
inline constexpr const char* kReasonSeparator = msg::kReasonSeparator;
inline constexpr const char* kErrCreateProgress = "Unable to create progress window";
// A prefix, not a whole message: the colon and the trailing space let a name follow directly, so
// the space must stay.
inline constexpr const char* kErrCreateControl = "Unable to create: ";

// Progress messages
inline constexpr const char* kConvertingFile = msg::kConvertingFile;
inline constexpr const char* kConversionComplete = msg::kConversionComplete;
inline constexpr const char* kErrOutputIsInput = msg::kOutputIsInput;
inline constexpr const char* kErrUnableWriteOutput = msg::kUnableWriteOutput;

// Field checks
inline constexpr const char* kErrHexOnly = msg::kHexOnly;
// The name differs from the one in msg here (kDecimalOnly) and in the next line (kValueCanOnlyBe),
// so a search for uses of a shared text has to cover both names.
inline constexpr const char* kErrNumberOnly = msg::kDecimalOnly;
inline constexpr const char* kErrRangeSingle = msg::kValueCanOnlyBe;
inline constexpr const char* kErrRangeHex = msg::kValueBetweenHex;
inline constexpr const char* kErrRangeDecimal = msg::kValueBetweenDec;
inline constexpr const char* kErrVagMono = msg::kVagMonoOnly;
inline constexpr const char* kErrAdpcmInterleaveMultiple = msg::kAdpcmInterleaveMultiple;
inline constexpr const char* kErrAdpcmInterleaveMinimum = msg::kAdpcmInterleaveMinimum;
inline constexpr const char* kErrInterleaveSampleMultiple = msg::kInterleaveMultiple;

// Main window
inline constexpr const char* kErrOnlyRawFormats = msg::kRawOnly;
inline constexpr const char* kErrOpenInput = "Unable to open input file.";
inline constexpr const char* kErrCloseInput = "Unable to close input file.";
inline constexpr const char* kErrNoSoundDevice = "No sound device is available.";
inline constexpr const char* kErrSoundDeviceBusy = "The sound device is in use by another program.";
inline constexpr const char* kErrSoundNoMemory = "There is not enough memory to play the sound.";
inline constexpr const char* kErrSoundFormat = "The sound device cannot play this sample rate or number of channels.";
// The parenthesis is left open on purpose: WaveOutErrorText appends the result code and the
// closing characters, so code 5 gives "The sound could not be played (wave-out error 5)."
inline constexpr const char* kErrSoundFailed = "The sound could not be played (wave-out error ";
// Ends in a colon and an empty line, ready for details to be appended below it.
inline constexpr const char* kErrNoAudio = "The file holds no audio that can be played or converted:\r\n\r\n";
inline constexpr const char* kMono = "(Mono)";
// Longer than "(Mono)". FitControlsToText measures the text a label holds at that moment, so a
// label that switches between the two needs the other one passed as a LaterText, or the longer
// text may be cut off.
inline constexpr const char* kStereo = "(Stereo)";
inline constexpr const char* kOpenTitle = "Open input audio file";
// Filter lists: pairs of display text and pattern, each ending in a zero, and a final zero.
inline constexpr char kOpenFilter[] =
    "Common Audio Extensions (*.wav;*.pss;*.ads;*.ss2;*.vag;*.vas;*.xa2;*.raw;*.pcm;*.adpcm)\0"
    "*.wav;*.pss;*.ads;*.ss2;*.vag;*.vas;*.xa2;*.raw;*.pcm;*.adpcm\0"
    "All Files (*.*)\0*.*\0";
inline constexpr const char* kSaveTitle = "Save As output audio file";
inline constexpr const char* kReplaceQuestion = "Replace the existing file?";
// An array rather than a pointer, so that sizeof covers the whole list; strlen or a std::string
// made from it would stop at the zero after the first display text. The literal's own terminator
// is the final zero that ends the list. The file dialogs count filters from 1, here WAV 1, SS2 2,
// VAG 3, RAW 4 and all files 5, so reordering the pairs changes what a filter index means.
inline constexpr char kSaveFilter[] =
    "Microsoft WAV Files (*.wav)\0*.wav\0"
    "Sony Sound Files (*.ss2)\0*.ss2\0"
    "VAG Files (*.vag)\0*.vag\0"
    "Raw Sound Files (*.raw)\0*.raw\0"
    "All Files (*.*)\0*.*\0";

// Tooltips
inline constexpr const char* kTipFreqIn =
    "The sample rate for the input file.\n\nValid range is from 11025Hz to 48000Hz.";
inline constexpr const char* kTipFreqOut =
    "The sample rate for the output file.\n\nValid range is from 11025Hz to 48000Hz.";
inline constexpr const char* kTipSamples = "The bitrate per sample.\n\nThis must be 16bit.";
inline constexpr const char* kTipChannelsIn =
    "The number of channels used by the input file.\n\nUse 1 for Mono, or 2 for Stereo.";
inline constexpr const char* kTipChannelsOut =
    "The number of channels used by the output file.\n\nUse 1 for Mono, or 2 for Stereo.";
// The suggested sizes are hexadecimal, each twice the one before: 100 is 256 bytes, 800 is 2048,
// 1000 is 4096 and 20000 is 131072. Read as decimal, the step from 800 to 1000 would look like a
// mistake.
inline constexpr const char* kTipInterleave =
    "Stereo audio files use alternating packets of data for the left and right channels, which is "
    "called 'Interleaving'. The value you enter here should be the Interleave packet size (in hex)."
    "\n\nIf you are unsure of how to determine the correct value, try each of the following values "
    "until the 'stutter' disappears: 100, 200, 400, 800, 1000, 2000, 4000, 8000, 10000, 20000.";
// The offset is hexadecimal too: 800 typed here means 2048 bytes.
inline constexpr const char* kTipHSkip =
    "For audio files where the format is unknown ('RAW'), you can use this field to specify an "
    "offset (in hex) to the start of the audio data in the input file.";
inline constexpr const char* kTipStream =
    "For PSS files with multiple audio streams, or known archive formats that contain more than one "
    "audio file, you can use this option to specify which stream is to be played or converted.";

// Command line
inline constexpr const char* kErrInvalidOption =
    "Invalid command line option. Run with '/?' to list all available options.";
inline constexpr const char* kErrInputNotFound = "Input audio file not found, or cannot be accessed.";
// Lines joined by CR LF, none after the last; a tab separates option and meaning.
inline constexpr const char* kCommandLineHelp =
    "Valid command line options:\r\n"
    "\r\n"
    "/IFnnnnn\tInput frequency\r\n"
    "/ICn\tInput channels\r\n"
    "/IIxxxx\tInput interleave (hex)\r\n"
    "/IHxxxx\tInput headerskip (hex)\r\n"
    "/OTtttt\tOutput type (WAVU, VAGC,\r\n"
    "\t SS2U, SS2C, RAWU, RAWC)\r\n"
    "/OFnnnnn\tOutput frequency\r\n"
    "/OCn\tOutput channels\r\n"
    "/OIxxxx\tOutput interleave (hex)\r\n"
    "\"InputFile\"\tInput file to play/convert\r\n"
    "\"OutputFile\"\tOutput file to convert to";

// Playback
inline constexpr const char* kTimerZero = "00:00";
// Takes two int values. The precision .2 pads with zeros to at least two digits but does not cut
// longer numbers: 0 and 0 give the same text as kTimerZero, 1 and 5 give "01:05", and 100 and 5
// give "100:05", so a buffer for it needs more than six bytes.
inline constexpr const char* kTimerFormat = "%.2d:%.2d";

// Options window
inline constexpr const char* kOptionsClass = "QUAVERN-OPT";
inline constexpr const char* kOptionsTitle = "Quavern Options";
inline constexpr const char* kErrRegisterOptions = "Unable to register options window";
inline constexpr const char* kErrCreateOptions = "Unable to create options window";
// The option tips come as a heading, whose name ends in Title, and a body under the same name
// without that ending; keep the two in step when an option changes.
inline constexpr const char* kTipExtFlagsTitle = "Use all ADPCM flags when encoding";
inline constexpr const char* kTipExtFlags =
    "The ADPCM data format used by Sony allows for a number of information flags to be included in the "
    "data. These flags specify info such as the start and end of data, and mono/stereo status.\n\nIf you "
    "leave this option unchecked, only the termination flag will be used.";
inline constexpr const char* kHighQualityEncoder = "High-quality ADPCM encoder";
inline constexpr const char* kTipHighQualityTitle = "Encode Sony ADPCM with the high-quality encoder";
// The last sentence is a promise about the output: a change to what the encoder writes with this
// option off would make it untrue.
inline constexpr const char* kTipHighQuality =
    "The high-quality encoder searches harder for the ADPCM data that comes closest to the original "
    "sound. It is slower.\n\nLeave this option unchecked to encode exactly as earlier versions did.";
inline constexpr const char* kTipVagVerTitle = "VAG version to be inserted in file header";
inline constexpr const char* kTipVagVer =
    "The VAG format includes a version number, presumably to allow for enhancements to the format. It is "
    "possible that a game may not work if you put the wrong value here, although very unlikely.\n\n"
    "Suggested common values are 0x03 or 0x20.";
inline constexpr const char* kTipPssFullTitle = "Scan entire PSS file for audio streams";
// The first paragraph is repeated word for word in kTipScanAmt, so a correction belongs in both.
// The closing "below" also ties the text to the layout: the scan limit has to stand under this
// option.
inline constexpr const char* kTipPssFull =
    "A PSS movie file can contain a video stream and multiple audio streams (for example, different "
    "language tracks). Generally, it is not necessary to scan the entire file; just the first few Mb will "
    "be fine.\n\nCheck this option to scan the entire file, or leave unchecked to set a scan limit below.";
inline constexpr const char* kTipScanAmtTitle = "Set size limit when scanning PSS file for audio streams";
inline constexpr const char* kTipScanAmt =
    "A PSS movie file can contain a video stream and multiple audio streams (for example, different "
    "language tracks). Generally, it is not necessary to scan the entire file; just the first few Mb will "
    "be fine.\n\nSet the maximum size, in Mb, to use for the scan.";
inline constexpr const char* kTipRawPcmTitle = "Default uncompressed RAW file frequency";
inline constexpr const char* kTipRawAdpcmTitle = "Default compressed RAW file frequency";
// A macro because the compiler joins only adjacent string literals; a constexpr pointer could not
// be extended this way. It ends in an empty line, so that the text after it starts a new
// paragraph.
#define QUAVERN_RAW_FREQ_TIP                                                                                  \
    "Since RAW files don't contain a header with the audio properties (or it is a header that Quavern "      \
    "doesn't recognize), it is necessary to determine the settings for yourself. Here you can enter a "       \
    "frequency to be used as a default when such files are opened.\n\n"
// No comma or operator may stand between the macro and the literal that follows: the two become
// one string, the shared explanation and then the advice for this kind of file.
inline constexpr const char* kTipRawPcm = QUAVERN_RAW_FREQ_TIP
    "A good default value is 48000hz, most commonly used by PS2 games.";
// Differs from kTipRawPcm only in the advised rate, 44100 here against 48000 there.
inline constexpr const char* kTipRawAdpcm = QUAVERN_RAW_FREQ_TIP
    "A good default value is 44100hz, most commonly used by PS2 games.";
#undef QUAVERN_RAW_FREQ_TIP
// One heading serves the four bodies below, which differ only in the file extension.
inline constexpr const char* kTipDefaultPlayerTitle = "Set as default player";
// The argument must be a string literal, since it is joined with its neighbours at compile time.
// The spaces around it belong to the surrounding pieces: ".VAG" gives "double-click any .VAG file
// in Windows Explorer".
#define QUAVERN_DEFAULT_PLAYER_TIP(ext)                                                                        \
    "Selecting this option will allow you to double-click any " ext                                           \
    " file in Windows Explorer, to automatically launch Quavern and play the file."
inline constexpr const char* kTipDefSS2 = QUAVERN_DEFAULT_PLAYER_TIP(".SS2");
inline constexpr const char* kTipDefADS = QUAVERN_DEFAULT_PLAYER_TIP(".ADS");
inline constexpr const char* kTipDefVAG = QUAVERN_DEFAULT_PLAYER_TIP(".VAG");
inline constexpr const char* kTipDefXA2 = QUAVERN_DEFAULT_PLAYER_TIP(".XA2");
#undef QUAVERN_DEFAULT_PLAYER_TIP

}  // namespace quavern::ui
