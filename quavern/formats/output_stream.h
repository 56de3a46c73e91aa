#pragma once
// Writes 16-bit interleaved PCM, in portions of any size, as the output descriptor's format:
// plain, block-interleaved PCM or Sony ADPCM, behind the format's header.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/file.h"
#include "quavern/codec/adpcm_encoder.h"
#include "quavern/formats/audio_stream_desc.h"
#include "quavern/formats/player_settings.h"
#include "quavern/formats/user_services.h"

namespace quavern {

struct OutputStream {
    AudioStreamDesc* desc = nullptr;  // dataSize counts the audio bytes written
    UserServices* services = nullptr;
    platform::File file;
    int64_t headerSize = 0;
    std::vector<uint8_t> staging;     // stagingSize bytes of PCM
    size_t stagingFill = 0;
    std::vector<uint8_t> chunk;       // chunkSize bytes for the file
    AdpcmEncoder encoder;
    bool lastChunkHadEndBlock = false;
    bool failed = false;              // open or a write failed (message shown)
};

// Deletes any file at out.path, creates it and writes the header. On failure shows the message
// and returns false; the stream then stays closed and must not be written.
bool OpenOutputStream(OutputStream& stream, AudioStreamDesc& out, const PlayerSettings& settings,
                      UserServices& services);
// count: a whole number of frames; last: true on the final call. False once a write failed.
bool WriteOutputStream(OutputStream& stream, const uint8_t* bytes, size_t count, bool last);
// ADPCM outputs: bytes already coded (whole blocks laid out as the output wants) go to the file as
// they are, counted in dataSize. False once a write failed.
bool WriteOutputCoded(OutputStream& stream, const uint8_t* bytes, size_t count);
// Completes the header and closes the file; false when that failed.
bool CloseOutputStream(OutputStream& stream);

}  // namespace quavern
