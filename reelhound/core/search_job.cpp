/*
 * Finds MPEG streams on the disc by feeding its sectors to the scan machine. SearchStreams opens
 * the disc, reports it, settles the bounds and runs ScanSectors, whose ScanState lives across
 * sectors so that a pattern split between two of them is still found. The machine reports to
 * SearchListener, which writes the log, fills result.streams and tells the front end. The two
 * public searches differ in the SearchKind they pass, which selects the patterns and the form of
 * the log lines.
 */
#include <cstring>

#include "reelhound/core/disc_session.h"
#include "reelhound/core/jobs.h"
#include "reelhound/core/messages.h"
#include "reelhound/core/scan_machine.h"

namespace reelhound {

namespace {

// Turns the machine's events into log lines, found streams and live events.
class SearchListener : public ScanListener {
public:
    SearchListener(ReelhoundSession& session, SearchKind kind, JobEvents& events, SearchResult& result)
        : session_(session), kind_(kind), events_(events), result_(result) {}

    void OnScanEvent(const ScanEvent& event) override {
        const std::string where = std::to_string(event.mark.sector) + text::kAtOffset + std::to_string(event.mark.offset);
        switch (event.kind) {
            case ScanEventKind::PossibleMpeg2: LogPrint(session_, text::kPossibleMpeg2); break;
            case ScanEventKind::PossibleMpeg1: LogPrint(session_, text::kPossibleMpeg1); break;
            case ScanEventKind::InvalidMpeg1: LogPrint(session_, text::kInvalidMpeg1); break;
            case ScanEventKind::StreamFound:
                LogPrint(session_, text::kStreamFound + where + "...");
                // The length stays empty until SetLength fills it in, at the stream's end or when
                // the search ends.
                result_.streams.push_back(FoundStream{event.mark.sector, event.mark.offset, std::nullopt});
                events_.StreamFound(event.mark.sector, event.mark.offset);
                break;
            case ScanEventKind::StreamEnd:
                if (kind_ == SearchKind::WholeStartPattern) {
                    std::string line = text::kStreamEnd + where + text::kStreamLength +
                                       FormatByteSize(event.streamLength, session_.numberFormat);
                    // Above 1024 bytes the formatted size is rounded, so the exact count is added:
                    // 1536 gives "1.50 KBytes (1536 bytes)".
                    if (event.streamLength > 1024) line += " (" + std::to_string(event.streamLength) + " bytes)";
                    LogPrint(session_, line);
                } else {
                    LogPrint(session_, text::kStreamEnd2 + where + ".");
                }
                SetLength(event.streamLength);
                break;
        }
    }

    // The length of the stream found last.
    void SetLength(int64_t length) {
        // The machine looks for a new start only after the current stream has ended, so the open
        // stream is the last in the list.
        if (!result_.streams.empty()) result_.streams.back().length = length;
        events_.StreamLengthKnown(length);
    }

private:
    ReelhoundSession& session_;
    SearchKind kind_;
    JobEvents& events_;
    SearchResult& result_;
};

void ScanSectors(ReelhoundSession& session, SearchKind kind, int32_t first, JobEvents& events, SearchResult& result) {
    SearchListener listener(session, kind, events, result);
    ScanState state;
    uint8_t sectorBuffer[kUserDataSectorSize];
    auto scan = session.referenceScan ? ScanSectorReference : ScanSectorFast;
    // False when the plugin gave no data: the search ends there rather than scan zeros.
    auto read = [&](int64_t sector) {
        session.cdvd.ReadTrack(static_cast<uint32_t>(sector), kCdvdModeUserData);
        const uint8_t* data = SectorData(session, sector);
        if (data == nullptr) return false;
        // The scan works on this copy, which stays as it is until the next successful read.
        std::memcpy(sectorBuffer, data, sizeof sectorBuffer);
        return true;
    };

    session.KeepRunning = true;
    StartProgress(session);
    int64_t current = first;
    bool readable = true;
    // LastSector is the exclusive end here: with 100, sector 99 is the last one scanned.
    while (current < session.LastSector && session.KeepRunning) {
        if (!read(current)) break;
        int32_t start = 0;
        // Runs again only when a match that began in the sector before fails in this one. Say the
        // mark is at sector 10, offset 2046, and the mismatch in sector 11: sector 10 is read
        // again and scanned from 2047, then the outer loop moves on to sector 11 from offset 0.
        // The patterns have 8 bytes, so going back one sector is enough, and since scanning
        // resumes past the old mark the search always advances.
        for (;;) {
            ScanOutcome outcome = scan(kind, state, sectorBuffer, static_cast<int32_t>(current), start, listener);
            if (!outcome.resumeInPreviousSector) break;
            // The failed match began in the sector before: scan it again from just after the mark.
            --current;
            readable = read(current);
            if (!readable) break;
            start = outcome.resumeOffset;
        }
        // The inner break leaves just the inner loop; this one ends the search, and the closing
        // steps below still run.
        if (!readable) break;
        ProgressCheck(session, events, current, 2.0, [&](const std::string& percentage, const std::string& speed) {
            return text::kSearchProgress + std::to_string(current) + " of " + std::to_string(session.LastSector) +
                   " (" + percentage + "%) --- State: " + std::to_string(state.state) + " --- Speed: " + speed +
                   " Kbytes/s";
        });
        events.Yield();
        // Comes after Yield, so after a stop current names the next sector to scan, and that is
        // the number the stop line gives.
        ++current;
    }
    if (!session.KeepRunning) result.status = JobStatus::Stopped;
    // States 9 to 15 are a partly matched end pattern, so the stream is still open there too. Its
    // length so far is recorded, and with that each stream in the result has one. A stream
    // starting at offset 0 of the last scanned sector, with no end pattern begun, gets 8 + 2040 =
    // 2048.
    if (state.state >= 8) {
        state.state = 0;
        LogPrint(session, text::kSectorLimit);
        listener.SetLength(state.streamLength);
    }
    if (session.tellOutcome && result.status == JobStatus::Stopped) {
        LogPrint(session, text::kSearchStopped + std::to_string(current) + " of " + std::to_string(session.LastSector) +
                              text::kStreamsFound + std::to_string(result.streams.size()));
    } else {
        LogPrint(session, text::kDoneSearching + std::to_string(result.streams.size()));
    }
}

SearchResult SearchStreams(ReelhoundSession& session, SearchKind kind, const SectorBounds& bounds, JobEvents& events) {
    SearchResult result;
    // Returns before SetBusy, so the front end sees no events from a search without a plugin.
    if (!session.PluginInitialized) return result;
    session.jobError.clear();
    events.SetBusy(true);
    result.status = JobStatus::DiscNotOpened;
    if (OpenDisc(session, events)) {
        result.status = JobStatus::Done;
        bool named = kind == SearchKind::WholeStartPattern;
        ReportDiscType(session, named ? DiscTypeForm::Named : DiscTypeForm::Number);
        ReportTrackList(session, named ? TrackListForm::Long : TrackListForm::Short);
        // DiscOpened is raised only once the last sector is settled. If that fails, nothing is
        // scanned but the disc is still closed below.
        if (DetermineLastSector(session, bounds, events)) {
            events.DiscOpened();
            LogPrint(session, text::kSearching);
            // The first sector is checked late, so even a request without one opens the disc and
            // logs its type and tracks.
            if (bounds.first) {
                ScanSectors(session, kind, *bounds.first, events, result);
            } else {
                LogError(session, text::kBadFirstSector);
            }
        }
        CloseDisc(session);
    }
    events.SetBusy(false);
    // Copied after CloseDisc, so an error logged up to that point is included.
    result.error = session.jobError;
    return result;
}

}  // namespace

// A stream ends here at the 8-byte end pattern, FF FF FF FF 00 00 01 B9.
SearchResult SearchForStartPattern(ReelhoundSession& session, const SectorBounds& bounds, JobEvents& events) {
    return SearchStreams(session, SearchKind::WholeStartPattern, bounds, events);
}

// The end code 00 00 01 B9 is enough here, without the four FF bytes before it.
SearchResult SearchForPackStartCodes(ReelhoundSession& session, const SectorBounds& bounds, JobEvents& events) {
    return SearchStreams(session, SearchKind::AnyPackStartCode, bounds, events);
}

}  // namespace reelhound
