/*
 * Holds the wording of log lines, message boxes and captions as constants, many of them fragments
 * that jobs join with numbers and names. Spaces, commas and quotes at the edges belong to the
 * fragments, so changing one changes the joined line. A fragment ending in an open quote relies on
 * the code or fragment after it to close that quote.
 */
#pragma once
// Every text the engine shows or logs.

namespace reelhound::text {

inline constexpr char kProgramName[] = "Reelhound";

// Disc session
inline constexpr char kOpeningDisc[] = "Opening Disc...";
inline constexpr char kOpenFailedLog[] = "FATAL ERROR: Failed to Open the disc.";
inline constexpr char kOpenFailedBox[] = "Failed to Open the disc";
inline constexpr char kOpenFailedTitle[] = "Fatal Error";
inline constexpr char kOpenSuccessful[] = "Disc Open Successful.";
inline constexpr char kDiscType[] = "Disc Type: ";
inline constexpr char kTrackList[] = "Disc Track List:";
inline constexpr char kTrackFirst[] = " *** First: ";
inline constexpr char kTrackLast[] = " *** Last: ";
inline constexpr char kTrackLong[] = " * Track ";
inline constexpr char kTrackShort[] = " * ";
inline constexpr char kTrackEnd[] = " *** End Of List";
inline constexpr char kSizeDetected[] = "Disk size detected: ";
inline constexpr char kSizeDetectedUnit[] = " sectors.";
inline constexpr char kClosingDisc[] = "Closing disc...";
inline constexpr char kDone[] = "Done.";
inline constexpr char kImageBound[] = "The image holds only ";
inline constexpr char kImageBoundLast[] = " sectors: the last sector is ";
inline constexpr char kBadLastSector[] = "ERROR: The last sector is not a whole number.";
// Logged by the searches and the range extraction when the request carries no first sector. It
// goes through LogError, so it can also become the error text of the job's result.
inline constexpr char kBadFirstSector[] = "ERROR: The first sector is not a whole number.";

// Searches
inline constexpr char kSearching[] = "Searching MPEG2 Streams...";
// Joined with kAtOffset, as in "Stream found in sector 120, at offset 512...".
inline constexpr char kStreamFound[] = "Stream found in sector ";
inline constexpr char kAtOffset[] = ", at offset ";
// Used by the search for the whole start pattern, which adds kStreamLength and the size. The
// search for pack start codes uses kStreamEnd2 and gives no length in the log.
inline constexpr char kStreamEnd[] = "Stream End found in sector ";
inline constexpr char kStreamLength[] = ". Stream Length: ";
inline constexpr char kStreamEnd2[] = " Stream End found in sector ";
// This and the two texts after it come from the search for pack start codes. They judge the byte
// after the start code, so the MPEG2 and MPEG1 lines appear before the matching "Stream found"
// line, and the invalid one has no such line after it.
inline constexpr char kPossibleMpeg2[] = " *** Detected possible MPEG2 Stream";
inline constexpr char kPossibleMpeg1[] = " *** Detected possible MPEG1 Stream";
inline constexpr char kInvalidMpeg1[] = " *** Detected invalid MPEG1 Stream";
// Logged when a search ends with a stream still open, which happens at the last sector, after a
// stop, or when a sector gives no data.
inline constexpr char kSectorLimit[] = "Sector Limit Reached! The Stream might not be complete!";
inline constexpr char kDoneSearching[] = "Done searching. Streams Found: ";
inline constexpr char kProcessing[] = "Processing...";
inline constexpr char kSearchProgress[] = "Searching... sector ";

// Extractions
inline constexpr char kCheckingPath[] = "Checking Extraction Path...";
inline constexpr char kCanceled[] = "Canceled.";
inline constexpr char kInvalidPath[] = "Invalid Path.";
inline constexpr char kCreatePath[] = "The path doesn't exist. Do you want to create it?";
inline constexpr char kPathCheckTitle[] = "Path Check";
inline constexpr char kDestination[] = " *** Destination: '";
inline constexpr char kPrefix[] = "'; Prefix: '";
inline constexpr char kExtracting[] = "Extracting...";
// The range extraction closes the quote itself by adding "'..." after the file name.
inline constexpr char kExtractingTo[] = "Extracting to '";
inline constexpr char kIncorrectSector[] = "ERROR: Incorrect Sector.";
inline constexpr char kIncorrectOffset[] = "ERROR: Incorrect Offset.";
inline constexpr char kIncorrectLength[] = "ERROR: Incorrect Length.";
inline constexpr char kCannotOpenFile[] = "ERROR: Cannot Open file.";
inline constexpr char kExtractionFinished[] = "Extraction Finished.";
inline constexpr char kDefaultStreamPrefix[] = "stream";
inline constexpr char kDefaultRangePrefix[] = "range";

}  // namespace reelhound::text

namespace reelhound::text {
inline constexpr char kCannotWriteFile[] = "ERROR: Cannot Write file.";
// A stream copied whole that could not be made into its file; the reason follows.
inline constexpr char kCannotConvertFile[] = "ERROR: Cannot Convert file. ";
inline constexpr char kNoSectorData[] = "ERROR: The plugin gave no data for sector ";
// What a job came to, when the front end asks to be told (ReelhoundSession::tellOutcome).
inline constexpr char kSearchStopped[] = "Search Stopped at sector ";
// Follows the sector numbers of kSearchStopped, as in "Search Stopped at sector 42 of 100. Streams
// Found: 3".
inline constexpr char kStreamsFound[] = ". Streams Found: ";
inline constexpr char kExtractionStopped[] = "Extraction Stopped. Files written: ";
inline constexpr char kRangeStopped[] = "Extraction Stopped at sector ";
inline constexpr char kUnfinishedRemoved[] = "The unfinished file was removed: '";
inline constexpr char kExtractionFailed[] = "Extraction failed: ";
inline constexpr char kFilesNotWritten[] = " files could not be written.";
inline constexpr char kKeptExisting[] = "The existing file was kept; nothing was written to it.";
inline constexpr char kFolderInTheWay[] = "A folder has this name.";
inline constexpr char kProtectedFile[] = "This file is the disc image.";
}  // namespace reelhound::text
