#pragma once
// The command line of quavern-cli: the Windows program's value options plus the tool's own.

#include <cstdint>
#include <string>
#include <vector>

#include "quavern/codec/adpcm_encoder.h"
#include "quavern/engine/command_options.h"
#include "quavern/formats/audio_stream_desc.h"

namespace quavern {

// The value options (-IF44100, -OTss2c, ...) are the window's, from the shared table.
struct CliRequest : ValueOptions {
    bool help = false, version = false, info = false, quiet = false, allStreams = false;
    bool streamGiven = false;
    uint32_t streamId = 0;
    std::string input, output;
    AdpcmQuality quality = AdpcmQuality::High;  // the window keeps the standard one
    bool reencode = false;          // --reencode: ADPCM to ADPCM through the decoder and encoder
    bool noLoop = false;            // --no-loop: the output carries no loop points
    // --recursive IN_DIR OUT_DIR: every file of a tree; --to the written format, -j the jobs
    // (0: one per core), --json one JSON object a line for scripts.
    bool recursive = false, json = false;
    std::string to = "wav";
    uint32_t jobs = 0;
    OptionValue scanLimitMib;       // --scan-limit: MiB of a PSS file scanned, 0 the whole file
    std::string likeOriginal;       // --like: input and output are NEW and OUT, shaped as this file
};

// False with the offending argument in badItem when an option or argument is invalid.
bool ParseCliArguments(const std::vector<std::string>& args, CliRequest& request, std::string& badItem);

}  // namespace quavern
