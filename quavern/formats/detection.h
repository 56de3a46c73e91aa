#pragma once
// Identifies an input file: magic bytes first, then the archive extensions, then the RAW guess.

#include <string>

#include "platform/file.h"
#include "quavern/formats/audio_stream_desc.h"
#include "quavern/formats/player_settings.h"
#include "quavern/formats/user_services.h"

namespace quavern {

// On success input and list are replaced (an empty list for non-container files, else entry
// `selected` = 0 copied into input); on failure both are left as they were.
bool IdentifyInputFile(AudioStreamDesc& input, StreamList& list, const std::string& path, const std::string& title,
                       const PlayerSettings& settings, UserServices& services);

// Classifies a headerless file as raw PCM or raw ADPCM (start offset and stereo interleave guessed).
bool DetectRawAudio(AudioStreamDesc& desc, platform::File& file, const PlayerSettings& settings,
                    UserServices& services);

// The text after the last "." of a title ("" when none).
std::string ExtensionOf(const std::string& title);

}  // namespace quavern
