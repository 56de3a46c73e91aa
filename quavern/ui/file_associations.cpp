#include "quavern/ui/file_associations.h"

#include <windows.h>

namespace quavern::ui {

void SetClassesRootDefault(const std::string& keyPath, const std::string& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return;
    }
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));  // stored with its terminating zero
    RegCloseKey(key);
}

void DeleteClassesRootKey(const std::string& keyPath) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    RegCloseKey(key);
    // Never a whole tree: sub-keys another program put below the extension stay with their key.
    RegDeleteKeyA(HKEY_CLASSES_ROOT, keyPath.c_str());
}

bool IsAssociated(const std::string& extension, const std::string& progId) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, extension.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
    char text[256] = {};
    DWORD size = 255;
    DWORD type = 0;
    const bool read =
        RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return read && progId == text;
}

void RegisterAssociation(const std::string& extension, const std::string& progId, const std::string& description,
                         const std::string& programPath) {
    SetClassesRootDefault(extension, progId);
    SetClassesRootDefault(progId, description);
    SetClassesRootDefault(progId + "\\DefaultIcon", programPath + ",0");
    SetClassesRootDefault(progId + "\\Shell", "open");
    SetClassesRootDefault(progId + "\\Shell\\open", "Play");
    // The program path is quoted too: unquoted, a path with spaces would let the shell start
    // another program found at its first space (C:\Program.exe for C:\Program Files\...).
    SetClassesRootDefault(progId + "\\Shell\\open\\command", "\"" + programPath + "\" \"%1\"");
}

void RemoveAssociation(const std::string& extension, const std::string& progId) {
    DeleteClassesRootKey(progId + "\\Shell\\open\\command");
    DeleteClassesRootKey(progId + "\\Shell\\open");
    DeleteClassesRootKey(progId + "\\Shell");
    DeleteClassesRootKey(progId + "\\DefaultIcon");
    DeleteClassesRootKey(progId);
    DeleteClassesRootKey(extension);
}

}  // namespace quavern::ui
