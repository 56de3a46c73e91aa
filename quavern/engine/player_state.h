#pragma once
// Quavern's state: the input and output descriptors, the streams of a container input and the
// settings. Created by the front end and passed by reference; nothing else is global.

#include <memory>

#include "quavern/formats/audio_stream_desc.h"
#include "quavern/formats/player_settings.h"

namespace quavern {

struct PlayerState {
    AudioStreamDesc input{};
    AudioStreamDesc output{};
    StreamList streams{};
    PlayerSettings settings{};
};

// PlayerState holds 256 descriptors: keep it off the stack.
inline std::unique_ptr<PlayerState> MakePlayerState() { return std::make_unique<PlayerState>(); }

}  // namespace quavern
