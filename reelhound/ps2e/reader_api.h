#pragma once
// The entry points of reader.dll as Reelhound calls them (Windows API calling convention, plain
// export names in both builds). Integers are 32 bits.

#include <cstdint>

#include "reelhound/ps2e/ps2e_cdvd.h"

namespace ps2e {

// Track record that reader.dll's CDVDgetTD fills: minutes, seconds, frames of the track's start
// and the track type. The wrapper writes only these 4 bytes.
inline constexpr int kWrapperTrackRecordSize = 4;

using WrapLoadFn = int32_t(PS2E_CALLBACK*)(const char* pluginFileName);
using WrapFreeFn = void(PS2E_CALLBACK*)();
using WrapGetLibTypeFn = uint32_t(PS2E_CALLBACK*)();
// Takes the address of the asked library type (8 for CDVD).
using WrapGetLibVersion2Fn = uint32_t(PS2E_CALLBACK*)(const int32_t* type);
// An OLE Automation string holding the ANSI bytes of the name; the caller frees it.
using WrapGetLibNameSFn = wchar_t*(PS2E_CALLBACK*)();  // a BSTR
using WrapCDVDgetTDFn = int32_t(PS2E_CALLBACK*)(uint32_t track, uint8_t* record);

}  // namespace ps2e
