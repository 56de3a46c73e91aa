/*
 * Carries out a parsed command line, from detecting the input to writing the output. RunCli first
 * branches off help, the recursive mode, the version and --like, then identifies the input,
 * selects a stream, applies the input options and looks up the loop. After that it prints the
 * facts, streams PCM to standard output or calls ConvertOne for one or all streams. These steps
 * share one PlayerState: its input record must be complete before ConvertOne derives the output
 * record from it. ConvertOne also serves the recursive mode.
 */
#include "toolkit_version.h"
#include "quavern/cli/cli_run.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "media/ascii.h"
#include "media/json_text.h"
#include "platform/file.h"
#include "platform/memory_files.h"
#include "platform/path_text.h"
#include "platform/system.h"
#include "quavern/cli/cli_messages.h"
#include "quavern/cli/cli_options.h"
#include "quavern/cli/cli_recursive.h"
#include "quavern/cli/console_services.h"
#include "quavern/cli/fit_command.h"
#include "quavern/engine/convert_file.h"
#include "quavern/engine/field_rules.h"
#include "quavern/engine/stream_copy.h"
#include "quavern/engine/temporary_output.h"
#include "quavern/formats/adpcm_loop.h"
#include "quavern/formats/detection.h"
#include "quavern/formats/format_table.h"
#include "quavern/formats/input_stream.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/show_status.h"

namespace quavern {

namespace {

constexpr int kExitFailure = 1;
// For a command line that cannot be carried out as given, as opposed to a run that failed.
constexpr int kExitUsage = 2;

// Both separators are recognised on every platform, so "a/b\\c.wav" gives "c.wav". A path without
// one is returned whole.
std::string FileTitleOf(const std::string& path) {
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

void SetPathFields(AudioStreamDesc& desc, const std::string& path) {
    desc.path = path;
    desc.fileTitle = FileTitleOf(path);
}

// Two digits are the minimum, not the limit: 5 gives "05" and 0x1BD gives "1BD".
std::string Hex2(unsigned id) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2X", id);
    return text;
}

// Stores a field's value and commits it as the window does: range on the full 32 bits, then the validator.
template <typename T>
bool CommitValue(const FieldRule& rule, uint32_t value, T& field, ConsoleServices& services,
                 std::string (*validator)(const AudioStreamDesc&), const AudioStreamDesc& desc) {
    // The field is stored first because the validator reads it through desc, of which it is a
    // part. It therefore keeps the new value after a refusal, and callers must stop then.
    field = static_cast<T>(value);
    // Checks the uncut value: a 16-bit field would hold 65538 as 2 and hide the error.
    std::string problem = CheckFieldRange(rule, value);
    if (!problem.empty()) {
        services.ShowFieldError(rule.errorCaption, problem);
        return false;
    }
    if (validator) {
        problem = validator(desc);
        if (!problem.empty()) {
            services.ShowError(problem);
            return false;
        }
    }
    return true;
}

// The loop of the input: ADPCM keeps it in the blocks' flags, read here; a WAV's came with its
// header. --no-loop drops either.
bool FindInputLoop(const CliRequest& r, AudioStreamDesc& in, ConsoleServices& services) {
    if (r.noLoop) {
        // An equal start and end of 0 stand for no loop, and the blocks are not searched at all.
        in.loopStart = in.loopEnd = 0;
        return true;
    }
    return ShowStatus(FindAdpcmLoop(in), services);
}

bool ApplyInputOptions(const CliRequest& r, AudioStreamDesc& in, ConsoleServices& services) {
    // For other formats the options are ignored without a message, since their headers supply
    // these values.
    if (in.format != FMT_RAW_PCM && in.format != FMT_RAW_ADPCM) return true;  // as on Windows: RAW only
    if (r.inputFrequency.given &&
        !CommitValue(kInputFreqRule, r.inputFrequency.value, in.frequency, services, nullptr, in))
        return false;
    if (r.inputChannels.given &&
        !CommitValue(kInputChannelsRule, r.inputChannels.value, in.channels, services, ChannelsProblem, in))
        return false;
    if (r.inputInterleave.given &&
        !CommitValue(kInputInterleaveRule, r.inputInterleave.value, in.interleave, services, InterleaveProblem, in))
        return false;
    if (r.inputHeaderSkip.given) {
        in.headerSkip = r.inputHeaderSkip.value;
        // Works on the record with the new headerSkip already stored; a refusal ends the command.
        if (!ApplyHeaderSkip(in, services)) return false;
    }
    return true;
}

// A written file's extension picks the writable format it names; of a PCM/ADPCM pair, the one
// the input's coding matches. Other extensions keep the derived format.
AudioFormatId FormatForExtension(const std::string& extension, const AudioStreamDesc& in, AudioFormatId derived) {
    const std::string ext = media::LowerAscii(extension);
    // Returned unchanged when no row matches the extension.
    AudioFormatId named = derived;
    bool found = false;
    for (int id = 0; id < kFormatCount; ++id) {
        const FormatRow& row = FormatTable[id];
        // Rows that cannot be written or have no extension cannot be chosen by name.
        if (!row.output || row.fileExtension == nullptr) continue;
        if (ext != row.fileExtension && (row.otherExtension == nullptr || ext != row.otherExtension)) continue;
        // The first match is taken whatever its coding, so a format with a single row such as WAV
        // is always found. A later match replaces it only if its coding is the input's: ADPCM
        // input and ".ss2" end at the ADPCM row, whichever of the two comes first.
        if (!found || row.adpcm == IsAdpcmFormat(in.format)) named = static_cast<AudioFormatId>(id);
        found = true;
    }
    return named;
}

// The extension of a written file (every format reaching here is writable).
std::string ExtensionFor(AudioFormatId format) {
    const char* extension = FormatTable[format].fileExtension;
    return std::string(".") + (extension != nullptr ? extension : "raw");
}

// The output as the window derives it from the input, then the chosen format and the output options.
bool PrepareOutput(const CliRequest& r, PlayerState& state, const std::string& outputPath, ConsoleServices& services) {
    AudioStreamDesc& out = state.output;
    if (outputPath.size() >= kMaxPath) {
        services.ShowError(climsg::kPathTooLong);
        return false;
    }
    // The title has to be set before the format is chosen, because FormatForExtension gets its
    // extension from it.
    SetPathFields(out, outputPath);
    DeriveOutputFromInput(state.input, out);
    AudioFormatId format = out.format;
    if (r.outputType.given)
        format = static_cast<AudioFormatId>(r.outputType.value);
    else
        format = FormatForExtension(ExtensionOf(out.fileTitle), state.input, format);
    // Comes before the explicit options, so that those are applied on top of the format's own
    // values and validated against the final format.
    ApplyOutputFormat(format, state.input, out);
    if (r.outputFrequency.given &&
        !CommitValue(kOutputFreqRule, r.outputFrequency.value, out.frequency, services, nullptr, out))
        return false;
    if (r.outputChannels.given &&
        !CommitValue(kOutputChannelsRule, r.outputChannels.value, out.channels, services, ChannelsProblem, out))
        return false;
    if (r.outputInterleave.given &&
        !CommitValue(kOutputInterleaveRule, r.outputInterleave.value, out.interleave, services, InterleaveProblem, out))
        return false;
    return true;
}

// Copies the stream's record into state.input, so later changes there, such as input options,
// leave the table untouched. The index must be below streams.count().
void SelectStream(PlayerState& state, uint16_t index) {
    state.streams.selected = index;
    state.input = state.streams.streams[index];
}

// --info --json: the same facts as one JSON object.
void PrintInfoJson(std::FILE* out, const PlayerState& state) {
    const AudioStreamDesc& in = state.input;
    // Unlike the text form, which prints hex, the interleave is a decimal number here. The
    // optional fields below each bring their own leading comma, so the object stays valid
    // whichever are left out.
    std::fprintf(out, "{\"file\":%s,\"format\":%s,\"frequency\":%d,\"channels\":%u,\"interleave\":%u,"
                      "\"data_offset\":%lld,\"data_size\":%lld",
                 media::JsonQuoted(in.path).c_str(), media::JsonQuoted(FormatTable[in.format].displayName).c_str(), in.frequency,
                 static_cast<unsigned>(in.channels), in.interleave, static_cast<long long>(in.dataOffset),
                 static_cast<long long>(in.dataSize));
    if (!in.name.empty()) std::fprintf(out, ",\"name\":%s", media::JsonQuoted(in.name).c_str());
    if (HasLoop(in))
        std::fprintf(out, ",\"loop_start\":%lld,\"loop_end\":%lld", static_cast<long long>(in.loopStart),
                     static_cast<long long>(in.loopEnd));
    if (state.streams.count()) {
        std::string ids;
        for (unsigned i = 0; i < state.streams.count(); ++i) {
            if (i) ids.push_back(',');
            ids += media::JsonQuoted(Hex2(state.streams.ids[i]));
        }
        std::fprintf(out, ",\"streams\":[%s],\"selected\":\"%s\"", ids.c_str(),
                     Hex2(state.streams.ids[state.streams.selected]).c_str());
    }
    std::fputs("}\n", out);
}

// Lines for the name, the loop and the streams are left out when the input has none, so a script
// must not rely on a fixed number of lines.
void PrintInfo(std::FILE* out, const PlayerState& state) {
    const AudioStreamDesc& in = state.input;
    std::fprintf(out, "file: %s\n", in.path.c_str());
    std::fprintf(out, "format: %s\n", FormatTable[in.format].displayName);
    std::fprintf(out, "frequency: %d\n", in.frequency);
    std::fprintf(out, "channels: %u\n", static_cast<unsigned>(in.channels));
    std::fprintf(out, "bits: %u\n", static_cast<unsigned>(in.bitsPerSample));
    // The bits above are those every output and playback receive; the file's own come here.
    if (in.format == FMT_WAV && in.storedSample != SAMPLE_S16)
        std::fprintf(out, "stored bits: %u%s\n", 8u * StoredSampleBytes(in.storedSample),
                     in.storedSample == SAMPLE_F32 ? " float" : "");
    std::fprintf(out, "interleave: 0x%X\n", in.interleave);
    std::fprintf(out, "data offset: %lld\n", static_cast<long long>(in.dataOffset));
    std::fprintf(out, "data size: %lld\n", static_cast<long long>(in.dataSize));
    if (!in.name.empty()) std::fprintf(out, "name: %s\n", in.name.c_str());
    // Samples of one channel from the first; the end is the first sample after the loop.
    if (HasLoop(in)) {
        std::fprintf(out, "loop start: %lld\n", static_cast<long long>(in.loopStart));
        std::fprintf(out, "loop end: %lld\n", static_cast<long long>(in.loopEnd));
    }
    if (state.streams.count()) {
        std::string ids;
        for (unsigned i = 0; i < state.streams.count(); ++i) {
            if (i) ids.push_back(' ');
            ids.append(Hex2(state.streams.ids[i]));
        }
        std::fprintf(out, "streams: %s\n", ids.c_str());
        std::fprintf(out, "selected: %s\n", Hex2(state.streams.ids[state.streams.selected]).c_str());
    }
}

// What the input lacked, on standard error; the exit code stays what the conversion made it.
void WarnAboutInput(const ConversionNotes& notes, const AudioStreamDesc& in, std::FILE* err) {
    // Both warnings can appear together, when the file ends before its first audio byte.
    if (notes.missingBytes > 0) {
        std::fprintf(err, climsg::kWarnCutAudio, static_cast<long long>(notes.missingBytes),
                     static_cast<long long>(in.dataSize));
        std::fputc('\n', err);
    }
    if (notes.deliveredBytes == 0) std::fprintf(err, "%s\n", climsg::kWarnNoAudio);
}

void ApplyScanLimit(const CliRequest& r, PlayerSettings& settings) {
    // Without the option, the scan settings from MakePlayerState stay in force.
    if (!r.scanLimitMib.given) return;
    constexpr uint32_t kMib = 1024 * 1024;
    // 4095 MiB is 4,293,918,720 bytes and fits 32 bits, while 4096 MiB is exactly 2^32 and would
    // wrap to 0. From there on the whole file is scanned, as for 0.
    if (r.scanLimitMib.value == 0 || r.scanLimitMib.value >= 4096) {
        settings.PssFullScan = 1;
    } else {
        settings.PssFullScan = 0;
        settings.PssScanSize = r.scanLimitMib.value * kMib;
    }
}

// Writes the selected stream as bare samples, without a header, a temporary file or output
// options. Messages go to err, because out carries the audio.
int WritePcmToStream(PlayerState& state, std::FILE* out, ConsoleServices& services, std::FILE* err) {
    InputStream reader;
    if (!ShowStatus(OpenInputStream(reader, state.input), services)) return kExitFailure;
    // One second of 16-bit samples: 44100 Hz in stereo needs 176,400 bytes.
    std::vector<uint8_t> buffer(static_cast<size_t>(state.input.frequency) * state.input.channels * 2);
    bool ok = true;
    while (!InputStreamFinished(reader)) {
        size_t n = ReadInputStream(reader, buffer.data(), buffer.size());
        if (reader.failed) ShowStatus(reader.status, services);  // the stream has ended: shown once
        // A read may deliver nothing, for instance when it fails, and then there is nothing to
        // write. The loop is left with break so that the reader is still closed below.
        if (n && std::fwrite(buffer.data(), 1, n, out) != n) {
            services.ShowError(climsg::kUnableWriteStdout);
            ok = false;
            break;
        }
    }
    // Data still buffered may fail only here. The flush is tried in each case, but the message is
    // not repeated after a failed write.
    if (std::fflush(out) != 0 && ok) {
        services.ShowError(climsg::kUnableWriteStdout);
        ok = false;
    }
    // Audio already written cannot be taken back, so a read error shows in the exit code.
    ok = ok && !reader.failed;
    if (ok) WarnAboutInput({reader.deliveredBytes, reader.missingBytes}, state.input, err);
    CloseInputStream(reader);
    return ok ? 0 : kExitFailure;
}

// What the output takes from the input without being asked, said before converting: a derived
// frequency outside the range -OF accepts is brought into it, as -OF would have to be.
void FitAndNoteOutput(const CliRequest& r, const AudioStreamDesc& in, AudioStreamDesc& out, std::FILE* err) {
    // A frequency given with -OF was already checked in PrepareOutput, so just a derived one can
    // still be out of range.
    if (!r.outputFrequency.given && !CheckFieldRange(kOutputFreqRule, static_cast<uint32_t>(out.frequency)).empty()) {
        // 96000 becomes 48000 and 8000 becomes 11025. Clamping in signed 64 bits keeps a negative
        // value below the minimum instead of turning it into a huge one.
        int32_t fitted = static_cast<int32_t>(std::clamp<int64_t>(out.frequency, kOutputFreqRule.min, kOutputFreqRule.max));
        std::fprintf(err, climsg::kNoteRate, out.frequency, fitted);
        std::fputc('\n', err);
        out.frequency = fitted;
    }
    if (!r.outputChannels.given && out.channels < in.channels) std::fprintf(err, "%s\n", climsg::kNoteDownmix);
}

}  // namespace

// Converts state.input, whose loop must already have been looked up, and returns true only when
// the output stands under its final name. Where a temporary name is available, the file is written
// there and renamed at the end, so a failure leaves an existing file at outputPath as it was.
bool ConvertOne(const CliRequest& r, PlayerState& state, const std::string& outputPath, ConsoleServices& services,
                std::FILE* err) {
    if (!PrepareOutput(r, state, outputPath, services)) return false;
    FitAndNoteOutput(r, state.input, state.output, err);
    // Checked here on the final name: the engine sees only the file written beside it.
    if (platform::SameFile(state.input.path, outputPath)) {
        services.ShowError(msg::kOutputIsInput);
        return false;
    }
    // May return outputPath itself; the file is then written in place, and the rename and removal
    // below are skipped.
    const std::string partPath = ReserveTemporaryFor(outputPath);
    state.output.path = partPath;  // the title stays the final name's
    ConversionNotes notes;
    // ADPCM to ADPCM of the same shape: copying the blocks loses nothing, re-encoding would.
    bool copy = !r.reencode && CanCopyAdpcmBlocks(state.input, state.output);
    std::string progress = msg::kConvertingFile;
    if (!copy && IsAdpcmFormat(state.output.format))
        progress += state.settings.Quality == AdpcmQuality::High ? climsg::kEncoderHigh : climsg::kEncoderStandard;
    services.ShowProgressWindow(progress);
    bool ok = copy ? CopyAdpcmStream(state, services, &notes) : ConvertFile(state, services, &notes);
    services.CloseProgressWindow();
    // Decides whether "Output not written" is added. If writing never began, the earlier error
    // message is enough.
    bool begun = partPath != outputPath ? notes.outputOpened : PathInUse(partPath);
    if (partPath != outputPath) {
        if (ok) {
            platform::MakeWritable(outputPath);  // Windows will not rename over a read-only file
            if (!platform::RenameFile(partPath, outputPath)) {
                // The system error is read directly after the failed rename, before another call
                // can replace it.
                services.ShowErrorWithReason(msg::kUnableWriteOutput, platform::LastSystemError());
                ok = false;
            }
        }
        // Also reached after a failed rename, so no temporary file is left behind.
        if (!ok) platform::RemoveFile(partPath);
    }
    // Gives the record its final name back after success and failure alike, as state outlives this
    // call.
    SetPathFields(state.output, outputPath);
    if (!ok && begun) std::fprintf(err, "%s%s\n", climsg::kOutputNotWritten, outputPath.c_str());
    // Left out after a failure, where the error already explains the result.
    if (ok) WarnAboutInput(notes, state.input, err);
    return ok;
}

bool FindLoopUnlessDropped(const CliRequest& r, AudioStreamDesc& in, ConsoleServices& services) {
    return FindInputLoop(r, in, services);
}

std::string StreamFileSuffix(uint16_t id) { return "_s" + Hex2(id); }

// Returns 0 on success, 1 when the work failed and 2 for a command line that cannot be used; the
// recursive and --like modes return codes of their own. The order of the steps matters, since
// later ones change records that earlier ones fill.
int RunCli(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool errIsTerminal) {
    CliRequest r;
    std::string badItem;
    if (!ParseCliArguments(args, r, badItem)) {
        std::fprintf(err, "%s\n%s%s\n", climsg::kInvalidOption, climsg::kAt, badItem.c_str());
        return kExitUsage;
    }
    if (r.help) {
        std::fputs(climsg::kHelp, out);
        return 0;
    }
    // Branches off before the input checks below, which expect a file and would refuse a folder.
    if (r.recursive) return RunRecursive(r, out, err);
    if (r.version) {
        std::fprintf(out, "quavern-cli %s\n", TOOLKIT_VERSION_STRING);
        return 0;
    }
    if (!r.likeOriginal.empty()) {
        ConsoleServices services(err, errIsTerminal && !r.quiet);
        return RunFitToOriginal(r, services, out, err);
    }
    if (r.input.empty()) {
        std::fprintf(err, "%s\n", climsg::kNoInput);
        return kExitUsage;
    }
    // The progress display is wanted only on a terminal and without --quiet; otherwise it would
    // fill a log.
    ConsoleServices services(err, errIsTerminal && !r.quiet);
    if (r.input.size() >= kMaxPath) {
        services.ShowError(climsg::kPathTooLong);
        return kExitFailure;
    }
    if (!platform::FileExists(r.input)) {
        services.ShowError(climsg::kInputNotFound);
        return kExitFailure;
    }
    auto state = MakePlayerState();
    state->settings.Quality = r.quality;
    // Has to come before detection, which receives these settings and searches the file by them.
    ApplyScanLimit(r, state->settings);
    if (!IdentifyInputFile(state->input, state->streams, r.input, FileTitleOf(r.input), state->settings, services))
        return kExitFailure;
    if (r.streamGiven) {
        // No list of streams means the input is not a container, so an id has nothing to select
        // from.
        if (state->streams.count() == 0) {
            services.ShowError(climsg::kNotContainer);
            return kExitFailure;
        }
        const std::vector<uint16_t>& ids = state->streams.ids;
        auto found = std::find(ids.begin(), ids.end(), r.streamId);
        if (found == ids.end()) {
            services.ShowError(climsg::kStreamNotFound + Hex2(r.streamId));
            return kExitFailure;
        }
        SelectStream(*state, static_cast<uint16_t>(found - ids.begin()));
    }
    // Must follow the stream selection, which overwrites state->input and would discard these
    // options.
    if (!ApplyInputOptions(r, state->input, services)) return kExitFailure;
    // Plain PCM on standard output has no place for loop points, so the search is spared.
    if (r.output != "-" && !FindInputLoop(r, state->input, services)) return kExitFailure;
    if (r.info || r.output.empty()) {
        if (r.json)
            PrintInfoJson(out, *state);
        else
            PrintInfo(out, *state);
        // With --info and an output both given, the facts are printed and the conversion still
        // follows.
        if (r.output.empty()) return 0;
    }
    if (r.output == "-") return WritePcmToStream(*state, out, services, err);

    if (!r.allStreams) return ConvertOne(r, *state, r.output, services, err) ? 0 : kExitFailure;

    // Only --all-streams gets this far; from here on r.output names a folder.
    if (state->streams.count() == 0) {
        services.ShowError(climsg::kNotContainer);
        return kExitFailure;
    }
    std::error_code ec;
    std::filesystem::path folder = platform::PathOf(r.output);
    if (std::filesystem::exists(folder, ec) && !std::filesystem::is_directory(folder, ec)) {
        services.ShowError(climsg::kAllStreamsNeedsFolder);
        return kExitFailure;
    }
    // Creates the folder only if it is absent; an existing one is used with its contents.
    if (!std::filesystem::is_directory(folder, ec) && !platform::MakeDirectories(r.output)) {
        services.ShowErrorWithReason(climsg::kUnableCreateFolder, platform::LastSystemError());
        return kExitFailure;
    }
    std::string stem = platform::TextOf(platform::PathOf(FileTitleOf(r.input)).stem());
    bool allOk = true;
    // Input options were applied to the selected stream only; every stream starts from its own record.
    for (uint16_t i = 0; i < state->streams.count(); ++i) {
        SelectStream(*state, i);
        // Ends the whole command, whereas a failed ConvertOne below lets the other streams go on.
        if (!ApplyInputOptions(r, state->input, services) || !FindInputLoop(r, state->input, services))
            return kExitFailure;
        // Needed here just to name the file. Without -OT, ConvertOne works out the format again
        // from the extension this gives.
        AudioFormatId format =
            r.outputType.given ? static_cast<AudioFormatId>(r.outputType.value) : WritableFormatFor(state->input.format);
        // Stream 1C of "b.pss" written as WAV becomes "b_1C.wav"; the recursive mode would name it
        // "b_s1C.wav".
        std::string name = stem + "_" + Hex2(state->streams.ids[i]) + ExtensionFor(format);
        allOk = ConvertOne(r, *state, platform::TextOf(folder / platform::PathOf(name)), services, err) && allOk;
    }
    // One failed stream makes the exit code non-zero, even though the outputs of the others are
    // kept.
    return allOk ? 0 : kExitFailure;
}

}  // namespace quavern
