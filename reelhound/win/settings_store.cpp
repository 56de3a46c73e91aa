/*
 * Keeps text values under one registry key of the current user. Each call opens the key for just
 * the access it needs and closes it again, so no handle is held between calls. A read opens
 * without creating, while a write creates the key if it is absent.
 */
#include "reelhound/win/settings_store.h"

#include <windows.h>

#include <vector>

namespace rhwin {

std::optional<std::string> SettingsStore::Read(const std::string& name) const {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0, size = 0;
    std::optional<std::string> result;
    // The first query passes no buffer and only learns the type and size.
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // Registry text may be stored without its zero; the spare byte ends it, so 3 stored bytes
        // get a buffer of 4.
        std::vector<char> data(size + 1, '\0');
        if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                             &size) == ERROR_SUCCESS) {
            result = std::string(data.data());  // the stored text up to its terminating zero
        }
    }
    RegCloseKey(key);
    return result;
}

std::string SettingsStore::Read(const std::string& name, const std::string& fallback) const {
    return Read(name).value_or(fallback);
}

bool SettingsStore::Write(const std::string& name, const std::string& value) const {
    HKEY key = nullptr;
    LONG status = RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                  nullptr);
    if (status == ERROR_SUCCESS) {
        // The size counts the terminating zero: "TRUE" is stored as 5 bytes.
        status = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>(value.size() + 1));
        RegCloseKey(key);
    }
    if (status != ERROR_SUCCESS) lastError_ = static_cast<uint32_t>(status);
    return status == ERROR_SUCCESS;
}

}  // namespace rhwin
