/*
 * Derives a settings path from the plugin's path, then reads or stores the image path there
 * through the Windows profile calls, keeping no copy in memory.
 */
#include "reelhound/isoplugin/image_choice.h"

#include <windows.h>

namespace isoplugin {

namespace {
constexpr char kSection[] = "Image";
constexpr char kKey[] = "File";
}  // namespace

std::string ChoiceFileFor(const std::string& pluginPath) {
    const size_t slash = pluginPath.find_last_of("\\/");
    const size_t dot = pluginPath.find_last_of('.');
    // A dot inside a folder name is no extension: "C:\a.b\image" becomes "C:\a.b\image.ini".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? pluginPath.substr(0, dot) : pluginPath) + ".ini";
}

std::string ReadImageChoice(const std::string& choiceFile) {
    char path[MAX_PATH * 4] = "";
    // A missing file or key gives the empty default.
    GetPrivateProfileStringA(kSection, kKey, "", path, sizeof path, choiceFile.c_str());
    return path;
}

bool WriteImageChoice(const std::string& choiceFile, const std::string& imagePath) {
    return WritePrivateProfileStringA(kSection, kKey, imagePath.c_str(), choiceFile.c_str()) != FALSE;
}

}  // namespace isoplugin
