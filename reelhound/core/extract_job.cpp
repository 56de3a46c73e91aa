#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/file.h"
#include "platform/system.h"
#include "reelhound/core/disc_session.h"
#include "reelhound/core/extract_common.h"
#include "reelhound/core/jobs.h"
#include "reelhound/core/messages.h"

namespace reelhound {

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

bool OpenPartFile(ReelhoundSession& session, JobOutcome& outcome, platform::File& file, const std::string& name) {
    std::error_code error;
    // A folder under the name could never be replaced by the finished file.
    bool folder = std::filesystem::is_directory(std::filesystem::path(name), error);
    if (folder || IsProtectedFile(session, name) || IsProtectedFile(session, name + kPartSuffix) ||
        !file.Open(name + kPartSuffix, platform::OpenMode::CreateWrite)) {
        outcome.failedFile = name;
        outcome.failedFileError = folder ? 0 : file.LastError();
        LogError(session, text::kCannotOpenFile);
        return false;
    }
    return true;
}

bool FinishPartFile(ReelhoundSession& session, JobOutcome& outcome, platform::File& file, const std::string& name,
                    bool written) {
    uint32_t error = written ? 0 : file.LastError();
    const std::string part = name + kPartSuffix;
    if (!file.Close() && written) {
        written = false;
        error = file.LastError();
    }
    if (written) {
        platform::MakeWritable(name);  // Windows will not rename over a read-only file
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
    LogError(session, text::kCannotWriteFile);
    return false;
}

void AbandonPartFile(JobOutcome& outcome, platform::File& file, const std::string& name) {
    file.Close();
    platform::RemoveFile(name + kPartSuffix);
    outcome.failedFile = name;
    outcome.failedFileError = 0;
}

namespace {

CopyOutcome CopyStream(ReelhoundSession& session, JobEvents& events, ExtractResult& result,
                       const StreamToCopy& stream) {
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
    if (name.empty()) {
        name = session.DestinationBase + "_" + std::to_string(stream.sector) + "_" + std::to_string(stream.offset) +
               ".mpg";
    }
    LogPrint(session, text::kExtractingTo + name + "'...");
    platform::File file;
    if (!OpenPartFile(session, result, file, name)) return CopyOutcome::NotCreated;
    uint8_t sectorBuffer[kUserDataSectorSize];
    int64_t current = stream.sector;
    int64_t position = stream.offset;
    int64_t remaining = stream.length;
    bool written = true;
    while (remaining > 0) {
        session.cdvd.ReadTrack(static_cast<uint32_t>(current), kCdvdModeUserData);
        const uint8_t* data = SectorData(session, current);
        if (data == nullptr) {
            AbandonPartFile(result, file, name);
            return CopyOutcome::NoData;
        }
        std::memcpy(sectorBuffer, data, sizeof sectorBuffer);
        int64_t take = kUserDataSectorSize - position;
        if (remaining < take) take = remaining;
        if (written) written = file.Write(sectorBuffer + position, static_cast<size_t>(take));
        remaining -= take;
        ++current;
        position = 0;
        ProgressCheck(session, events, current, 2.0, [&](const std::string& percentage, const std::string& speed) {
            return "Extracting... Sector " + std::to_string(current) + " --- " + percentage + "% --- Speed: " + speed +
                   " Kbytes/s";
        });
        events.Yield();
        if (!session.KeepRunning) break;
        if (!written) break;
    }
    return FinishPartFile(session, result, file, name, written) ? CopyOutcome::Copied : CopyOutcome::NotWritten;
}

}  // namespace

ExtractResult ExtractStreams(ReelhoundSession& session, const ExtractRequest& request, JobEvents& events) {
    ExtractResult result;
    result.outcomes.assign(request.streams.size(), CopyOutcome::NotReached);
    if (!session.PluginInitialized) return result;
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
    result.status = JobStatus::DiscNotOpened;
    if (OpenDisc(session, events)) {
        result.status = JobStatus::Done;
        ReportDiscType(session, DiscTypeForm::Number);
        LogPrint(session, text::kExtracting);
        session.KeepRunning = true;
        StartProgress(session);
        for (size_t i = 0; i < request.streams.size(); ++i) {
            // The front end may take a stream back during a yield (the window's list unchecked or cleared).
            StreamTurn turn = events.TurnOf(i);
            if (turn == StreamTurn::EndWalk) break;
            if (turn == StreamTurn::Copy) {
                CopyOutcome outcome = CopyStream(session, events, result, request.streams[i]);
                result.outcomes[i] = outcome;
                if (outcome == CopyOutcome::Copied) {
                    ++result.copied;
                } else if (outcome == CopyOutcome::Refused) {
                    ++result.refused;
                } else {
                    ++result.failed;
                }
            }
            if (!session.KeepRunning) {
                result.status = JobStatus::Stopped;
                break;
            }
        }
        LogPrint(session, text::kExtractionFinished);
        CloseDisc(session);
    }
    events.SetBusy(false);
    result.error = session.jobError;
    return result;
}

}  // namespace reelhound
