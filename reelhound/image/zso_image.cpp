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
    const auto* in = reinterpret_cast<const char*>(stored);
    // The whole-block decoder is the fast one; it refuses a block followed by padding (an index
    // shift), which partial decoding takes, as it stops at the block's size.
    if (LZ4_decompress_safe(in, reinterpret_cast<char*>(out), static_cast<int>(storedSize), static_cast<int>(size)) ==
        static_cast<int>(size)) {
        return true;
    }
    int got = LZ4_decompress_safe_partial(in, reinterpret_cast<char*>(out),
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
