#include "platform/file.h"
#include "reelhound/core/disc_session.h"
#include "reelhound/core/extract_common.h"
#include "reelhound/core/jobs.h"
#include "reelhound/core/messages.h"
#include "reelhound/core/numbers.h"

namespace reelhound {

namespace {

// The sector texts go into the file name as typed; characters that would lead the name into
// another folder (or are not allowed in names) become '_'.
std::string NamePart(const std::string& typed) {
    std::string part = typed;
    for (char& c : part) {
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
            c == '|' || static_cast<unsigned char>(c) < 0x20) {
            c = '_';
        }
    }
    return part;
}

void CopyRange(ReelhoundSession& session, bool fullSectors) {
    int32_t first = 0;
    if (!LeadingNumber(session.host.FirstSectorText(), first)) {
        LogPrint(session, text::kBadFirstSector);
        return;
    }
    LogPrint(session, text::kExtracting);
    session.KeepRunning = true;
    StartProgress(session);
    std::string name = session.DestinationBase + "_" + NamePart(session.host.FirstSectorText()) + "_" +
                       NamePart(session.host.LastSectorText()) + ".bin";
    LogPrint(session, text::kExtractingTo + name + "'...");
    platform::File file;
    if (!OpenPartFile(session, file, name)) return;
    const int32_t mode = fullSectors ? kCdvdModeRaw : kCdvdModeUserData;
    const size_t size = fullSectors ? kRawSectorSize : kUserDataSectorSize;
    const double kilobytes = fullSectors ? 2.296875 : 2.0;
    bool written = true;
    // 64 bits: a LastSector of INT32_MAX must still end the loop.
    for (int64_t current = first; current <= session.LastSector; ++current) {
        session.cdvd.ReadTrack(static_cast<uint32_t>(current), mode);
        const uint8_t* data = SectorData(session, current);
        if (data == nullptr) {
            AbandonPartFile(session, file, name);
            return;
        }
        written = file.Write(data, size);
        ProgressCheck(session, current, kilobytes, [&](const std::string& percentage, const std::string& speed) {
            return "Extracting sector " + std::to_string(current) + "... " + percentage + "% --- Speed: " + speed +
                   " Kbytes/s";
        });
        session.host.Yield();
        if (!session.KeepRunning || !written) break;
    }
    FinishPartFile(session, file, name, written);
    LogPrint(session, text::kExtractionFinished);
}

}  // namespace

void ExtractSectorRange(ReelhoundSession& session) {
    if (!session.PluginInitialized) return;
    session.host.SetBusy(true);
    const bool fullSectors = session.host.FullSectorsSelected();
    LogPrint(session, text::kCheckingPath);
    if (!CheckDestinationPath(session, text::kDefaultRangePrefix)) {
        LogPrint(session, text::kCanceled);
        session.host.SetBusy(false);
        return;
    }
    LogDestination(session);
    if (OpenDisc(session)) {
        if (DetermineLastSector(session)) CopyRange(session, fullSectors);
        CloseDisc(session);
    }
    session.host.SetBusy(false);
}

}  // namespace reelhound
