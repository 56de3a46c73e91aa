/*
 * Checks the request, identifies the original and the new file, has FitToOriginal write the
 * output, then reports the result. Each input goes through Identify, which fills the
 * AudioStreamDesc that the later steps work from. The summary goes to out; a cut or pad warning
 * goes to err and leaves the exit code at 0.
 */
#include "quavern/cli/fit_command.h"

#include "platform/system.h"
#include "quavern/cli/cli_messages.h"
#include "quavern/engine/fit_to_original.h"
#include "quavern/engine/player_state.h"
#include "quavern/formats/detection.h"
#include "quavern/formats/format_table.h"
#include "quavern/formats/messages.h"

namespace quavern {

namespace {

std::string TitleOf(const std::string& path) {
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool Identify(const std::string& path, const PlayerSettings& settings, ConsoleServices& services,
              AudioStreamDesc& desc) {
    if (path.size() >= kMaxPath) {
        services.ShowError(climsg::kPathTooLong);
        return false;
    }
    if (!platform::FileExists(path)) {
        services.ShowError(climsg::kInputNotFound);
        return false;
    }
    // This state lasts only for the call: the caller gets its input description, and desc stays
    // unchanged on failure.
    auto state = MakePlayerState();
    if (!IdentifyInputFile(state->input, state->streams, path, TitleOf(path), settings, services)) return false;
    desc = state->input;
    return true;
}

}  // namespace

int RunFitToOriginal(const CliRequest& r, ConsoleServices& services, std::FILE* out, std::FILE* err) {
    if (r.input.empty() || r.output.empty()) {
        std::fprintf(err, "%s\n", climsg::kLikeNeedsFiles);
        // 2 marks a missing file argument; the failures below return 1.
        return 2;
    }
    PlayerSettings settings;
    settings.Quality = r.quality;
    auto original = MakePlayerState(), fresh = MakePlayerState();
    if (!Identify(r.likeOriginal, settings, services, original->input)) return 1;
    if (!Identify(r.input, settings, services, fresh->input)) return 1;
    // Both inputs are compared before FitToOriginal gets the output path, so naming either one as
    // the output stops here.
    for (const std::string& read : {r.likeOriginal, r.input}) {
        if (platform::SameFile(read, r.output)) {
            services.ShowError(msg::kOutputIsInput);
            return 1;
        }
    }
    FitNotes notes;
    services.ShowProgressWindow(msg::kConvertingFile);
    const bool ok = FitToOriginal(original->input, fresh->input, r.output, settings, services, notes);
    services.CloseProgressWindow();
    if (!ok) return 1;
    const AudioStreamDesc& shape = original->input;
    std::fprintf(out, climsg::kFitted, FormatTable[shape.format].displayName, shape.frequency,
                 static_cast<unsigned>(shape.channels), shape.interleave, static_cast<long long>(notes.targetFrames));
    std::fputc('\n', out);
    // Positive means the new audio was longer and was cut, negative that it was padded: 46000
    // frames against 44000 at 8000 Hz reports 2000 frames, 0.25 seconds, cut.
    const int64_t difference = notes.newFrames - notes.targetFrames;
    if (difference != 0) {
        const long long frames = static_cast<long long>(difference > 0 ? difference : -difference);
        std::fprintf(err, difference > 0 ? climsg::kWarnFitCut : climsg::kWarnFitPadded, frames,
                     static_cast<double>(frames) / notes.frequency);
        std::fputc('\n', err);
    }
    return 0;
}

}  // namespace quavern
