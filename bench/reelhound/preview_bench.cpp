// The window's preview of a stream, the parts a selection change waits for: the whole preview of a
// 640x448 MPEG-2 program stream held in memory (head walk, first-picture decode, tail walk), the
// conversion to RGB and the area-averaging scale into the 370x86 picture part of the area.
// REELHOUND_BENCH_PREVIEW names the stream (made by ffmpeg when missing; default
// /tmp/reelhound-bench-preview.mpg).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "reelhound/preview/stream_preview.h"

namespace {

using namespace reelhound::preview;

const std::vector<uint8_t>& Stream() {
    static const std::vector<uint8_t> bytes = [] {
        const char* named = std::getenv("REELHOUND_BENCH_PREVIEW");
        const std::string path = named ? named : "/tmp/reelhound-bench-preview.mpg";
        std::ifstream probe(path, std::ios::binary);
        if (!probe) {
            const std::string command =
                "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=640x448:rate=25:duration=30,noise=alls=20:allf=t "
                "-c:v mpeg2video -b:v 6M -maxrate 8M -bufsize 1835k -g 15 -bf 2 -aspect 4:3 -f vob '" + path + "'";
            if (std::system(command.c_str()) != 0) std::fprintf(stderr, "ffmpeg could not make %s\n", path.c_str());
        }
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

StreamPreview PreviewOf(const std::vector<uint8_t>& bytes) {
    return MakePreview(
        [&bytes](int64_t offset, uint8_t* out, size_t size) -> int64_t {
            if (offset < 0 || offset > static_cast<int64_t>(bytes.size())) return -1;
            const size_t n = std::min(size, bytes.size() - static_cast<size_t>(offset));
            std::memcpy(out, bytes.data() + offset, n);
            return static_cast<int64_t>(n);
        },
        static_cast<int64_t>(bytes.size()));
}

void BM_WholePreview(benchmark::State& state) {
    const auto& bytes = Stream();
    int64_t read = 0;
    for (auto _ : state) {
        const StreamPreview preview = PreviewOf(bytes);
        if (!preview.ok) state.SkipWithError(preview.problem.c_str());
        read = preview.bytesRead;
        benchmark::DoNotOptimize(preview.picture.y.data());
    }
    state.counters["stream_MB"] = static_cast<double>(bytes.size()) / 1e6;
    state.counters["read_KB"] = static_cast<double>(read) / 1e3;
}
BENCHMARK(BM_WholePreview)->Unit(benchmark::kMillisecond);

void BM_RgbAndLetterbox(benchmark::State& state) {
    const StreamPreview preview = PreviewOf(Stream());
    if (!preview.ok) {
        state.SkipWithError(preview.problem.c_str());
        return;
    }
    for (auto _ : state) {
        const RgbImage shown = Letterbox(YuvToRgb(preview.picture), preview.picture.displayAspect, 370, 86);
        benchmark::DoNotOptimize(shown.rgb.data());
    }
}
BENCHMARK(BM_RgbAndLetterbox)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
