/*
 * Rig ties a session to the fakes by reference, so a test sets their public fields, runs a job on
 * rig.session and then reads the recorded calls, messages and lines from the same objects. Nothing
 * here moves by itself: the clock stands still, and the disc, the answers and the yield hook do
 * what the test has set. The recorders append and never clear, so a second job on the same rig
 * adds to what the first one left.
 */
#pragma once
// Test doubles for the engine's seams: a disc held in memory, job events that record what the job
// reports, a clock the test moves, and a log that keeps its lines.

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "reelhound/core/cdvd.h"
#include "reelhound/core/clock.h"
#include "reelhound/core/disc_session.h"
#include "reelhound/core/job_events.h"
#include "reelhound/core/log_sink.h"
#include "reelhound/core/session.h"

namespace reelhound::test {

// Sectors are created when first touched and filled with the fill byte. ReadTrack copies one into
// the single buffer that GetBuffer hands out, so each read replaces the data of the one before.
class FakeCdvd : public Cdvd {
public:
    // A disc of count sectors filled with one byte; Put writes bytes at an absolute user-data offset.
    explicit FakeCdvd(uint32_t count = 64, uint8_t fill = 0x55) : count_(count), fill_(fill) {}

    // Each byte finds its own sector, so data may run over a sector boundary: byte 4100 is byte 4
    // of sector 2. Bytes past the disc's sector count are stored too, but ReadTrack still fails
    // there.
    void Put(int64_t byteOffset, const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) {
            int64_t at = byteOffset + static_cast<int64_t>(i);
            Sector(static_cast<uint32_t>(at / kUserDataSectorSize))[at % kUserDataSectorSize] = bytes[i];
        }
    }
    // Stores the size low byte first at byte 80 of sector 16, where an ISO 9660 volume descriptor
    // keeps it. A size of 40 makes 39 the last sector.
    void PutVolumeSize(int32_t size) {
        uint32_t v = static_cast<uint32_t>(size);
        Put(16 * 2048 + 80, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    }

    int32_t Open() override {
        ++opens;
        return openResult;
    }
    void Close() override { ++closes; }
    int32_t GetType() override { return type; }
    int32_t GetTrackCount(CdvdTrackCount& c) override {
        c = trackCount;
        return 0;
    }
    int32_t GetTrack(uint8_t track, CdvdTrackRecord& record) override {
        // Looking with count first keeps operator[] from adding an entry for a track nobody set.
        // Such a track reads as zeros, with the same trackResult as the others.
        record = tracks.count(track) ? tracks[track] : CdvdTrackRecord{};
        return trackResult;
    }
    int32_t ReadTrack(uint32_t sector, int32_t mode) override {
        // Recorded before the range check, so failed reads are listed as well.
        reads.push_back(sector);
        modes.push_back(mode);
        if (sector >= count_) {
            std::memset(buffer_, 0, sizeof buffer_);
            return -1;
        }
        std::vector<uint8_t>& data = Sector(sector);
        // A raw sector has its user data at byte 16 and 0xAA around it, so a job that copies from
        // the wrong place yields bytes the test can tell apart.
        if (mode == kCdvdModeRaw) {
            std::memset(buffer_, 0xAA, sizeof buffer_);
            std::memcpy(buffer_ + 16, data.data(), kUserDataSectorSize);
        } else {
            std::memcpy(buffer_, data.data(), kUserDataSectorSize);
        }
        return 0;
    }
    const uint8_t* GetBuffer() override { return buffer_; }
    // Looks at the latest read: with noBufferFrom at 11, sector 10 gives a buffer and sector 11
    // does not, although ReadTrack returns 0 for both on a disc that holds them.
    bool BufferGiven() override { return noBufferFrom < 0 || reads.empty() || reads.back() < noBufferFrom; }
    int64_t KnownSectorCount() override { return knownSectors; }

    int32_t openResult = 0;
    int64_t knownSectors = -1;  // a plugin cannot tell
    int64_t noBufferFrom = -1;  // reads of this sector and later leave no buffer (-1: never)
    int32_t type = 0x14;
    CdvdTrackCount trackCount{1, 1};
    std::map<uint8_t, CdvdTrackRecord> tracks;
    int32_t trackResult = 0;
    int opens = 0, closes = 0;
    std::vector<uint32_t> reads;
    std::vector<int32_t> modes;

private:
    // The returned reference stays good when more sectors are added, because a std::map does not
    // move its elements.
    std::vector<uint8_t>& Sector(uint32_t n) {
        auto found = sectors_.find(n);
        if (found == sectors_.end()) found = sectors_.emplace(n, std::vector<uint8_t>(kUserDataSectorSize, fill_)).first;
        return found->second;
    }

    uint32_t count_;
    uint8_t fill_;
    std::map<uint32_t, std::vector<uint8_t>> sectors_;
    uint8_t buffer_[kRawSectorSize] = {};
};

class FakeClock : public Clock {
public:
    double Seconds() override { return now; }
    TimeOfDay LocalTimeOfDay() override { return time; }
    double now = 1000.0;
    TimeOfDay time{7, 5, 9};
};

struct ShownMessage {
    std::string text, title;
    MessageButtons buttons;
    MessageIcon icon;
};

// Records what a job reports through Base (JobEvents, or a front end's events interface built on it)
// and answers its questions.
template <class Base>
class EventsRecorder : public Base {
public:
    void SetCaption(const std::string& text) override { captions.push_back(text); }
    void Progress(double percentage) override { progress.push_back(percentage); }
    void SetBusy(bool busy) override { busyCalls.push_back(busy); }
    // The hook runs inside the job's own yield, so a test can act in the middle of a job, for
    // instance clear KeepRunning as Stop does.
    void Yield() override {
        ++yields;
        if (onYield) onYield();
    }
    MessageAnswer ShowMessage(const std::string& text, const std::string& title, MessageButtons buttons,
                              MessageIcon icon) override {
        messages.push_back({text, title, buttons, icon});
        // The set answer is given to yes/no questions alone; other messages get Ok.
        return buttons == MessageButtons::YesNo ? answer : MessageAnswer::Ok;
    }

    MessageAnswer answer = MessageAnswer::Yes;
    std::vector<std::string> captions;
    std::vector<double> progress;  // one per caption, told before it
    std::vector<bool> busyCalls;
    std::vector<ShownMessage> messages;
    int yields = 0;
    std::function<void()> onYield;
};
using FakeEvents = EventsRecorder<JobEvents>;

class CaptureLog : public LogSink {
public:
    void WriteLine(const std::string& stampedLine) override { lines.push_back(stampedLine); }
    // The messages without their "[hh:mm:ss] " stamps.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        // The stamp is 11 characters long with its blank. substr throws on a line shorter than
        // that, so an unstamped short line breaks the test instead of passing unseen.
        for (const std::string& line : lines) out.push_back(line.substr(11));
        return out;
    }
    // The whole message has to match; a part of it is not enough.
    bool Contains(const std::string& message) const {
        for (const std::string& m : Messages()) {
            if (m == message) return true;
        }
        return false;
    }
    std::vector<std::string> lines;
};

// A session over the fakes, with a plugin initialised.
struct Rig {
    explicit Rig(uint32_t sectors = 64, uint8_t fill = 0x55) : cdvd(sectors, fill) {
        // Without this flag a search returns NotRun and logs nothing.
        session.PluginInitialized = true;
    }
    FakeCdvd cdvd;
    FakeEvents events;
    CaptureLog log;
    FakeClock clock;
    // Declared after the fakes because it holds references to them: members are built in order and
    // destroyed in reverse, so the session never outlives what it refers to.
    ReelhoundSession session{cdvd, log, clock};
};

inline std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}
// Both patterns are eight bytes long. A found stream's length counts the end pattern in full,
// hence the 8 in the lengths the search tests expect.
inline const std::vector<uint8_t> kStart = Bytes({0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00});
inline const std::vector<uint8_t> kEnd = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0xB9});

}  // namespace reelhound::test
