/*
 * Simulates the device for the playback tests and checks the order of calls as it goes. Write
 * records the samples and queues the header, and Step then either hands the oldest notification to
 * OnBufferDone or turns the oldest queued header into one, so a test can halt playback at an exact
 * point. Misuse is collected as text in faults instead of ending the test, and the fail fields
 * make Open, Prepare or Reset return an error code.
 */
#pragma once
// A wave-out device that plays into a byte vector. Notifications wait in a queue that Pump
// delivers in order, as a window's message queue would; the device finishes the oldest queued
// buffer only when no notification is waiting.

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "quavern/engine/playback/playback.h"

namespace quavern::test {

class FakeWaveOut : public WaveOutDevice {
public:
    uint32_t Open(const WaveFormat& f) override {
        // Counted before the failure check, so a refused open counts too.
        ++opens;
        if (open) Fault("open while open");
        if (failOpen != 0) return failOpen;
        open = true;
        format = f;
        return 0;
    }
    uint32_t Prepare(int i, uint8_t* d, uint32_t length) override {
        if (!open) Fault("prepare while closed");
        // The failing header stays unprepared, so a caller that unprepares it as well records a
        // fault.
        if (i == failPrepareAt) return failPrepareCode;
        prepared[i] = true;
        data[i] = d;
        lengths.push_back(length);
        return 0;
    }
    uint32_t Unprepare(int i) override {
        if (!prepared[i]) Fault("unprepare of an unprepared header");
        if (std::find(queued.begin(), queued.end(), i) != queued.end()) Fault("unprepare while queued");
        prepared[i] = false;
        return 0;
    }
    uint32_t Write(int i, uint32_t length) override {
        if (!open || !prepared[i]) Fault("write of an unprepared header");
        ++writes;
        // Copied at once because the caller refills the same memory later.
        played.insert(played.end(), data[i], data[i] + length);
        queued.push_back(i);
        return 0;
    }
    uint32_t Reset() override {
        ++resets;
        // A failed reset leaves the queue alone; Step still finishes those buffers one by one.
        if (failReset != 0) return failReset;
        // Returned headers line up behind notifications already waiting, oldest first.
        for (int i : queued) messages.push_back(i);
        queued.clear();
        return 0;
    }
    uint32_t Close() override {
        if (std::any_of(std::begin(prepared), std::end(prepared), [](bool p) { return p; })) {
            Fault("close with prepared headers");
        }
        open = false;
        ++closes;
        return 0;
    }
    bool IsOpen() override { return open; }
    void PostBufferDone(int i) override { messages.push_back(i); }
    void SendPlaybackEnded() override {
        if (open) Fault("ended while open");
        ++ended;
    }
    void ShowDeviceError(uint32_t code) override { shownErrors.push_back(code); }

    // Delivers one notification, or lets the device finish its oldest buffer. False when idle.
    bool Step(PlaybackState& state) {
        if (!messages.empty()) {
            const int i = messages.front();
            messages.pop_front();
            OnBufferDone(state, i);
            return true;
        }
        if (!queued.empty()) {
            messages.push_back(queued.front());
            queued.pop_front();
            return true;
        }
        return false;
    }
    void Pump(PlaybackState& state) {
        // The bound turns a playback that never ends into failed expectations instead of a hang.
        for (int guard = 0; guard < 1000000 && Step(state); ++guard) {}
    }

    void Fault(const std::string& what) { faults.push_back(what); }

    WaveFormat format;
    bool open = false;
    bool prepared[kPlaybackBufferCount] = {};
    uint8_t* data[kPlaybackBufferCount] = {};
    std::deque<int> messages, queued;
    std::vector<uint8_t> played;
    // lengths grows with every successful Prepare, across repeated starts as well.
    std::vector<uint32_t> lengths, shownErrors;
    std::vector<std::string> faults;
    int opens = 0, writes = 0, resets = 0, closes = 0, ended = 0;
    uint32_t failOpen = 0, failPrepareCode = 0, failReset = 0;
    // No header has index -1, so by default Prepare succeeds.
    int failPrepareAt = -1;
};

}  // namespace quavern::test
