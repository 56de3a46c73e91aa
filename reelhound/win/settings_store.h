#pragma once
// The per-user settings store: text values under
// HKEY_CURRENT_USER\Software\Quillmoor.Reelhound\Settings.

#include <cstdint>
#include <optional>
#include <string>

namespace rhwin {

inline constexpr char kSettingsKey[] = "Software\\Quillmoor.Reelhound\\Settings";

namespace setting {
inline constexpr char kReader[] = "Reader";
inline constexpr char kAlternate[] = "Alternate";
inline constexpr char kAnimation[] = "Animation";
inline constexpr char kBlackBg[] = "BlackBg";
inline constexpr char kDetectSectors[] = "DetectSectors";
inline constexpr char kScrollCon[] = "ScrollCon";
inline constexpr char kFullSectors[] = "FullSectors";
inline constexpr char kSaveMovies[] = "SaveMovies";  // chkMovies
inline constexpr char kSavePath[] = "SavePath";  // txtEPath, kept when a job or the window ends
inline constexpr char kTrue[] = "TRUE";
inline constexpr char kFalse[] = "FALSE";
}  // namespace setting

class SettingsStore {
public:
    // The stored text, or nothing when the value (or the key) is missing or not text.
    std::optional<std::string> Read(const std::string& name) const;
    std::string Read(const std::string& name, const std::string& fallback) const;
    // Creates the key when needed; false when the registry refused.
    bool Write(const std::string& name, const std::string& value) const;
    // The system's error code of the last refused Write.
    uint32_t LastError() const { return lastError_; }
    bool WriteFlag(const std::string& name, bool on) const {
        return Write(name, on ? setting::kTrue : setting::kFalse);
    }

private:
    mutable uint32_t lastError_ = 0;
};

}  // namespace rhwin
