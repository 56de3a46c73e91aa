#include "reelhound/image/zso_image.h"

#include <climits>

#include "reelhound/image/ciso_image.h"

#ifdef REELHOUND_HAVE_LZ4
#include <lz4.h>
#endif

namespace reelhound {

#ifdef REELHOUND_HAVE_LZ4

bool Lz4Available() { return true; }

bool DecodeLz4Block(const uint8_t* stored, size_t storedSize, uint8_t* out, size_t size) {
    if (storedSize > INT_MAX || size > INT_MAX) return false;
    // Partial decoding stops at the block's size, so padding after the block does no harm.
    int got = LZ4_decompress_safe_partial(reinterpret_cast<const char*>(stored), reinterpret_cast<char*>(out),
                                          static_cast<int>(storedSize), static_cast<int>(size), static_cast<int>(size));
    return got == static_cast<int>(size);
}

#else

bool Lz4Available() { return false; }

bool DecodeLz4Block(const uint8_t*, size_t, uint8_t*, size_t) { return false; }

#endif

std::unique_ptr<DiscImage> OpenZsoImage(std::unique_ptr<platform::ByteSource> source, std::string& error) {
    return OpenCisoImage(std::move(source), CisoKind::Zso, error);
}

}  // namespace reelhound
