// reelhound-cli: the disc jobs of Reelhound on a disc image, from a terminal or a script.

#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "toolkit_version.h"
#include "platform/system.h"
#include "reelhound/cli/cli_text.h"
#include "reelhound/cli/command_line.h"
#include "reelhound/cli/disc_files.h"
#include "reelhound/cli/option_requests.h"
#include "reelhound/cli/read_watch.h"
#include "reelhound/cli/pss_audio_command.h"
#include "reelhound/cli/replace_command.h"
#ifdef REELHOUND_MOVIES
#include "reelhound/cli/movies_command.h"
#endif
#ifdef REELHOUND_MOVIES_HANDED_OVER
#include "reelhound/cli/movies_handoff.h"
#endif
#include "reelhound/cli/terminal_host.h"
#include "reelhound/cli/verify_command.h"
#include "reelhound/core/disc_session.h"
#include "reelhound/core/jobs.h"
#include "reelhound/core/list_file.h"
#include "reelhound/core/session.h"
#include "reelhound/image/image_cdvd.h"

using namespace reelhound;
using namespace reelhound::cli;

namespace {

// The exit codes scripts can rely on: 2 is kept for a command line that does not parse, 1 covers
// every failure found in Run, a partial one too, such as one unreadable sector or one row that
// does not fit the list. 130 is 128 + 2, what shells report for a process ended by SIGINT.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStopped = 130;

class QuietLogSink : public LogSink {
public:
    void WriteLine(const std::string&) override {}
};

// Standard output is flushed first, so that in a terminal or a shared log the message comes after
// the rows already printed. The return value is the exit code, which lets a caller end with return
// Fail(...).
int Fail(const std::string& message) {
    std::cout.flush();
    std::cerr << kProgram << message << "\n";
    return kExitFailed;
}

// Gives an empty text for code 0, so callers append the result without testing the code
// themselves.
std::string Reason(uint32_t code) { return code == 0 ? std::string() : " (" + platform::SystemErrorText(code) + ")"; }

// The first error the job reported, empty when none.
std::string RunInfo(ReelhoundSession& session, TerminalHost& host, ImageCdvd& image, const Options& options) {
    // Emptied first, so the text returned below belongs to this job and not to an earlier one.
    session.jobError.clear();
    host.SetBusy(true);
    // When the disc does not open, the reports are skipped and whatever the session holds in
    // jobError is returned. The reports and the last-sector job stand between OpenDisc and
    // CloseDisc because they work on the open disc.
    if (OpenDisc(session, host)) {
        ReportDiscType(session, DiscTypeForm::Named);
        ReportTrackList(session, TrackListForm::Long);
        LogPrint(session, kImageFormat + image.FormatName());
        // The byte size is sectors times the image's own sector size: 1000 sectors of 2048 bytes
        // are shown as 2,048,000 bytes, in the session's number format.
        LogPrint(session, kImageSize + std::to_string(image.SectorCount()) + kImageSectorsOf +
                              std::to_string(image.SectorSize()) + kImageBytes + " (" +
                              FormatByteSize(image.SectorCount() * image.SectorSize(), session.numberFormat) + ")");
        DetermineLastSector(session, BoundsFromOptions(options), host);
        CloseDisc(session);
    }
    // Outside the if, so the busy state also ends when the disc did not open.
    host.SetBusy(false);
    return session.jobError;
}

// Runs one parsed command and returns its exit code. The first group of commands works from the
// options alone and returns before any log or session is set up here; search, extract, range and
// info share the session, the log and the closing checks below.
int Run(const Options& options) {
    if (options.command == Command::Ls) return ListDiscFiles(options.image, std::cout, std::cerr, options.json);
    if (options.command == Command::Replace) return RunReplace(options, std::cout, std::cerr);
    if (options.command == Command::PssAudio) return RunPssAudio(options, std::cout, std::cerr);
    if (options.command == Command::PssMux) return RunPssMux(options, std::cout, std::cerr);
    if (options.command == Command::Verify) return RunVerify(options, std::cout, std::cerr);
    if (options.command == Command::Movies) {
#ifdef REELHOUND_MOVIES
        return RunMovies(options);
#else
        return Fail(kMoviesNotAvailable);
#endif
    }
    // Declared before the session that is given them through watchedImage and sink, so they are
    // destroyed after it.
    ImageCdvd image(options.image);
    TerminalHost host;
    TerminalLog terminal;
    LogFile logFile;
    // Opening the log or writing the found list replaces a file: never one the job reads.
    const bool listIsOutput = options.command == Command::Search && options.list.has_value();
    // Tested before the log is opened, as opening it would already have emptied the image or the
    // list. With --log rows.fls --list rows.fls the command ends here and rows.fls keeps its
    // contents.
    if (options.log && (platform::SameFile(*options.log, options.image) ||
                        (options.list && platform::SameFile(*options.log, *options.list)))) {
        return Fail(kLogIsInput + *options.log);
    }
    if (listIsOutput && platform::SameFile(*options.list, options.image)) return Fail(kListIsInput + *options.list);
    if (options.log && !logFile.Open(*options.log)) {
        return Fail(kCannotOpenLog + *options.log + Reason(logFile.LastError()));
    }
    if (listIsOutput && options.log && platform::SameFile(*options.list, *options.log)) {
        // The log is open by now and is closed before the command gives up.
        logFile.Close();
        return Fail(kListIsInput + *options.list);
    }
    // --json keeps standard output for the objects: the log lines go only to --log.
    QuietLogSink quiet;
    // The cast gives both branches of the conditional the type LogSink&; QuietLogSink and
    // TerminalLog have no common type of their own. A null second sink means that no --log was
    // given.
    TeeLogSink sink(options.json ? static_cast<LogSink&>(quiet) : terminal, options.log ? &logFile : nullptr);
    SystemClock clock;
    ReadWatch watchedImage(image);
    ReelhoundSession session(watchedImage, sink, clock);
    host.Attach(&session);
    session.PluginInitialized = true;
    session.protectedFiles.push_back(options.image);
    if (options.list) session.protectedFiles.push_back(*options.list);
    if (options.log) session.protectedFiles.push_back(*options.log);

    // Opened once here for a clear reason text; the job opens the image again itself.
    if (image.Open() != 0) {
        // The image's own explanation goes before the system error, which is used only when that
        // text is empty.
        const std::string why = image.ErrorText();
        return Fail(kCannotOpenImage + options.image + (why.empty() ? Reason(image.LastError()) : " (" + why + ")"));
    }
    image.Close();

    bool rowsLeftOut = false;
    // The job's first reported error and the output it could not write.
    JobOutcome outcome;
    switch (options.command) {
        case Command::Search: {
            const SectorBounds bounds = BoundsFromOptions(options);
            // Method 2 looks for pack start codes; any other value takes the start pattern search.
            SearchResult found = options.method == 2 ? SearchForPackStartCodes(session, bounds, host)
                                                     : SearchForStartPattern(session, bounds, host);
            ListFoundStreams(found, session.streams);
            // The rows are already in session.streams, so only the part common to all jobs, the
            // error and the failed output, is kept for the checks after the switch.
            outcome = found;
            // A stream longer than the list's 32-bit length holds is not left out silently.
            for (const StreamRow& row : session.streams.Rows()) {
                // Runs with or without --list. A row that does not fit is named on standard error
                // and the job goes on, but rowsLeftOut turns the final exit code into 1.
                if (RowFitsListFile(row)) continue;
                rowsLeftOut = true;
                std::cout.flush();
                std::cerr << kProgram << kRowDoesNotFit << "\"" << row.key << "\"," << row.segment << ","
                          << row.offset << "," << row.length << "\n";
            }
            if (options.list) {
                ListFileResult written = ExportStreamList(session.streams, *options.list);
                if (!written.ok) return Fail(kCannotWriteList + *options.list + Reason(written.systemError));
            } else {
                // Without --list the rows go to standard output. An unreadable file system is only
                // a note here, since the rows are useful without file names; extract with --names
                // fails on it instead.
                fs::Volume volume = ReadDiscFiles(options.image);
                if (options.json) {
                    PrintRowsAsJson(session.streams, volume, std::cout);
                } else {
                    PrintRowsWithFiles(session.streams, volume, std::cout);
                }
                std::cout.flush();
                if (!volume.ok) std::cerr << kProgram << kFileSystemNote << volume.error << "\n";
                for (const std::string& warning : volume.warnings) std::cerr << kProgram << kFileSystemNote << warning << "\n";
            }
            break;
        }
        case Command::Extract: {
            ListFileResult read = ImportStreamList(session.streams, *options.list);
            if (!read.ok) {
                if (read.tooLarge) return Fail(kListTooLarge + *options.list);
                return Fail(kCannotReadList + *options.list + Reason(read.systemError));
            }
            // No rows named means all of them.
            if (options.rows.empty()) {
                session.streams.CheckAll();
            } else {
                for (const std::string& key : options.rows) {
                    size_t index = session.streams.IndexOfKey(key);
                    // IndexOfKey answers Count() for a key it does not find. One unknown key ends
                    // the command before any stream is extracted, even if the other keys exist.
                    if (index == session.streams.Count()) return Fail(kNoSuchRow + key);
                    session.streams.SetChecked(index, true);
                }
            }
            std::map<std::string, std::string> paths;
            if (options.names) {
                fs::Volume volume = ReadDiscFiles(options.image);
                if (!volume.ok) return Fail(kNoFileSystem + volume.error);
                for (const std::string& warning : volume.warnings) std::cerr << kProgram << kFileSystemNote << warning << "\n";
                paths = StreamPathsAfterDiscFiles(session.streams, volume, *options.dest);
            }
            ExtractRequest request;
            request.destination = *options.dest;
            for (const StreamRow& row : session.streams.Rows()) {
                if (!row.checked) continue;
                StreamToCopy stream = RowToCopy(row);
                auto named = paths.find(row.key);
                // A row without an entry in paths, because --names was not given or its stream
                // lies in no disc file, keeps the path RowToCopy gave it.
                if (named != paths.end()) stream.path = named->second;
                request.streams.push_back(stream);
            }
            outcome = ExtractStreams(session, request, host);
            break;
        }
        case Command::Range: outcome = ExtractRange(session, RangeFromOptions(options), host); break;
        case Command::Info: outcome.error = RunInfo(session, host, image, options); break;
        // The commands from here on never reach this switch: Run has returned for them above, and
        // main answers help and version itself. The labels keep the switch complete over the
        // commands.
        case Command::Ls: break;
        case Command::Movies:
        case Command::Replace:
        case Command::PssAudio:
        case Command::PssMux:
        case Command::Verify:
        case Command::Help:
        case Command::Version: break;
    }
    std::cout.flush();
    // A log that cannot be finished is reported at once, while the exit code for it is chosen
    // further down, after the more telling failures.
    if (options.log && !logFile.Close()) std::cerr << kProgram << kLogWriteFailed << *options.log << "\n";
    // A stop outranks every other result: failed reads or outputs are not reported once the user
    // has ended the job.
    if (stopRequested != 0) {
        std::cerr << kProgram << kStopped << "\n";
        return kExitStopped;
    }
    if (!outcome.failedFile.empty())
        std::cerr << kProgram << kOutputNotWritten << outcome.failedFile << Reason(outcome.failedFileError) << "\n";
    if (watchedImage.FailedReads() > 0)
        std::cerr << kProgram << kReadsFailed << watchedImage.FailedReads() << kReadsFailedFrom
                  << watchedImage.FirstFailedSector() << "\n";
    // The host has already shown a message, so outcome.error is not printed on top of it.
    if (host.MessageShown()) return kExitFailed;
    if (!outcome.error.empty()) return Fail(outcome.error);
    if (options.log && logFile.Failed()) return kExitFailed;
    if (rowsLeftOut) return kExitFailed;
    // Output made from an image with unreadable sectors still counts as a failure for scripts,
    // although the job itself ended without an error.
    if (watchedImage.FailedReads() > 0) return kExitFailed;
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Options options;
    // Parsing comes before everything else, so a usage error ends with code 2 and touches no file.
    std::string error = ParseCommandLine(args, options);
    if (!error.empty()) {
        std::cerr << kProgram << error << "\n";
        return kExitUsage;
    }
    if (options.command == Command::Help) {
        std::cout << kUsage;
        return kExitOk;
    }
    if (options.command == Command::Version) {
        std::cout << "reelhound-cli " << TOOLKIT_VERSION_STRING << "\n";
        return kExitOk;
    }
#ifdef REELHOUND_MOVIES_HANDED_OVER
    // Gets the untouched argv, not the parsed options, and runs before the stop handler is
    // installed.
    if (options.command == Command::Movies) return HandMoviesOver(argv);
#endif
    // Named as the window's export names a typed list: ".fls" added when the path has no dot.
    if (options.command == Command::Search && options.list) options.list = ListFilePathWithExtension(*options.list);
    // Installed before Run, which reads stopRequested once the job has returned.
    InstallStopHandler();
    return Run(options);
}
