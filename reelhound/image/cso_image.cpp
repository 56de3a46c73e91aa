#include "reelhound/image/cso_image.h"

#include <zlib.h>

#include <climits>

#include "reelhound/image/ciso_image.h"

namespace reelhound {

DeflateBlockDecoder::DeflateBlockDecoder() {
    auto* stream = new z_stream{};
    // Negative window bits: raw deflate, no zlib header or check value.
    ready_ = inflateInit2(stream, -15) == Z_OK;
    stream_ = stream;
}

DeflateBlockDecoder::~DeflateBlockDecoder() {
    auto* stream = static_cast<z_stream*>(stream_);
    if (ready_) inflateEnd(stream);
    delete stream;
}

bool DeflateBlockDecoder::Decode(const uint8_t* stored, size_t storedSize, uint8_t* out, size_t size) {
    if (!ready_ || storedSize > UINT_MAX || size > UINT_MAX) return false;
    auto* stream = static_cast<z_stream*>(stream_);
    if (inflateReset(stream) != Z_OK) return false;
    stream->next_in = const_cast<Bytef*>(stored);
    stream->avail_in = static_cast<uInt>(storedSize);
    stream->next_out = out;
    stream->avail_out = static_cast<uInt>(size);
    int result = inflate(stream, Z_FINISH);
    // A block is whole when it fills exactly its size; padding after the stream end is allowed.
    return (result == Z_STREAM_END || result == Z_OK || result == Z_BUF_ERROR) && stream->avail_out == 0;
}

std::unique_ptr<DiscImage> OpenCsoImage(std::unique_ptr<platform::ByteSource> source, std::string& error) {
    return OpenCisoImage(std::move(source), CisoKind::Cso, error);
}

}  // namespace reelhound
