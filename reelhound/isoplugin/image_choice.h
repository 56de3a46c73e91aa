#pragma once
// The image file the plugin serves, kept beside the plugin DLL in a settings file of the same
// name with the extension .ini (section [Image], key File).

#include <string>

namespace isoplugin {

// "C:\Plugins\image.dll" -> "C:\Plugins\image.ini".
std::string ChoiceFileFor(const std::string& pluginPath);

std::string ReadImageChoice(const std::string& choiceFile);
bool WriteImageChoice(const std::string& choiceFile, const std::string& imagePath);

}  // namespace isoplugin
