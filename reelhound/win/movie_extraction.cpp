#include "reelhound/win/movie_extraction.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "reelhound/core/jobs.h"
#include "reelhound/core/messages.h"
#include "reelhound/fs/stream_names.h"
#include "reelhound/movies/movie_file.h"
#include "reelhound/win/disc_names.h"
#include "reelhound/win/save_path.h"
#include "reelhound/win/texts.h"

namespace rhwin {

using namespace reelhound;

namespace {

// The copied program stream becomes the movie on a thread of its own while the window goes on
// handling its messages; Stop takes effect after the movie, which is written whole or not at all.
class MovieConverter : public StreamConverter {
public:
    MovieConverter(ReelhoundSession& session, WindowHost& host) : session_(session), host_(host) {}

    // Beside the movie, under a name no movie has, as the command line keeps it.
    std::string CopyPath(const std::string& name) override { return name + ".mpg"; }

    bool Convert(const std::string& copied, const std::string& name, std::string& why) override {
        movies::MovieResult result;
        std::atomic<bool> done {false};
        std::thread worker([&] {
            result = movies::WriteMovie(copied, name);
            done = true;
        });
        while (!done) {
            host_.Yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        worker.join();
        if (!result.ok) {
            why = result.error;
            return false;
        }
        for (const std::string& left : result.info.leftOut) LogPrint(session_, text::kMovieLeftOut + left);
        return true;
    }

private:
    ReelhoundSession& session_;
    WindowHost& host_;
};

}  // namespace

void ExtractCheckedMovies(ReelhoundSession& session, WindowHost& host) {
    if (!session.PluginInitialized) return;
    WindowJobEvents events(session, host);
    const std::string typed = host.DestinationPathText();
    const DestinationParts parts = SplitDestination(typed);
    ExtractRequest request;
    request.destination = typed;
    for (const StreamRow& row : session.streams.Rows()) request.streams.push_back(RowToCopy(row));
    // A path the destination check refuses is refused before the disc is read.
    if (parts.valid) {
        // Read whether or not the list shows names: the movies are named after the files all the same.
        host.ReadingDiscFiles(true);
        const fs::Volume files = ReadDiscVolume(session.cdvd);
        host.ReadingDiscFiles(false);
        const bool blank = parts.prefix.find_first_not_of(' ') == std::string::npos;
        const auto names = fs::NameMoviesAfterFiles(session.streams, files,
                                                    blank ? reelhound::text::kDefaultStreamPrefix : parts.prefix);
        const std::string folder = typed.substr(0, parts.directory.size() + 1);
        for (size_t i = 0; i < names.size(); ++i) request.streams[i].path = folder + names[i].name;
    }
    MovieConverter converter(session, host);
    request.converter = &converter;
    const ExtractResult result = ExtractStreams(session, request, events);
    if (result.copied > 0) host.FilesSaved(FolderOfDestination(session.DestinationBase));
    const std::string box = session.tellOutcome ? FailureBoxText(result) : "";
    if (!box.empty()) host.ShowMessage(box, text::kProgramName, MessageButtons::Ok, MessageIcon::Error);
}

}  // namespace rhwin
