#pragma once
// Makes Quavern the program that opens .ss2, .vag, .ads and .xa2 files from the shell, through
// keys below HKEY_CLASSES_ROOT. Registry failures are silent: without the right to write there,
// the associations simply do not change.

#include <iterator>
#include <string>

namespace quavern::ui {

struct Association {
    const char* extension;
    const char* progId;
    const char* description;
};

// In the order in which they are handled.
inline constexpr Association kAssociations[] = {
    {".ss2", "Quavern.SS2", "Sony PS2 Sound"},
    {".vag", "Quavern.VAG", "Sony PSX Sound"},
    {".ads", "Quavern.ADS", "Sony PS2 Sound"},
    {".xa2", "Quavern.XA2", "Sony PS2 Sound"},
};
inline constexpr int kAssociationCount = static_cast<int>(std::size(kAssociations));

// Creates or opens the key and sets its unnamed value to text.
void SetClassesRootDefault(const std::string& keyPath, const std::string& text);
// Deletes the key (with its values; a key that still has sub-keys stays).
void DeleteClassesRootKey(const std::string& keyPath);

// True when the extension's key names the ProgID exactly.
bool IsAssociated(const std::string& extension, const std::string& progId);
// Writes the extension, ProgID, DefaultIcon, Shell, Shell\open and Shell\open\command keys; the
// command is the quoted program path followed by "%1" in quotes.
void RegisterAssociation(const std::string& extension, const std::string& progId, const std::string& description,
                         const std::string& programPath);
// Deletes those keys, deepest first, the extension's key last.
void RemoveAssociation(const std::string& extension, const std::string& progId);

}  // namespace quavern::ui
