#pragma once
// The settings that steer the codec and the format code. The Windows program keeps them in the
// registry; the command-line tool uses the defaults.

#include <cstdint>

#include "quavern/codec/adpcm_encoder.h"

namespace quavern {

struct PlayerSettings {
    uint32_t VagVersion = 3;             // written into VAG headers
    uint32_t PssScanSize = 0x800000;     // bytes of a PSS file scanned for audio streams
    uint32_t RawPcmFrequency = 48000;    // frequency given to uncompressed RAW input
    uint32_t RawAdpcmFrequency = 44100;  // frequency given to compressed RAW input
    uint32_t ExtendedFlags = 1;          // the encoder writes all Sony ADPCM flags
    uint32_t PssFullScan = 0;            // scan the whole PSS file
    // The window keeps it as the option "High-quality ADPCM encoder"; the command line chooses
    // the ADPCM encoder for its run.
    AdpcmQuality Quality = AdpcmQuality::Standard;
};

}  // namespace quavern
