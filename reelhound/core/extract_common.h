#pragma once
// Pieces both extraction jobs share.

#include <string>

#include "platform/file.h"
#include "reelhound/core/job_events.h"
#include "reelhound/core/job_results.h"
#include "reelhound/core/session.h"

namespace reelhound {

// " *** Destination: '<folder><sep>'; Prefix: '<prefix>'" from DestinationBase.
void LogDestination(ReelhoundSession& session);
// True when the path names one of the files the session protects (the disc image).
bool IsProtectedFile(const ReelhoundSession& session, const std::string& path);
// Output files are written beside their name (name + kPartSuffix) and take it once complete, so a
// full disk leaves a file already under that name whole.
inline constexpr char kPartSuffix[] = ".part";
// A file error line ("ERROR: Cannot ... file."); told (tellOutcome), the reason follows: why when
// given, else the system's text for code.
void LogFileError(ReelhoundSession& session, const char* line, uint32_t code, const char* why);
// True (logged) when a file exists under name and the front end keeps it rather than replace it.
bool KeepsExistingFile(ReelhoundSession& session, JobEvents& events, const std::string& name);
// Creates the file beside name; false (the failure logged and kept in outcome) when name is
// protected or a folder, or the file cannot be created.
bool OpenPartFile(ReelhoundSession& session, JobOutcome& outcome, platform::File& file, const std::string& name);
// Ends a file written beside name: renamed over name when written, else removed. Logs the failure
// and keeps it in outcome; returns whether name now holds the whole output.
bool FinishPartFile(ReelhoundSession& session, JobOutcome& outcome, platform::File& file, const std::string& name,
                    bool written);
// Ends a file whose data could not be read: the part written so far is removed, an older file under
// name stays, and outcome names it. The caller has logged why.
void AbandonPartFile(JobOutcome& outcome, platform::File& file, const std::string& name);
// Ends a file a stop cut short, when told: the part is removed (an older file under name stays).
void RemoveStoppedPartFile(ReelhoundSession& session, platform::File& file, const std::string& name);
// "Extraction failed: N of M files could not be written."
void LogExtractionFailed(ReelhoundSession& session, int failed, int taken);

}  // namespace reelhound
