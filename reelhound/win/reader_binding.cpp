/*
 * Loads the wrapper DLL and forwards calls to its functions by name. Load must succeed first: it
 * refuses a DLL that lacks one of the listed names. Each method then has Bind look its function up
 * once and keep the address in a slot. Where no function can be had, a method that returns a value
 * gives a fallback, such as -1 or 0, instead of calling through null.
 */
#include "reelhound/win/reader_binding.h"

#include <oleauto.h>

#include "platform/system.h"

namespace rhwin {

namespace {

// Load checks these names and the methods below ask Bind for them; a name used there but absent
// here would slip past Load and show up only as a fallback result.
const char* const kEntryPoints[] = {
    "WrapLoad", "PS2EgetLibType", "PS2EgetLibVersion2", "PS2EgetLibNameS", "CDVDinit",
    "CDVDshutdown", "CDVDopen", "CDVDclose", "CDVDgetType", "CDVDgetTN", "CDVDgetTD",
    "CDVDreadTrack", "CDVDgetBuffer", "CDVDconfigure", "CDVDabout", "CDVDtest",
};

// Asked of the wrapper when nothing is bound, so a sector copy never reads through null.
const uint8_t kNoSector[reelhound::kRawSectorSize] = {};

}  // namespace

ReaderDll::~ReaderDll() {
    if (module_) FreeLibrary(module_);
}

bool ReaderDll::Load(const std::string& folder, std::string& problem) {
    std::string path = folder;
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    path += "reader.dll";
    // With this flag Windows looks for the DLL's own dependencies in its folder rather than the
    // program's; it is meant for a full path.
    module_ = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module_) {
        problem = "Couldn't load " + path + ":\r\n" + platform::SystemErrorText(GetLastError());
        return false;
    }
    const std::string missing = MissingEntryPoint();
    if (!missing.empty()) {
        problem = path + " has no entry point " + missing + ".";
        FreeLibrary(module_);
        // Nulled so that the destructor does not free the module a second time.
        module_ = nullptr;
        return false;
    }
    return true;
}

std::string ReaderDll::MissingEntryPoint() const {
    for (const char* name : kEntryPoints) {
        // With nothing loaded the first name is reported missing.
        if (!module_ || !GetProcAddress(module_, name)) return name;
    }
    return {};
}

template <typename Fn>
Fn ReaderDll::Bind(void*& slot, const char* name) {
    // A failed lookup leaves the slot null, so the next call tries again.
    if (!slot && module_) slot = reinterpret_cast<void*>(GetProcAddress(module_, name));
    return reinterpret_cast<Fn>(slot);
}

int32_t ReaderDll::WrapLoad(const std::string& pluginFile) {
    auto fn = Bind<ps2e::WrapLoadFn>(slots_.wrapLoad, "WrapLoad");
    return fn ? fn(pluginFile.c_str()) : 0;
}

uint32_t ReaderDll::GetLibType() {
    auto fn = Bind<ps2e::WrapGetLibTypeFn>(slots_.getLibType, "PS2EgetLibType");
    return fn ? fn() : 0;
}

uint32_t ReaderDll::GetLibVersion2() {
    auto fn = Bind<ps2e::WrapGetLibVersion2Fn>(slots_.getLibVersion2, "PS2EgetLibVersion2");
    const int32_t type = static_cast<int32_t>(ps2e::kLibTypeCdvd);
    return fn ? fn(&type) : 0;
}

std::string ReaderDll::GetLibName() {
    auto fn = Bind<ps2e::WrapGetLibNameSFn>(slots_.getLibNameS, "PS2EgetLibNameS");
    BSTR name = fn ? fn() : nullptr;
    if (!name) return {};
    // The string carries single-byte text, so its length is taken in bytes; SysStringLen would
    // give half. It belongs to this method once returned and must be freed here.
    std::string text(reinterpret_cast<const char*>(name), SysStringByteLen(name));
    SysFreeString(name);
    return text;
}

int32_t ReaderDll::Init() {
    auto fn = Bind<ps2e::CDVDinitFn>(slots_.init, "CDVDinit");
    return fn ? fn() : -1;
}

void ReaderDll::Shutdown() {
    if (auto fn = Bind<ps2e::CDVDshutdownFn>(slots_.shutdown, "CDVDshutdown")) fn();
}

int32_t ReaderDll::Open() {
    auto fn = Bind<ps2e::CDVDopenFn>(slots_.open, "CDVDopen");
    return fn ? fn() : -1;
}

void ReaderDll::Close() {
    if (auto fn = Bind<ps2e::CDVDcloseFn>(slots_.close, "CDVDclose")) fn();
}

int32_t ReaderDll::GetType() {
    auto fn = Bind<ps2e::CDVDgetTypeFn>(slots_.getType, "CDVDgetType");
    return fn ? fn() : 0;
}

int32_t ReaderDll::GetTN(reelhound::CdvdTrackCount& count) {
    auto fn = Bind<ps2e::CDVDgetTNFn>(slots_.getTN, "CDVDgetTN");
    // Seeded with the caller's values, so they survive a function that is absent or writes
    // nothing.
    ps2e::TrackNumbers numbers {count.first, count.last};
    const int32_t result = fn ? fn(&numbers) : -1;
    count.first = numbers.first;
    count.last = numbers.last;
    return result;
}

int32_t ReaderDll::GetTD(uint8_t track, reelhound::CdvdTrackRecord& record) {
    auto fn = Bind<ps2e::WrapCDVDgetTDFn>(slots_.getTD, "CDVDgetTD");
    return fn ? fn(track, record.bytes) : -1;
}

int32_t ReaderDll::ReadTrack(uint32_t sector, int32_t mode) {
    auto fn = Bind<ps2e::CDVDreadTrackFn>(slots_.readTrack, "CDVDreadTrack");
    return fn ? fn(sector, mode) : -1;
}

const uint8_t* ReaderDll::GetBuffer() {
    auto fn = Bind<ps2e::CDVDgetBufferFn>(slots_.getBuffer, "CDVDgetBuffer");
    const uint8_t* buffer = fn ? fn() : nullptr;
    // Tells only of the latest call, so it is to be asked before the next GetBuffer.
    bufferGiven_ = buffer != nullptr;
    return buffer ? buffer : kNoSector;
}

void ReaderDll::Configure() {
    if (auto fn = Bind<ps2e::CDVDconfigureFn>(slots_.configure, "CDVDconfigure")) fn();
}

void ReaderDll::About() {
    if (auto fn = Bind<ps2e::CDVDaboutFn>(slots_.about, "CDVDabout")) fn();
}

int32_t ReaderDll::Test() {
    auto fn = Bind<ps2e::CDVDtestFn>(slots_.test, "CDVDtest");
    return fn ? fn() : -1;
}

}  // namespace rhwin
