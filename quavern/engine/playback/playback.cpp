/*
 * Streams an input through the device by letting every finished buffer fetch its own refill.
 * StartPlayback sizes and prepares the buffers, opens the input and posts one notification per
 * header; from then on OnBufferDone carries the data. The Feeding flag decides what a notification
 * means: refill and queue again, or give the buffer up. Teardown keeps one order throughout:
 * headers are unprepared before the device closes, and a null buffer marks a header as already
 * retired.
 */
#include "quavern/engine/playback/playback.h"

#include "quavern/formats/show_status.h"

namespace quavern {

namespace {

void ReleaseBuffers(PlaybackState& s) {
    for (auto& buffer : s.Buffers) buffer.reset();
}

// Takes a count so that a failed Prepare of header i undoes just headers 0 to i - 1.
void UnprepareFirst(PlaybackState& s, int count) {
    for (int i = 0; i < count; ++i) s.Device.Unprepare(i);
}

}  // namespace

WaveFormat WaveFormatFor(const AudioStreamDesc& input) {
    WaveFormat f;
    f.channels = input.channels;
    f.bitsPerSample = input.bitsPerSample;
    f.samplesPerSec = static_cast<uint32_t>(input.frequency);
    f.blockAlign = static_cast<uint16_t>(f.channels * f.bitsPerSample / 8);
    f.avgBytesPerSec = f.blockAlign * f.samplesPerSec;
    return f;
}

uint32_t PlaybackBufferBytes(const WaveFormat& format) {
    // The channel count enters twice (once inside the block alignment): 0.4 s of stereo.
    const uint32_t product = uint32_t {format.blockAlign} * format.channels * format.samplesPerSec;
    auto bytes = static_cast<uint32_t>(0.2 * product);
    // With no channels the block alignment is 0, so the remainder must be skipped; bytes is then
    // already 0.
    if (format.blockAlign != 0) bytes -= bytes % format.blockAlign;
    return bytes;
}

bool IsPlaybackOpen(PlaybackState& state) { return state.Device.IsOpen(); }

bool StartPlayback(PlaybackState& s, const AudioStreamDesc& input) {
    if (IsPlaybackOpen(s)) return false;
    const WaveFormat format = WaveFormatFor(input);
    s.ReturnedCount = 0;
    s.Feeding = false;
    s.BufferBytes = PlaybackBufferBytes(format);
    // Empty buffers would circle through the device for ever without reading anything.
    if (s.BufferBytes == 0) {
        s.Device.ShowDeviceError(kBadWaveFormat);
        return false;
    }
    for (int i = 0; i < kPlaybackBufferCount; ++i) s.Buffers[i] = std::make_unique<uint8_t[]>(s.BufferBytes);

    if (const uint32_t code = s.Device.Open(format); code != 0) {
        s.Device.ShowDeviceError(code);
        ReleaseBuffers(s);
        return false;
    }
    for (int i = 0; i < kPlaybackBufferCount; ++i) {
        s.Lengths[i] = s.BufferBytes;
        if (const uint32_t code = s.Device.Prepare(i, s.Buffers[i].get(), s.BufferBytes); code != 0) {
            s.Device.ShowDeviceError(code);
            UnprepareFirst(s, i);
            s.Device.Close();
            ReleaseBuffers(s);
            return false;
        }
    }
    s.Source = input;
    if (!ShowStatus(OpenInputStream(s.Input, s.Source), s.Services)) {
        UnprepareFirst(s, kPlaybackBufferCount);
        s.Device.Close();
        ReleaseBuffers(s);
        return false;
    }
    // Must be set before a notification is handled, or OnBufferDone would retire the buffers
    // unfilled.
    s.Feeding = true;
    // The first filling runs through the same path as every refill.
    for (int i = 0; i < kPlaybackBufferCount; ++i) s.Device.PostBufferDone(i);
    return true;
}

void OnBufferDone(PlaybackState& s, int index) {
    if (index < 0 || index >= kPlaybackBufferCount || !s.Buffers[index]) return;  // not one of ours, or retired
    if (s.Feeding) {
        const size_t got = ReadInputStream(s.Input, s.Buffers[index].get(), s.Lengths[index]);
        if (s.Input.failed) ShowStatus(s.Input.status, s.Services);  // feeding stops below: shown once
        if (got < s.Lengths[index]) s.Lengths[index] = static_cast<uint32_t>(got);
        // The buffer with the last bytes is still queued below; its next notification finds
        // Feeding false and retires it.
        if (InputStreamFinished(s.Input)) s.Feeding = false;
        s.Device.Write(index, s.Lengths[index]);
        return;
    }
    s.Device.Unprepare(index);
    s.Buffers[index].reset();
    if (++s.ReturnedCount == kPlaybackBufferCount) {
        s.Device.Close();
        CloseInputStream(s.Input);
        s.Device.SendPlaybackEnded();
    }
}

void StopPlayback(PlaybackState& s) {
    if (!s.Feeding) return;  // the end has been read; the queued audio finishes by itself
    // Cleared before the reset so that the buffers it returns retire instead of being refilled.
    s.Feeding = false;
    if (const uint32_t code = s.Device.Reset(); code != 0) s.Device.ShowDeviceError(code);
}

void AbandonPlayback(PlaybackState& s) {
    if (!IsPlaybackOpen(s)) return;
    s.Feeding = false;
    // Comes first because a header still queued in the device must not be unprepared.
    s.Device.Reset();
    for (int i = 0; i < kPlaybackBufferCount; ++i) {
        if (!s.Buffers[i]) continue;
        s.Device.Unprepare(i);
        s.Buffers[i].reset();
    }
    // A late notification finds its buffer null and returns before counting, so the close in
    // OnBufferDone cannot run again.
    s.ReturnedCount = kPlaybackBufferCount;
    s.Device.Close();
    CloseInputStream(s.Input);
}

}  // namespace quavern
