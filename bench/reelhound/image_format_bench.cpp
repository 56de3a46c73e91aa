// The stream search through each disc image format, in MB/s of ISO data: the same disc as .iso,
// as BIN/CUE of raw sectors, as CSO (deflate) and as ZSO (LZ4), and reading alone for each, so
// the search's cost over a compressed image can be set against its decompression.
// REELHOUND_IMAGE_BENCH_DIR names the folder for the images (/tmp), REELHOUND_IMAGE_BENCH_MB
// their size (256); images already there at that size are used again.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/reelhound/bench_host.h"
#include "bench/reelhound/bench_image.h"
#include "platform/system.h"
#include "reelhound/core/disc_session.h"
#include "reelhound/core/jobs.h"
#include "reelhound/core/session.h"
#include "reelhound/image/image_cdvd.h"
#include "reelhound/image/test/image_fixtures.h"

namespace {

using namespace reelhound;
using bench::BenchBounds;
using bench::QuietHost;

// Drops log lines but keeps their text alive, so the compiler can't remove the work of building
// them.
class NoLog : public LogSink {
public:
    void WriteLine(const std::string& line) override { benchmark::DoNotOptimize(line.data()); }
};

// Despite its name this is the start of a file name, not a folder: with the defaults the images
// become /tmp/reelhound-image-bench-256.iso and so on.
std::string Folder() {
    const char* dir = std::getenv("REELHOUND_IMAGE_BENCH_DIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/reelhound-image-bench";
}

int64_t Megabytes() {
    const char* mb = std::getenv("REELHOUND_IMAGE_BENCH_MB");
    return mb != nullptr ? std::atoll(mb) : 256;
}

// Ends the program on any failure, the closing of the file included, since a benchmark over a
// broken image would mean nothing.
void Write(const std::string& path, const fixtures::Bytes& bytes) {
    platform::File file;
    if (!file.Open(path, platform::OpenMode::CreateWrite) || !file.Write(bytes.data(), bytes.size()) || !file.Close()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// The bench disc (zeros, noise and embedded streams in equal parts) in every format.
const std::string& Image(const std::string& extension) {
    // A static's initialiser runs once, so the images are checked or made on the first call,
    // before that benchmark's timing starts. Later calls only add another extension.
    static const std::string base = [] {
        const std::string b = Folder() + "-" + std::to_string(Megabytes());
        const std::string iso = b + ".iso";
        // Only the .iso is checked; the other formats are made right after it from the same data.
        if (platform::FileSizeOf(iso) != Megabytes() << 20) {
            if (!bench::WriteBenchImage(iso, Megabytes())) std::exit(1);
            platform::File file;
            fixtures::Bytes data(static_cast<size_t>(Megabytes() << 20));
            // The .iso is read back whole, so the other formats hold exactly its bytes. This needs
            // memory for the full image and more for each converted copy.
            if (!file.Open(iso, platform::OpenMode::Read) || file.Read(data.data(), data.size()) != static_cast<int64_t>(data.size())) {
                std::exit(1);
            }
            Write(b + ".bin", fixtures::RawFromUserData(data, 1));
            // The cue sheet names the .bin without its folder, as both lie side by side.
            const std::string name = b.substr(b.find_last_of('/') + 1) + ".bin";
            const std::string cue = "FILE \"" + name + "\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n";
            Write(b + ".cue", fixtures::Bytes(cue.begin(), cue.end()));
            Write(b + ".cso", fixtures::WriteCiso(data, {}));
#ifdef REELHOUND_HAVE_LZ4
            Write(b + ".zso", fixtures::WriteCiso(data, {"ZISO", 1, 2048, 0, fixtures::BlockChoice::Lz4}));
#endif
        }
        return b;
    }();
    // One string shared by all calls: the next call changes what an earlier reference shows. The
    // benchmarks copy it into a string of their own.
    static std::string path;
    path = base + extension;
    return path;
}

// Everything is built anew in each iteration, so opening the image is part of the time and no
// session or image state helps the next pass.
void BM_Search(benchmark::State& state, const char* extension) {
    const std::string path = Image(extension);
    // 256 MiB are 131072 sectors of 2048 bytes, whatever size the sectors have in the file.
    const int64_t sectors = (Megabytes() << 20) / 2048;
    for (auto _ : state) {
        ImageCdvd image(path);
        QuietHost host;
        NoLog log;
        SystemClock clock;
        ReelhoundSession session(image, log, clock);
        // The session is used for the search alone, so the flag is set by hand beforehand.
        session.PluginInitialized = true;
        const SearchResult found = SearchForStartPattern(session, BenchBounds(sectors), host);
        // Block 2 of the image already holds a stream, so from 3 MB up an empty result can only be
        // a failure, not a fast search.
        if (found.streams.empty()) state.SkipWithError("no stream found: the image did not open");
    }
    // Counts the ISO data, not the size of the compressed or raw file, so the formats share one
    // scale.
    state.SetBytesProcessed(state.iterations() * (Megabytes() << 20));
}

// The same image without the search: the gap between this and BM_Search is what searching costs on
// top of reading and unpacking.
void BM_ReadOnly(benchmark::State& state, const char* extension) {
    const std::string path = Image(extension);
    for (auto _ : state) {
        ImageCdvd image(path);
        if (image.Open() != 0) state.SkipWithError(image.ErrorText().c_str());
        uint64_t sum = 0;
        for (int64_t s = 0; s < image.SectorCount(); ++s) {
            image.ReadTrack(static_cast<uint32_t>(s), kCdvdModeUserData);
            // Takes one byte of each sector, at a moving position, so the data read is really used
            // while the sum costs almost nothing.
            sum += image.GetBuffer()[s % 2048];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * (Megabytes() << 20));
}

BENCHMARK_CAPTURE(BM_Search, iso, ".iso")->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK_CAPTURE(BM_Search, bin_cue, ".cue")->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK_CAPTURE(BM_Search, cso, ".cso")->Unit(benchmark::kMillisecond)->MinTime(1);
#ifdef REELHOUND_HAVE_LZ4
// Built only with LZ4, under the same condition as the writing of the .zso above; otherwise there
// would be no file to open.
BENCHMARK_CAPTURE(BM_Search, zso, ".zso")->Unit(benchmark::kMillisecond)->MinTime(1);
#endif
BENCHMARK_CAPTURE(BM_ReadOnly, iso, ".iso")->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK_CAPTURE(BM_ReadOnly, bin_cue, ".cue")->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK_CAPTURE(BM_ReadOnly, cso, ".cso")->Unit(benchmark::kMillisecond)->MinTime(1);
#ifdef REELHOUND_HAVE_LZ4
BENCHMARK_CAPTURE(BM_ReadOnly, zso, ".zso")->Unit(benchmark::kMillisecond)->MinTime(1);
#endif

}  // namespace

BENCHMARK_MAIN();
