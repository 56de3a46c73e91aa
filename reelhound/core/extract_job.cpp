#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/file.h"
#include "platform/system.h"
#include "reelhound/core/disc_session.h"
#include "reelhound/core/extract_common.h"
#include "reelhound/core/jobs.h"
#include "reelhound/core/messages.h"
#include "reelhound/core/numbers.h"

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

bool OpenPartFile(ReelhoundSession& session, platform::File& file, const std::string& name) {
    std::error_code error;
    // A folder under the name could never be replaced by the finished file.
    bool folder = std::filesystem::is_directory(std::filesystem::path(name), error);
    if (folder || IsProtectedFile(session, name) || IsProtectedFile(session, name + kPartSuffix) ||
        !file.Open(name + kPartSuffix, platform::OpenMode::CreateWrite)) {
        session.failedFile = name;
        session.failedFileError = folder ? 0 : file.LastError();
        LogPrint(session, text::kCannotOpenFile);
        return false;
    }
    return true;
}

bool FinishPartFile(ReelhoundSession& session, platform::File& file, const std::string& name, bool written) {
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
    session.failedFile = name;
    session.failedFileError = error;
    // A full disk must not pass for a complete file.
    LogPrint(session, text::kCannotWriteFile);
    return false;
}

void AbandonPartFile(ReelhoundSession& session, platform::File& file, const std::string& name) {
    file.Close();
    platform::RemoveFile(name + kPartSuffix);
    session.failedFile = name;
    session.failedFileError = 0;
}

namespace {

void ExtractRow(ReelhoundSession& session, const StreamRow& row) {
    int32_t sector = 0, offset = 0, length = 0;
    // Offsets outside the sector and negative sectors would read or copy outside the sector
    // buffer or address no disc sector: such rows are refused like non-numeric cells.
    if (!ParseCellNumber(row.segment, sector) || sector < 0) {
        LogPrint(session, text::kIncorrectSector);
        return;
    }
    if (!ParseCellNumber(row.offset, offset) || offset < 0 || offset >= kUserDataSectorSize) {
        LogPrint(session, text::kIncorrectOffset);
        return;
    }
    if (!ParseCellNumber(row.length, length)) {
        LogPrint(session, text::kIncorrectLength);
        return;
    }
    std::string name = session.streamFileName ? session.streamFileName(row) : std::string();
    if (name.empty()) {
        name = session.DestinationBase + "_" + std::to_string(sector) + "_" + std::to_string(offset) + ".mpg";
    }
    LogPrint(session, text::kExtractingTo + name + "'...");
    platform::File file;
    if (!OpenPartFile(session, file, name)) return;
    uint8_t sectorBuffer[kUserDataSectorSize];
    int64_t current = sector;
    int64_t position = offset;
    int64_t remaining = length;
    bool written = true;
    while (remaining > 0) {
        session.cdvd.ReadTrack(static_cast<uint32_t>(current), kCdvdModeUserData);
        const uint8_t* data = SectorData(session, current);
        if (data == nullptr) {
            AbandonPartFile(session, file, name);
            return;
        }
        std::memcpy(sectorBuffer, data, sizeof sectorBuffer);
        int64_t take = kUserDataSectorSize - position;
        if (remaining < take) take = remaining;
        if (written) written = file.Write(sectorBuffer + position, static_cast<size_t>(take));
        remaining -= take;
        ++current;
        position = 0;
        ProgressCheck(session, current, 2.0, [&](const std::string& percentage, const std::string& speed) {
            return "Extracting... Sector " + std::to_string(current) + " --- " + percentage + "% --- Speed: " + speed +
                   " Kbytes/s";
        });
        session.host.Yield();
        if (!session.KeepRunning) break;
        if (!written) break;
    }
    FinishPartFile(session, file, name, written);
}

}  // namespace

void ExtractCheckedStreams(ReelhoundSession& session) {
    if (!session.PluginInitialized) return;
    session.host.SetBusy(true);
    LogPrint(session, text::kCheckingPath);
    if (!CheckDestinationPath(session, text::kDefaultStreamPrefix)) {
        LogPrint(session, text::kCanceled);
        session.host.SetBusy(false);
        return;
    }
    LogDestination(session);
    if (OpenDisc(session)) {
        ReportDiscType(session, DiscTypeForm::Number);
        LogPrint(session, text::kExtracting);
        session.KeepRunning = true;
        StartProgress(session);
        const size_t count = session.streams.Count();
        for (size_t i = 0; i < count; ++i) {
            // The list may be cleared during a yield: the walk ends with it.
            if (i >= session.streams.Count()) break;
            StreamRow row = session.streams.Row(i);
            if (row.checked) ExtractRow(session, row);
            if (!session.KeepRunning) break;
        }
        LogPrint(session, text::kExtractionFinished);
        CloseDisc(session);
    }
    session.host.SetBusy(false);
}

}  // namespace reelhound
