#pragma once
// Plays the input descriptor's stream through a wave-out device with five buffers that the
// device's "buffer done" notifications refill and queue again. Everything runs on the one thread
// that receives those notifications.

#include <cstdint>
#include <memory>

#include "quavern/engine/playback/wave_out_device.h"
#include "quavern/formats/input_stream.h"
#include "quavern/formats/user_services.h"

namespace quavern {

// The device result code used when the input's format cannot be played (channels, width or
// rate of zero): the same code the device gives for a format it does not support.
inline constexpr uint32_t kBadWaveFormat = 32;

struct PlaybackState {
    PlaybackState(WaveOutDevice& device, UserServices& services) : Device(device), Services(services) {}

    WaveOutDevice& Device;
    UserServices& Services;
    std::unique_ptr<uint8_t[]> Buffers[kPlaybackBufferCount];
    uint32_t Lengths[kPlaybackBufferCount] = {};
    bool Feeding = false;
    int ReturnedCount = 0;
    uint32_t BufferBytes = 0;
    InputStream Input;
    AudioStreamDesc Source {};  // the input being played; the reader advances this copy
};

// The device format for an input: its channels, width and frequency.
WaveFormat WaveFormatFor(const AudioStreamDesc& input);
// 0.2 x (block alignment x channels x frequency) in unsigned 32 bits, truncated, then cut to a
// multiple of the block alignment: 0.2 s of mono or 0.4 s of stereo.
uint32_t PlaybackBufferBytes(const WaveFormat& format);

// False (nothing started) when the device is already open or cannot be set up; the failure has
// been shown. Otherwise the five first "buffer done" notifications have been posted.
bool StartPlayback(PlaybackState& state, const AudioStreamDesc& input);
// Called for every "buffer done" of header `index`: refills and queues it while feeding,
// otherwise retires it; the fifth retired buffer closes the device and the input.
void OnBufferDone(PlaybackState& state, int index);
// Stops feeding and resets the device; the returned buffers then retire as usual.
void StopPlayback(PlaybackState& state);
bool IsPlaybackOpen(PlaybackState& state);
// For an owner that goes away while playing, when no notification can arrive any more: resets
// the device, retires every buffer at once and closes the device and the input, without the
// "ended" message.
void AbandonPlayback(PlaybackState& state);

}  // namespace quavern
