// A DLL with no plugin entry points: the program folder may hold any DLL.
#include <windows.h>

extern "C" __declspec(dllexport) int SomethingElse() { return 42; }
