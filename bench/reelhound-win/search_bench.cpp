// The start-pattern search (the window's method 1) over one disc image, twice in one process under Wine: through the engine's own
// image backend, and as Reelhound.exe runs it, through reader.dll, the image plugin and the
// window's per-sector yield. Prints both speeds and their ratio.
//
// Usage (from a folder holding this program, reader.dll and ReelhoundImage.dll):
//   rhwin_search_bench.exe IMAGE [ROUNDS]

#include <windows.h>
#undef Yield

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "reelhound/core/jobs.h"
#include "reelhound/core/session.h"
#include "reelhound/image/image_cdvd.h"
#include "reelhound/win/message_pump.h"
#include "reelhound/win/reader_binding.h"

namespace {

// Drops the log, so that writing it costs neither of the two searches anything.
class NullSink : public reelhound::LogSink {
public:
    void WriteLine(const std::string&) override {}
};

// One host serves both searches, and pump decides whether the window's yield is part of the cost.
// Messages go to stderr and are answered No, so the bench never waits for a user.
class BenchHost : public reelhound::JobEvents {
public:
    explicit BenchHost(bool pump) : pump_(pump) {}
    void SetCaption(const std::string&) override {}
    void SetBusy(bool) override {}
    // Without pump this is an empty call, which leaves the engine's own speed; with it, each call
    // does the yield work of the window program.
    void Yield() override {
        if (pump_) yield_();
    }
    reelhound::MessageAnswer ShowMessage(const std::string& text, const std::string&, reelhound::MessageButtons,
                                         reelhound::MessageIcon) override {
        std::fprintf(stderr, "%s\n", text.c_str());
        return reelhound::MessageAnswer::No;
    }

private:
    bool pump_;
    rhwin::SectorYield yield_;
};

// The result of one search. The stream count is kept to check that both ways found as much.
struct Run {
    double seconds = 0;
    double bytes = 0;
    size_t streams = 0;
};

// Times one search with a session, host and sink of its own, so only the cdvd passed in can carry
// state from one round to the next.
Run Search(reelhound::Cdvd& cdvd, bool pump) {
    NullSink sink;
    BenchHost host(pump);
    reelhound::SystemClock clock;
    reelhound::ReelhoundSession session(cdvd, sink, clock);
    // No earlier job runs on this session here, so the flag is set by hand.
    session.PluginInitialized = true;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    reelhound::SectorBounds fromVolume;  // the last sector from the volume descriptor
    const reelhound::SearchResult found = reelhound::SearchForStartPattern(session, fromVolume, host);
    QueryPerformanceCounter(&end);
    Run run;
    // Counter ticks over ticks per second: 25,000,000 ticks at 10,000,000 per second are 2.5 s.
    run.seconds = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    // Read after the search, since the bounds were left to the volume descriptor. 350,000 sectors
    // of 2048 bytes count as 716.8 MB.
    run.bytes = static_cast<double>(session.LastSector) * 2048.0;
    run.streams = found.streams.size();
    return run;
}

double MegabytesPerSecond(const Run& run) { return run.bytes / run.seconds / 1e6; }

// The folder of the running program without a final separator: "C:\bench\a.exe" gives "C:\bench".
// Callers add the backslash themselves.
std::string OwnFolder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string self(path, length);
    return self.substr(0, self.find_last_of("\\/"));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: rhwin_search_bench IMAGE [ROUNDS]\n");
        return 2;
    }
    const std::string image = argv[1];
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string folder = OwnFolder();
    // Written before the plugin is loaded, and names the same image the direct backend opens. The
    // full path matters: Windows looks for a bare .ini name in its own folder.
    if (!WritePrivateProfileStringA("Image", "File", image.c_str(), (folder + "\\ReelhoundImage.ini").c_str())) {
        std::fprintf(stderr, "cannot write ReelhoundImage.ini beside the program\n");
        return 1;
    }
    // A window, so the thread has the message queue the program's yield works on.
    HWND window = CreateWindowExA(0, "Static", "bench", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);

    rhwin::ReaderDll reader;
    std::string problem;
    // The order counts: reader.dll first, then the plugin through it, then its start. WrapLoad
    // reports failure with 0, but Init reports success with 0.
    if (!reader.Load(folder, problem) || reader.WrapLoad("ReelhoundImage.dll") == 0 || reader.Init() != 0) {
        std::fprintf(stderr, "cannot bind the image plugin: %s\n", problem.c_str());
        return 1;
    }
    rhwin::ReaderCdvd viaReader(reader);

    Run best[2];
    for (int round = 0; round < rounds; ++round) {
        reelhound::ImageCdvd direct(image);
        // The braces fix the order: the direct search runs first, then the one through the reader.
        // The direct image is opened anew each round, while the reader stays bound throughout.
        const Run runs[2] = {Search(direct, false), Search(viaReader, true)};
        for (int i = 0; i < 2; ++i) {
            // Speeds are compared only if both searches found the same number of streams.
            if (runs[i].streams != runs[0].streams) {
                std::fprintf(stderr, "the two searches found different streams\n");
                return 1;
            }
            // Each way keeps its own fastest round, the one least disturbed by other work on the
            // machine; the two may come from different rounds.
            if (round == 0 || runs[i].seconds < best[i].seconds) best[i] = runs[i];
        }
    }
    reader.Shutdown();
    DestroyWindow(window);
    std::printf("image: %s, %.0f MB searched, %zu streams, best of %d rounds\n", image.c_str(), best[0].bytes / 1e6,
                best[0].streams, rounds);
    std::printf("engine image backend:                     %8.1f MB/s\n", MegabytesPerSecond(best[0]));
    std::printf("reader.dll + image plugin + yield:        %8.1f MB/s\n", MegabytesPerSecond(best[1]));
    // Above 1 the reader's way is slower: 400 MB/s against 250 MB/s prints 1.60.
    std::printf("slowdown (backend speed / Reelhound speed): %.2f\n", MegabytesPerSecond(best[0]) / MegabytesPerSecond(best[1]));
    return 0;
}
