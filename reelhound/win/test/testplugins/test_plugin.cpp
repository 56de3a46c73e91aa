// A CDVD plugin of interface version 3 for tests, built several times with different behaviour
// (see CMakeLists.txt): a small in-memory disc holding one MPEG program stream, and switches for
// failing init, open and reads, for giving no buffer, for answering as another kind of plugin, and
// for its track list. Every call that matters is appended to
// "<dll name>.trace" beside the DLL, so tests can see the order of init, open, close, shutdown.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "reelhound/ps2e/ps2e_cdvd.h"

#ifndef TEST_PLUGIN_NAME
#define TEST_PLUGIN_NAME "Test Disc"
#endif
#ifndef TEST_LIB_TYPE
#define TEST_LIB_TYPE 0x08
#endif
#ifndef TEST_INTERFACE
#define TEST_INTERFACE 3
#endif
#ifndef TEST_FAIL_INIT
#define TEST_FAIL_INIT 0
#endif
#ifndef TEST_FAIL_OPEN
#define TEST_FAIL_OPEN 0
#endif
#ifndef TEST_FAIL_READ
#define TEST_FAIL_READ 0
#endif
// CDVDreadTrack succeeds but CDVDgetBuffer hands out no buffer.
#ifndef TEST_NULL_BUFFER
#define TEST_NULL_BUFFER 0
#endif
// Opens succeed but the one after this many (0: none fails this way), as a disc pulled out would.
#ifndef TEST_FAIL_OPEN_AFTER
#define TEST_FAIL_OPEN_AFTER 0
#endif
#ifndef TEST_SECTOR_COUNT
#define TEST_SECTOR_COUNT 64
#endif
// Reads that take their time (1 ms every 16 sectors), for searches long enough to stop.
#ifndef TEST_SLOW
#define TEST_SLOW 0
#endif
// A track list of four tracks of every type instead of one data track.
#ifndef TEST_TRACKS
#define TEST_TRACKS 0
#endif
// CDVDgetTD writes 6 bytes, as an interface-3 plugin may, instead of its 4-byte descriptor.
#ifndef TEST_TD_SIX
#define TEST_TD_SIX 0
#endif

namespace {

constexpr uint32_t kSectorCount = TEST_SECTOR_COUNT;
struct Stream {
    uint32_t sector, offset, length;
};
// A stream from sector 3, offset 100, to sector 5; a large disc has a second one near its end.
constexpr Stream kStreams[] = {{3, 100, 5000}, {kSectorCount >= 1000 ? kSectorCount - 8 : 0, 0, 4096}};
constexpr size_t kStreamCount = kSectorCount >= 1000 ? 2 : 1;

// Interface-3 track descriptors: minute, second, frame, type.
#if TEST_TRACKS
constexpr ps2e::TrackDescriptor kTracks[] = {
    {0, 2, 0, ps2e::kTrackMode1}, {3, 25, 17, ps2e::kTrackMode2}, {71, 59, 74, ps2e::kTrackAudio}, {12, 0, 5, 0x00}};
#else
constexpr ps2e::TrackDescriptor kTracks[] = {{0, 2, 0, ps2e::kTrackMode2}};
#endif
constexpr uint8_t kTrackCount = sizeof kTracks / sizeof kTracks[0];

HMODULE self = nullptr;
uint8_t buffer[2352];

void Trace(const char* what) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH - 8) return;
    std::string file(path, length);
    file += ".trace";
    if (FILE* f = std::fopen(file.c_str(), "ab")) {
        std::fprintf(f, "%s\n", what);
        std::fclose(f);
    }
}

// Byte at a position of the disc's user data: a counting pattern with the stream laid over it.
uint8_t DiscByte(uint64_t position) {
    static const uint8_t head[8] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00};
    static const uint8_t tail[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0xB9};
    for (size_t i = 0; i < kStreamCount; ++i) {
        const uint64_t start = uint64_t {kStreams[i].sector} * 2048 + kStreams[i].offset;
        const uint64_t end = start + kStreams[i].length;
        if (position >= start && position < start + 8) return head[position - start];
        if (position >= end - 8 && position < end) return tail[position - (end - 8)];
    }
    // 0x10..0x8F keeps the filler free of 00 and FF, so it holds no pattern.
    return static_cast<uint8_t>(0x10 + (position * 7 + position / 2048) % 0x80);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) self = instance;
    return TRUE;
}

extern "C" {

uint32_t PS2E_CALLBACK PS2EgetLibType() { return TEST_LIB_TYPE; }
uint32_t PS2E_CALLBACK PS2EgetLibVersion2(uint32_t) { return ps2e::MakeLibVersion(TEST_INTERFACE, 1, 5); }
const char* PS2E_CALLBACK PS2EgetLibName() { return TEST_PLUGIN_NAME; }

int32_t PS2E_CALLBACK CDVDinit() {
    Trace("init");
    return TEST_FAIL_INIT ? -1 : 0;
}
void PS2E_CALLBACK CDVDshutdown() { Trace("shutdown"); }
int32_t PS2E_CALLBACK CDVDopen() {
    static int opens = 0;
    ++opens;
    Trace("open");
    if (TEST_FAIL_OPEN_AFTER > 0 && opens == TEST_FAIL_OPEN_AFTER + 1) return -1;
    return TEST_FAIL_OPEN ? -1 : 0;
}
void PS2E_CALLBACK CDVDclose() { Trace("close"); }
int32_t PS2E_CALLBACK CDVDgetType() { return ps2e::kTypePs2Dvd; }
int32_t PS2E_CALLBACK CDVDgetTN(ps2e::TrackNumbers* numbers) {
    *numbers = {1, kTrackCount};
    return 0;
}
int32_t PS2E_CALLBACK CDVDgetTD(uint8_t track, ps2e::TrackDescriptor* descriptor) {
    ps2e::TrackDescriptor answer = ps2e::TrackTimeOf(kSectorCount, 0);  // track 0: the end of the disc
    if (track > kTrackCount) return -1;
    if (track > 0) answer = kTracks[track - 1];
    uint8_t bytes[ps2e::kTrackDescriptorRoom] = {answer.minute, answer.second, answer.frame, answer.type, 0xA5, 0x5A};
    std::memcpy(descriptor, bytes, TEST_TD_SIX ? 6 : 4);
    return 0;
}
int32_t PS2E_CALLBACK CDVDreadTrack(uint32_t lsn, int32_t mode) {
    if (TEST_FAIL_READ || lsn >= kSectorCount) {
        std::memset(buffer, 0xEE, sizeof buffer);
        return -1;
    }
    if (TEST_SLOW && lsn % 16 == 0) Sleep(1);
    uint8_t* user = buffer;
    if (mode == ps2e::kModeRaw2352) {
        // A raw sector: 12 sync bytes, 4 header bytes, then the user data and a filled tail.
        std::memset(buffer, 0, sizeof buffer);
        std::memset(buffer + 1, 0xFF, 10);
        buffer[12] = static_cast<uint8_t>(lsn);
        buffer[15] = 2;
        user = buffer + 24;
        std::memset(buffer + 24 + 2048, 0xAB, sizeof buffer - 24 - 2048);
    }
    // Sector 16 is a volume descriptor whose size field gives the disc's sector count.
    for (uint32_t i = 0; i < 2048; ++i) user[i] = DiscByte(uint64_t {lsn} * 2048 + i);
    if (lsn == 16) {
        std::memset(user, 0, 2048);
        std::memcpy(user, "\x01" "CD001", 6);
        std::memcpy(user + 80, &kSectorCount, 4);
    }
    return 0;
}
uint8_t* PS2E_CALLBACK CDVDgetBuffer() { return TEST_NULL_BUFFER ? nullptr : buffer; }
void PS2E_CALLBACK CDVDconfigure() { Trace("configure"); }
void PS2E_CALLBACK CDVDabout() { Trace("about"); }
int32_t PS2E_CALLBACK CDVDtest() { return TEST_FAIL_OPEN ? -1 : 0; }

}  // extern "C"
