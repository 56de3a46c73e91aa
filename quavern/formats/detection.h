#pragma once
// Identifies an input file: magic bytes first, then the archive extensions, then the RAW guess.

#include <string>

#include "platform/byte_source.h"
#include "quavern/formats/audio_stream_desc.h"
#include "quavern/formats/player_settings.h"
#include "quavern/formats/read_status.h"
#include "quavern/formats/user_services.h"

namespace quavern {

// Identifies the input read from source (the file at path, named title). On success input and
// list are replaced (an empty list for non-container files, else entry `selected` = 0 copied into
// input); on failure both are left as they were. The observer hears a container scan.
ReadStatus IdentifyInput(AudioStreamDesc& input, StreamList& list, platform::ByteSource& source,
                         const std::string& path, const std::string& title, const PlayerSettings& settings,
                         const ScanObserver& observer = {});

// The front ends' way in (identify_file.cpp): opens the file at path, identifies it with the
// progress window and shows every message in the order the program always has (a skipped
// stream when met, the result before the progress window closes, a failed close last). On
// failure input and list stay as they were.
bool IdentifyInputFile(AudioStreamDesc& input, StreamList& list, const std::string& path, const std::string& title,
                       const PlayerSettings& settings, UserServices& services);

// Classifies a headerless file as raw PCM or raw ADPCM (start offset and stereo interleave guessed).
ReadStatus DetectRawAudio(AudioStreamDesc& desc, platform::ByteSource& source, const PlayerSettings& settings);

// The text after the last "." of a title ("" when none).
std::string ExtensionOf(const std::string& title);

}  // namespace quavern
