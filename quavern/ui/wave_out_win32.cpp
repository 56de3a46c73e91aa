/*
 * Drives one wave-out device and its fixed set of buffer headers, each addressed by index. A
 * buffer is prepared after Open, may then be written repeatedly, and is unprepared before Close.
 * Finished buffers come back to the notify window as messages, whose header address IndexOfHeader
 * turns into an index again.
 */
#include "quavern/ui/wave_out_win32.h"

#include <string>

#include "quavern/ui/playback_window.h"
#include "quavern/ui/ui_strings.h"

namespace quavern::ui {

uint32_t Win32WaveOut::Open(const WaveFormat& format) {
    WAVEFORMATEX wave {};
    wave.wFormatTag = format.formatTag;
    wave.nChannels = format.channels;
    wave.nSamplesPerSec = format.samplesPerSec;
    wave.nAvgBytesPerSec = format.avgBytesPerSec;
    wave.nBlockAlign = format.blockAlign;
    wave.wBitsPerSample = format.bitsPerSample;
    wave.cbSize = 0;
    HWAVEOUT device = nullptr;
    const MMRESULT result = waveOutOpen(&device, WAVE_MAPPER, &wave, reinterpret_cast<DWORD_PTR>(notify_), 0,
                                        CALLBACK_WINDOW);
    // Stored only on success, so after a failed first open IsOpen still answers false.
    if (result == MMSYSERR_NOERROR) device_ = device;
    return result;
}

uint32_t Win32WaveOut::Prepare(int index, uint8_t* data, uint32_t length) {
    WAVEHDR& header = headers_[index];
    // Clears the flags left by an earlier use; the header must not be prepared or queued at this
    // point.
    header = WAVEHDR {};
    header.lpData = reinterpret_cast<LPSTR>(data);
    header.dwBufferLength = length;
    return waveOutPrepareHeader(device_, &header, sizeof header);
}

uint32_t Win32WaveOut::Unprepare(int index) {
    return waveOutUnprepareHeader(device_, &headers_[index], sizeof(WAVEHDR));
}

uint32_t Win32WaveOut::Write(int index, uint32_t length) {
    // Lets a last, partly filled buffer play short; length must not exceed the prepared length.
    headers_[index].dwBufferLength = length;
    return waveOutWrite(device_, &headers_[index], sizeof(WAVEHDR));
}

// Stops playback and has the device hand back its queued buffers as done; unpreparing a buffer
// that is still queued fails.
uint32_t Win32WaveOut::Reset() { return waveOutReset(device_); }

uint32_t Win32WaveOut::Close() {
    const MMRESULT result = waveOutClose(device_);
    // A closed handle may be reused by the system: forget it so the open test stays false.
    if (result == MMSYSERR_NOERROR) device_ = nullptr;
    return result;
}

bool Win32WaveOut::IsOpen() {
    if (device_ == nullptr) return false;
    MMTIME time {};
    time.wType = TIME_BYTES;
    // The position itself is not used: the query only shows whether the device still accepts the
    // handle.
    return waveOutGetPosition(device_, &time, sizeof time) == MMSYSERR_NOERROR;
}

void Win32WaveOut::PostBufferDone(int index) {
    // Takes the same path as a real completion, but wParam is 0 instead of the device handle.
    PostMessageA(notify_, MM_WOM_DONE, 0, reinterpret_cast<LPARAM>(&headers_[index]));
}

// Sent, not posted: returns only after the window has handled it.
void Win32WaveOut::SendPlaybackEnded() { SendMessageA(notify_, UM_PLAYBACK_ENDED, 0, 0); }

void Win32WaveOut::ShowDeviceError(uint32_t code) {
    MessageBoxA(nullptr, WaveOutErrorText(code).c_str(), kErrorCaption, MB_OK | MB_ICONERROR);
}

int Win32WaveOut::IndexOfHeader(LPARAM header) const {
    for (int i = 0; i < kPlaybackBufferCount; ++i) {
        if (reinterpret_cast<LPARAM>(&headers_[i]) == header) return i;
    }
    return -1;
}

std::string WaveOutErrorText(uint32_t code) {
    switch (code) {
        case MMSYSERR_BADDEVICEID:
        case MMSYSERR_NODRIVER: return kErrNoSoundDevice;
        case MMSYSERR_ALLOCATED: return kErrSoundDeviceBusy;
        case MMSYSERR_NOMEM: return kErrSoundNoMemory;
        case WAVERR_BADFORMAT: return kErrSoundFormat;
        default: return kErrSoundFailed + std::to_string(code) + ").";
    }
}

}  // namespace quavern::ui
