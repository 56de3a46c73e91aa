#include <cstring>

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
    if (IsProtectedFile(session, name) || !file.Open(name, platform::OpenMode::CreateWrite)) {
        LogPrint(session, text::kCannotOpenFile);
        return;
    }
    uint8_t sectorBuffer[kUserDataSectorSize];
    int64_t current = sector;
    int64_t position = offset;
    int64_t remaining = length;
    bool written = true;
    while (remaining > 0) {
        session.cdvd.ReadTrack(static_cast<uint32_t>(current), kCdvdModeUserData);
        std::memcpy(sectorBuffer, session.cdvd.GetBuffer(), sizeof sectorBuffer);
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
    if (!file.Close()) written = false;
    // A full disk must not pass for a complete file.
    if (!written) LogPrint(session, text::kCannotWriteFile);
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
