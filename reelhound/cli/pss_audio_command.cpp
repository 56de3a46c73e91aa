/*
 * Runs the two PSS commands and prints what they did. Each builds a request from the options,
 * passes it to the pss call that does the work, and reports the result: a refusal goes to err with
 * exit code 1, a success to out with 0. RunPssAudio handles a lone movie or one inside a disc
 * image, and both paths share ReportSwap. Required options are dereferenced without a check, so
 * they must be set before either command is called.
 */
#include "reelhound/cli/pss_audio_command.h"

#include <cstdio>

#include "quavern/formats/format_table.h"
#include "reelhound/cli/cli_text.h"
#include "reelhound/pss_edit/disc_audio_swap.h"
#include "reelhound/pss_edit/pss_muxer.h"

namespace reelhound::cli {

namespace {

std::string Seconds(int64_t frames, int rate) {
    char text[32];
    // A rate of 0 or less prints 0.000 s instead of dividing by it. 72000 frames at 48000 Hz print
    // "1.500 s".
    std::snprintf(text, sizeof text, "%.3f s", rate > 0 ? static_cast<double>(frames) / rate : 0.0);
    return text;
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

void ReportSwap(const Options& options, const pss::AudioSwapResult& swap, std::ostream& out) {
    const quavern::AudioStreamDesc& shape = swap.shape;
    out << "stream " << *options.stream << ": " << (quavern::IsAdpcmFormat(shape.format) ? "Sony ADPCM" : "PCM") << ", "
        << shape.frequency << " Hz, " << shape.channels << " channel(s), interleave " << Hex(shape.interleave) << ", "
        << swap.packets << " packets, " << swap.audioBytes << " bytes of audio ("
        << Seconds(swap.streamFrames, shape.frequency) << ")\n";
    // A block copy needs a source stream, so fromStream is dereferenced here; the encoding branch
    // also covers a source without a stream number.
    if (swap.copiedBlocks) {
        out << "copied the ADPCM blocks of stream " << *options.fromStream << " of " << *options.with << "\n";
    } else {
        out << "encoded " << (options.fromStream ? "stream " + std::to_string(*options.fromStream) + " of " : "")
            << *options.with << (quavern::IsAdpcmFormat(shape.format) ? " (high quality)" : "");
        out << (options.fromStream ? ": its frequency, channels or interleave differ\n" : "\n");
    }
    // Negative means the new audio is shorter. With 96000 stream frames and 72000 new ones at
    // 48000 Hz the difference is -24000, reported as 0.500 s shorter; equal lengths print nothing.
    const int64_t difference = swap.newFrames - swap.streamFrames;
    if (difference < 0) {
        out << "the new audio is " << Seconds(-difference, shape.frequency) << " shorter than the stream: padded with "
            << "silence\n";
    } else if (difference > 0) {
        out << "the new audio is " << Seconds(difference, shape.frequency) << " longer than the stream: its end is "
            << "cut\n";
    }
}

}  // namespace

int RunPssAudio(const Options& options, std::ostream& out, std::ostream& err) {
    // -1 tells the request that no source stream was named.
    pss::AudioSwapRequest request{options.image, *options.stream, *options.with, options.fromStream.value_or(-1),
                                  *options.out};
    // Without --file, options.image is itself the movie to edit.
    if (!options.file) {
        pss::AudioSwapResult result = pss::SwapAudio(request);
        if (!result.ok) {
            err << kProgram << kPssAudioRefused << result.error << "\n";
            return 1;
        }
        ReportSwap(options, result, out);
        out << "wrote " << *options.out << " (every byte but the stream's audio as in " << options.image << ")\n";
        return 0;
    }
    // With --file the image is a disc, so the request's movie becomes the name of the file on it
    // and the image is passed separately.
    request.movie = *options.file;
    pss::DiscAudioSwapResult result = pss::SwapAudioOnDisc(options.image, request);
    if (!result.ok) {
        err << kProgram << kPssAudioRefused << result.error << "\n";
        return 1;
    }
    ReportSwap(options, result.swap, out);
    const replace::ReplaceResult& replaced = result.replaced;
    out << "replaced " << replaced.plan.path << " in its own sectors, from " << replaced.plan.firstSector << "\n"
        << "wrote " << replaced.outFormat << " " << replaced.outImage;
    if (!replaced.outCue.empty()) out << " and beside it " << replaced.outCue;
    if (replaced.uncompressed) out << " (the " << replaced.formatName << " image's sectors, uncompressed)";
    out << "\n";
    return 0;
}

int RunPssMux(const Options& options, std::ostream& out, std::ostream& err) {
    pss::MuxResult result =
        pss::MuxMovie({*options.video, *options.audio, *options.like, *options.out, options.maxSize.value_or(-1)});
    if (!result.ok) {
        err << kProgram << kPssMuxRefused << result.error << "\n";
        return 1;
    }
    const quavern::AudioStreamDesc& shape = result.shape;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", result.seconds);
    out << "video: " << result.videoBytes << " bytes, " << seconds << " s, in " << result.videoPacks << " packs\n"
        << "audio stream " << result.audioStream << ": "
        << (quavern::IsAdpcmFormat(shape.format) ? "Sony ADPCM" : "PCM") << ", " << shape.frequency << " Hz, "
        << shape.channels << " channel(s), interleave " << Hex(shape.interleave) << ", " << result.audioBytes
        << " bytes in " << result.audioPacks << " packs\n"
        << "wrote " << *options.out << ": " << result.size << " bytes in packs of " << result.packSize << " ("
        << result.maxSize << " allowed)\n";
    return 0;
}

}  // namespace reelhound::cli
