/*
 * Holds the table of format facts and the rule that picks an output format for each input format.
 */
#include "quavern/formats/audio_stream_desc.h"

namespace quavern {

// Rows are in AudioFormatId order, so an id is also its row's index: a new format needs its row at
// that index and a higher kFormatCount. The extra last row has a null name, which ends loops that
// walk the table without a count.
const FormatInfo FormatTable[kFormatCount + 1] = {
    {"WAV - Microsoft RIFF - Uncompressed PCM", true, true, "WAVU", false},
    {"PSS - PS2 Movie Audio Stream - Uncompressed PCM", true, false, nullptr, false},
    {"PSS - PS2 Movie Audio Stream - Compressed ADPCM", true, false, nullptr, true},
    {"SS2 - Sony PS2 Sound - Uncompressed PCM", true, true, "SS2U", false},
    {"SS2 - Sony PS2 Sound - Compressed ADPCM", true, true, "SS2C", true},
    {"VAS - SS2 Archive - Compressed ADPCM", true, false, nullptr, true},
    {"STZ - SS2 Archive - Compressed ADPCM", true, false, nullptr, true},
    {"VAG - Sony PSX Sound - Compressed ADPCM", true, true, "VAGC", true},
    {"RAW - Raw Sound Data - Uncompressed PCM", true, true, "RAWU", false},
    {"RAW - Raw Sound Data - Compressed ADPCM", true, true, "RAWC", true},
    {"VAGi - Interleaved VAG - Compressed ADPCM", true, false, nullptr, true},
    {nullptr, false, false, nullptr, false},
};

// PCM stays PCM and ADPCM stays ADPCM; only the container changes. The formats mapped to SS2 are
// those whose rows carry no four-letter code.
AudioFormatId WritableFormatFor(AudioFormatId input) {
    switch (input) {
        case FMT_PSS_PCM: return FMT_SS2_PCM;
        case FMT_PSS_ADPCM:
        case FMT_VAS:
        case FMT_STZ:
        case FMT_VAGI: return FMT_SS2_ADPCM;
        default: return input;
    }
}

}  // namespace quavern
