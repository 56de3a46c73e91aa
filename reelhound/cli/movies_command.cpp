#include "reelhound/cli/movies_command.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/file.h"
#include "platform/system.h"
#include "reelhound/cli/cli_text.h"
#include "reelhound/cli/disc_files.h"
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
#include "reelhound/movies/movie_file.h"

namespace reelhound::cli {

namespace {

using Clock = std::chrono::steady_clock;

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
        if (++sectors_ % 512 == 0) progress_(sectors_ * kUserDataSectorSize);
    }
    MessageAnswer ShowMessage(const std::string& text, const std::string&, MessageButtons, MessageIcon) override {
        if (message.empty()) message = text;
        return MessageAnswer::Ok;
    }
    std::string message;

private:
    std::function<void(int64_t)> progress_;
    int64_t sectors_ = 0;
};

struct Row {
    std::string name;  // file name without folder, ending .mkv
    StreamToCopy stream;
    bool valid = false;
};

struct Done {
    std::string name;
    bool ok = false;
    std::string error;
    movies::MovieInfo info;
    int64_t discBytes = 0;
    double seconds = 0.0;
};

// Only a person watching a terminal gets the bar.
class ProgressBar {
public:
    explicit ProgressBar(size_t total) : total_(total), shown_(isatty(fileno(stderr)) != 0) {}
    void Show(size_t done, int64_t bytes, double seconds) {
        if (!shown_) return;
        const int width = 30;
        int filled = total_ == 0 ? width : static_cast<int>(width * done / total_);
        std::string bar(static_cast<size_t>(filled), '#');
        bar.resize(width, '-');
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
    std::snprintf(text, sizeof text, "%d:%05.2f", minutes, seconds - minutes * 60);
    return text;
}

std::string Megabytes(int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

void PrintSummary(const std::vector<Done>& done, int64_t discBytes, double seconds) {
    size_t nameWidth = 4;
    for (const Done& d : done) nameWidth = std::max(nameWidth, d.name.size());
    auto pad = [](std::string text, size_t width) {
        text.resize(std::max(width, text.size()), ' ');
        return text;
    };
    auto right = [](const std::string& text, size_t width) {
        return std::string(text.size() < width ? width - text.size() : 0, ' ') + text;
    };
    std::cout << pad("Name", nameWidth) << "  " << right("Duration", 9) << "  " << right("Video", 11) << "  "
              << right("Audio", 5) << "  " << right("MB/s", 7) << "\n";
    for (const Done& d : done) {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.1f", d.seconds > 0 ? static_cast<double>(d.discBytes) / 1e6 / d.seconds : 0.0);
        if (!d.ok) {
            std::cout << pad(d.name, nameWidth) << "  failed: " << d.error << "\n";
            continue;
        }
        std::cout << pad(d.name, nameWidth) << "  " << right(Duration(d.info.durationSeconds), 9) << "  "
                  << right(Megabytes(d.info.videoBytes), 11) << "  " << right(std::to_string(d.info.audioStreams), 5)
                  << "  " << right(rate, 7);
        for (size_t i = 0; i < d.info.audio.size(); ++i) std::cout << (i ? ", " : "  ") << d.info.audio[i];
        std::cout << "\n";
    }
    char total[96];
    std::snprintf(total, sizeof total, "%zu movies, %s of disc data in %.1f s: %.1f MB/s", done.size(),
                  Megabytes(discBytes).c_str(), seconds, seconds > 0 ? static_cast<double>(discBytes) / 1e6 / seconds : 0.0);
    std::cout << total << "\n";
}

// Copies the stream's bytes from the disc into path with the engine's extraction; false on a read
// or write failure. progress gets the bytes copied so far now and then.
bool CopyStream(ImageCdvd& image, const Row& row, const std::string& dir, const std::string& path, std::string& error,
                const std::function<void(int64_t)>& progress) {
    ReadWatch watched(image);
    QuietLog log;
    SystemClock clock;
    ReelhoundSession session(watched, log, clock);
    session.PluginInitialized = true;
    CopyEvents events(progress);
    ExtractRequest request;
    request.destination = dir + NativePathSeparator();
    request.streams.push_back(row.stream);
    request.streams.back().path = path;
    const ExtractResult result = ExtractStreams(session, request, events);
    if (watched.FailedReads() > 0) {
        error = "cannot read sector " + std::to_string(watched.FirstFailedSector()) + " of the disc image";
        return false;
    }
    if (result.status == JobStatus::DiscNotOpened) {
        error = events.message;
        return false;
    }
    const std::string reason =
        result.failedFileError != 0 ? " (" + platform::SystemErrorText(result.failedFileError) + ")" : "";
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
    std::vector<fs::StreamPlace> places;
    std::vector<Row> named;
    for (const StreamRow& stream : rows.Rows()) {
        Row row;
        row.stream = RowToCopy(stream);
        const StreamToCopy& place = row.stream;
        row.valid = place.unreadable == UnreadableCell::None && place.sector >= 0 && place.offset >= 0 &&
                    place.offset < kUserDataSectorSize && place.length > 0;
        row.name = prefix + "_" + stream.segment + "_" + stream.offset + ".mkv";
        if (row.valid) places.push_back(fs::StreamPlace{stream.key, place.sector, place.offset});
        named.push_back(row);
    }
    if (volume.ok) {
        auto names = fs::NameStreamsAfterFiles(volume, places, "", prefix);
        for (size_t i = 0; i < named.size(); ++i) {
            auto found = names.find(rows.Row(i).key);
            if (found == names.end()) continue;
            std::string name = found->second;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mpg") == 0) name.resize(name.size() - 4);
            named[i].name = name + ".mkv";
        }
    }
    return named;
}

// dir/name by string: std::filesystem's narrow strings on Windows come back UTF-8, which the
// ANSI file calls would misread for names beyond ASCII.
std::string InFolder(const std::string& dir, const std::string& name) {
    const bool separated = !dir.empty() && (dir.back() == '/' || dir.back() == NativePathSeparator());
    return dir.empty() ? name : dir + (separated ? "" : std::string(1, NativePathSeparator())) + name;
}

// The file name without its folder and last extension.
std::string Stem(const std::string& path) {
    const size_t slash = path.find_last_of(NativePathSeparator() == '/' ? "/" : "/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

int MoviesFromFile(const Options& options) {
    const std::string& dir = *options.dest;
    if (!platform::MakeDirectories(dir)) {
        std::cerr << kProgram << kCannotCreateFolder << dir << "\n";
        return 1;
    }
    std::string name = Stem(*options.file) + ".mkv";
    std::string out = InFolder(dir, name);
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
    std::error_code ignored;
    done.discBytes = static_cast<int64_t>(std::filesystem::file_size(*options.file, ignored));
    done.seconds = SecondsSince(start);
    PrintSummary({done}, done.discBytes, done.seconds);
    if (!done.ok) {
        std::cerr << kProgram << done.error << "\n";
        return 1;
    }
    return 0;
}

int MoviesFromImage(const Options& options) {
    const std::string& dir = *options.dest;
    ImageCdvd image(options.image);
    if (image.Open() != 0) {
        std::cerr << kProgram << kCannotOpenImage << options.image << "\n";
        return 1;
    }
    image.Close();
    TerminalHost host;
    QuietLog log;
    SystemClock clock;
    ReelhoundSession session(image, log, clock);
    host.Attach(&session);
    session.PluginInitialized = true;
    std::string searchError;
    if (options.list) {
        ListFileResult read = ImportStreamList(session.streams, *options.list);
        if (!read.ok) {
            std::cerr << kProgram << (read.tooLarge ? kListTooLarge : kCannotReadList) << *options.list << "\n";
            return 1;
        }
    } else {
        const SectorBounds bounds = BoundsFromOptions(options);
        SearchResult found = options.method == 2 ? SearchForPackStartCodes(session, bounds, host)
                                                 : SearchForStartPattern(session, bounds, host);
        ListFoundStreams(found, session.streams);
        searchError = found.error;
    }
    if (stopRequested != 0) {
        std::cerr << kProgram << kStopped << "\n";
        return 130;
    }
    if (!searchError.empty()) {
        std::cerr << kProgram << searchError << "\n";
        return 1;
    }
    if (!platform::MakeDirectories(dir)) {
        std::cerr << kProgram << kCannotCreateFolder << dir << "\n";
        return 1;
    }
    fs::Volume volume = ReadDiscFiles(options.image);
    std::vector<Row> rows = NameMovies(session.streams, volume, text::kDefaultStreamPrefix);
    ProgressBar bar(rows.size());
    std::vector<Done> done;
    int64_t discBytes = 0;
    Clock::time_point start = Clock::now();
    bar.Show(0, 0, 0);
    for (const Row& row : rows) {
        if (stopRequested != 0) break;
        Done movie;
        movie.name = row.name;
        Clock::time_point began = Clock::now();
        std::string out = InFolder(dir, row.name);
        // The extracted program stream waits beside the movie under a name no movie has.
        std::string extracted = out + ".mpg";
        if (!row.valid) {
            movie.error = "the row's sector, offset or length is not a valid number";
        } else if (platform::SameFile(out, options.image) || platform::SameFile(extracted, options.image) ||
                   platform::SameFile(extracted + ".part", options.image) ||
                   platform::SameFile(out + ".part", options.image)) {
            movie.error = kMovieIsInput + out;
        } else if (CopyStream(image, row, dir, extracted, movie.error, [&](int64_t copied) {
                       bar.Show(done.size(), discBytes + std::min(copied, row.stream.length), SecondsSince(start));
                   })) {
            movie.discBytes = row.stream.length;
            movies::MovieResult result = movies::WriteMovie(extracted, out);
            movie.ok = result.ok;
            movie.error = result.error;
            movie.info = result.info;
        }
        platform::RemoveFile(extracted);
        movie.seconds = SecondsSince(began);
        discBytes += movie.discBytes;
        done.push_back(movie);
        bar.Show(done.size(), discBytes, SecondsSince(start));
    }
    bar.Clear();
    PrintSummary(done, discBytes, SecondsSince(start));
    bool failed = false;
    for (const Done& d : done) failed = failed || !d.ok;
    if (stopRequested != 0) {
        std::cerr << kProgram << kStopped << "\n";
        return 130;
    }
    if (rows.empty()) std::cerr << kProgram << kNoStreamsFound << "\n";
    return failed ? 1 : 0;
}

}  // namespace

int RunMovies(const Options& options) {
    return options.file ? MoviesFromFile(options) : MoviesFromImage(options);
}

}  // namespace reelhound::cli
