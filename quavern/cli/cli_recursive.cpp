/*
 * Converts a folder tree with several threads. RunRecursive checks both folders, lists the input
 * files completely before converting and lets workers draw indices from a shared counter.
 * ConvertTreeFile takes one file through detection, the check for current outputs and one
 * ConvertOne call per stream, with a player state and message file of its own. Results are stored
 * and reported under one lock, in list order. After the workers have been joined, the results are
 * counted, the failure log is written or removed and the exit code is chosen.
 */
#include "quavern/cli/cli_recursive.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "media/ascii.h"
#include "media/json_text.h"
#include "platform/path_text.h"
#include "platform/system.h"
#include "quavern/cli/cli_messages.h"
#include "quavern/formats/detection.h"
#include "quavern/formats/file_access.h"
#include "quavern/formats/format_table.h"
#include "quavern/formats/messages.h"

namespace quavern {

namespace {

namespace fs = std::filesystem;

constexpr int kExitFailure = 1;
// 128 plus 2, the number of SIGINT, as shells report a program ended by Ctrl-C.
constexpr int kExitInterrupted = 130;
constexpr const char* kFailureLog = "quavern-failures.log";

// Ctrl-C: no new conversion starts; those running finish, so every output is whole or absent.
std::atomic<bool> interrupted{false};
// A signal handler may do very little, so it just sets the flag that the workers test before
// taking another file.
extern "C" void OnInterrupt(int) {
    interrupted = true;
    std::signal(SIGINT, SIG_DFL);  // a second Ctrl-C ends the program at once
}

// The order matters: RunRecursive uses the values as indices into its counters and prints those by
// position.
enum class Outcome { Converted, Unchanged, Skipped, Failed };
const char* OutcomeName(Outcome o) {
    switch (o) {
        case Outcome::Converted: return "converted";
        case Outcome::Unchanged: return "unchanged";
        case Outcome::Skipped: return "skipped";
        case Outcome::Failed: default: return "failed";
    }
}

// The outcome starts as Skipped, so a path that returns early without setting it reports a skipped
// file.
struct FileResult {
    Outcome outcome = Outcome::Skipped;
    // The intended output paths, filled in before converting. They are also listed for unchanged
    // and failed files, so an entry does not prove that a file was written.
    std::vector<std::string> outputs;
    std::string message;  // what the conversion said (errors, notes), or why the file was skipped
    int64_t inputBytes = 0;
};

// Headerless files are only taken for audio when their name says so: any file reads as RAW PCM.
bool NamedAsRawAudio(const fs::path& path) {
    const std::string ext = media::LowerAscii(platform::TextOf(path.extension()));
    return ext == ".raw" || ext == ".pcm" || ext == ".adpcm" || ext == ".spu";
}

// Ends in WAV for whatever is not matched, which is just "wav" here because the parser admits four
// names only. SS2 and RAW exist in two codings and follow the input's, so an ADPCM input with
// "ss2" gives FMT_SS2_ADPCM.
AudioFormatId TargetFormat(const std::string& to, const AudioStreamDesc& in) {
    const bool adpcm = IsAdpcmFormat(in.format);
    if (to == "vag") return FMT_VAG;
    if (to == "ss2") return adpcm ? FMT_SS2_ADPCM : FMT_SS2_PCM;
    if (to == "raw") return adpcm ? FMT_RAW_ADPCM : FMT_RAW_PCM;
    return FMT_WAV;
}

std::string Extension(const std::string& to) {
    std::string e(1, '.');
    e += to;
    return e;
}

// An output is current when it is there and not older than its input.
bool UpToDate(const fs::path& input, const fs::path& output) {
    std::error_code ec1, ec2;
    auto in = fs::last_write_time(input, ec1);
    auto out = fs::last_write_time(output, ec2);
    // Equal times count as current. A missing output sets ec2 and so leads to a conversion.
    return !ec1 && !ec2 && out >= in;
}

// Takes over the temporary file: it is closed here, which also deletes it, and must not be used
// afterwards. A null file gives an empty text.
std::string ReadBack(std::FILE* f) {
    std::string text;
    if (!f) return text;
    std::rewind(f);
    char buffer[1024];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
    std::fclose(f);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// Runs on several threads at once, so it works on its own state and reads the shared request
// without changing it. Each return after the temporary file is made has to close it, directly or
// through ReadBack.
FileResult ConvertTreeFile(const CliRequest& r, const fs::path& input, const fs::path& relative, const fs::path& outRoot) {
    FileResult result;
    std::error_code ec;
    result.inputBytes = static_cast<int64_t>(fs::file_size(input, ec));
    // The messages of one file are collected here, so that those of parallel conversions do not
    // mix. Without a temporary file they go straight to stderr, and result.message stays empty
    // where ReadBack would have filled it.
    std::FILE* messages = std::tmpfile();
    std::FILE* sink = messages ? messages : stderr;
    ConsoleServices services(sink, false);
    auto state = MakePlayerState();
    state->settings.Quality = r.quality;
    const std::string path = platform::TextOf(input);
    {
        InputFileSource source;
        if (!source.Open(path)) {
            result.outcome = Outcome::Failed;
            services.ShowErrorWithReason(msg::kUnableOpenInput, source.LastError());
            result.message = ReadBack(messages);
            return result;
        }
        ReadStatus status = IdentifyInput(state->input, state->streams, source, path, platform::TextOf(input.filename()),
                                          state->settings, ScanObserver{});
        source.Close();
        if (!status.ok()) {
            // A refusal means the file is not one to convert and does not affect the exit code;
            // other read errors count as failures.
            result.outcome = status.error == ReadError::Refused ? Outcome::Skipped : Outcome::Failed;
            result.message = status.message;
            if (messages) std::fclose(messages);
            return result;
        }
    }
    const AudioFormatId detected = state->input.format;
    if ((detected == FMT_RAW_PCM || detected == FMT_RAW_ADPCM) && !NamedAsRawAudio(input)) {
        // The outcome is still Skipped from its initial value.
        result.message = "not a format Quavern recognises";
        if (messages) std::fclose(messages);
        return result;
    }
    // One output per stream of a container, NAME_sNN.EXT; else the input's name with the new extension.
    struct Job {
        uint16_t index;
        fs::path output;
    };
    std::vector<Job> jobs;
    fs::path base = outRoot / relative;
    if (state->streams.count() == 0) {
        // With "wav", "a/b.vag" becomes "a/b.wav" under the output folder.
        jobs.push_back({0, fs::path(base).replace_extension(platform::PathOf(Extension(r.to)))});
    } else {
        for (uint16_t i = 0; i < state->streams.count(); ++i) {
            // With "wav", stream 1C of "a/b.pss" becomes "a/b_s1C.wav" under the output folder.
            fs::path named = base.parent_path() / platform::PathOf(platform::TextOf(base.stem()) + StreamFileSuffix(state->streams.ids[i]) + Extension(r.to));
            jobs.push_back({i, named});
        }
    }
    // One stale or absent output is enough to convert all streams of the file again. The list has
    // at least one entry here, so an empty list cannot pass as current.
    bool allCurrent = true;
    for (const Job& job : jobs) allCurrent = allCurrent && UpToDate(input, job.output);
    for (const Job& job : jobs) result.outputs.push_back(platform::TextOf(job.output));
    if (allCurrent) {
        result.outcome = Outcome::Unchanged;
        if (messages) std::fclose(messages);
        return result;
    }
    // Several workers may need the same folder; finding it already there is not an error for
    // create_directories.
    fs::create_directories(base.parent_path(), ec);
    bool ok = true;
    // A file begun is finished, Ctrl-C or not: its outputs are whole.
    for (const Job& job : jobs) {
        // Each stream starts from its own record, which replaces what the previous conversion left
        // in state->input.
        if (state->streams.count() != 0) state->input = state->streams.streams[job.index];
        // A failure costs this stream only; the remaining ones are still tried.
        if (!FindLoopUnlessDropped(r, state->input, services)) {
            ok = false;
            continue;
        }
        CliRequest one = r;
        // Setting the format as if -OT had been given makes PrepareOutput use it without looking
        // at the extension. It is chosen per stream because the coding may differ.
        one.outputType = {true, static_cast<uint32_t>(TargetFormat(r.to, state->input))};
        // The call stands before "&& ok" so that it runs even after an earlier stream has failed.
        ok = ConvertOne(one, *state, platform::TextOf(job.output), services, sink) && ok;
    }
    result.outcome = ok ? Outcome::Converted : Outcome::Failed;
    result.message = ReadBack(messages);
    return result;
}

// Text mode names only skipped and failed files, the others appearing just in the summary's
// counts. JSON mode writes one line for every file reported. The caller holds the report lock,
// which keeps lines whole and in order.
void Report(std::FILE* out, bool json, const std::string& input, const FileResult& f) {
    if (json) {
        std::string outputs;
        for (const std::string& o : f.outputs) {
            if (!outputs.empty()) outputs.push_back(',');
            // JsonQuoted supplies the quotation marks, which is why the format below has none
            // around these values.
            outputs += media::JsonQuoted(o);
        }
        std::fprintf(out, "{\"input\":%s,\"status\":\"%s\",\"outputs\":[%s],\"message\":%s}\n", media::JsonQuoted(input).c_str(),
                     OutcomeName(f.outcome), outputs.c_str(), media::JsonQuoted(f.message).c_str());
        return;
    }
    if (f.outcome == Outcome::Skipped) std::fprintf(out, "skipped: %s (%s)\n", input.c_str(), f.message.c_str());
    if (f.outcome == Outcome::Failed) std::fprintf(out, "failed: %s\n", input.c_str());
}

}  // namespace

// Returns 0 when nothing failed, 1 for a failure, 2 when a folder argument is absent and 130 after
// Ctrl-C. Skipped files do not make the run a failure.
int RunRecursive(const CliRequest& r, std::FILE* out, std::FILE* err) {
    ConsoleServices services(err, false);
    const fs::path inRoot = platform::PathOf(r.input), outRoot = platform::PathOf(r.output);
    std::error_code ec;
    if (r.input.empty() || r.output.empty()) {
        services.ShowError(climsg::kRecursiveNeedsFolders);
        return 2;
    }
    if (!fs::is_directory(inRoot, ec)) {
        services.ShowError(climsg::kRecursiveInputNotFolder);
        return kExitFailure;
    }
    if (fs::exists(outRoot, ec) && !fs::is_directory(outRoot, ec)) {
        services.ShowError(climsg::kRecursiveOutputNotFolder);
        return kExitFailure;
    }
    if (!fs::is_directory(outRoot, ec) && !platform::MakeDirectories(r.output)) {
        services.ShowErrorWithReason(climsg::kUnableCreateFolder, platform::LastSystemError());
        return kExitFailure;
    }
    // The tree, in name order, leaving out what is written under OUT_DIR when it lies inside IN_DIR.
    const fs::path outCanonical = fs::weakly_canonical(outRoot, ec);
    // Filled completely before a worker starts, so files written during the run are not picked up
    // as inputs.
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(inRoot, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Canonical paths are compared so that different spellings of the output folder, such as
        // "in/out" and "./in/out", still match.
        if (it->is_directory(ec) && fs::weakly_canonical(it->path(), ec) == outCanonical) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(ec)) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());

    unsigned jobs = r.jobs != 0 ? r.jobs : std::max(1u, std::thread::hardware_concurrency());
    // More threads than files would be idle: 8 cores and 3 files give 3 jobs. The lower bound of 1
    // keeps the count valid for an empty tree, where the work ends at once.
    jobs = std::min<unsigned>(jobs, static_cast<unsigned>(std::max<size_t>(1, files.size())));
    std::vector<FileResult> results(files.size());
    // The elements of vector<bool> share bytes, so even writes to different indices need
    // reportLock while workers run.
    std::vector<bool> done(files.size(), false);
    // fetch_add hands each index to exactly one worker.
    std::atomic<size_t> next{0};
    std::mutex reportLock;
    size_t reported = 0;
    // Cleared before the handler is installed, so a Ctrl-C from then on is not lost.
    interrupted = false;
    auto previous = std::signal(SIGINT, OnInterrupt);
    const auto started = std::chrono::steady_clock::now();
    auto work = [&] {
        for (size_t i; !interrupted && (i = next.fetch_add(1)) < files.size();) {
            // The conversion runs outside the lock; only storing and reporting its result are
            // serialised.
            FileResult result = ConvertTreeFile(r, files[i], files[i].lexically_relative(inRoot), outRoot);
            std::lock_guard<std::mutex> hold(reportLock);
            results[i] = std::move(result);
            done[i] = true;
            // Reported in the tree's order, whatever order the workers finish in.
            for (; reported < files.size() && done[reported]; ++reported)
                Report(out, r.json, platform::TextOf(files[reported]), results[reported]);
        }
    };
    std::vector<std::thread> workers;
    // Counting starts at 1 because the calling thread is a worker too: 3 jobs mean 2 extra
    // threads.
    for (unsigned k = 1; k < jobs; ++k) workers.emplace_back(work);
    work();
    // After the joins, results and done can be read without the lock. Indices were handed out in
    // sequence and each one taken was finished, so after Ctrl-C the finished files are an unbroken
    // run from the start.
    for (std::thread& t : workers) t.join();
    std::signal(SIGINT, previous == SIG_ERR ? SIG_DFL : previous);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    size_t counts[4] = {};
    int64_t bytes = 0;
    std::string failures;
    for (size_t i = 0; i < files.size(); ++i) {
        // These files were never started because of Ctrl-C and enter none of the counts.
        if (!done[i]) continue;
        counts[static_cast<int>(results[i].outcome)]++;
        // Only converted files count towards the rate; unchanged ones cost almost no time and
        // would inflate it.
        if (results[i].outcome == Outcome::Converted) bytes += results[i].inputBytes;
        if (results[i].outcome == Outcome::Failed)
        {
            failures += platform::TextOf(files[i]);
            failures += ": ";
            failures += results[i].message;
            failures.push_back('\n');
        }
    }
    // Megabytes are decimal: 3,000,000 bytes in 2 seconds give 3.0 MB and 1.5 MB/s.
    const double mb = static_cast<double>(bytes) / 1e6;
    const double rate = seconds > 0 ? mb / seconds : 0;
    if (r.json) {
        std::fprintf(out,
                     "{\"summary\":{\"converted\":%zu,\"unchanged\":%zu,\"skipped\":%zu,\"failed\":%zu,"
                     "\"megabytes\":%.3f,\"seconds\":%.3f,\"mb_per_s\":%.2f,\"interrupted\":%s}}\n",
                     counts[0], counts[1], counts[2], counts[3], mb, seconds, rate, interrupted ? "true" : "false");
    } else {
        std::fprintf(out, "converted %zu, unchanged %zu, skipped %zu, failed %zu; %.1f MB in %.2f s (%.1f MB/s)\n",
                     counts[0], counts[1], counts[2], counts[3], mb, seconds, rate);
    }
    // Puts the summary out before the closing messages on err.
    std::fflush(out);
    const fs::path log = outRoot / kFailureLog;
    if (!failures.empty()) {
        if (std::FILE* f = std::fopen(platform::TextOf(log).c_str(), "wb")) {
            std::fputs(failures.c_str(), f);
            std::fclose(f);
        }
        std::fprintf(err, "%s%s\n", climsg::kFailuresLogged, platform::TextOf(log).c_str());
    } else {
        fs::remove(log, ec);  // an older run's list no longer holds
    }
    // Tested last, so the log is already written, and 130 takes precedence over the code for
    // failures.
    if (interrupted) {
        std::fprintf(err, "%s\n", climsg::kInterrupted);
        return kExitInterrupted;
    }
    return failures.empty() ? 0 : kExitFailure;
}

}  // namespace quavern
