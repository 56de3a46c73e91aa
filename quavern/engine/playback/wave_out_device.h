#pragma once
// The wave-out device as the playback engine sees it: open, prepare, write, reset, close, and the
// "buffer done" notification. The Windows program implements it over the multimedia device and
// window messages; tests implement it with a fake that records what was played.

#include <cstdint>

namespace quavern {

// PCM only (format tag 1), no extra format bytes.
struct WaveFormat {
    uint16_t formatTag = 1;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

inline constexpr int kPlaybackBufferCount = 5;

// Every call but IsOpen returns the device's result code: 0 for success.
class WaveOutDevice {
public:
    virtual ~WaveOutDevice() = default;
    // Opens the device for format; its "buffer done" notifications go to the engine's owner.
    virtual uint32_t Open(const WaveFormat& format) = 0;
    // Header `index` (0..4) is set to data and length and prepared.
    virtual uint32_t Prepare(int index, uint8_t* data, uint32_t length) = 0;
    virtual uint32_t Unprepare(int index) = 0;
    // Queues header `index` with its current length; it comes back through a "buffer done".
    virtual uint32_t Write(int index, uint32_t length) = 0;
    // Returns every queued header through "buffer done".
    virtual uint32_t Reset() = 0;
    virtual uint32_t Close() = 0;
    // True while a position query on the device succeeds, that is, while it is open.
    virtual bool IsOpen() = 0;
    // Queues a "buffer done" for header `index` as if the device had finished it.
    virtual void PostBufferDone(int index) = 0;
    // Tells the owner that the device has been closed (delivered at once, not queued).
    virtual void SendPlaybackEnded() = 0;
    // Shows the device's text for a result code in an error box.
    virtual void ShowDeviceError(uint32_t code) = 0;
};

}  // namespace quavern
