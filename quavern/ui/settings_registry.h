#pragma once
// The player's seven settings in the registry, read at start and written at a normal end.

#include <windows.h>

#include <string>

#include "quavern/formats/player_settings.h"

namespace quavern::ui {

struct SettingsKey {
    HKEY root = HKEY_LOCAL_MACHINE;
    std::string path = "SOFTWARE\\Kelbrook\\Quavern";
};

// Full path of the running program file.
std::string CurrentProgramPath();

// Removes the key "<path>\1.0" of earlier versions, then reads the seven values; any value that
// cannot be read takes its default. programPath receives the running program's path.
void LoadSettings(PlayerSettings& settings, std::string& programPath, const SettingsKey& key = {});

// Writes programPath as the key's unnamed value and the seven settings; failures are silent.
void SaveSettings(const PlayerSettings& settings, const std::string& programPath,
                  const SettingsKey& key = {});

}  // namespace quavern::ui
