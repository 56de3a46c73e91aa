/*
 * Streams the input through up to two conversion stages into the output file, one second of input
 * per round. RunConversion carries the loop over before the writer opens, opens both streams,
 * picks a conversion type and sizes its buffers once from it. Each round then reads, converts,
 * writes and reports progress until the reader is finished, the writer fails or the caller
 * cancels. Once both streams are open, every way out of the loop passes through
 * CloseConversionStreams, which also decides whether the run succeeded.
 */
#include "quavern/engine/convert_file.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/system.h"
#include "quavern/codec/pcm_convert.h"
#include "quavern/formats/input_stream.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/output_stream.h"
#include "quavern/formats/show_status.h"

namespace quavern {

namespace {
constexpr size_t kSampleBytes = 2;

// Drops the fraction first, then whatever does not fill a frame: 1001.7 with a multiple of 4 gives
// 1000. The value must not be negative and the multiple must not be 0.
size_t RoundDown(double value, size_t multiple) {
    size_t whole = static_cast<size_t>(value);
    return whole - whole % multiple;
}
}  // namespace

ConversionType ChooseConversionType(const AudioStreamDesc& in, const AudioStreamDesc& out) {
    if (in.frequency == out.frequency) return in.channels == out.channels ? CONV_COPY : CONV_CHANNELS;
    if (in.channels == out.channels) return CONV_RATE;
    // Channels are reduced before resampling and added after it, so ResampleLinear works on the
    // smaller channel count in both cases.
    return out.channels < in.channels ? CONV_DOWNMIX_RATE : CONV_RATE_UPMIX;
}

// Sizes the buffers for one second of input. From 44100 Hz stereo to 22050 Hz mono, input is
// 176400 bytes, middle 88200 (already mono, still at the old rate) and final 44100. The middle
// format must agree with the stage order in RunConversion.
ConversionSizes FullSecondSizes(ConversionType type, const AudioStreamDesc& in, const AudioStreamDesc& out) {
    size_t inCh = in.channels, outCh = out.channels;
    // A negative frequency counts as 0; converted to size_t directly it would become a huge size.
    size_t inF = static_cast<size_t>(std::max(in.frequency, 0)), outF = static_cast<size_t>(std::max(out.frequency, 0));
    ConversionSizes s;
    s.input = kSampleBytes * inCh * inF;
    if (type == CONV_CHANNELS || type == CONV_DOWNMIX_RATE) s.middle = kSampleBytes * outCh * inF;
    if (type == CONV_RATE || type == CONV_RATE_UPMIX) s.middle = kSampleBytes * inCh * outF;
    if (type == CONV_DOWNMIX_RATE || type == CONV_RATE_UPMIX) s.final = kSampleBytes * outCh * outF;
    return s;
}

// Scales the full sizes by the share of the second that was read. In the 44100 stereo to 22050
// mono case, n = 88200 is half a second: middle becomes 44100 and final 22050.
ConversionSizes ShrunkSizes(ConversionType type, const AudioStreamDesc& in, const AudioStreamDesc& out,
                            const ConversionSizes& full, size_t n) {
    ConversionSizes s;
    double r = full.input ? static_cast<double>(n) / static_cast<double>(full.input) : 0.0;
    s.input = n;
    if (full.middle) {
        size_t middleChannels = (type == CONV_CHANNELS || type == CONV_DOWNMIX_RATE) ? out.channels : in.channels;
        s.middle = RoundDown(static_cast<double>(full.middle) * r, kSampleBytes * middleChannels);
        // The share is taken again from the rounded middle size, so the final size follows the
        // frames the second stage really receives.
        r = static_cast<double>(s.middle) / static_cast<double>(full.middle);
    }
    if (full.final) s.final = RoundDown(static_cast<double>(full.final) * r, kSampleBytes * out.channels);
    return s;
}

void CarryLoop(const AudioStreamDesc& in, AudioStreamDesc& out) {
    // Cleared first, because an output derived from the input may still carry the loop positions
    // of the old rate.
    out.loopStart = out.loopEnd = 0;
    if (!HasLoop(in) || in.frequency <= 0 || out.frequency <= 0) return;
    // The same moments at the output's rate.
    out.loopStart = in.loopStart * out.frequency / in.frequency;
    // Both ends can land on the same position at a lower rate. From 48000 to 11025 Hz, 101 and 102
    // both become 23, so the end is raised to 24 and the loop does not vanish.
    out.loopEnd = std::max(out.loopStart + 1, in.loopEnd * out.frequency / in.frequency);
}

bool OpenConversionStreams(PlayerState& state, UserServices& services, InputStream& reader, OutputStream& writer,
                           ConversionNotes* notes) {
    // Opening the output deletes it first: were it the input, the audio would be gone.
    if (platform::SameFile(state.input.path, state.output.path)) {
        services.ShowError(msg::kOutputIsInput);
        return false;
    }
    // The input is opened first, so an unreadable input leaves an existing output file alone.
    if (!ShowStatus(OpenInputStream(reader, state.input), services)) return false;
    // Set before the attempt, since even a failed open may already have removed the old output.
    if (notes) notes->outputOpened = true;
    if (!OpenOutputStream(writer, state.output, state.settings, services)) {
        // RunConversion returns at once on false and does not close anything itself, so the reader
        // has to be closed here.
        CloseInputStream(reader);
        return false;
    }
    return true;
}

void ReportConversionProgress(const InputStream& reader, UserServices& services, int& lastPercent) {
    const AudioStreamDesc& in = *reader.desc;
    if (in.dataSize <= 0) return;
    double done = static_cast<double>(in.dataSize - reader.cursor.left) / static_cast<double>(in.dataSize) * 100.0;
    // Rounding down means 100 is not shown before the last byte is read: 745 of 1000 bytes give
    // 74. With lastPercent starting at 0, a value of 0 is not sent.
    int percent = static_cast<int>(std::min(100.0, std::floor(done)));
    if (percent > lastPercent) {
        services.SetProgress(percent);
        lastPercent = percent;
    }
}

bool CloseConversionStreams(InputStream& reader, OutputStream& writer, ConversionNotes* notes) {
    // The failure flag and the byte counts are taken before closing, so they do not depend on what
    // closing leaves in the reader.
    bool readOk = !reader.failed;
    if (notes) {
        notes->deliveredBytes = reader.deliveredBytes;
        notes->missingBytes = reader.missingBytes;
    }
    CloseInputStream(reader);
    // Closed in a statement of its own: inside the && below, a read failure would skip the call
    // and leave the output open.
    bool closed = CloseOutputStream(writer);
    return readOk && closed;
}

ConversionResult RunConversion(PlayerState& state, UserServices& services, const CancelCheck& cancelled,
                               ConversionNotes* notes) {
    AudioStreamDesc& in = state.input;
    AudioStreamDesc& out = state.output;
    CarryLoop(in, out);
    InputStream reader;
    OutputStream writer;
    if (!OpenConversionStreams(state, services, reader, writer, notes)) return ConversionResult::Failed;
    ConversionType type = ChooseConversionType(in, out);
    ConversionSizes full = FullSecondSizes(type, in, out);
    // The sizes are in bytes, the vectors in 16-bit samples. No round needs more than a full
    // second, so they are allocated once; a stage the type does not use gets an empty vector.
    std::vector<int16_t> input(full.input / 2), middle(full.middle / 2), final(full.final / 2);
    size_t frame = kSampleBytes * in.channels;
    int lastPercent = 0;
    bool stopped = false;
    while (!InputStreamFinished(reader)) {
        if (cancelled && cancelled()) {
            stopped = true;
            break;
        }
        size_t n = ReadInputStream(reader, reinterpret_cast<uint8_t*>(input.data()), full.input);
        // The bytes read before a failure are still converted and written; CloseConversionStreams
        // turns the failure into the result.
        if (reader.failed) ShowStatus(reader.status, services);  // the stream has ended: shown once
        n -= n % frame;  // a cut-off frame at the very end carries no whole sample pair
        ConversionSizes sizes = n < full.input ? ShrunkSizes(type, in, out, full, n) : full;
        // Without a conversion stage the input buffer itself is written; the other cases redirect
        // the result to their last buffer.
        const int16_t* result = input.data();
        size_t resultBytes = sizes.input;
        switch (type) {
            case CONV_COPY: break;
            case CONV_CHANNELS:
                ConvertChannels(input.data(), sizes.input, middle.data(), sizes.middle, in.channels, out.channels);
                result = middle.data();
                resultBytes = sizes.middle;
                break;
            case CONV_RATE:
                ResampleLinear(input.data(), sizes.input, middle.data(), sizes.middle, in.channels, in.frequency,
                               out.frequency);
                result = middle.data();
                resultBytes = sizes.middle;
                break;
            case CONV_DOWNMIX_RATE:
                ConvertChannels(input.data(), sizes.input, middle.data(), sizes.middle, in.channels, out.channels);
                ResampleLinear(middle.data(), sizes.middle, final.data(), sizes.final, out.channels, in.frequency,
                               out.frequency);
                result = final.data();
                resultBytes = sizes.final;
                break;
            case CONV_RATE_UPMIX:
                ResampleLinear(input.data(), sizes.input, middle.data(), sizes.middle, in.channels, in.frequency,
                               out.frequency);
                ConvertChannels(middle.data(), sizes.middle, final.data(), sizes.final, in.channels, out.channels);
                result = final.data();
                resultBytes = sizes.final;
                break;
        }
        // The last argument is asked after the read, so the writer learns together with the data
        // that nothing follows.
        if (!WriteOutputStream(writer, reinterpret_cast<const uint8_t*>(result), resultBytes,
                               InputStreamFinished(reader)))
            break;  // the writer has shown why; nothing more can go into the file
        ReportConversionProgress(reader, services, lastPercent);
    }
    const bool closed = CloseConversionStreams(reader, writer, notes);
    // Cancelling is tested first: a cancelled run is reported as such even if closing failed too.
    if (stopped) return ConversionResult::Cancelled;
    return closed ? ConversionResult::Done : ConversionResult::Failed;
}

bool ConvertFile(PlayerState& state, UserServices& services, ConversionNotes* notes) {
    return RunConversion(state, services, {}, notes) == ConversionResult::Done;
}

}  // namespace quavern
