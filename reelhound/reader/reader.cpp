// reader.dll: WrapLoad binds one PS2E CDVD plugin DLL of the folder this DLL lies in, and the PS2E
// entry points below act on it. Entry points the bound plugin lacks answer as a failing plugin
// would, so the caller never jumps into nothing.

#include <windows.h>
#include <oleauto.h>

#include <cstring>
#include <string>

#include "reelhound/ps2e/ps2e_cdvd.h"
#include "reelhound/ps2e/reader_api.h"
#include "reelhound/reader/track_position.h"

// Exported through reader.def, which keeps the 32-bit stdcall names plain.
#define READER_EXPORT extern "C"

namespace {

struct BoundPlugin {
    HMODULE module = nullptr;
    ps2e::PS2EgetLibTypeFn getLibType = nullptr;
    ps2e::PS2EgetLibVersion2Fn getLibVersion2 = nullptr;
    ps2e::PS2EgetLibNameFn getLibName = nullptr;
    ps2e::CDVDinitFn init = nullptr;
    ps2e::CDVDshutdownFn shutdown = nullptr;
    ps2e::CDVDopenFn open = nullptr;
    ps2e::CDVDcloseFn close = nullptr;
    ps2e::CDVDgetTypeFn getType = nullptr;
    ps2e::CDVDgetTNFn getTN = nullptr;
    ps2e::CDVDgetTDFn getTD = nullptr;
    ps2e::CDVDreadTrackFn readTrack = nullptr;
    ps2e::CDVDgetBufferFn getBuffer = nullptr;
    ps2e::CDVDconfigureFn configure = nullptr;
    ps2e::CDVDaboutFn about = nullptr;
    ps2e::CDVDtestFn test = nullptr;
};

BoundPlugin bound;
HMODULE self = nullptr;

template <typename Fn>
Fn Entry(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Only a bare file name is accepted: the plugin must lie beside reader.dll, and a name must not
// reach another folder or the DLL search path.
bool IsBareFileName(const char* name) {
    if (!name || !*name) return false;
    for (const char* p = name; *p; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':') return false;
    }
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

std::string OwnFolder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

void Unbind() {
    if (bound.module) FreeLibrary(bound.module);
    bound = BoundPlugin {};
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) self = instance;
    return TRUE;
}

READER_EXPORT int32_t PS2E_CALLBACK WrapLoad(const char* pluginFileName) {
    if (!IsBareFileName(pluginFileName)) return 0;
    const std::string folder = OwnFolder();
    if (folder.empty()) return 0;
    const std::string path = folder + pluginFileName;
    // The plugin's own dependencies are looked for beside it first.
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return 0;
    BoundPlugin next;
    next.module = module;
    next.getLibType = Entry<ps2e::PS2EgetLibTypeFn>(module, "PS2EgetLibType");
    next.getLibVersion2 = Entry<ps2e::PS2EgetLibVersion2Fn>(module, "PS2EgetLibVersion2");
    next.getLibName = Entry<ps2e::PS2EgetLibNameFn>(module, "PS2EgetLibName");
    if (!next.getLibType || !next.getLibVersion2 || !next.getLibName) {
        FreeLibrary(module);
        return 0;
    }
    next.init = Entry<ps2e::CDVDinitFn>(module, "CDVDinit");
    next.shutdown = Entry<ps2e::CDVDshutdownFn>(module, "CDVDshutdown");
    next.open = Entry<ps2e::CDVDopenFn>(module, "CDVDopen");
    next.close = Entry<ps2e::CDVDcloseFn>(module, "CDVDclose");
    next.getType = Entry<ps2e::CDVDgetTypeFn>(module, "CDVDgetType");
    next.getTN = Entry<ps2e::CDVDgetTNFn>(module, "CDVDgetTN");
    next.getTD = Entry<ps2e::CDVDgetTDFn>(module, "CDVDgetTD");
    next.readTrack = Entry<ps2e::CDVDreadTrackFn>(module, "CDVDreadTrack");
    next.getBuffer = Entry<ps2e::CDVDgetBufferFn>(module, "CDVDgetBuffer");
    next.configure = Entry<ps2e::CDVDconfigureFn>(module, "CDVDconfigure");
    next.about = Entry<ps2e::CDVDaboutFn>(module, "CDVDabout");
    next.test = Entry<ps2e::CDVDtestFn>(module, "CDVDtest");
    // Loading the same file again only raised its count; the old reference goes either way.
    Unbind();
    bound = next;
    return 1;
}

READER_EXPORT void PS2E_CALLBACK WrapFree() { Unbind(); }

READER_EXPORT uint32_t PS2E_CALLBACK PS2EgetLibType() {
    return bound.getLibType ? bound.getLibType() : 0;
}

READER_EXPORT uint32_t PS2E_CALLBACK PS2EgetLibVersion2(const int32_t* type) {
    if (!bound.getLibVersion2 || !type) return 0;
    return bound.getLibVersion2(static_cast<uint32_t>(*type));
}

READER_EXPORT BSTR PS2E_CALLBACK PS2EgetLibNameS() {
    const char* name = bound.getLibName ? bound.getLibName() : nullptr;
    if (!name) name = "";
    return SysAllocStringByteLen(name, static_cast<UINT>(std::strlen(name)));
}

READER_EXPORT int32_t PS2E_CALLBACK CDVDinit() { return bound.init ? bound.init() : -1; }

READER_EXPORT void PS2E_CALLBACK CDVDshutdown() {
    if (bound.shutdown) bound.shutdown();
}

READER_EXPORT int32_t PS2E_CALLBACK CDVDopen() { return bound.open ? bound.open() : -1; }

READER_EXPORT void PS2E_CALLBACK CDVDclose() {
    if (bound.close) bound.close();
}

READER_EXPORT int32_t PS2E_CALLBACK CDVDgetType() {
    return bound.getType ? bound.getType() : ps2e::kTypeNoDisc;
}

READER_EXPORT int32_t PS2E_CALLBACK CDVDgetTN(ps2e::TrackNumbers* numbers) {
    if (!numbers) return -1;
    if (!bound.getTN) {
        *numbers = {1, 0};
        return -1;
    }
    return bound.getTN(numbers);
}

READER_EXPORT int32_t PS2E_CALLBACK CDVDgetTD(uint32_t track, uint8_t* record) {
    if (!record) return -1;
    // Room for the 6 bytes an interface-3 plugin may write, though its descriptor is 4 bytes.
    ps2e::TrackDescriptor room[2] = {};
    static_assert(sizeof room >= ps2e::kTrackDescriptorRoom);
    const int32_t result = bound.getTD ? bound.getTD(static_cast<uint8_t>(track), room) : -1;
    const auto bytes = reader::TrackRecordFrom(room[0]);
    std::memcpy(record, bytes.data(), bytes.size());
    return result;
}

READER_EXPORT int32_t PS2E_CALLBACK CDVDreadTrack(uint32_t lsn, int32_t mode) {
    return bound.readTrack ? bound.readTrack(lsn, mode) : -1;
}

// No buffer is passed on as none, so the caller can tell it from a sector of zeros.
READER_EXPORT uint8_t* PS2E_CALLBACK CDVDgetBuffer() { return bound.getBuffer ? bound.getBuffer() : nullptr; }

// Exported for completeness of the interface; the program never asks for the tray.
READER_EXPORT int32_t PS2E_CALLBACK CDVDgetTrayStatus() { return 0; }

READER_EXPORT void PS2E_CALLBACK CDVDconfigure() {
    if (bound.configure) bound.configure();
}

READER_EXPORT void PS2E_CALLBACK CDVDabout() {
    if (bound.about) bound.about();
}

READER_EXPORT int32_t PS2E_CALLBACK CDVDtest() { return bound.test ? bound.test() : -1; }
