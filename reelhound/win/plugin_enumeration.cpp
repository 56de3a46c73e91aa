/*
 * Lists the DLLs of a folder that can serve as disc plugins and looks a stored choice up in that
 * list. Candidate names are gathered first, then each is loaded through the wrapper and asked for
 * its type, version and name. A file that fails a check is passed over silently, so an empty list
 * covers both an empty folder and one with nothing usable.
 */
#include "reelhound/win/plugin_enumeration.h"

#include <windows.h>

#include "media/ascii.h"
#include "reelhound/ps2e/ps2e_cdvd.h"
#include "reelhound/win/reader_binding.h"

namespace rhwin {

namespace {

// FindFirstFileA also matches short names, so "x.dllx" can turn up for "*.dll".
bool EndsWithDll(const std::string& name) {
    return name.size() > 4 && media::EndsWithLowerAscii(name, ".dll");
}

}  // namespace

std::string PluginDisplayText(const std::string& name, uint32_t version) {
    // 0x00030105 gives v1.5: bits 8 to 15 are the major number and the low byte the minor one.
    return name + " v" + std::to_string((version >> 8) & 0xFF) + "." + std::to_string(version & 0xFF);
}

bool IsSupportedInterface(uint32_t version) {
    // Divided as a signed 32-bit number, truncating: a negative result is never 3.
    return static_cast<int32_t>(version) / 65536 == static_cast<int32_t>(ps2e::kCdvdInterfaceVersion);
}

std::vector<PluginEntry> EnumeratePlugins(ReaderDll& reader, const std::string& folder) {
    std::vector<PluginEntry> plugins;
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
    pattern += "*.dll";
    WIN32_FIND_DATAA found {};
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return plugins;
    std::vector<std::string> names;
    do {
        const DWORD skip = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        if (found.dwFileAttributes & skip) continue;
        names.emplace_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);

    for (const std::string& name : names) {
        if (!EndsWithDll(name) || media::LowerAscii(name) == "reader.dll") continue;
        // The queries below name no file: they ask about the plugin loaded here, so the load must
        // come first.
        if (reader.WrapLoad(name) == 0) continue;
        // The type is a set of bits, so a plugin of several kinds passes too.
        if ((reader.GetLibType() & ps2e::kLibTypeCdvd) == 0) continue;
        const uint32_t version = reader.GetLibVersion2();
        if (!IsSupportedInterface(version)) continue;
        plugins.push_back({name, PluginDisplayText(reader.GetLibName(), version)});
    }
    return plugins;
}

int FindPlugin(const std::vector<PluginEntry>& plugins, const std::string& stored) {
    const std::string wanted = media::LowerAscii(stored);
    for (size_t i = 0; i < plugins.size(); ++i) {
        if (media::LowerAscii(plugins[i].file) == wanted) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace rhwin
