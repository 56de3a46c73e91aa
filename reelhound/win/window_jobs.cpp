#include "reelhound/win/window_jobs.h"

#include "reelhound/core/disc_session.h"
#include "reelhound/core/jobs.h"
#include "reelhound/core/messages.h"
#include "reelhound/core/numbers.h"
#include "reelhound/win/disc_names.h"
#include "reelhound/win/save_path.h"

namespace rhwin {

using namespace reelhound;

void WindowJobEvents::StreamFound(int32_t sector, int32_t offset) {
    // A key already in the list (a second search over the same sectors) is refreshed in place.
    currentRow_ = session_.streams.AddOrUpdate(StreamRowKey(sector, offset), std::to_string(sector),
                                               std::to_string(offset), text::kProcessing);
    if (files_.ok) session_.streams.SetName(session_.streams.IndexOf(currentRow_), StreamFileName(files_, sector, offset));
}

void WindowJobEvents::DiscOpened() {
    if (!host_.ShowsFileNames()) return;
    host_.ReadingDiscFiles(true);
    files_ = ReadOpenDiscVolume(session_.cdvd);
    host_.ReadingDiscFiles(false);
}

void WindowJobEvents::StreamLengthKnown(int64_t length) {
    // A row cleared from the list meanwhile is simply not updated.
    session_.streams.SetLength(currentRow_, std::to_string(length));
}

StreamTurn WindowJobEvents::TurnOf(size_t index) {
    if (index >= session_.streams.Count()) return StreamTurn::EndWalk;
    return session_.streams.Row(index).checked ? StreamTurn::Copy : StreamTurn::Skip;
}

bool WindowJobEvents::MayReplace(const std::string& path) {
    if (replaceAll_) return true;
    const ReplaceChoice choice = host_.AskReplace(path);
    if (choice == ReplaceChoice::YesToAll) replaceAll_ = true;
    return choice != ReplaceChoice::No;
}

std::string FailureBoxText(const ExtractResult& result) {
    const int failed = result.failed + result.refused;
    if (failed == 0 || result.status == JobStatus::Stopped) return "";
    return text::kExtractionFailed + std::to_string(failed) + " of " + std::to_string(result.copied + failed) +
           text::kFilesNotWritten;
}

SectorBounds BoundsFromBoxes(WindowHost& host) {
    SectorBounds bounds;
    // The first sector is read as the number at the start of the text, blanks before it allowed,
    // so one text means one sector in every job.
    int32_t number = 0;
    bounds.first = LeadingNumber(host.FirstSectorText(), number) ? std::optional<int32_t>(number) : std::nullopt;
    bounds.lastFromVolume = host.DetectSectorsChecked();
    if (!bounds.lastFromVolume) {
        bounds.last = ParseWholeNumber(host.LastSectorText(), number) ? std::optional<int32_t>(number) : std::nullopt;
    }
    return bounds;
}

namespace {

// Every row of the list, in order; the walk asks for each row's check state in its turn.
ExtractRequest RequestFromList(const StreamList& list, const std::string& destination) {
    ExtractRequest request;
    request.destination = destination;
    for (const StreamRow& row : list.Rows()) request.streams.push_back(RowToCopy(row));
    return request;
}

// Told outcomes end a failed extraction with a box as well as the log line.
void ShowFailure(ReelhoundSession& session, WindowHost& host, const ExtractResult& result) {
    if (!session.tellOutcome) return;
    const std::string box = FailureBoxText(result);
    if (!box.empty()) host.ShowMessage(box, text::kProgramName, MessageButtons::Ok, MessageIcon::Error);
}

}  // namespace

fs::Volume ReadDiscFiles(ReelhoundSession& session, WindowHost& host) {
    if (!host.ShowsFileNames()) return fs::Volume();
    host.ReadingDiscFiles(true);
    fs::Volume volume = ReadDiscVolume(session.cdvd);
    host.ReadingDiscFiles(false);
    return volume;
}

void NameListRows(ReelhoundSession& session, WindowHost& host) {
    if (!session.PluginInitialized || session.streams.Count() == 0 || !host.ShowsFileNames()) return;
    NameRows(session.streams, ReadDiscFiles(session, host));
}

void SearchStreamsMethod1(ReelhoundSession& session, WindowHost& host) {
    if (!session.PluginInitialized) return;
    WindowJobEvents events(session, host);
    SearchForStartPattern(session, BoundsFromBoxes(host), events);
}

void SearchStreamsMethod2(ReelhoundSession& session, WindowHost& host) {
    if (!session.PluginInitialized) return;
    WindowJobEvents events(session, host);
    SearchForPackStartCodes(session, BoundsFromBoxes(host), events);
}

void ExtractCheckedStreams(ReelhoundSession& session, WindowHost& host) {
    if (!session.PluginInitialized) return;
    WindowJobEvents events(session, host);
    const ExtractResult result =
        ExtractStreams(session, RequestFromList(session.streams, host.DestinationPathText()), events);
    if (result.copied > 0) host.FilesSaved(FolderOfDestination(session.DestinationBase));
    ShowFailure(session, host, result);
}

void ExtractSectorRange(ReelhoundSession& session, WindowHost& host) {
    if (!session.PluginInitialized) return;
    WindowJobEvents events(session, host);
    RangeRequest request;
    request.bounds = BoundsFromBoxes(host);
    request.mode = host.FullSectorsSelected() ? ReadMode::Raw : ReadMode::UserData;
    request.destination = host.DestinationPathText();
    request.firstName = host.FirstSectorText();
    request.lastName = host.LastSectorText();
    const RangeResult range = ExtractRange(session, request, events);
    if (range.written) host.FilesSaved(FolderOfDestination(session.DestinationBase));
    ExtractResult result;
    result.status = range.status;
    // A range is one file: failed when it was begun and is not in place.
    if (range.status != JobStatus::Stopped && !range.failedFile.empty()) {
        result.failed = 1;
    }
    ShowFailure(session, host, result);
}

}  // namespace rhwin
