#pragma once
// Converts the input descriptor's stream into the output descriptor's file, one second of input
// at a time: read, convert channels and rate, write.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "quavern/engine/player_state.h"
#include "quavern/formats/input_stream.h"
#include "quavern/formats/output_stream.h"
#include "quavern/formats/user_services.h"

namespace quavern {

enum ConversionType {
    CONV_COPY = 0,
    CONV_CHANNELS = 1,
    CONV_RATE = 2,
    CONV_DOWNMIX_RATE = 3,
    CONV_RATE_UPMIX = 4,
};

ConversionType ChooseConversionType(const AudioStreamDesc& in, const AudioStreamDesc& out);

// Byte sizes of the pipeline's buffers (0 when a buffer does not exist for the type).
struct ConversionSizes {
    size_t input = 0, middle = 0, final = 0;
};
ConversionSizes FullSecondSizes(ConversionType type, const AudioStreamDesc& in, const AudioStreamDesc& out);
// The sizes of the last, short round that read only n input bytes.
ConversionSizes ShrunkSizes(ConversionType type, const AudioStreamDesc& in, const AudioStreamDesc& out,
                            const ConversionSizes& full, size_t n);

// What a conversion found about its input, for the caller's warnings.
struct ConversionNotes {
    int64_t deliveredBytes = 0;  // PCM bytes read from the input (0: it held no audio)
    int64_t missingBytes = 0;    // declared audio bytes the input file did not hold
    bool outputOpened = false;   // the writer was started on the output (it may hold a part)
};

// The input's loop at the output's frequency (none when the input has none).
void CarryLoop(const AudioStreamDesc& in, AudioStreamDesc& out);

// Opens the reader on state.input and the writer on state.output, refusing an output that names
// the input. On false the reason has been shown and nothing is left open.
bool OpenConversionStreams(PlayerState& state, UserServices& services, InputStream& reader, OutputStream& writer,
                           ConversionNotes* notes = nullptr);

// Sends the share of the input read so far as a percentage, when it has grown past lastPercent.
void ReportConversionProgress(const InputStream& reader, UserServices& services, int& lastPercent);

// Closes both streams after a conversion and fills notes (may be null) from the reader. True when
// the reader saw no failure and the output closed cleanly.
bool CloseConversionStreams(InputStream& reader, OutputStream& writer, ConversionNotes* notes);

// How a conversion ended.
enum class ConversionResult {
    Done,       // everything was read and written without a reported failure
    Failed,     // refused or failed; the reason has been shown
    Cancelled,  // the caller's cancel check said stop; the output holds only a part
};

// Asked before each round (one second of input); true stops the conversion there.
using CancelCheck = std::function<bool()>;

// Runs the conversion with progress through services.SetProgress (rising values only). The
// caller shows and closes the progress window. Refuses an output that names the input file.
// An empty cancelled never stops it.
ConversionResult RunConversion(PlayerState& state, UserServices& services, const CancelCheck& cancelled,
                               ConversionNotes* notes = nullptr);

// RunConversion without a cancel check: true when it is done.
bool ConvertFile(PlayerState& state, UserServices& services, ConversionNotes* notes = nullptr);

}  // namespace quavern
