#pragma once
// The window tests share the program's registry key; each starts from a program that has never run.

#include <windows.h>

#include <string>

namespace quavern::ui::test {

inline constexpr const char* kQuavernKey = "SOFTWARE\\Kelbrook\\Quavern";

inline void ResetQuavernSettings() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, kQuavernKey); }

}  // namespace quavern::ui::test
