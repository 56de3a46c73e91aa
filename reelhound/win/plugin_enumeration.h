#pragma once
// Finding the usable CDVD plugins of the program folder through reader.dll.

#include <cstdint>
#include <string>
#include <vector>

namespace rhwin {

class ReaderDll;

struct PluginEntry {
    std::string file;     // bare file name, as the folder listing gave it
    std::string display;  // name + " v" + major + "." + minor
};

// "Name v1.5" from the plugin's name and its PS2EgetLibVersion2 result.
std::string PluginDisplayText(const std::string& name, uint32_t version);

// True when a PS2EgetLibVersion2 result names the CDVD interface this program speaks.
bool IsSupportedInterface(uint32_t version);

// Ordinary *.dll files of folder (no folders, hidden or system files) in listing order, each
// probed through the wrapper; the wrapper itself is never offered.
std::vector<PluginEntry> EnumeratePlugins(ReaderDll& reader, const std::string& folder);

// Index of the first entry whose file equals stored ignoring letter case; -1 when none does.
int FindPlugin(const std::vector<PluginEntry>& plugins, const std::string& stored);

}  // namespace rhwin
