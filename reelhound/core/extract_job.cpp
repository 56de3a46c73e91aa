/*
 * Copies the requested streams off the disc, one output file for each, and provides the helpers
 * for writing a file beside its final name. ExtractStreams checks the destination, opens the disc
 * and walks the request, asking the events before each stream whether it is still wanted.
 * CopyStream reads a stream sector by sector into a part file, which FinishPartFile then renames,
 * and a converter, when given, makes the final file from those bytes. The session's KeepRunning
 * links the levels: a yield may clear it, CopyStream then leaves its loop and ExtractStreams ends
 * the walk.
 */
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/file.h"
#include "platform/path_text.h"
#include "platform/system.h"
#include "reelhound/core/disc_session.h"
#include "reelhound/core/extract_common.h"
#include "reelhound/core/jobs.h"
#include "reelhound/core/messages.h"

namespace reelhound {

// DestinationBase must already be set and hold a separator, which CheckDestinationPath sees to.
// For "/out/stream" the directory is "/out" and the character at index 4 is the separator that is
// logged.
void LogDestination(ReelhoundSession& session) {
    DestinationParts parts = SplitDestination(session.DestinationBase);
    char separator = session.DestinationBase[parts.directory.size()];
    LogPrint(session, text::kDestination + parts.directory + separator + text::kPrefix + parts.prefix + "'");
}

bool IsProtectedFile(const ReelhoundSession& session, const std::string& path) {
    for (const std::string& kept : session.protectedFiles) {
        if (platform::SameFile(kept, path)) return true;
    }
    return false;
}

void LogFileError(ReelhoundSession& session, const char* line, uint32_t code, const char* why) {
    std::string message = line;
    if (session.tellOutcome) {
        // A caller that knows the reason passes why, and code is then not looked up. System texts
        // can end in a line break, so trailing blanks and control characters are cut; the unsigned
        // cast keeps bytes of non-ASCII letters from counting as negative and being cut too.
        std::string reason = why ? why : platform::SystemErrorText(code);
        while (!reason.empty() && static_cast<unsigned char>(reason.back()) <= ' ') reason.pop_back();
        if (!reason.empty()) message += " " + reason;
    }
    LogError(session, message);
}

bool KeepsExistingFile(ReelhoundSession& session, JobEvents& events, const std::string& name) {
    // With the error_code overload a path that cannot be examined gives false instead of an
    // exception, so the job goes on and the open reports the trouble.
    std::error_code error;
    // A folder or a protected file is refused when it is opened; only a file that could be
    // replaced is asked about.
    if (!std::filesystem::is_regular_file(platform::PathOf(name), error) || IsProtectedFile(session, name)) {
        return false;
    }
    if (events.MayReplace(name)) return false;
    LogPrint(session, text::kKeptExisting);
    return true;
}

bool OpenPartFile(ReelhoundSession& session, JobOutcome& outcome, platform::File& file, const std::string& name) {
    std::error_code error;
    // A folder under the name could never be replaced by the finished file.
    bool folder = std::filesystem::is_directory(platform::PathOf(name), error);
    // The part name is checked as well because that is the file created here: a protected image
    // called "x.part" would be overwritten when the output is "x".
    bool kept = !folder && (IsProtectedFile(session, name) || IsProtectedFile(session, name + kPartSuffix));
    if (folder || kept || !file.Open(name + kPartSuffix, platform::OpenMode::CreateWrite)) {
        outcome.failedFile = name;
        // No system call failed for a folder or a protected file, so the code is 0 and the fixed
        // text given below serves as the reason.
        outcome.failedFileError = folder || kept ? 0 : file.LastError();
        LogFileError(session, text::kCannotOpenFile, outcome.failedFileError,
                     folder ? text::kFolderInTheWay : kept ? text::kProtectedFile : nullptr);
        return false;
    }
    return true;
}

bool FinishPartFile(ReelhoundSession& session, JobOutcome& outcome, platform::File& file, const std::string& name,
                    bool written) {
    // The error of a failed write is fetched before Close, which could replace it with its own.
    uint32_t error = written ? 0 : file.LastError();
    const std::string part = name + kPartSuffix;
    // Closing can be where a write error first shows, so a failed close also counts as not
    // written. When a write had failed already, its earlier error is kept.
    if (!file.Close() && written) {
        written = false;
        error = file.LastError();
    }
    if (written) {
        platform::MakeWritable(name);  // Windows will not rename over a read-only file
        // The rename comes after the close, since Windows does not normally rename a file that is
        // still open. The error is stored at once, before RemoveFile below can change the system's
        // last error.
        if (!platform::RenameFile(part, name)) {
            written = false;
            error = platform::LastSystemError();
        }
    }
    if (written) return true;
    platform::RemoveFile(part);
    outcome.failedFile = name;
    outcome.failedFileError = error;
    // A full disk must not pass for a complete file.
    LogFileError(session, text::kCannotWriteFile, error, nullptr);
    return false;
}

void AbandonPartFile(JobOutcome& outcome, platform::File& file, const std::string& name) {
    // Closed first, because an open file can normally not be deleted on Windows.
    file.Close();
    platform::RemoveFile(name + kPartSuffix);
    outcome.failedFile = name;
    outcome.failedFileError = 0;
}

void RemoveStoppedPartFile(ReelhoundSession& session, platform::File& file, const std::string& name) {
    file.Close();
    platform::RemoveFile(name + kPartSuffix);
    LogPrint(session, text::kUnfinishedRemoved + name + "'.");
}

void LogExtractionFailed(ReelhoundSession& session, int failed, int taken) {
    LogPrint(session, text::kExtractionFailed + std::to_string(failed) + " of " + std::to_string(taken) +
                          text::kFilesNotWritten);
}

namespace {

// "Extraction Finished." as written; told, a stop or failed files say so, with how far it got.
void LogExtractionEnd(ReelhoundSession& session, JobEvents& events, const ExtractRequest& request,
                      const ExtractResult& result, size_t stoppedAt, int unfinished) {
    // For the log a refused row counts as a failed file, although the result keeps the two numbers
    // apart.
    const int failed = result.failed + result.refused;
    const int taken = result.copied + failed + unfinished;
    if (!session.tellOutcome) {
        LogPrint(session, text::kExtractionFinished);
    } else if (result.status == JobStatus::Stopped) {
        // A stopped job is measured against all it would have copied: the streams taken so far
        // plus the later ones still wanted. With five streams and a stop inside the third whose
        // part was removed, copied is 2, unfinished 1 and taken 3; two more turns make "2 of 5".
        int wanted = taken;
        for (size_t j = stoppedAt + 1; j < request.streams.size(); ++j) {
            StreamTurn turn = events.TurnOf(j);
            if (turn == StreamTurn::EndWalk) break;
            if (turn == StreamTurn::Copy) ++wanted;
        }
        LogPrint(session, text::kExtractionStopped + std::to_string(result.copied) + " of " + std::to_string(wanted) +
                              ".");
    } else if (failed > 0) {
        LogExtractionFailed(session, failed, taken);
    } else {
        LogPrint(session, text::kExtractionFinished);
    }
}

// Bytes of the checked streams, for the progress told as a number: the caption measures a stream
// extraction against the last search's sectors, which says little about the streams being copied.
struct StreamBytes {
    int64_t total = 0;
    int64_t done = 0;  // of the streams before the one being copied

    // With streams of 3000 and 1000 bytes, 500 bytes into the second gives 100 * 3500 / 4000 =
    // 87.5. Without any bytes to count the result is empty and ProgressCheck tells the sector
    // percentage instead. The cap is needed because total is summed before the copying, while the
    // turns are asked again later and may differ.
    std::optional<double> Share(int64_t doneInStream) const {
        if (total <= 0) return std::nullopt;
        return std::min(100.0, 100.0 * static_cast<double>(done + doneInStream) / static_cast<double>(total));
    }
};

// The converter's file made from the copied bytes, which go whatever happened.
CopyOutcome Convert(ReelhoundSession& session, ExtractResult& result, StreamConverter& converter,
                    const std::string& copied, const std::string& name) {
    std::string why;
    const bool made = converter.Convert(copied, name, why);
    platform::RemoveFile(copied);
    if (made) return CopyOutcome::Copied;
    result.failedFile = name;
    result.failedFileError = 0;
    LogError(session, text::kCannotConvertFile + why);
    return CopyOutcome::NotWritten;
}

// Returns how the stream ended and leaves the counting to ExtractStreams. Sector and offset are
// checked before any file is touched, so a refused row creates nothing.
CopyOutcome CopyStream(ReelhoundSession& session, JobEvents& events, ExtractResult& result,
                       const StreamToCopy& stream, StreamBytes& bytes, StreamConverter* converter) {
    // Offsets outside the sector and negative sectors would read or copy outside the sector
    // buffer or address no disc sector: such rows are refused like unreadable cells.
    if (stream.unreadable == UnreadableCell::Sector || stream.sector < 0) {
        LogError(session, text::kIncorrectSector);
        return CopyOutcome::Refused;
    }
    if (stream.unreadable == UnreadableCell::Offset || stream.offset < 0 || stream.offset >= kUserDataSectorSize) {
        LogError(session, text::kIncorrectOffset);
        return CopyOutcome::Refused;
    }
    if (stream.unreadable == UnreadableCell::Length) {
        LogError(session, text::kIncorrectLength);
        return CopyOutcome::Refused;
    }
    std::string name = stream.path;
    // With the base "/out/stream", sector 1200 and offset 16 this gives "/out/stream_1200_16.mpg".
    if (name.empty()) {
        name = session.DestinationBase + "_" + std::to_string(stream.sector) + "_" + std::to_string(stream.offset) +
               ".mpg";
    }
    LogPrint(session, text::kExtractingTo + name + "'...");
    if (KeepsExistingFile(session, events, name)) return CopyOutcome::NotReached;
    // A stream to convert waits under a name of its own: only a finished file ever takes name.
    const std::string copied = converter != nullptr ? converter->CopyPath(name) : name;
    platform::File file;
    if (!OpenPartFile(session, result, file, copied)) return CopyOutcome::NotCreated;
    uint8_t sectorBuffer[kUserDataSectorSize];
    // Held in 64 bits so that counting past the largest 32-bit sector number cannot overflow.
    int64_t current = stream.sector;
    int64_t position = stream.offset;
    // A length of zero or less skips the loop: an empty file is created, finished and reported as
    // copied.
    int64_t remaining = stream.length;
    bool written = true;
    while (remaining > 0) {
        session.cdvd.ReadTrack(static_cast<uint32_t>(current), kCdvdModeUserData);
        const uint8_t* data = SectorData(session, current);
        if (data == nullptr) {
            AbandonPartFile(result, file, copied);
            // AbandonPartFile recorded the name it was given, which with a converter is the
            // waiting copy; the result must name the file the row is for.
            result.failedFile = name;
            return CopyOutcome::NoData;
        }
        std::memcpy(sectorBuffer, data, sizeof sectorBuffer);
        // Only the first sector starts at the offset; later ones start at 0. In 2048-byte sectors,
        // offset 2000 and length 3000 take 48, 2048 and 904 bytes from three sectors.
        int64_t take = kUserDataSectorSize - position;
        if (remaining < take) take = remaining;
        if (written) written = file.Write(sectorBuffer + position, static_cast<size_t>(take));
        remaining -= take;
        ++current;
        position = 0;
        // Both current and remaining have already moved on, so the line and the share include the
        // sector just copied.
        ProgressCheck(
            session, events, current, 2.0,
            [&](const std::string& percentage, const std::string& speed) {
                return "Extracting... Sector " + std::to_string(current) + " --- " + percentage +
                       "% --- Speed: " + speed + " Kbytes/s";
            },
            bytes.Share(stream.length - remaining));
        events.Yield();
        // A stop is looked at before a failed write. When both happen in one pass, the stop
        // decides whether the part is removed below without a write error being logged.
        if (!session.KeepRunning) break;
        if (!written) break;
    }
    // A stop that arrives with the last sector leaves remaining at 0, and the whole file is
    // finished normally. Without tellOutcome and without a converter, a stopped stream also goes
    // on to FinishPartFile: the shortened file takes its name and counts as copied. A converter
    // must never be handed incomplete bytes, so its copy is removed in either case.
    if (remaining > 0 && !session.KeepRunning && (session.tellOutcome || converter != nullptr)) {
        // Stopped inside the stream: no file that looks whole but is cut short.
        file.Close();
        platform::RemoveFile(copied + kPartSuffix);
        if (session.tellOutcome) LogPrint(session, text::kUnfinishedRemoved + name + "'.");
        return CopyOutcome::NotReached;
    }
    if (!FinishPartFile(session, result, file, copied, written)) {
        result.failedFile = name;
        return CopyOutcome::NotWritten;
    }
    return converter != nullptr ? Convert(session, result, *converter, copied, name) : CopyOutcome::Copied;
}

}  // namespace

ExtractResult ExtractStreams(ReelhoundSession& session, const ExtractRequest& request, JobEvents& events) {
    ExtractResult result;
    // Each stream starts as not reached, so those skipped or never come to need no further
    // marking.
    result.outcomes.assign(request.streams.size(), CopyOutcome::NotReached);
    if (!session.PluginInitialized) return result;
    // Cleared so that the error copied into the result at the end belongs to this job and not to
    // an earlier one.
    session.jobError.clear();
    events.SetBusy(true);
    LogPrint(session, text::kCheckingPath);
    if (!CheckDestinationPath(session, events, request.destination, text::kDefaultStreamPrefix)) {
        LogPrint(session, text::kCanceled);
        events.SetBusy(false);
        result.status = JobStatus::Cancelled;
        return result;
    }
    LogDestination(session);
    // Stands if OpenDisc fails; the branch below replaces it once the disc is open.
    result.status = JobStatus::DiscNotOpened;
    if (OpenDisc(session, events)) {
        result.status = JobStatus::Done;
        ReportDiscType(session, DiscTypeForm::Number);
        LogPrint(session, text::kExtracting);
        // Must be set before the first yield, since a flag left clear by an earlier stop would end
        // this job after one sector.
        session.KeepRunning = true;
        StartProgress(session);
        int unfinished = 0;  // the stream a stop cut short, when its file was removed
        StreamBytes bytes;
        for (size_t j = 0; j < request.streams.size(); ++j) {
            StreamTurn turn = events.TurnOf(j);
            if (turn == StreamTurn::EndWalk) break;
            if (turn == StreamTurn::Copy) bytes.total += std::max<int64_t>(request.streams[j].length, 0);
        }
        // Declared outside the loop because the closing log line needs to know at which stream the
        // walk ended.
        size_t i = 0;
        for (; i < request.streams.size(); ++i) {
            // The front end may take a stream back during a yield (the window's list unchecked or cleared).
            StreamTurn turn = events.TurnOf(i);
            if (turn == StreamTurn::EndWalk) break;
            if (turn == StreamTurn::Copy) {
                CopyOutcome outcome = CopyStream(session, events, result, request.streams[i], bytes, request.converter);
                // The full length is added even when the stream was refused or failed, so the
                // share moves on past it.
                bytes.done += std::max<int64_t>(request.streams[i].length, 0);
                result.outcomes[i] = outcome;
                if (outcome == CopyOutcome::Copied) {
                    ++result.copied;
                } else if (outcome == CopyOutcome::Refused) {
                    ++result.refused;
                } else if (outcome == CopyOutcome::NotReached) {
                    // Not reached has two causes here. A kept existing file leaves the job running
                    // and is not counted; a stream cut short by a stop is.
                    if (!session.KeepRunning) ++unfinished;
                } else {
                    ++result.failed;
                }
            }
            if (!session.KeepRunning) {
                result.status = JobStatus::Stopped;
                break;
            }
        }
        // Logged before the disc is closed and after the status is settled, as the wording depends
        // on it.
        LogExtractionEnd(session, events, request, result, i, unfinished);
        CloseDisc(session);
    }
    events.SetBusy(false);
    result.error = session.jobError;
    return result;
}

}  // namespace reelhound
