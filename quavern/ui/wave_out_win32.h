#pragma once
// The wave-out device of the playback engine over the Windows multimedia device. The device
// reports finished buffers to the notify window as MM_WOM_DONE with the header in lParam.

#include <windows.h>

#include <mmsystem.h>

#include <string>

#include "quavern/engine/playback/wave_out_device.h"

namespace quavern::ui {

class Win32WaveOut : public WaveOutDevice {
public:
    explicit Win32WaveOut(HWND notifyWindow) : notify_(notifyWindow) {}

    uint32_t Open(const WaveFormat& format) override;
    uint32_t Prepare(int index, uint8_t* data, uint32_t length) override;
    uint32_t Unprepare(int index) override;
    uint32_t Write(int index, uint32_t length) override;
    uint32_t Reset() override;
    uint32_t Close() override;
    bool IsOpen() override;
    void PostBufferDone(int index) override;
    void SendPlaybackEnded() override;
    void ShowDeviceError(uint32_t code) override;

    // The header index of an MM_WOM_DONE lParam; -1 when the header is not one of ours.
    int IndexOfHeader(LPARAM header) const;

private:
    HWND notify_;
    HWAVEOUT device_ = nullptr;
    WAVEHDR headers_[kPlaybackBufferCount] = {};
};

// What a wave-out result code means to the user, as shown in the error box.
std::string WaveOutErrorText(uint32_t code);

}  // namespace quavern::ui
