/*
 * Moves the player's settings between a PlayerSettings and the values of one registry key.
 * LoadSettings first clears the old version's subkey, then reads each value through ReadFlag or
 * ReadNumber, which put a default in place of a value they cannot use. SaveSettings creates the
 * key if needed and writes the values back under the same names. Flags are stored as the texts
 * True and False, numbers as four-byte integers.
 */
#include "quavern/ui/settings_registry.h"

#include <cstring>

namespace quavern::ui {

namespace {

// Loading and saving share these names; changing one leaves the value already stored under the old
// name unread.
constexpr const char* kExtendedFlags = "Sony ADPCM extended flags";
constexpr const char* kVagVersion = "VAG version";
constexpr const char* kPssFullScan = "PSS full scan";
constexpr const char* kPssScanSize = "PSS scan size";
constexpr const char* kRawPcmFrequency = "RAW PCM default frequency";
constexpr const char* kRawAdpcmFrequency = "RAW ADPCM default frequency";
constexpr const char* kHighQualityEncoder = "High-quality ADPCM encoder";
constexpr const char* kTrue = "True";
constexpr const char* kFalse = "False";

// Closes its key at the end of the scope, on early returns too. Copying is barred because two
// owners would close one handle twice.
class RegKey {
public:
    RegKey() = default;
    ~RegKey() {
        if (key_) RegCloseKey(key_);
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

void RemoveOldVersionKey(const SettingsKey& key) {
    const std::string oldPath = key.path + "\\1.0";
    {
        // The inner block closes the key before RegDeleteKeyA below removes it.
        RegKey old;
        if (RegOpenKeyExA(key.root, oldPath.c_str(), 0, KEY_ALL_ACCESS, old.out()) != ERROR_SUCCESS) return;
        for (;;) {
            char name[256];
            DWORD nameLength = sizeof name;
            // Index 0 every time, since each deletion moves the remaining values down. nameLength
            // is set again on each pass because the call overwrites it with the length found.
            if (RegEnumValueA(old.get(), 0, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS) {
                break;
            }
            if (RegDeleteValueA(old.get(), name) != ERROR_SUCCESS) break;
        }
    }
    RegDeleteKeyA(key.root, oldPath.c_str());
}

// "True" only when the value holds exactly "True"; a value that is not 5 or 6 bytes long
// (the lengths of "True" and "False" with their zero) is replaced by the default text.
uint32_t ReadFlag(HKEY key, const char* name, const char* defaultText) {
    char text[10] = {};
    DWORD size = sizeof text;
    const LONG result =
        RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    // A stored "Yes" is 4 bytes with its zero and gives the default, while "true" is 5 bytes,
    // passes and reads as 0 even where the default is True.
    if (result != ERROR_SUCCESS || (size != 5 && size != 6)) {
        std::memset(text, 0, sizeof text);
        std::strcpy(text, defaultText);
    }
    text[sizeof text - 1] = '\0';
    return std::strcmp(text, kTrue) == 0 ? 1u : 0u;
}

uint32_t ReadNumber(HKEY key, const char* name, uint32_t defaultValue) {
    uint32_t value = 0;
    DWORD size = sizeof value;
    const LONG result =
        RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    // A value shorter than four bytes would fill only part of the number, so the default is used.
    return result == ERROR_SUCCESS && size == sizeof value ? value : defaultValue;
}

void WriteText(HKEY key, const char* name, const std::string& text) {
    // The size counts the closing zero: "True" is written as 5 bytes, a length ReadFlag accepts.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
}

void WriteNumber(HKEY key, const char* name, uint32_t value) {
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

}  // namespace

std::string CurrentProgramPath() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A path that does not fit is cut by the system; keep nothing rather than a wrong path.
    if (length == 0 || length >= MAX_PATH) return {};
    return std::string(path, length);
}

void LoadSettings(PlayerSettings& settings, std::string& programPath, const SettingsKey& key) {
    // Set before the key is opened, so the caller has the path for SaveSettings even when the
    // early return below is taken.
    programPath = CurrentProgramPath();
    RemoveOldVersionKey(key);
    const PlayerSettings defaults;
    RegKey open;
    if (RegOpenKeyExA(key.root, key.path.c_str(), 0, KEY_ALL_ACCESS, open.out()) != ERROR_SUCCESS) {
        settings = defaults;
        return;
    }
    // The flags' defaults are given here as text, apart from those of PlayerSettings used when the
    // key cannot be opened; change both together.
    settings.ExtendedFlags = ReadFlag(open.get(), kExtendedFlags, kTrue);
    settings.VagVersion = ReadNumber(open.get(), kVagVersion, defaults.VagVersion);
    settings.PssFullScan = ReadFlag(open.get(), kPssFullScan, kFalse);
    settings.PssScanSize = ReadNumber(open.get(), kPssScanSize, defaults.PssScanSize);
    settings.RawPcmFrequency = ReadNumber(open.get(), kRawPcmFrequency, defaults.RawPcmFrequency);
    settings.RawAdpcmFrequency = ReadNumber(open.get(), kRawAdpcmFrequency, defaults.RawAdpcmFrequency);
    settings.Quality = ReadFlag(open.get(), kHighQualityEncoder, kFalse) ? AdpcmQuality::High : AdpcmQuality::Standard;
}

void SaveSettings(const PlayerSettings& settings, const std::string& programPath, const SettingsKey& key) {
    RegKey open;
    if (RegCreateKeyExA(key.root, key.path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, open.out(), nullptr) != ERROR_SUCCESS) {
        return;
    }
    WriteText(open.get(), nullptr, programPath);
    WriteText(open.get(), kExtendedFlags, settings.ExtendedFlags ? kTrue : kFalse);
    WriteNumber(open.get(), kVagVersion, settings.VagVersion);
    WriteText(open.get(), kPssFullScan, settings.PssFullScan ? kTrue : kFalse);
    WriteNumber(open.get(), kPssScanSize, settings.PssScanSize);
    WriteNumber(open.get(), kRawPcmFrequency, settings.RawPcmFrequency);
    WriteNumber(open.get(), kRawAdpcmFrequency, settings.RawAdpcmFrequency);
    WriteText(open.get(), kHighQualityEncoder, settings.Quality == AdpcmQuality::High ? kTrue : kFalse);
}

}  // namespace quavern::ui
