// Searching a cached disc image through the image backend, the skipping machine against the
// byte-at-a-time one, and the share of the per-sector frame (progress check and yield).
// REELHOUND_BENCH_IMAGE names the image (made when missing), REELHOUND_BENCH_MB its size (1024).
// REELHOUND_BENCH_MPEG_IMAGE names an FMV-dense image (default /tmp/reelhound-bench-mpeg.iso, made
// by make_mpeg_image.sh; its benchmarks are skipped when it is missing): the whole search over it,
// and both machines alone over up to 256 MiB of it held in memory.
// With --write-image PATH MB the program only writes an image (for search_vs_cat.sh).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/reelhound/bench_host.h"
#include "bench/reelhound/bench_image.h"
#include "platform/system.h"
#include "reelhound/core/disc_session.h"
#include "reelhound/core/jobs.h"
#include "reelhound/core/session.h"
#include "reelhound/image/image_cdvd.h"

namespace {

using namespace reelhound;
using bench::BenchBounds;
using bench::QuietHost;

// Log that keeps its lines in memory so two runs can be compared. The first 11 characters of each
// line are cut off and play no part in the comparison; a line shorter than that would make substr
// throw, one of exactly 11 is kept as an empty string.
class KeepLog : public LogSink {
public:
    void WriteLine(const std::string& line) override { lines.push_back(line.substr(11)); }
    std::vector<std::string> lines;
};

std::string ImagePath() {
    const char* path = std::getenv("REELHOUND_BENCH_IMAGE");
    return path != nullptr ? path : "/tmp/reelhound-bench.iso";
}

// The size is in units of 2^20 bytes, as every caller shifts it by 20: the default 1024 gives
// 1073741824 bytes, or 524288 sectors of 2048. Text that is not a number reads as 0.
int64_t ImageMegabytes() {
    const char* mb = std::getenv("REELHOUND_BENCH_MB");
    return mb != nullptr ? std::atoll(mb) : 1024;
}

// Makes sure of the image on the first call and returns the same path from then on. Callers rely
// on the file having exactly the size ImageMegabytes() asks for.
const std::string& Image() {
    static const std::string path = [] {
        std::string p = ImagePath();
        // Size alone decides whether an existing file is reused, so changing REELHOUND_BENCH_MB
        // makes the image at the same path be written anew.
        if (platform::FileSizeOf(p) != ImageMegabytes() << 20 && !bench::WriteBenchImage(p, ImageMegabytes())) {
            std::fprintf(stderr, "cannot write %s\n", p.c_str());
            std::exit(1);
        }
        return p;
    }();
    return path;
}

std::string MpegImage() {
    const char* path = std::getenv("REELHOUND_BENCH_MPEG_IMAGE");
    return path != nullptr ? path : "/tmp/reelhound-bench-mpeg.iso";
}

// Whole sectors only, a partial one at the end is dropped. A result of 0 or less means there is
// nothing to search.
int64_t MpegSectors() { return platform::FileSizeOf(MpegImage()) / 2048; }

// What two searches must have in common to count as equal: the log lines and one text row per
// stream found.
struct SearchTrace {
    std::vector<std::string> log;
    std::vector<std::string> rows;
};

// Runs one complete search with its own image, log and session, so nothing carries over from one
// run to the next and two traces differ only through the machine or method chosen.
SearchTrace Search(bool reference, bool methodTwo, const std::string& path, int64_t sectors) {
    ImageCdvd image(path);
    QuietHost host;
    KeepLog log;
    SystemClock clock;
    ReelhoundSession session(image, log, clock);
    // Set by hand, as no start-up code runs here before the search.
    session.PluginInitialized = true;
    // Picks the machine: true for the byte-at-a-time one, false for the skipping one.
    session.referenceScan = reference;
    const SearchResult found = methodTwo ? SearchForPackStartCodes(session, BenchBounds(sectors), host)
                                         : SearchForStartPattern(session, BenchBounds(sectors), host);
    SearchTrace result;
    result.log = std::move(log.lines);
    for (const FoundStream& stream : found.streams) {
        // A stream without a length gets "?", so a machine that finds the length and one that does
        // not give different rows.
        result.rows.push_back(StreamRowKey(stream.sector, stream.offset) + "," +
                              (stream.length ? std::to_string(*stream.length) : std::string("?")));
    }
    return result;
}

// Both machines must agree before any figure counts.
void CheckSameResults() {
    // The library may call a benchmark function several times while it settles the iteration
    // count; the flag keeps the four searches below to one round per process.
    static bool checked = false;
    if (checked) return;
    checked = true;
    for (bool methodTwo : {false, true}) {
        const int64_t sectors = (ImageMegabytes() << 20) / 2048;
        SearchTrace fast = Search(false, methodTwo, Image(), sectors);
        SearchTrace reference = Search(true, methodTwo, Image(), sectors);
        // Empty rows fail too: two machines that both find nothing would agree without proving
        // anything.
        if (fast.log != reference.log || fast.rows != reference.rows || fast.rows.empty()) {
            std::fprintf(stderr, "the machines disagree (method %d)\n", methodTwo ? 2 : 1);
            std::exit(1);
        }
    }
}

void BM_Search(benchmark::State& state, bool reference, bool methodTwo) {
    // Stays outside the timed loop, so neither making the image nor the comparison enters the
    // figure.
    CheckSameResults();
    for (auto _ : state) {
        SearchTrace result = Search(reference, methodTwo, Image(), (ImageMegabytes() << 20) / 2048);
        benchmark::DoNotOptimize(result.rows.data());
    }
    state.SetBytesProcessed(state.iterations() * (ImageMegabytes() << 20));
}

// The whole search job over the FMV-dense image, timed with the skipping machine once both
// machines gave the same log and rows over it.
void BM_SearchMpeg(benchmark::State& state, bool methodTwo) {
    const int64_t sectors = MpegSectors();
    if (sectors <= 0) {
        state.SkipWithError("no MPEG image: make it with bench/reelhound/make_mpeg_image.sh");
        return;
    }
    // One flag per method, indexed by the bool (false is 0, true is 1), since each method is
    // registered as a benchmark of its own and needs its own comparison.
    static bool checked[2] = {false, false};
    if (!checked[methodTwo]) {
        checked[methodTwo] = true;
        SearchTrace fast = Search(false, methodTwo, MpegImage(), sectors);
        SearchTrace reference = Search(true, methodTwo, MpegImage(), sectors);
        if (fast.log != reference.log || fast.rows != reference.rows || fast.rows.empty()) {
            std::fprintf(stderr, "the machines disagree on the MPEG image (method %d)\n", methodTwo ? 2 : 1);
            std::exit(1);
        }
    }
    for (auto _ : state) {
        SearchTrace result = Search(false, methodTwo, MpegImage(), sectors);
        benchmark::DoNotOptimize(result.rows.data());
    }
    state.SetBytesProcessed(state.iterations() * sectors * 2048);
}

// Gives the machines a listener that does next to nothing, so the time measured is the scan and
// the calls it makes.
class CountEvents : public ScanListener {
public:
    void OnScanEvent(const ScanEvent&) override { ++events; }
    int64_t events = 0;
};

// Up to 256 MiB of an image in memory; empty when the image is missing.
std::vector<uint8_t> LoadHead(const std::string& path) {
    // 131072 sectors of 2048 bytes are 256 MiB. A file of 3000000 bytes gives 1464 sectors and
    // leaves out its last 1728 bytes.
    const int64_t sectors = std::min<int64_t>(platform::FileSizeOf(path) / 2048, 131072);
    if (sectors <= 0) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(sectors) * 2048);
    platform::File file;
    if (!file.Open(path, platform::OpenMode::Read)) return {};
    // A read may return less than asked for, so it goes on from where the last one ended. An error
    // or an early end gives an empty result, never a partly filled one.
    for (size_t done = 0; done < bytes.size();) {
        const int64_t got = file.Read(bytes.data() + done, bytes.size() - done);
        if (got <= 0) return {};
        done += static_cast<size_t>(got);
    }
    return bytes;
}

// The values index the discs array in BM_Machine, so the order here and there must match.
enum class Kind { Mpeg, Random, Zeros };

// One machine alone over sectors in memory, driven as the job drives it (the sector before scanned
// again when a failed match began there), with no reads, copies or frame around it. The random and
// zero images are search_vs_cat.sh's (/tmp/reelhound-bench-random.iso, -zeros.iso).
void BM_Machine(benchmark::State& state, Kind kind, bool reference, bool methodTwo) {
    // The first call loads all three images, whichever kind it was asked for, and they stay in
    // memory until the program ends: up to 768 MiB.
    static const std::vector<uint8_t> discs[3] = {LoadHead(MpegImage()), LoadHead("/tmp/reelhound-bench-random.iso"),
                                                  LoadHead("/tmp/reelhound-bench-zeros.iso")};
    const std::vector<uint8_t>& disc = discs[static_cast<int>(kind)];
    if (disc.empty()) {
        state.SkipWithError("no image: make it with search_vs_cat.sh or make_mpeg_image.sh");
        return;
    }
    auto scan = reference ? ScanSectorReference : ScanSectorFast;
    const SearchKind method = methodTwo ? SearchKind::AnyPackStartCode : SearchKind::WholeStartPattern;
    const auto sectors = static_cast<int32_t>(disc.size() / 2048);
    for (auto _ : state) {
        // Fresh for each pass but kept from sector to sector, which lets a match run across a
        // sector's edge.
        ScanState scanState;
        CountEvents listener;
        for (int32_t current = 0; current < sectors; ++current) {
            int32_t start = 0;
            for (;;) {
                // Say a match that began in sector 4 fails in sector 5: current drops to 4 and the
                // scan restarts there at resumeOffset. When that is done the outer loop moves to
                // sector 5 again, now from byte 0. Stepping back needs a sector before, so sector
                // 0 must not ask for it.
                ScanOutcome outcome = scan(method, scanState, disc.data() + static_cast<size_t>(current) * 2048,
                                           current, start, listener);
                if (!outcome.resumeInPreviousSector) break;
                --current;
                start = outcome.resumeOffset;
            }
        }
        benchmark::DoNotOptimize(listener.events);
        benchmark::DoNotOptimize(scanState.streamLength);
    }
    // Counts each sector once per pass, even if a failed match had it scanned again.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(disc.size()));
}

// Reading every sector through the backend into the sector buffer, without scanning.
void BM_ReadOnly(benchmark::State& state) {
    for (auto _ : state) {
        // Opening and closing are timed as well, but once per pass, spread over all its sectors.
        ImageCdvd image(Image());
        image.Open();
        uint8_t buffer[2048];
        int64_t sectors = image.SectorCount();
        for (int64_t s = 0; s < sectors; ++s) {
            image.ReadTrack(static_cast<uint32_t>(s), kCdvdModeUserData);
            std::memcpy(buffer, image.GetBuffer(), sizeof buffer);
            benchmark::DoNotOptimize(buffer);
        }
        image.Close();
    }
    state.SetBytesProcessed(state.iterations() * (ImageMegabytes() << 20));
}

// The per-sector frame alone: progress check against the clock and the yield, once per sector.
void BM_FrameOnly(benchmark::State& state) {
    ImageCdvd image(Image());
    int64_t sectors = (ImageMegabytes() << 20) / 2048;
    QuietHost host;
    KeepLog log;
    SystemClock clock;
    ReelhoundSession session(image, log, clock);
    // No search runs here to set the bounds, so the last sector is given by hand.
    session.LastSector = static_cast<int32_t>(sectors);
    for (auto _ : state) {
        // Restarts the progress for each pass, as the sector numbers begin at 0 again.
        StartProgress(session);
        for (int64_t s = 0; s < sectors; ++s) {
            ProgressCheck(session, host, s, 2.0, [&](const std::string& p, const std::string& v) { return p + v; });
            host.Yield();
            benchmark::DoNotOptimize(session.KeepRunning);
        }
    }
    // Nothing is read here; the bytes are those the sectors would hold, which puts the rate on the
    // same scale as BM_Search and BM_ReadOnly.
    state.SetBytesProcessed(state.iterations() * (ImageMegabytes() << 20));
}

// The arguments after the name are reference, then methodTwo.
BENCHMARK_CAPTURE(BM_Search, method1_skipping, false, false)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_Search, method1_byte_at_a_time, true, false)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_Search, method2_skipping, false, true)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_Search, method2_byte_at_a_time, true, true)->Unit(benchmark::kMillisecond)->MinTime(2);
// Only methodTwo is passed: the byte-at-a-time machine serves for the comparison here and is not
// timed.
BENCHMARK_CAPTURE(BM_SearchMpeg, method1_skipping, false)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_SearchMpeg, method2_skipping, true)->Unit(benchmark::kMillisecond)->MinTime(2);
// The arguments after the name are the kind of image, reference, then methodTwo; each kind is run
// with all four pairings.
BENCHMARK_CAPTURE(BM_Machine, mpeg_method1_skipping, Kind::Mpeg, false, false)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);
BENCHMARK_CAPTURE(BM_Machine, mpeg_method1_byte_at_a_time, Kind::Mpeg, true, false)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);
BENCHMARK_CAPTURE(BM_Machine, mpeg_method2_skipping, Kind::Mpeg, false, true)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);
BENCHMARK_CAPTURE(BM_Machine, mpeg_method2_byte_at_a_time, Kind::Mpeg, true, true)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);
BENCHMARK_CAPTURE(BM_Machine, random_method1_skipping, Kind::Random, false, false)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);
BENCHMARK_CAPTURE(BM_Machine, random_method1_byte_at_a_time, Kind::Random, true, false)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);
BENCHMARK_CAPTURE(BM_Machine, random_method2_skipping, Kind::Random, false, true)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);
BENCHMARK_CAPTURE(BM_Machine, random_method2_byte_at_a_time, Kind::Random, true, true)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);
BENCHMARK_CAPTURE(BM_Machine, zeros_method1_skipping, Kind::Zeros, false, false)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);
BENCHMARK_CAPTURE(BM_Machine, zeros_method1_byte_at_a_time, Kind::Zeros, true, false)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);
BENCHMARK_CAPTURE(BM_Machine, zeros_method2_skipping, Kind::Zeros, false, true)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);
BENCHMARK_CAPTURE(BM_Machine, zeros_method2_byte_at_a_time, Kind::Zeros, true, true)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);
BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_FrameOnly)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    // Handled before the library sees the arguments, and only with exactly a path and a size after
    // the switch. The exit code tells the calling script whether the image was written.
    if (argc == 4 && std::strcmp(argv[1], "--write-image") == 0) {
        return bench::WriteBenchImage(argv[2], std::atoll(argv[3])) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
