/*
 * Makes .mkv movies from a single stream file, a disc image or a folder of images, as RunMovies
 * decides. For an image, the streams come from a list file or a search, each gets a file name, its
 * bytes are copied into a temporary .mpg beside the movie, and WriteMovie turns that copy into the
 * .mkv. A folder run spreads its images over threads; each image writes into string streams of its
 * own, printed whole under a mutex. The threads share stopRequested, which is tested between
 * streams and between images. Results are gathered first and printed as a table or JSON lines
 * afterwards.
 */
#include "reelhound/cli/movies_command.h"

#include <chrono>
#include <algorithm>
#include <thread>
#include <sstream>
#include <mutex>
#include <map>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "media/ascii.h"
#include "platform/file.h"
#include "platform/path_text.h"
#include "platform/system.h"
#include "reelhound/cli/cli_text.h"
#include "reelhound/cli/disc_files.h"
#include "reelhound/cli/image_open_error.h"
#include "reelhound/cli/json_line.h"
#include "reelhound/cli/option_requests.h"
#include "reelhound/cli/read_watch.h"
#include "reelhound/cli/terminal_host.h"
#include "reelhound/core/jobs.h"
#include "reelhound/core/list_file.h"
#include "reelhound/core/messages.h"
#include "reelhound/core/numbers.h"
#include "reelhound/core/session.h"
#include "reelhound/fs/stream_names.h"
#include "reelhound/image/image_cdvd.h"
#include "reelhound/image/image_format.h"
#include "reelhound/movies/movie_file.h"

namespace reelhound::cli {

namespace {

using Clock = std::chrono::steady_clock;

// Every movie written, some without an audio stream they should have had.
constexpr int kExitPartly = 3;

// Measured on the steady clock, so setting the system time during a long run does not bend the
// rates.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The jobs' log lines are not the movies' business.
class QuietLog : public LogSink {
public:
    void WriteLine(const std::string&) override {}
};

// The copy of one stream: no window, no Ctrl-C inside a stream (it stops after the current one),
// the bar moved on as sectors go by.
class CopyEvents : public JobEvents {
public:
    explicit CopyEvents(std::function<void(int64_t)> progress) : progress_(std::move(progress)) {}
    void SetCaption(const std::string&) override {}
    void SetBusy(bool) override {}
    void Yield() override {
        // Each Yield is taken as one sector, and only every 512th is reported so the terminal is
        // not redrawn for each one. The first report comes at 512 sectors, the next at 1024, each
        // as a byte count from the start of this stream.
        if (++sectors_ % 512 == 0) progress_(sectors_ * kUserDataSectorSize);
    }
    MessageAnswer ShowMessage(const std::string& text, const std::string&, MessageButtons, MessageIcon) override {
        // There is nobody to ask, so the answer is Ok at once. Only the first message is kept;
        // CopyStream uses it as the error when the disc does not open.
        if (message.empty()) message = text;
        return MessageAnswer::Ok;
    }
    std::string message;

private:
    std::function<void(int64_t)> progress_;
    int64_t sectors_ = 0;
};

// The search's events: the terminal's, with or without its progress line.
class SearchHost : public TerminalHost {
public:
    explicit SearchHost(bool progressLine) : progressLine_(progressLine) {}
    void SetCaption(const std::string& text) override {
        // With the progress line off, captions and busy changes are dropped; everything else still
        // behaves as in TerminalHost.
        if (progressLine_) TerminalHost::SetCaption(text);
    }
    void SetBusy(bool busy) override {
        if (progressLine_) TerminalHost::SetBusy(busy);
    }

private:
    bool progressLine_;
};

// One movie to make, filled by NameMovies. A row that is not valid still becomes a movie in the
// results, a failed one, and nothing is copied for it.
struct Row {
    std::string name;  // file name without folder, ending .mkv
    StreamToCopy stream;
    bool valid = false;
    bool outsideFiles = false;  // the disc has files, none holds this stream: named LBA<sector>
};

// The result of one movie. A skipped movie is ok as well but has an empty info, so code that reads
// info tests skipped too or copes with empty lists. For a disc image, discBytes stays 0 unless the
// stream was copied completely.
struct Done {
    std::string name;
    bool outsideFiles = false;
    bool skipped = false;  // complete from an earlier run
    bool ok = false;
    std::string error;
    movies::MovieInfo info;
    int64_t discBytes = 0;
    double seconds = 0.0;
};

// Only a person watching a terminal gets the bar.
class ProgressBar {
public:
    // The test is on standard error because the bar is drawn there; standard output may be piped
    // to a file and the bar still shows.
    ProgressBar(size_t total, bool wanted) : total_(total), shown_(wanted && isatty(fileno(stderr)) != 0) {}
    void Show(size_t done, int64_t bytes, double seconds) {
        if (!shown_) return;
        const int width = 30;
        // Whole characters only: 5 of 20 streams give 30 * 5 / 20 = 7 marks. With no streams the
        // bar is full, which also avoids dividing by zero.
        int filled = total_ == 0 ? width : static_cast<int>(width * done / total_);
        std::string bar(static_cast<size_t>(filled), '#');
        bar.resize(width, '-');
        // The carriage return goes back to the start of the line and the escape sequence erases
        // what is left of the older, perhaps longer, text. No line end is written, so Clear must
        // run before anything else is printed.
        std::fprintf(stderr, "\r[%s] %zu/%zu streams  %.1f MB/s\x1b[K", bar.c_str(), done, total_,
                     seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0.0);
        std::fflush(stderr);
    }
    void Clear() {
        if (!shown_) return;
        std::fprintf(stderr, "\r\x1b[K");
        std::fflush(stderr);
    }

private:
    size_t total_;
    bool shown_;
};

std::string Duration(double seconds) {
    char text[32];
    int minutes = static_cast<int>(seconds / 60);
    // Seconds are padded to five characters: 83.5 gives 1:23.50 and 5 gives 0:05.00. Minutes are
    // not split into hours, so 3700 seconds read 61:40.00.
    std::snprintf(text, sizeof text, "%d:%05.2f", minutes, seconds - minutes * 60);
    return text;
}

std::string Megabytes(int64_t bytes) {
    char text[32];
    // Decimal megabytes, as in the rates: 2,500,000 bytes are 2.50 MB.
    std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

// 0 when no time was measured, so that no infinity or NaN, which JSON cannot hold, gets into the
// output.
double Rate(int64_t bytes, double seconds) { return seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0.0; }

void PrintSummary(std::ostream& out, const std::vector<Done>& done, int64_t discBytes, double seconds) {
    // Starts at the length of the heading "Name", then grows to the longest movie name.
    size_t nameWidth = 4;
    for (const Done& d : done) nameWidth = std::max(nameWidth, d.name.size());
    auto pad = [](std::string text, size_t width) {
        // Only ever lengthens: a text wider than its column is kept whole and pushes the line out
        // instead of being cut.
        text.resize(std::max(width, text.size()), ' ');
        return text;
    };
    auto right = [](const std::string& text, size_t width) {
        return std::string(text.size() < width ? width - text.size() : 0, ' ') + text;
    };
    out << pad("Name", nameWidth) << "  " << right("Duration", 9) << "  " << right("Video", 11) << "  "
              << right("Audio", 5) << "  " << right("MB/s", 7) << "\n";
    for (const Done& d : done) {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.1f", d.seconds > 0 ? static_cast<double>(d.discBytes) / 1e6 / d.seconds : 0.0);
        // Failed and skipped movies have no figures worth a column, so their line ends after the
        // error or the note.
        if (!d.ok) {
            out << pad(d.name, nameWidth) << "  failed: " << d.error << "\n";
            continue;
        }
        if (d.skipped) {
            out << pad(d.name, nameWidth) << kSkippedComplete << "\n";
            continue;
        }
        out << pad(d.name, nameWidth) << "  " << right(Duration(d.info.durationSeconds), 9) << "  "
                  << right(Megabytes(d.info.videoBytes), 11) << "  " << right(std::to_string(d.info.audioStreams), 5)
                  << "  " << right(rate, 7);
        // The first entry is set off by two spaces and the others by commas; the left-out streams
        // follow in the same way, after kLeftOut.
        for (size_t i = 0; i < d.info.audio.size(); ++i) out << (i ? ", " : "  ") << d.info.audio[i];
        for (size_t i = 0; i < d.info.leftOut.size(); ++i) out << (i ? "; " : kLeftOut) << d.info.leftOut[i];
        out << "\n";
    }
    size_t outside = 0;
    for (const Done& d : done) outside += d.outsideFiles ? 1 : 0;
    char total[160];
    // The count takes in failed and skipped movies. The temporary strings behind the c_str() calls
    // live until the snprintf call has ended, so the pointers hold for as long as they are needed.
    std::snprintf(total, sizeof total, "%zu movies%s, %s of disc data in %.1f s: %.1f MB/s", done.size(),
                  outside ? (" (" + std::to_string(outside) + kOutsideFiles).c_str() : "", Megabytes(discBytes).c_str(),
                  seconds, seconds > 0 ? static_cast<double>(discBytes) / 1e6 / seconds : 0.0);
    out << total << "\n";
}

// What each movie went without or read otherwise, on standard error after the table.
void ReportNotes(std::ostream& err, const std::vector<Done>& done) {
    for (const Done& d : done) {
        // A failed movie was not written, so there is nothing to say about what it goes without.
        if (!d.ok) continue;
        for (const std::string& warning : d.info.warnings) err << kProgram << d.name << ": " << warning << "\n";
        for (const std::string& left : d.info.leftOut) err << kProgram << d.name << kAudioLeftOut << left << "\n";
    }
}

const char* MovieStatus(const Done& d) {
    if (!d.ok) return "failed";
    // Tested before leftOut: a skipped movie has an empty list there and would otherwise be called
    // "ok", as if this run had written it.
    if (d.skipped) return "skipped";
    return d.info.leftOut.empty() ? "ok" : "partly";
}

// --json: one object per movie, then the image's summary.
void PrintJson(std::ostream& out, const std::string& source, const std::vector<Done>& done, int64_t discBytes,
               double seconds, int exitCode) {
    size_t failed = 0, partly = 0, skipped = 0, outside = 0;
    for (const Done& d : done) {
        JsonLine line;
        line.Add("movie", d.name).Add("source", source).Add("status", MovieStatus(d));
        if (!d.ok) line.Add("error", d.error);
        // The figures exist only for a movie written in this run. Without this test a skipped one
        // would report a duration of 0 and no audio.
        if (d.ok && !d.skipped) {
            line.Add("duration", d.info.durationSeconds).Add("videoBytes", d.info.videoBytes)
                .Add("audioStreams", d.info.audioStreams).Add("audio", d.info.audio).Add("leftOut", d.info.leftOut)
                .Add("warnings", d.info.warnings);
        }
        line.Add("outsideFiles", d.outsideFiles).Add("discBytes", d.discBytes).Add("seconds", d.seconds);
        out << line.Text();
        // The tallies follow MovieStatus: a movie counts under at most one of failed, partly and
        // skipped, so the fully written ones are movies minus those three. outsideFiles is counted
        // apart from the status.
        failed += d.ok ? 0 : 1;
        partly += d.ok && !d.info.leftOut.empty() ? 1 : 0;
        skipped += d.skipped ? 1 : 0;
        outside += d.outsideFiles ? 1 : 0;
    }
    // The value of "summary" tells this line from the movie lines and from the "folder" total.
    // Text() returns its own string, so the temporary JsonLine may end with the statement.
    out << JsonLine()
               .Add("summary", "source")
               .Add("source", source)
               .Add("movies", done.size())
               .Add("failed", failed)
               .Add("partly", partly)
               .Add("skipped", skipped)
               .Add("outsideFiles", outside)
               .Add("discBytes", discBytes)
               .Add("seconds", seconds)
               .Add("megabytesPerSecond", Rate(discBytes, seconds))
               .Add("exitCode", exitCode)
               .Text();
}

// Copies the stream's bytes from the disc into path with the engine's extraction; false on a read
// or write failure. progress gets the bytes copied so far now and then.
bool CopyStream(ImageCdvd& image, const Row& row, const std::string& dir, const std::string& path, std::string& error,
                const std::function<void(int64_t)>& progress) {
    // Watch, session and events are made anew for each stream, so the failed reads counted below
    // belong to this stream alone.
    ReadWatch watched(image, [&image] { return image.ErrorText(); });
    QuietLog log;
    SystemClock clock;
    ReelhoundSession session(watched, log, clock);
    session.PluginInitialized = true;
    CopyEvents events(progress);
    ExtractRequest request;
    request.destination = dir + NativePathSeparator();
    request.streams.push_back(row.stream);
    // Replaces the path that came with the row, so that the caller knows exactly which file to
    // hand to WriteMovie.
    request.streams.back().path = path;
    const ExtractResult result = ExtractStreams(session, request, events);
    // Checked before the outcome: a stream with even one unreadable sector is a failure here,
    // whatever the extraction says about the file it wrote.
    if (watched.FailedReads() > 0) {
        error = "cannot read sector " + std::to_string(watched.FirstFailedSector()) + " of the disc image" +
                watched.FirstFailureReason();
        return false;
    }
    // Must come before outcomes.front(), which needs at least one entry; no outcome is counted on
    // for a disc that did not open.
    if (result.status == JobStatus::DiscNotOpened) {
        error = events.message;
        return false;
    }
    const std::string reason =
        result.failedFileError != 0 ? " (" + platform::SystemErrorText(result.failedFileError) + ")" : "";
    // One stream was requested, so the first outcome is its own. Failures to create or write name
    // the file and the system's reason; the others take the job's error text.
    switch (result.outcomes.front()) {
        case CopyOutcome::Copied: return true;
        case CopyOutcome::NotCreated: error = "cannot create " + path + reason; break;
        case CopyOutcome::NotWritten: error = "cannot write " + path + reason; break;
        case CopyOutcome::NoData:
        case CopyOutcome::Refused:
        case CopyOutcome::NotReached: error = result.error; break;
    }
    return false;
}

// THE NAMING SEAM: the movie's file name for a row. After the disc file holding the stream when
// the disc has a file system (OPENING.PSS.mkv), else PREFIX_sector_offset.mkv as extract names.
std::vector<Row> NameMovies(const StreamList& rows, const fs::Volume& volume, const std::string& prefix) {
    const std::vector<fs::MovieName> names = fs::NameMoviesAfterFiles(rows, volume, prefix);
    std::vector<Row> named;
    for (size_t i = 0; i < names.size(); ++i) {
        Row row;
        // names and rows run in the same order: entry i names row i.
        row.stream = RowToCopy(rows.Row(i));
        row.name = names[i].name;
        row.valid = names[i].valid;
        row.outsideFiles = names[i].outsideFiles;
        named.push_back(row);
    }
    return named;
}

// dir/name by string: std::filesystem's narrow strings on Windows come back UTF-8, which the
// ANSI file calls would misread for names beyond ASCII.
std::string InFolder(const std::string& dir, const std::string& name) {
    // A slash counts as a separator on every platform, beside the native one. With / as the native
    // separator, "out" and "out/" both give out/A.mkv, and an empty folder gives plain A.mkv
    // rather than a path from the root.
    const bool separated = !dir.empty() && (dir.back() == '/' || dir.back() == NativePathSeparator());
    return dir.empty() ? name : dir + (separated ? "" : std::string(1, NativePathSeparator())) + name;
}

// The file name without its folder and last extension.
std::string Stem(const std::string& path) {
    // The backslash separates folders only where the native separator is not /; elsewhere it may
    // be part of a file name.
    const size_t slash = path.find_last_of(NativePathSeparator() == '/' ? "/" : "/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // Only the last extension goes: b.tar.gz gives b.tar. A name whose only dot comes first, such
    // as .hidden, stays whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Makes one movie from a stream file already on the computer, with no disc, search or stream copy.
// The result goes through the same table and JSON code as an image's, as a list of one.
int MoviesFromFile(const Options& options) {
    const std::string& dir = *options.dest;
    // An input that does not open leaves no folder behind.
    platform::File input;
    if (!input.Open(*options.file, platform::OpenMode::Read)) {
        std::cerr << kProgram << kCannotOpenInput << *options.file << " (" << platform::SystemErrorText(input.LastError())
                  << ")\n";
        return 1;
    }
    // Read while the file is still open. A negative size counts as 0, so the totals and the rate
    // cannot go below zero.
    const int64_t inputBytes = std::max<int64_t>(input.Size(), 0);
    input.Close();
    if (!platform::MakeDirectories(dir)) {
        std::cerr << kProgram << kCannotCreateFolder << dir << "\n";
        return 1;
    }
    // The extension is replaced here, OPENING.PSS giving OPENING.mkv, while a movie named after a
    // disc file keeps it, as in OPENING.PSS.mkv.
    std::string name = Stem(*options.file) + ".mkv";
    std::string out = InFolder(dir, name);
    // An input named like the movie and lying in the destination folder would be overwritten while
    // it is read. The .part name is tested too, as the movie is written under it until it is
    // complete.
    if (platform::SameFile(out, *options.file) || platform::SameFile(out + ".part", *options.file)) {
        std::cerr << kProgram << kMovieIsInput << out << "\n";
        return 1;
    }
    Clock::time_point start = Clock::now();
    Done done;
    done.name = name;
    movies::MovieResult result = movies::WriteMovie(*options.file, out);
    done.ok = result.ok;
    done.error = result.error;
    done.info = result.info;
    done.discBytes = inputBytes;
    done.seconds = SecondsSince(start);
    // leftOut decides between 0 and 3 only for a movie that was written; a failure is 1 whatever
    // the lists hold.
    const int code = !done.ok ? 1 : done.info.leftOut.empty() ? 0 : kExitPartly;
    if (options.json) {
        PrintJson(std::cout, *options.file, {done}, done.discBytes, done.seconds, code);
    } else {
        PrintSummary(std::cout, {done}, done.discBytes, done.seconds);
    }
    std::cout.flush();
    // Repeated on standard error, so the reason is still seen when standard output goes to a file.
    if (!done.ok) std::cerr << kProgram << done.error << "\n";
    ReportNotes(std::cerr, {done});
    return code;
}

// How one image's movies are made and told.
struct ImageStyle {
    bool json = false;
    bool bar = true;            // a progress bar on a terminal
    bool skipComplete = false;  // a movie already there is kept (a rerun over a folder)
};

// Counts and exit code of one image, which MoviesFromFolder adds up. The defaults matter there: an
// image never started because of a stop keeps code 0 and adds nothing to the totals.
struct ImageRun {
    int exitCode = 0;
    size_t movies = 0, failed = 0, partly = 0, skipped = 0;
    int64_t discBytes = 0;
    double seconds = 0.0;
};

// The movies of one disc image into dir; the table (or JSON lines) goes to out, messages to err.
ImageRun MoviesOfImage(const Options& options, const std::string& imagePath, const std::string& dir,
                       const ImageStyle& style, std::ostream& out, std::ostream& err) {
    ImageRun run;
    run.exitCode = 1;
    // A failure before any movie: the message, and for scripts a summary that carries it.
    auto failBefore = [&](const std::string& message, int code = 1) {
        // The run returned has all counts at 0, as no movie was begun. An empty message prints
        // nothing on standard error; a stop uses that, because the caller prints the stop message
        // itself.
        run.exitCode = code;
        if (style.json) {
            out << JsonLine().Add("summary", "source").Add("source", imagePath).Add("error", message).Add("exitCode", code).Text();
            out.flush();
        }
        if (!message.empty()) err << kProgram << message << "\n";
        return run;
    };
    ImageCdvd image(imagePath);
    // Tried once up front to get the image's own reason, then closed again: the search and each
    // stream's extraction open the disc themselves.
    if (image.Open() != 0) return failBefore(ImageOpenError(image, imagePath));
    image.Close();
    // Images searched side by side keep the terminal's progress line to themselves.
    SearchHost host(style.bar);
    QuietLog log;
    SystemClock clock;
    // The search's failed reads are reported as search reports them, with the image's reason.
    ReadWatch watchedSearch(image, [&image] { return image.ErrorText(); });
    ReelhoundSession session(watchedSearch, log, clock);
    host.Attach(&session);
    session.PluginInitialized = true;
    std::string searchError;
    // With a list there is no search, so searchError stays empty and the check for failed search
    // reads further down finds none.
    if (options.list) {
        ListFileResult read = ImportStreamList(session.streams, *options.list);
        if (!read.ok) return failBefore((read.tooLarge ? kListTooLarge : kCannotReadList) + *options.list);
    } else {
        SectorBounds bounds = BoundsFromOptions(options);
        // The volume descriptor gives the first layer's size: a dual-layer disc is searched to the
        // end of its second layer.
        const fs::Volume layers = ReadDiscFiles(imagePath);
        if (bounds.lastFromVolume && layers.layerBreak > 0) {
            // Sectors count from 0, so a first layer of 1000 sectors and a second of 900 end at
            // 1000 + 900 - 1 = 1899. Clearing lastFromVolume makes this number count in place of
            // the descriptor's. The sum is made in 64 bits and capped, as last holds 32.
            const int64_t last = static_cast<int64_t>(layers.layerBreak) + layers.secondLayerSectors - 1;
            bounds.lastFromVolume = false;
            bounds.last = static_cast<int32_t>(std::min<int64_t>(last, INT32_MAX));
        }
        SearchResult found = options.method == 2 ? SearchForPackStartCodes(session, bounds, host)
                                                 : SearchForStartPattern(session, bounds, host);
        ListFoundStreams(found, session.streams);
        searchError = found.error;
    }
    // Tested before the search's error, so a stopped search ends with 130 and not as a failure.
    // The folder is created only after both tests, so a failed search leaves none behind.
    if (stopRequested != 0) return failBefore("", 130);
    if (!searchError.empty()) return failBefore(searchError);
    if (!platform::MakeDirectories(dir)) return failBefore(kCannotCreateFolder + dir);
    // Read for list and search alike, since the names depend on the disc's files wherever the rows
    // came from.
    fs::Volume volume = ReadDiscFiles(imagePath);
    std::vector<Row> rows = NameMovies(session.streams, volume, text::kDefaultStreamPrefix);
    ProgressBar bar(rows.size(), style.bar && !style.json);
    std::vector<Done> done;
    int64_t discBytes = 0;
    Clock::time_point start = Clock::now();
    bar.Show(0, 0, 0);
    for (const Row& row : rows) {
        // A stop takes effect between streams: the movie in hand is finished first. Rows not
        // reached get no entry in done and appear in no count.
        if (stopRequested != 0) break;
        Done movie;
        movie.name = row.name;
        movie.outsideFiles = row.outsideFiles;
        Clock::time_point began = Clock::now();
        std::string outPath = InFolder(dir, row.name);
        // The extracted program stream waits beside the movie under a name no movie has.
        std::string extracted = outPath + ".mpg";
        // Each branch either sets an error, leaving ok false, or decides ok itself. The copy
        // stands last, as a condition: when it fails, its reason is already in movie.error and the
        // body is passed over.
        if (!row.valid) {
            movie.error = "the row's sector, offset or length is not a valid number";
        } else if (platform::SameFile(outPath, imagePath) || platform::SameFile(extracted, imagePath) ||
                   platform::SameFile(extracted + ".part", imagePath) ||
                   platform::SameFile(outPath + ".part", imagePath)) {
            movie.error = kMovieIsInput + outPath;
        } else if (style.skipComplete && std::filesystem::is_regular_file(platform::PathOf(outPath))) {
            // Only a complete movie has its own name: a cut run leaves at most a .part file.
            movie.ok = movie.skipped = true;
        } else if (CopyStream(image, row, dir, extracted, movie.error, [&](int64_t copied) {
                       // The bytes of the finished streams plus those of this one. The cap keeps a
                       // count made in whole sectors from running past the stream's length.
                       bar.Show(done.size(), discBytes + std::min(copied, row.stream.length), SecondsSince(start));
                   })) {
            // Counted as soon as the copy is complete, so the disc data read is in the totals even
            // when WriteMovie then fails.
            movie.discBytes = row.stream.length;
            movies::MovieResult result = movies::WriteMovie(extracted, outPath);
            movie.ok = result.ok;
            movie.error = result.error;
            movie.info = result.info;
        }
        if (!movie.skipped) platform::RemoveFile(extracted);
        movie.seconds = SecondsSince(began);
        discBytes += movie.discBytes;
        done.push_back(movie);
        bar.Show(done.size(), discBytes, SecondsSince(start));
    }
    // Takes the bar off the line before the table and the notes are printed over it.
    bar.Clear();
    run.movies = done.size();
    for (const Done& d : done) {
        run.failed += d.ok ? 0 : 1;
        run.partly += d.ok && !d.info.leftOut.empty() ? 1 : 0;
        run.skipped += d.skipped ? 1 : 0;
    }
    run.discBytes = discBytes;
    run.seconds = SecondsSince(start);
    bool failed = run.failed > 0;
    // Collected in a string and written after the table, so the notes do not break into it.
    std::ostringstream notes;
    ReportNotes(notes, done);
    // A sector the search could not read may have held the start of a stream, so the image counts
    // as failed even if each movie found was written.
    if (watchedSearch.FailedReads() > 0) {
        notes << kProgram << kReadsFailed << watchedSearch.FailedReads() << kReadsFailedFrom
              << watchedSearch.FirstFailedSector() << watchedSearch.FirstFailureReason() << "\n";
        failed = true;
    }
    // Only a note: an image without streams still ends with 0 when nothing else went wrong.
    if (rows.empty()) notes << kProgram << kNoStreamsFound << "\n";
    // The gravest result wins: stopped, failed, partly, then 0. One failed movie and two without
    // some audio give 1, not 3.
    run.exitCode = stopRequested != 0 ? 130 : failed ? 1 : run.partly > 0 ? kExitPartly : 0;
    if (style.json) {
        PrintJson(out, imagePath, done, discBytes, run.seconds, run.exitCode);
    } else {
        PrintSummary(out, done, discBytes, run.seconds);
    }
    out.flush();
    err << notes.str();
    return run;
}

// The defaults of ImageStyle hold here: a bar on a terminal, and movies already in the folder are
// made again, not skipped.
int MoviesFromImage(const Options& options) {
    ImageStyle style;
    style.json = options.json;
    ImageRun run = MoviesOfImage(options, options.image, *options.dest, style, std::cout, std::cerr);
    if (run.exitCode == 130) std::cerr << kProgram << kStopped << "\n";
    return run.exitCode;
}

// The disc images of a folder, by name: files of the formats the engine reads (the files a cue
// sheet names, whatever their names, are read through the sheet, not as images of their own).
std::vector<std::filesystem::path> ImagesInFolder(const std::string& folder) {
    std::set<std::string> extensions;
    for (const ImageFormatRow& row : ImageFormatRows()) {
        std::string patterns = row.extensions;
        // Cuts each extension out with its dot. In "*.iso;*.bin" the first match is at 0 and the
        // semicolon at 5, which gives .iso; the second has no separator after it, so the rest of
        // the text, .bin, is taken.
        for (size_t at = patterns.find("*."); at != std::string::npos; at = patterns.find("*.", at + 2)) {
            size_t end = patterns.find_first_of("; ", at);
            extensions.insert(media::LowerAscii(patterns.substr(at + 1, end == std::string::npos ? end : end - at - 1)));
        }
    }
    std::vector<std::filesystem::path> images;
    std::error_code error;
    // A folder that cannot be opened sets the error code instead of throwing and yields no
    // entries, so the caller reports that it found no images.
    for (const auto& entry : std::filesystem::directory_iterator(platform::PathOf(folder), error)) {
        if (!entry.is_regular_file(error)) continue;
        // Both sides are in lower case, so GAME.ISO is found as well.
        if (extensions.count(media::LowerAscii(platform::TextOf(entry.path().extension()))) != 0) images.push_back(entry.path());
    }
    std::sort(images.begin(), images.end());
    auto isCue = [](const std::filesystem::path& path) { return media::LowerAscii(platform::TextOf(path.extension())) == ".cue"; };
    // Brings different spellings of a path to one form, so a file named in a sheet matches the
    // folder's entry. The weak form also takes paths that do not exist, which a sheet may name.
    auto same = [&error](const std::filesystem::path& path) { return std::filesystem::weakly_canonical(path, error); };
    std::set<std::filesystem::path> named;
    for (const auto& path : images) {
        if (!isCue(path)) continue;
        for (const std::string& file : CueSheetFilePaths(platform::TextOf(path))) named.insert(same(platform::PathOf(file)));
    }
    // With game.cue naming game.bin, only game.cue stays, and the disc is not processed twice. A
    // sheet is never removed, even if another one names it.
    std::erase_if(images, [&](const std::filesystem::path& path) { return !isCue(path) && named.count(same(path)) != 0; });
    return images;
}

// `movies DIR`: every image of the folder into DEST/<image name>/, -j images at a time; each
// image's table is printed whole when it is done, then the total.
int MoviesFromFolder(const Options& options) {
    const std::vector<std::filesystem::path> images = ImagesInFolder(options.image);
    if (images.empty()) {
        std::cerr << kProgram << kNoImagesInFolder << options.image << "\n";
        return 1;
    }
    // Images of the same name in other formats (a.iso, a.chd) get their whole file names.
    std::map<std::string, int> stems;
    // Counted in lower case, because folders named A and a are one on some file systems. A.iso and
    // a.chd both count under "a", so their folders become A.iso and a.chd.
    for (const auto& path : images) ++stems[media::LowerAscii(platform::TextOf(path.stem()))];
    // hardware_concurrency may answer 0 when the number is not known; one worker is the least.
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    // No more workers than images: 3 images with -j 8 start 3. Without a positive job count, the
    // number of hardware threads is used.
    const size_t workers = std::min<size_t>(images.size(), options.jobs > 0 ? static_cast<size_t>(options.jobs) : hardware);
    ImageStyle style;
    style.json = options.json;
    style.bar = false;
    // Lets a stopped or partly failed folder run be started again and make only the movies still
    // lacking.
    style.skipComplete = true;
    // Sized before the threads start and never resized: each worker writes only the entries whose
    // index it drew, so no lock is needed.
    std::vector<ImageRun> runs(images.size());
    std::atomic<size_t> next{0};
    std::mutex printing;
    const Clock::time_point start = Clock::now();
    auto work = [&] {
        // The atomic counter gives each index to one worker. After a stop no further image is
        // begun, while those in progress end by themselves.
        for (size_t i = next++; i < images.size() && stopRequested == 0; i = next++) {
            const std::filesystem::path& image = images[i];
            // The loop above has entered each image's key, so operator[] only looks up here.
            // Inserting would change the map while other threads read it.
            const std::string sub = stems[media::LowerAscii(platform::TextOf(image.stem()))] > 1 ? platform::TextOf(image.filename())
                                                                                        : platform::TextOf(image.stem());
            std::ostringstream out, err;
            // Left out for JSON, where each output line has to be an object.
            if (!style.json) out << kImageHeading << platform::TextOf(image) << "\n";
            runs[i] = MoviesOfImage(options, platform::TextOf(image), platform::TextOf(platform::PathOf(*options.dest) / platform::PathOf(sub)), style, out, err);
            // Held only while printing, so the movies are made side by side but each image's text
            // stays in one piece. Images appear in the order they finish, not by name.
            std::lock_guard<std::mutex> lock(printing);
            std::cout << out.str();
            std::cout.flush();
            std::cerr << err.str();
        }
    };
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread works too: 4 workers are 3 new threads and this one.
    for (size_t t = 1; t < workers; ++t) threads.emplace_back(work);
    work();
    // runs is read only after the join, when no worker can still be writing to it.
    for (std::thread& thread : threads) thread.join();
    ImageRun total;
    size_t failedImages = 0, partlyImages = 0;
    for (const ImageRun& run : runs) {
        total.movies += run.movies;
        total.failed += run.failed;
        total.partly += run.partly;
        total.skipped += run.skipped;
        total.discBytes += run.discBytes;
        // An image cut short by a stop has code 130 and counts as neither failed nor partly.
        failedImages += run.exitCode == 1 ? 1 : 0;
        partlyImages += run.exitCode == kExitPartly ? 1 : 0;
    }
    // The time of the whole run, not the sum of the images' times, so the rate shows what the
    // workers reach together.
    total.seconds = SecondsSince(start);
    const int code = stopRequested != 0 ? 130 : failedImages > 0 ? 1 : partlyImages > 0 ? kExitPartly : 0;
    if (options.json) {
        std::cout << JsonLine()
                         .Add("summary", "folder")
                         .Add("folder", options.image)
                         .Add("images", images.size())
                         .Add("failedImages", failedImages)
                         .Add("movies", total.movies)
                         .Add("failed", total.failed)
                         .Add("partly", total.partly)
                         .Add("skipped", total.skipped)
                         .Add("discBytes", total.discBytes)
                         .Add("seconds", total.seconds)
                         .Add("megabytesPerSecond", Rate(total.discBytes, total.seconds))
                         .Add("jobs", workers)
                         .Add("exitCode", code)
                         .Text();
    } else {
        char line[256];
        std::snprintf(line, sizeof line,
                      "%zu images (%zu failed), %zu movies (%zu failed, %zu without some audio, %zu already complete), %s "
                      "of disc data in %.1f s: %.1f MB/s with %zu at a time\n",
                      images.size(), failedImages, total.movies, total.failed, total.partly, total.skipped,
                      Megabytes(total.discBytes).c_str(), total.seconds, Rate(total.discBytes, total.seconds), workers);
        std::cout << kFolderTotal << line;
    }
    std::cout.flush();
    // Said once for the whole run; the images themselves add no stop message to their text.
    if (code == 130) std::cerr << kProgram << kStopped << "\n";
    return code;
}

}  // namespace

int RunMovies(const Options& options) {
    // A stream file given in the options goes before the image path.
    if (options.file) return MoviesFromFile(options);
    std::error_code error;
    // With the error code, a path that does not exist is simply no directory. It goes to
    // MoviesFromImage, where opening it fails with the usual message.
    return std::filesystem::is_directory(platform::PathOf(options.image), error) ? MoviesFromFolder(options) : MoviesFromImage(options);
}

}  // namespace reelhound::cli
