#pragma once
// The steps every disc job shares: open and report the disc, settle the sector bound, close it,
// and the once-a-second progress line.

#include <cstdint>
#include <optional>
#include <string>

#include "reelhound/core/job_events.h"
#include "reelhound/core/job_requests.h"
#include "reelhound/core/session.h"

namespace reelhound {

enum class DiscTypeForm { Named, Number };
enum class TrackListForm { Long, Short };

std::string DiscTypeName(int32_t type);
std::string TrackTypeName(uint8_t type);

bool OpenDisc(ReelhoundSession& session, JobEvents& events);
void ReportDiscType(ReelhoundSession& session, DiscTypeForm form);
void ReportTrackList(ReelhoundSession& session, TrackListForm form);
// Sets LastSector from the bounds; false (with an "ERROR: " line) when the given last sector is
// no number, or when the plugin gives no data for the volume descriptor.
bool DetermineLastSector(ReelhoundSession& session, const SectorBounds& bounds, JobEvents& events);
void CloseDisc(ReelhoundSession& session);
// The buffer of the sector just read, or nullptr (with an "ERROR: " line) when the plugin gave
// none: its zeros must not pass for the disc's data.
const uint8_t* SectorData(ReelhoundSession& session, int64_t sector);

// Before a job's loop: the reference time one second in the past, so the first report comes
// after the first sector.
void StartProgress(ReelhoundSession& session);
// True when a report is due (a second or more since the last one).
bool ProgressDue(ReelhoundSession& session, double now);
// sector * 100 / LastSector; 0 when LastSector is 0.
double ProgressPercentage(const ReelhoundSession& session, int64_t sector);
// Kilobytes per second since the reference; then the reference moves to (now, sector).
double ProgressSpeed(ReelhoundSession& session, double now, int64_t sector, double kilobytesPerSector);
// The progress check after each sector: when a report is due, the caption gets
// makeLine(percentage text, speed text) and the reference moves to (now, sector). Just before the
// line, events are told how far the job is as a number: the line's percentage, or share when the
// job measures itself otherwise (a stream extraction by the bytes of its streams).
template <typename MakeLine>
void ProgressCheck(ReelhoundSession& session, JobEvents& events, int64_t sector, double kilobytesPerSector,
                   MakeLine makeLine, std::optional<double> share = std::nullopt) {
    double now = session.clock.Seconds();
    if (!ProgressDue(session, now)) return;
    const double done = ProgressPercentage(session, sector);
    std::string percentage = FormatFixed2(done, session.numberFormat);
    std::string speed = FormatFixed2(ProgressSpeed(session, now, sector, kilobytesPerSector), session.numberFormat);
    events.Progress(share.value_or(done));
    events.SetCaption(makeLine(percentage, speed));
}

// Strict signed 32-bit whole number (optional sign, digits, nothing else).
bool ParseWholeNumber(const std::string& text, int32_t& value);

}  // namespace reelhound
