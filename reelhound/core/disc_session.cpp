/*
 * Holds the steps a job shares around its reading loop: opening the disc, logging its type and
 * tracks, settling the last sector, fetching sector data, timing progress and closing. They work
 * on one session, whose LastSector and progressReference carry results from step to step. OpenDisc
 * comes before the calls that query or read the disc, and DetermineLastSector before percentages
 * mean anything. StartProgress must run before the first ProgressDue of a job.
 */
#include "reelhound/core/disc_session.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "media/byte_order.h"
#include "reelhound/core/messages.h"

namespace reelhound {

namespace {

// The width is a minimum: 7 at width 2 gives "07", while 123 stays whole.
std::string Padded(unsigned value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*u", width, value);
    return text;
}

// An image knows how many sectors it holds: a volume size or a box naming sectors past them
// would have the job read zeros beyond the end of the file, for hours on a large one.
void BoundByImage(ReelhoundSession& session, JobEvents& events) {
    const int64_t known = session.cdvd.KnownSectorCount();
    // A negative count means the backend cannot tell, and the bound is then left alone. With 1000
    // known sectors, a LastSector of 4999 becomes 999, while 999 or less stays.
    if (known < 0 || session.LastSector <= known - 1) return;
    // The cast cannot overflow, since known - 1 is below the old LastSector here. An image of no
    // sectors gives -1.
    session.LastSector = static_cast<int32_t>(known - 1);
    LogPrint(session, text::kImageBound + std::to_string(known) + text::kImageBoundLast +
                          std::to_string(session.LastSector) + ".");
    events.LastSectorSettled(session.LastSector);
}

}  // namespace

std::string DiscTypeName(int32_t type) {
    switch (type) {
        case 0: return "No Disc";
        case 1: return "Detecting";
        case 2: return "Detecting CD";
        case 3: return "Detecting DVD (Single Layer)";
        case 4: return "Detecting DVD (Double Layer)";
        case 5: return "Unknown";
        case 0x10: return "CDROM (PlayStation)";
        case 0x11: return "CDROM with Audio (PlayStation)";
        case 0x12: return "CDROM (PlayStation 2)";
        case 0x13: return "CDROM with Audio (PlayStation 2)";
        case 0x14: return "DVDROM (PlayStation 2)";
        case 0xFD: return "CD Audio";
        case 0xFE: return "DVD Video";
        case 0xFF: return "Illegal";
        // An unlisted code gives an empty name, so the named log line then ends after its dash;
        // the number is still there.
        default: return "";
    }
}

std::string TrackTypeName(uint8_t type) {
    switch (type) {
        case 0x01: return "Audio";
        case 0x41: return "Data (Mode1)";
        case 0x61: return "Data (Mode2)";
        default: return "";
    }
}

bool OpenDisc(ReelhoundSession& session, JobEvents& events) {
    LogPrint(session, text::kOpeningDisc);
    if (session.cdvd.Open() != 0) {
        LogError(session, text::kOpenFailedLog);
        events.ShowMessage(text::kOpenFailedBox, text::kOpenFailedTitle, MessageButtons::Ok,
                                 MessageIcon::Error);
        // Close is called after a failed Open too, so CloseDisc is left for discs that did open.
        session.cdvd.Close();
        return false;
    }
    LogPrint(session, text::kOpenSuccessful);
    return true;
}

void ReportDiscType(ReelhoundSession& session, DiscTypeForm form) {
    int32_t type = session.cdvd.GetType();
    std::string line = text::kDiscType + std::to_string(type);
    if (form == DiscTypeForm::Named) line += " - " + DiscTypeName(type);
    LogPrint(session, line);
}

void ReportTrackList(ReelhoundSession& session, TrackListForm form) {
    CdvdTrackCount count;
    // The result is ignored. If the backend writes nothing, count stays 0 and 0, and the loop
    // below runs once, for track 0.
    session.cdvd.GetTrackCount(count);
    LogPrint(session, text::kTrackList);
    LogPrint(session, text::kTrackFirst + std::to_string(count.first));
    LogPrint(session, text::kTrackLast + std::to_string(count.last));
    // An int counter: a last track of 255 must not wrap the loop.
    for (int n = count.first; n <= count.last; ++n) {
        // A fresh zeroed record for each track, so a failed GetTrack cannot show the previous
        // track's values.
        CdvdTrackRecord record;
        int32_t result = session.cdvd.GetTrack(static_cast<uint8_t>(n), record);
        uint8_t type = record.bytes[3];
        // Bytes 0, 2, 0 print as "00:02:0000".
        std::string position =
            Padded(record.bytes[0], 2) + ":" + Padded(record.bytes[1], 2) + ":" + Padded(record.bytes[2], 4);
        std::string line;
        if (form == TrackListForm::Long) {
            line = text::kTrackLong + std::to_string(n) + ": " + std::to_string(result) + " - " +
                   TrackTypeName(type) + " (" + std::to_string(type) + ") - " + position;
        } else {
            line = text::kTrackShort + std::to_string(n) + ": " + std::to_string(result) + " - " +
                   std::to_string(type) + " - " + position;
        }
        LogPrint(session, line);
    }
    LogPrint(session, text::kTrackEnd);
}

bool DetermineLastSector(ReelhoundSession& session, const SectorBounds& bounds, JobEvents& events) {
    if (bounds.lastFromVolume) {
        // Sector 16 holds the primary volume descriptor of an ISO 9660 disc. The read's result is
        // not examined; SectorData tells whether there is data.
        session.cdvd.ReadTrack(16, kCdvdModeUserData);
        const uint8_t* buffer = SectorData(session, 16);
        if (buffer == nullptr) return false;
        // The volume space size, little-endian half of its both-byte-order field.
        int32_t size = static_cast<int32_t>(media::GetLe32(buffer + 80));
        LogPrint(session, text::kSizeDetected + std::to_string(size) + text::kSizeDetectedUnit);
        // size - 1 in 64 bits: a size of INT32_MIN from a bad descriptor must not overflow.
        int64_t last = static_cast<int64_t>(size) - 1;
        // Only the low end needs a clamp, as subtracting 1 cannot pass the upper limit. A size of
        // 1000 gives 999.
        session.LastSector = last < INT32_MIN ? INT32_MIN : static_cast<int32_t>(last);
        // Listeners get the volume's own value first, then a second call from BoundByImage if the
        // image is shorter.
        events.LastSectorSettled(session.LastSector);
        BoundByImage(session, events);
        return true;
    }
    if (!bounds.last) {
        LogError(session, text::kBadLastSector);
        return false;
    }
    session.LastSector = *bounds.last;
    BoundByImage(session, events);
    return true;
}

const uint8_t* SectorData(ReelhoundSession& session, int64_t sector) {
    // GetBuffer must come first, because BufferGiven speaks of the latest GetBuffer call. The
    // sector number serves only the log line, so callers pass the one they have just read.
    const uint8_t* buffer = session.cdvd.GetBuffer();
    if (session.cdvd.BufferGiven()) return buffer;
    LogError(session, text::kNoSectorData + std::to_string(sector) + ".");
    return nullptr;
}

void CloseDisc(ReelhoundSession& session) {
    LogPrint(session, text::kClosingDisc);
    session.cdvd.Close();
    LogPrint(session, text::kDone);
}

void StartProgress(ReelhoundSession& session) {
    // Set one second back so that the first ProgressDue is true at once: started at 10.0, the
    // reference is 9.0. The reference sector is not reset.
    session.progressReference.time = session.clock.Seconds() - 1.0;
}

bool ProgressDue(ReelhoundSession& session, double now) {
    return now - session.progressReference.time >= 1.0;
}

double ProgressPercentage(const ReelhoundSession& session, int64_t sector) {
    // No bound yet (LastSector 0): show 0 rather than divide by zero.
    if (session.LastSector == 0) return 0.0;
    // Converted to double before dividing, so sector 1 of 200 gives 0.5 and not 0.
    return static_cast<double>(sector) * 100.0 / session.LastSector;
}

double ProgressSpeed(ReelhoundSession& session, double now, int64_t sector, double kilobytesPerSector) {
    // Call this only once ProgressDue holds: elapsed is then at least 1 and cannot be zero. 600
    // more sectors of 2 KB in 1.5 seconds give 800. Each call moves the reference to now, so a
    // second call for the same line would measure nothing.
    double elapsed = now - session.progressReference.time;
    double speed = static_cast<double>(sector - session.progressReference.sector) * kilobytesPerSector / elapsed;
    session.progressReference.time = now;
    session.progressReference.sector = static_cast<int32_t>(sector);
    // The reference sector is kept from the job before, which may have ended further on: a
    // speed below zero would only say that.
    return speed < 0.0 ? 0.0 : speed;
}

bool ParseWholeNumber(const std::string& text, int32_t& value) {
    if (text.empty()) return false;
    size_t i = 0;
    if (text[0] == '-' || text[0] == '+') i = 1;
    if (i == text.size()) return false;
    // Checked by hand because strtoll alone would accept leading spaces and stop quietly at
    // trailing text such as "12x". A lone sign was refused above.
    for (size_t j = i; j < text.size(); ++j) {
        if (text[j] < '0' || text[j] > '9') return false;
    }
    // strtoll sets errno on overflow but does not clear it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    char* end = nullptr;
    long long parsed = std::strtoll(text.c_str(), &end, 10);
    // 2147483648 fits a long long but not value, so the range is tested too. On each failure value
    // keeps what it held.
    if (errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

}  // namespace reelhound
