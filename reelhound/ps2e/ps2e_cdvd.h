#pragma once
// Declarations of the PS2E CDVD plugin interface as this toolkit uses it: the entry points a
// plugin DLL exports (called by reader.dll) and the records they fill. Written from the behaviour
// the programs need; only the parts used here are declared.

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define PS2E_CALLBACK __stdcall
#else
#define PS2E_CALLBACK
#endif

namespace ps2e {

// PS2EgetLibType bit of a CDVD plugin; PS2EgetLibVersion2 is asked with this type.
inline constexpr uint32_t kLibTypeCdvd = 0x08;
// Interface version in bits 16-31 of PS2EgetLibVersion2's result.
inline constexpr uint32_t kCdvdInterfaceVersion = 3;

inline constexpr uint32_t MakeLibVersion(uint32_t interfaceVersion, uint32_t major, uint32_t minor) {
    return (interfaceVersion << 16) | ((major & 0xFF) << 8) | (minor & 0xFF);
}

// CDVDreadTrack modes used by the programs.
inline constexpr int32_t kModeRaw2352 = 0;
inline constexpr int32_t kModeUser2048 = 3;

// CDVDgetType codes.
inline constexpr int32_t kTypeNoDisc = 0x00;
inline constexpr int32_t kTypePs2Cd = 0x12;
inline constexpr int32_t kTypePs2Dvd = 0x14;
inline constexpr int32_t kTypeIllegal = 0xFF;

// Track types (fourth byte of a track descriptor and of the wrapper's track record).
inline constexpr uint8_t kTrackAudio = 0x01;
inline constexpr uint8_t kTrackMode1 = 0x41;
inline constexpr uint8_t kTrackMode2 = 0x61;

// CDVDgetTN: first and last track.
struct TrackNumbers {
    uint8_t first;
    uint8_t last;
};

// A plugin's CDVDgetTD in interface version 3: where the track starts, as minute, second and
// frame of the disc's time (75 frames a second, sector 0 at 00:02:00), then its type. Track 0
// gives the time at the end of the disc. Plugins of this version may write up to 6 bytes, so a
// caller hands them room for kTrackDescriptorRoom bytes.
struct TrackDescriptor {
    uint8_t minute;
    uint8_t second;
    uint8_t frame;
    uint8_t type;
};
static_assert(sizeof(TrackDescriptor) == 4);
inline constexpr int kTrackDescriptorRoom = 6;

// The disc time of a logical sector: the 150 frames of the 2-second lead-in come first. Minutes
// beyond 255 (long DVDs) stay at 255 rather than wrap to a smaller, wrong time.
inline constexpr TrackDescriptor TrackTimeOf(uint64_t sector, uint8_t type) {
    constexpr uint64_t kLeadIn = 150, kFramesPerSecond = 75, kFramesPerMinute = 75 * 60;
    const uint64_t frames = sector + kLeadIn;
    const uint64_t minutes = frames / kFramesPerMinute;
    return {static_cast<uint8_t>(minutes > 255 ? 255 : minutes),
            static_cast<uint8_t>((frames / kFramesPerSecond) % 60), static_cast<uint8_t>(frames % kFramesPerSecond),
            type};
}

// Entry points of a plugin DLL, exported under their plain names.
using PS2EgetLibTypeFn = uint32_t(PS2E_CALLBACK*)();
using PS2EgetLibVersion2Fn = uint32_t(PS2E_CALLBACK*)(uint32_t type);
using PS2EgetLibNameFn = const char*(PS2E_CALLBACK*)();
using CDVDinitFn = int32_t(PS2E_CALLBACK*)();
using CDVDshutdownFn = void(PS2E_CALLBACK*)();
using CDVDopenFn = int32_t(PS2E_CALLBACK*)();
using CDVDcloseFn = void(PS2E_CALLBACK*)();
using CDVDgetTypeFn = int32_t(PS2E_CALLBACK*)();
using CDVDgetTNFn = int32_t(PS2E_CALLBACK*)(TrackNumbers* numbers);
using CDVDgetTDFn = int32_t(PS2E_CALLBACK*)(uint8_t track, TrackDescriptor* descriptor);
using CDVDreadTrackFn = int32_t(PS2E_CALLBACK*)(uint32_t lsn, int32_t mode);
using CDVDgetBufferFn = uint8_t*(PS2E_CALLBACK*)();
using CDVDconfigureFn = void(PS2E_CALLBACK*)();
using CDVDaboutFn = void(PS2E_CALLBACK*)();
using CDVDtestFn = int32_t(PS2E_CALLBACK*)();

}  // namespace ps2e
