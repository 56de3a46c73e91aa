#pragma once
// Little- and big-endian fields of the file headers: the shared readers and writers, and the
// four-letter chunk tags of the RIFF and Sony headers.

#include <cstdint>
#include <cstring>

#include "media/byte_order.h"

namespace quavern {

using media::GetBe16;
using media::GetBe32;
using media::GetLe16;
using media::GetLe32;
using media::PutBe32;
using media::PutLe16;
using media::PutLe32;

inline bool HasTag(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }
inline void PutTag(uint8_t* p, const char* tag) { std::memcpy(p, tag, 4); }

}  // namespace quavern
