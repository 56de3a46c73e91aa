/*
 * Supplies the window's fixed wording as compile-time character arrays, so nothing is allocated
 * and each name refers to one shared copy across the files that include it. Some texts are
 * complete; others are pieces that callers join with a number, a file name or a reason, so their
 * outer spaces, colons and line breaks must stay. Joining has to start from a std::string, since +
 * cannot add two arrays.
 */
#pragma once
// Every text the window shows: captions, initial texts, messages. The engine's own messages live
// in reelhound/core/messages.h.

namespace rhwin::text {

inline constexpr char kProgramName[] = "Reelhound";
inline constexpr char kWindowCaption[] = "Quillmoor's Reelhound - Beta 05 -  \"New Look\"";

// Frames
inline constexpr char kFramePlugin[] = "CDVD Plugin Controls";
inline constexpr char kFrameSearch[] = "Search Settings";
inline constexpr char kFrameTools[] = "Tools";
inline constexpr char kFrameExtract[] = "Extract";
inline constexpr char kFrameReadMode[] = "Read Mode for Sector Extraction";
inline constexpr char kFrameSettings[] = "Settings";
inline constexpr char kFrameAnimation[] = "| Space reserved for future expansion |";
inline constexpr char kFrameAbout[] = "About...";
inline constexpr char kFrameProcess[] = "Process";

// Controls. A '&' marks the letter that Alt presses the button with (shown underlined); no two
// controls share one.
inline constexpr char kPluginLabel[] = "Plugin:";
// Several letters are not the first of their caption because that one is taken: C belongs to
// kExtractChecked, so this has g; S to kStartSearching, so kStop has t; E to kTest and x to kExit,
// so kExport has p.
inline constexpr char kConfigure[] = "Confi&gure";
inline constexpr char kTest[] = "T&est";
inline constexpr char kAbout[] = "&About";
inline constexpr char kExtractFrom[] = "Extract from";
inline constexpr char kTo[] = "to";
inline constexpr char kZero[] = "0";
inline constexpr char kUseMethod2[] = "Use Method 2 (can find false streams)";
inline constexpr char kDetectSectors[] = "Get the sector count from the disk info";
inline constexpr char kStartSearching[] = "&Start Searching";
inline constexpr char kStop[] = "S&top Current Process";
inline constexpr char kExtractChecked[] = "Extract &Checked";
inline constexpr char kExtractRange[] = "Extract Sector &Range";
inline constexpr char kImport[] = "&Import FMV List";
inline constexpr char kExport[] = "Ex&port FMV List";
inline constexpr char kExit[] = "E&xit";
inline constexpr char kPathLabel[] = "Path to save files:";
inline constexpr char kDefaultPath[] = "C:\\FMV\\";
inline constexpr char kNoteAboutPaths[] = "&Note about paths";
inline constexpr char kCheckAll[] = "Check All";
inline constexpr char kNone[] = "None";
inline constexpr char kInvert[] = "Invert";
inline constexpr char kSelected[] = "Selected";
inline constexpr char kClearList[] = "Clear List";
inline constexpr char kRead2048[] = "2048";
inline constexpr char kRead2352[] = "2352";
// DVD sectors give 2048 bytes of data; 2352 is the full sector of a CD, which ExtractSectorRange
// requests as ReadMode::Raw.
inline constexpr char kReadModeNote[] = "NOTE: Use 2048 for DVDROM Extraction";
inline constexpr char kBlackBg[] = "Use Black in Log Background";
inline constexpr char kEnableAnimation[] = "Enable Animation";
inline constexpr char kClear[] = "Clear";
inline constexpr char kCredits[] = "Click Here To See the Credits";
inline constexpr char kLogStart[] = "Press 'Start' to begin...\r\n";
inline constexpr char kScrollCon[] = "Scroll text when printing";
inline constexpr char kClearLog[] = "Clear &Log Window";
inline constexpr char kBrowsePath[] = "&Browse...";
inline constexpr char kOpenFolder[] = "&Open folder";
inline constexpr char kSaveMovies[] = "Save as movies (.mkv)";

// List columns
inline constexpr char kColumnX[] = "X";
inline constexpr char kColumnSegment[] = "Segment";
inline constexpr char kColumnOffset[] = "Offset";
inline constexpr char kColumnLength[] = "Length";
inline constexpr char kColumnSize[] = "Size";
inline constexpr char kColumnName[] = "Name";

// Messages
// A movie written without one of its audio streams; why follows.
inline constexpr char kMovieLeftOut[] = " *** The movie goes without ";
inline constexpr char kNoPlugin[] = "Couldn't find any Usable CDVD plugin.";
inline constexpr char kInitFailed[] = "Error Initializing CDVD plugin.";
inline constexpr char kTestReturned[] = "Test returned: ";
inline constexpr char kNotInitialized[] = "Plugin is not initialized.";
inline constexpr char kNoReader[] = "Reelhound cannot work without its plugin wrapper.\r\n\r\n";
inline constexpr char kNoLogFile[] = "Couldn't create log.txt in the program folder:\r\n";
inline constexpr char kLogWriteFailed[] =
    "Couldn't write to log.txt; the log window goes on without it.\r\n\r\nReason:\r\n";
inline constexpr char kSettingsWriteFailed[] =
    "Couldn't store the settings; your choices last until Reelhound ends.\r\n\r\nReason:\r\n";
// Three pieces around two numbers: with 4 failures, the first at sector 1500, they read "... as
// failed: 4 (the first: sector 1500); the data used ...". The bracket opened in kFailedReadsFirst
// is closed in kFailedReadsEnd, so change them together.
inline constexpr char kFailedReads[] = "WARNING: Reads the plugin reported as failed: ";
inline constexpr char kFailedReadsFirst[] = " (the first: sector ";
inline constexpr char kFailedReadsEnd[] = "); the data used for them is what its buffer held.";
// The words of kNoteAboutPaths without the '&': a title bar has no Alt letters and would show it
// as a plain character.
inline constexpr char kNotePathsTitle[] = "Note about paths";
inline constexpr char kNotePaths[] =
    "All the characters after the last '\\' will be used as a prefix instead of 'stream'.\r\n\r\n"
    "So if you enter 'c:\\FMV\\mygame' the program will save the files as mygame_sector_offset.mpg\r\n\r\n"
    "If the path ends with a '\\', then the program will use the default 'stream' prefix.";
inline constexpr char kCreditsTitle[] = "About...";
inline constexpr char kCreditsText[] =
    "Reelhound, written by Quillmoor.\r\n"
    "Write to quillmoor@example.org with questions and reports.\r\n\r\n"
    "Many thanks to the authors of the PS2 emulators and of their CDVD plugins, "
    "without whom this program could not read a disc.\r\n\r\n"
    "Press OK to visit an emulation community web site.";
inline constexpr char kCreditsAddress[] = "https://www.reddit.com/r/emulation/";

// Stream-list files
inline constexpr char kListDialogTitle[] = "Select a filename...";
// The filter with '|' separators; the dialog wants NUL separators (see list_file_dialog.cpp). The
// pattern lists *.fls first: the dialog adds the selected pattern's first extension to a typed
// name, and that must be the default extension fls.
inline constexpr char kListFilter[] = "FMV lists (*.fmvlist;*.fls)|*.fls;*.fmvlist|All Files|*.*|";
inline constexpr char kListDefaultExtension[] = "fls";
inline constexpr char kDialogError[] = "Error ";
inline constexpr char kListWriteFailed[] = "Couldn't write the list file ";
inline constexpr char kListReadFailed[] = "Couldn't read the list file ";
inline constexpr char kListTooLarge[] = "The file is too large to be a stream list: ";
// Goes after a message that ends in a file name, such as kListWriteFailed: the first line break
// ends that line, the second leaves a blank one. kLogWriteFailed and kSettingsWriteFailed have the
// heading built in, as no name comes between.
inline constexpr char kReason[] = "\r\n\r\nReason:\r\n";

// Dropped files.
inline constexpr char kDropNeedsImagePlugin[] =
    "A dropped disc image is read through the disc image plugin: choose it in the Plugin list first.";
inline constexpr char kDropNotKept[] = "The dropped disc image could not be kept for the plugin:\r\n";
inline constexpr char kDroppedImage[] = "Disc image for the image plugin: ";
inline constexpr char kImagePluginFile[] = "ReelhoundImage.dll";

// The save folder.
inline constexpr char kBrowseTitle[] = "Choose the folder to save the files in:";
inline constexpr char kOpenFolderFailed[] = "Couldn't open the folder ";
// The shell's folder picker can also show places that have no file-system path, where no file
// could be written.
inline constexpr char kNotAFolder[] = "The chosen place is not a folder on a disk; choose another.";

// Replacing files.
inline constexpr char kReplaceQuestion[] = "Replace the existing file?";
// Y, N and A differ among these three, but N and A repeat the letters of kNoteAboutPaths and
// kAbout, so the answers need a box of their own.
inline constexpr char kYes[] = "&Yes";
inline constexpr char kNo[] = "&No";
// MayReplace remembers this answer in the job's WindowJobEvents; each job builds a new one, so the
// next job asks again.
inline constexpr char kYesToAll[] = "Yes to &all";

}  // namespace rhwin::text
