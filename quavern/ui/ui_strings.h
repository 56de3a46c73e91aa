#pragma once
// Every text Quavern's windows show, in one place so that a reader finds them at once and the
// tests compare against the same constants.

namespace quavern::ui {

// Program start
inline constexpr const char* kMainClass = "QUAVERN";
inline constexpr const char* kMainTitle = "Quavern";
inline constexpr const char* kErrWindowsVersion = "Unable to detect Windows version.";
inline constexpr const char* kErrCommonControls = "Unable to initialise common controls libary";
inline constexpr const char* kErrRegisterMain = "Unable to register main window";
inline constexpr const char* kErrCreateMain = "Unable to create main window";

// Error boxes
inline constexpr const char* kErrorCaption = "Error";
inline constexpr const char* kReasonSeparator = "\n\nReason:\n";
inline constexpr const char* kErrCreateProgress = "Unable to create progress window";
inline constexpr const char* kErrCreateControl = "Unable to create: ";

// Progress messages
inline constexpr const char* kConvertingFile = "Converting File...";
inline constexpr const char* kConversionComplete = "File conversion complete!";

// Field checks
inline constexpr const char* kErrHexOnly = "This field accepts a hexadecimal value only.";
inline constexpr const char* kErrNumberOnly = "This field accepts a numerical value only.";
inline constexpr const char* kErrRangeSingle = "Value can only be %d.";
inline constexpr const char* kErrRangeHex = "Value must be between 0x%X and 0x%X.";
inline constexpr const char* kErrRangeDecimal = "Value must be between %d and %d.";
inline constexpr const char* kErrVagMono = "The VAG format is limited to Mono only.";
inline constexpr const char* kErrAdpcmInterleaveMultiple =
    "Interleave for ADPCM compression must be a multiple of 0x10.";
inline constexpr const char* kErrAdpcmInterleaveMinimum =
    "Interleave for ADPCM compression must be at least 0x10.";
inline constexpr const char* kErrInterleaveSampleMultiple = "Interleave must be a multiple of %X bytes.";

// Main window
inline constexpr const char* kErrOnlyRawFormats = "File format is unknown - only RAW options are available.";
inline constexpr const char* kErrOpenInput = "Unable to open input file.";
inline constexpr const char* kErrCloseInput = "Unable to close input file.";
inline constexpr const char* kMono = "(Mono)";
inline constexpr const char* kStereo = "(Stereo)";
inline constexpr const char* kOpenTitle = "Open input audio file";
// Filter lists: pairs of display text and pattern, each ending in a zero, and a final zero.
inline constexpr char kOpenFilter[] =
    "Common Audio Extensions (*.wav;*.pss;*.ads;*.ss2;*.vag;*.vas;*.xa2;*.raw;*.pcm;*.adpcm)\0"
    "*.wav;*.pss;*.ads;*.ss2;*.vag;*.vas;*.xa2;*.raw;*.pcm;*.adpcm\0"
    "All Files (*.*)\0*.*\0";
inline constexpr const char* kSaveTitle = "Save As output audio file";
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
inline constexpr const char* kTipInterleave =
    "Stereo audio files use alternating packets of data for the left and right channels, which is "
    "called 'Interleaving'. The value you enter here should be the Interleave packet size (in hex)."
    "\n\nIf you are unsure of how to determine the correct value, try each of the following values "
    "until the 'stutter' disappears: 100, 200, 400, 800, 1000, 2000, 4000, 8000, 10000, 20000.";
inline constexpr const char* kTipHSkip =
    "For audio files where the format is unknown ('RAW'), you can use this field to specify an "
    "offset (in hex) to the start of the audio data in the input file.";
inline constexpr const char* kTipStream =
    "For PSS files with multiple audio streams, or known archive formats that contain more than one "
    "audio file, you can use this option to specify which stream is to be played or converted.";

}  // namespace quavern::ui
