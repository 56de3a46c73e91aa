#pragma once
// Positioned reads over platform::File that keep its read buffer when the position already fits,
// so walks of 16-byte reads cost no system call each.

#include <cstddef>
#include <cstdint>

#include "platform/file.h"

namespace quavern {

// Reads up to size bytes at offset; the bytes past the end of the file are zeroed.
// Returns the bytes really read, or -1 when the seek or read failed.
int64_t ReadAt(platform::File& file, int64_t offset, void* dest, size_t size);

}  // namespace quavern
