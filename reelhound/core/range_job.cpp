/*
 * Copies a run of sectors from the disc into one .bin file. ExtractRange settles the destination
 * before it opens the disc, lets DetermineLastSector fix session.LastSector, and then has
 * CopyRange read and write sector by sector. The data goes to a part file that is finished,
 * abandoned or removed depending on how the loop ends. SettledLast sits between the job and the
 * front end while the last sector is determined, because the file name needs the number that was
 * settled.
 */
#include "platform/file.h"
#include "reelhound/core/disc_session.h"
#include "reelhound/core/extract_common.h"
#include "reelhound/core/jobs.h"
#include "reelhound/core/messages.h"

namespace reelhound {

namespace {

// The sector texts go into the file name as typed; characters that would lead the name into
// another folder (or are not allowed in names) become '_'.
std::string NamePart(const std::string& typed) {
    std::string part = typed;
    for (char& c : part) {
        // The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as control
        // characters where char is signed.
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
            c == '|' || static_cast<unsigned char>(c) < 0x20) {
            c = '_';
        }
    }
    return part;
}

void CopyRange(ReelhoundSession& session, const RangeRequest& request, const std::string& lastName,
               JobEvents& events, RangeResult& result) {
    if (!request.bounds.first) {
        LogError(session, text::kBadFirstSector);
        return;
    }
    const int32_t first = *request.bounds.first;
    LogPrint(session, text::kExtracting);
    // Set anew for each job, since a stopped job leaves it false and the loop would end after one
    // sector.
    session.KeepRunning = true;
    StartProgress(session);
    const std::string name =
        session.DestinationBase + "_" + NamePart(request.firstName) + "_" + NamePart(lastName) + ".bin";
    // Stored before the file is opened, so the result carries the name even when the copy fails.
    result.fileName = name;
    LogPrint(session, text::kExtractingTo + name + "'...");
    if (KeepsExistingFile(session, events, name)) return;
    platform::File file;
    if (!OpenPartFile(session, result, file, name)) {
        if (session.tellOutcome) LogExtractionFailed(session, 1, 1);
        return;
    }
    const bool raw = request.mode == ReadMode::Raw;
    const int32_t mode = raw ? kCdvdModeRaw : kCdvdModeUserData;
    const size_t size = raw ? kRawSectorSize : kUserDataSectorSize;
    // Kilobytes per sector, for the speed figure: 2352 / 1024 = 2.296875 for raw sectors and 2048
    // / 1024 = 2 for user data.
    const double kilobytes = raw ? 2.296875 : 2.0;
    bool written = true;
    // Both ends are included: first 10 and LastSector 12 copy three sectors. When first lies past
    // LastSector the loop does not run, and an empty file goes on to FinishPartFile.
    int64_t current = first;
    // 64 bits: a LastSector of INT32_MAX must still end the loop.
    for (; current <= session.LastSector; ++current) {
        session.cdvd.ReadTrack(static_cast<uint32_t>(current), mode);
        const uint8_t* data = SectorData(session, current);
        if (data == nullptr) {
            // One sector without data ends the whole copy, and the sectors already written are
            // given up with the part file.
            AbandonPartFile(result, file, name);
            if (session.tellOutcome) LogExtractionFailed(session, 1, 1);
            return;
        }
        written = file.Write(data, size);
        if (written) ++result.sectorsCopied;
        ProgressCheck(session, events, current, kilobytes, [&](const std::string& percentage, const std::string& speed) {
            return "Extracting sector " + std::to_string(current) + "... " + percentage + "% --- Speed: " + speed +
                   " Kbytes/s";
        });
        events.Yield();
        // Tested after Yield, so a stop requested there takes effect before the next read. The
        // break skips the increment and leaves current on the sector just handled, which the test
        // below depends on.
        if (!session.KeepRunning || !written) break;
    }
    if (!session.KeepRunning) result.status = JobStatus::Stopped;
    // A stop during the last sector comes too late to cut anything: with LastSector 12, stopping
    // at 11 removes the file, stopping at 12 finishes it. Without tellOutcome a shortened file is
    // finished as well.
    if (session.tellOutcome && !session.KeepRunning && current < session.LastSector) {
        // Stopped before the last sector: no file that looks whole but is cut short.
        LogPrint(session, text::kRangeStopped + std::to_string(current) + " of " + std::to_string(session.LastSector) +
                              ".");
        RemoveStoppedPartFile(session, file, name);
        return;
    }
    result.written = FinishPartFile(session, result, file, name, written);
    if (session.tellOutcome && !result.written) {
        LogExtractionFailed(session, 1, 1);
    } else {
        LogPrint(session, text::kExtractionFinished);
    }
}

// Passes the events on and keeps the last sector the job settled, for the file name.
class SettledLast : public JobEvents {
public:
    // Starts with the last sector as typed, which stays the name if no LastSectorSettled event
    // arrives.
    SettledLast(JobEvents& inner, std::string lastName) : name(std::move(lastName)), inner_(inner) {}
    // The overrides pass their events on unchanged. An event without an override here does not
    // reach inner_, so add one for whatever DetermineLastSector newly raises.
    void SetCaption(const std::string& text) override { inner_.SetCaption(text); }
    void Progress(double percentage) override { inner_.Progress(percentage); }
    void SetBusy(bool busy) override { inner_.SetBusy(busy); }
    void Yield() override { inner_.Yield(); }
    MessageAnswer ShowMessage(const std::string& text, const std::string& title, MessageButtons buttons,
                              MessageIcon icon) override {
        return inner_.ShowMessage(text, title, buttons, icon);
    }
    void LastSectorSettled(int32_t sector) override {
        name = std::to_string(sector);
        inner_.LastSectorSettled(sector);
    }

    std::string name;

private:
    JobEvents& inner_;
};

}  // namespace

RangeResult ExtractRange(ReelhoundSession& session, const RangeRequest& request, JobEvents& events) {
    RangeResult result;
    if (!session.PluginInitialized) return result;
    session.jobError.clear();
    events.SetBusy(true);
    LogPrint(session, text::kCheckingPath);
    // Asked before the disc is opened, so cancelling leaves no disc to close, just the busy state
    // to end.
    if (!CheckDestinationPath(session, events, request.destination, text::kDefaultRangePrefix)) {
        LogPrint(session, text::kCanceled);
        events.SetBusy(false);
        result.status = JobStatus::Cancelled;
        return result;
    }
    LogDestination(session);
    // Assumed until OpenDisc succeeds. Done then means the job ran its course; a failed copy shows
    // in result.error, and CopyRange changes the status to Stopped when it was interrupted.
    result.status = JobStatus::DiscNotOpened;
    if (OpenDisc(session, events)) {
        result.status = JobStatus::Done;
        SettledLast settled(events, request.lastName);
        // CopyRange gets the plain events, because the wrapper has served its purpose once the
        // name is settled.
        if (DetermineLastSector(session, request.bounds, settled)) CopyRange(session, request, settled.name, events, result);
        CloseDisc(session);
    }
    events.SetBusy(false);
    result.error = session.jobError;
    return result;
}

}  // namespace reelhound
