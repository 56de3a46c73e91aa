#include <cstring>

#include "reelhound/core/disc_session.h"
#include "reelhound/core/jobs.h"
#include "reelhound/core/messages.h"
#include "reelhound/core/numbers.h"
#include "reelhound/core/scan_machine.h"

namespace reelhound {

namespace {

// Turns the machine's events into log lines and rows.
class SearchListener : public ScanListener {
public:
    SearchListener(ReelhoundSession& session, SearchMethod method) : session_(session), method_(method) {}

    void OnScanEvent(const ScanEvent& event) override {
        const std::string where = std::to_string(event.mark.sector) + text::kAtOffset + std::to_string(event.mark.offset);
        switch (event.kind) {
            case ScanEventKind::PossibleMpeg2: LogPrint(session_, text::kPossibleMpeg2); break;
            case ScanEventKind::PossibleMpeg1: LogPrint(session_, text::kPossibleMpeg1); break;
            case ScanEventKind::InvalidMpeg1: LogPrint(session_, text::kInvalidMpeg1); break;
            case ScanEventKind::StreamFound:
                ++found;
                LogPrint(session_, text::kStreamFound + where + "...");
                // A key already in the list (a second search over the same sectors) is refreshed in place.
                currentRow = session_.streams.AddOrUpdate(StreamRowKey(event.mark.sector, event.mark.offset),
                                                          std::to_string(event.mark.sector),
                                                          std::to_string(event.mark.offset), text::kProcessing);
                break;
            case ScanEventKind::StreamEnd:
                if (method_ == SearchMethod::Method1) {
                    std::string line = text::kStreamEnd + where + text::kStreamLength +
                                       FormatByteSize(event.streamLength, session_.numberFormat);
                    if (event.streamLength > 1024) line += " (" + std::to_string(event.streamLength) + " bytes)";
                    LogPrint(session_, line);
                } else {
                    LogPrint(session_, text::kStreamEnd2 + where + ".");
                }
                SetLength(event.streamLength);
                break;
        }
    }

    // A row cleared from the list meanwhile is simply not updated.
    void SetLength(int64_t length) { session_.streams.SetLength(currentRow, std::to_string(length)); }

    int32_t found = 0;
    RowId currentRow = kNoRow;

private:
    ReelhoundSession& session_;
    SearchMethod method_;
};

void ScanSectors(ReelhoundSession& session, SearchMethod method, int32_t first) {
    SearchListener listener(session, method);
    ScanState state;
    uint8_t sectorBuffer[kUserDataSectorSize];
    auto scan = session.referenceScan ? ScanSectorReference : ScanSectorFast;
    // False when the plugin gave no data: the search ends there rather than scan zeros.
    auto read = [&](int64_t sector) {
        session.cdvd.ReadTrack(static_cast<uint32_t>(sector), kCdvdModeUserData);
        const uint8_t* data = SectorData(session, sector);
        if (data == nullptr) return false;
        std::memcpy(sectorBuffer, data, sizeof sectorBuffer);
        return true;
    };

    session.KeepRunning = true;
    StartProgress(session);
    int64_t current = first;
    bool readable = true;
    while (current < session.LastSector && session.KeepRunning) {
        if (!read(current)) break;
        int32_t start = 0;
        for (;;) {
            ScanOutcome outcome = scan(method, state, sectorBuffer, static_cast<int32_t>(current), start, listener);
            if (!outcome.resumeInPreviousSector) break;
            // The failed match began in the sector before: scan it again from just after the mark.
            --current;
            readable = read(current);
            if (!readable) break;
            start = outcome.resumeOffset;
        }
        if (!readable) break;
        ProgressCheck(session, current, 2.0, [&](const std::string& percentage, const std::string& speed) {
            return text::kSearchProgress + std::to_string(current) + " of " + std::to_string(session.LastSector) +
                   " (" + percentage + "%) --- State: " + std::to_string(state.state) + " --- Speed: " + speed +
                   " Kbytes/s";
        });
        session.host.Yield();
        ++current;
    }
    if (state.state >= 8) {
        state.state = 0;
        LogPrint(session, text::kSectorLimit);
        listener.SetLength(state.streamLength);
    }
    LogPrint(session, text::kDoneSearching + std::to_string(listener.found));
}

void SearchStreams(ReelhoundSession& session, SearchMethod method) {
    if (!session.PluginInitialized) return;
    session.host.SetBusy(true);
    if (OpenDisc(session)) {
        bool one = method == SearchMethod::Method1;
        ReportDiscType(session, one ? DiscTypeForm::Named : DiscTypeForm::Number);
        ReportTrackList(session, one ? TrackListForm::Long : TrackListForm::Short);
        if (DetermineLastSector(session)) {
            LogPrint(session, text::kSearching);
            // The first sector is read as the range extraction reads it: the number at the start
            // of the text, blanks before it allowed, so one text means one sector in every job.
            int32_t first = 0;
            if (LeadingNumber(session.host.FirstSectorText(), first)) {
                ScanSectors(session, method, first);
            } else {
                LogPrint(session, text::kBadFirstSector);
            }
        }
        CloseDisc(session);
    }
    session.host.SetBusy(false);
}

}  // namespace

void SearchStreamsMethod1(ReelhoundSession& session) { SearchStreams(session, SearchMethod::Method1); }
void SearchStreamsMethod2(ReelhoundSession& session) { SearchStreams(session, SearchMethod::Method2); }

}  // namespace reelhound
