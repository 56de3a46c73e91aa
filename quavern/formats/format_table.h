#pragma once
// Every format's facts in one row, in id order: what the lists show, which words and extensions
// name it, whether it is written, how identification recognises and reads it. Adding a format
// is its reader's file plus an id and a row here (README, Layout).

#include <cstdint>
#include <string>

#include "platform/byte_source.h"
#include "quavern/formats/audio_stream_desc.h"
#include "quavern/formats/player_settings.h"
#include "quavern/formats/read_status.h"

namespace quavern {

// How the window lays out the input fields of a format (ui/input_state.cpp).
enum class InputKind { Wav, Headed, Container, Raw };

// head: the first kHeaderProbeSize bytes of the input, zero past its end.
using HeadProbe = bool (*)(const uint8_t* head);
using HeaderParse = ReadStatus (*)(AudioStreamDesc& desc, const uint8_t* head, platform::ByteSource& source);
using ContainerScan = ReadStatus (*)(StreamList& list, const std::string& path, const std::string& title,
                                     platform::ByteSource& source, const PlayerSettings& settings,
                                     const ScanObserver& observer);

struct FormatRow {
    const char* displayName;      // nullptr ends the table
    bool input;                   // offered as an input format
    bool output;                  // offered as an output format (a writer exists)
    const char* commandLineType;  // "WAVU", ... or nullptr when not writable
    bool adpcm;                   // coded as Sony ADPCM (else 16-bit PCM)
    AudioFormatId writableAs;     // the format an output takes over from this input
    const char* fileExtension;    // of written files; the first of a PCM/ADPCM pair is the row CLI names match
    const char* otherExtension;   // a second name the CLI takes for it ("ads"), else nullptr
    InputKind kind;
    // Recognition, tried for every row in turn: the head's magic, else (containers without one)
    // the file name's extension. The reader's result says which row of a pair the input is.
    HeadProbe probe;
    const char* probeExtension;  // lower case, matched ignoring case
    HeaderParse parse;           // headed formats: fills the descriptor
    ContainerScan scan;          // containers: fills the stream list
};

// In id order, ending with a row whose name is absent.
extern const FormatRow FormatTable[kFormatCount + 1];

inline const FormatRow& FormatFacts(AudioFormatId id) { return FormatTable[id]; }
inline bool IsAdpcmFormat(AudioFormatId id) { return FormatTable[id].adpcm; }

// The writable format an output takes over from an input: PSS PCM becomes SS2 PCM; PSS ADPCM,
// VAS, STZ and VAGi become SS2 ADPCM; the others stay.
inline AudioFormatId WritableFormatFor(AudioFormatId input) { return FormatTable[input].writableAs; }

}  // namespace quavern
