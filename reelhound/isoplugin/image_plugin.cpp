// A PS2E CDVD plugin of interface version 3 (track descriptors as minute, second, frame, type)
// that serves a disc image file through the engine's image backend: .iso, .bin/.cue, .cso, and
// .zso and .chd where the build has their libraries. Configure picks the image and remembers it
// beside the plugin.

#include <windows.h>
#include <commdlg.h>

#include <cstring>
#include <memory>
#include <string>

#include "reelhound/image/image_cdvd.h"
#include "reelhound/isoplugin/image_choice.h"
#include "reelhound/ps2e/ps2e_cdvd.h"

namespace {

constexpr char kName[] = "Reelhound Disc Image";
constexpr char kAboutText[] =
    "Reelhound Disc Image plugin\r\n\r\n"
    "Serves a disc image file as a disc: .iso, .bin/.cue, .cso, .zso and .chd images, told "
    "apart by their content. Pick the image with Configure.";
constexpr char kConfigureTitle[] = "Select a disc image...";
constexpr char kImageFilter[] =
    "Disc images (*.iso;*.bin;*.img;*.cue;*.cso;*.zso;*.chd)\0*.iso;*.bin;*.img;*.cue;*.cso;*.zso;*.chd\0"
    "All Files\0*.*\0";

HMODULE self = nullptr;
std::unique_ptr<reelhound::ImageCdvd> disc;
// Answered when no image is open, so a caller's copy reads zeros.
uint8_t noSector[reelhound::kRawSectorSize];

std::string ChoiceFile() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return isoplugin::ChoiceFileFor(std::string(path, length));
}

std::string ChosenImage() {
    const std::string file = ChoiceFile();
    return file.empty() ? std::string() : isoplugin::ReadImageChoice(file);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) self = instance;
    return TRUE;
}

// Exported through plugin.def, which keeps the 32-bit stdcall names plain.
extern "C" {

uint32_t PS2E_CALLBACK PS2EgetLibType() { return ps2e::kLibTypeCdvd; }
uint32_t PS2E_CALLBACK PS2EgetLibVersion2(uint32_t) { return ps2e::MakeLibVersion(ps2e::kCdvdInterfaceVersion, 1, 0); }
const char* PS2E_CALLBACK PS2EgetLibName() { return kName; }

int32_t PS2E_CALLBACK CDVDinit() { return 0; }

void PS2E_CALLBACK CDVDshutdown() { disc.reset(); }

int32_t PS2E_CALLBACK CDVDopen() {
    const std::string image = ChosenImage();
    if (image.empty()) return -1;
    auto opened = std::make_unique<reelhound::ImageCdvd>(image);
    if (opened->Open() != 0) return -1;
    disc = std::move(opened);
    return 0;
}

void PS2E_CALLBACK CDVDclose() {
    if (disc) disc->Close();
    disc.reset();
}

int32_t PS2E_CALLBACK CDVDgetType() { return disc ? disc->GetType() : ps2e::kTypeNoDisc; }

int32_t PS2E_CALLBACK CDVDgetTN(ps2e::TrackNumbers* numbers) {
    if (!numbers) return -1;
    reelhound::CdvdTrackCount count;
    const int32_t result = disc ? disc->GetTrackCount(count) : -1;
    numbers->first = count.first;
    numbers->last = count.last;
    return result;
}

// Interface 3: the track's start as minute, second and frame, then its type; 4 bytes written.
int32_t PS2E_CALLBACK CDVDgetTD(uint8_t track, ps2e::TrackDescriptor* descriptor) {
    if (!descriptor) return -1;
    *descriptor = {0, 0, 0, 0};
    if (!disc) return -1;
    // Track 0 describes the whole disc: the time where its last sector ends.
    if (track == 0) {
        *descriptor = ps2e::TrackTimeOf(static_cast<uint64_t>(disc->SectorCount()), 0);
        return 0;
    }
    // The backend's track record is already in this order: minute, second, frame, type.
    reelhound::CdvdTrackRecord record;
    const int32_t result = disc->GetTrack(track, record);
    *descriptor = {record.bytes[0], record.bytes[1], record.bytes[2], record.bytes[3]};
    return result;
}

int32_t PS2E_CALLBACK CDVDreadTrack(uint32_t lsn, int32_t mode) {
    if (!disc) return -1;
    return disc->ReadTrack(lsn, mode);
}

uint8_t* PS2E_CALLBACK CDVDgetBuffer() {
    // The PS2E interface hands out a writable pointer; callers only read it.
    return disc ? const_cast<uint8_t*>(disc->GetBuffer()) : noSector;
}

void PS2E_CALLBACK CDVDconfigure() {
    const std::string choiceFile = ChoiceFile();
    if (choiceFile.empty()) return;
    char path[MAX_PATH * 4] = "";
    const std::string current = isoplugin::ReadImageChoice(choiceFile);
    if (current.size() < sizeof path) std::memcpy(path, current.c_str(), current.size() + 1);
    OPENFILENAMEA dialog {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetActiveWindow();
    dialog.lpstrFilter = kImageFilter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path;
    dialog.nMaxFile = sizeof path;
    dialog.lpstrTitle = kConfigureTitle;
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (GetOpenFileNameA(&dialog)) isoplugin::WriteImageChoice(choiceFile, path);
}

void PS2E_CALLBACK CDVDabout() { MessageBoxA(GetActiveWindow(), kAboutText, "About", MB_OK | MB_ICONINFORMATION); }

// 0 when the chosen image opens, -1 when none is chosen or it does not open.
int32_t PS2E_CALLBACK CDVDtest() {
    const std::string image = ChosenImage();
    if (image.empty()) return -1;
    reelhound::ImageCdvd probe(image);
    const int32_t result = probe.Open() == 0 ? 0 : -1;
    probe.Close();
    return result;
}

}  // extern "C"
