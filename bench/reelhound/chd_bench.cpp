// Reading a disc image's data through the CHD reader, per hunk codec, against reading the same
// data as a plain .iso. The images are made by chdman at bench time (once, kept in
// REELHOUND_BENCH_DIR, default /tmp/reelhound-chd-bench) from REELHOUND_BENCH_CHD_MB (64) MiB of
// data mixing what discs hold: noise (as MPEG payload), zeros, text, 16-bit audio, tables.
// Bytes/s counts the 2048 user bytes of each sector read.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "media/cd_sector.h"
#include "platform/byte_source.h"
#include "reelhound/image/chd_image.h"

namespace {

using namespace reelhound;

// Images stay in this folder between runs, as chdman takes long compared with reading.
std::string BenchDir() {
    const char* dir = std::getenv("REELHOUND_BENCH_DIR");
    return dir ? dir : "/tmp/reelhound-chd-bench";
}

// At least 1: text that isn't a number reads as 0 and is raised, so the data is never empty.
int64_t BenchMegabytes() {
    const char* mb = std::getenv("REELHOUND_BENCH_CHD_MB");
    return mb ? std::max<int64_t>(1, std::atoll(mb)) : 64;
}

std::string Path(const std::string& name) { return BenchDir() + "/" + name; }

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Builds the data from 1 MiB blocks whose number modulo 5 picks the kind of content. The fixed
// seed makes the noise the same on every run, so compression results can be compared.
std::vector<uint8_t> DiscData(int64_t megabytes) {
    std::vector<uint8_t> data(static_cast<size_t>(megabytes) << 20);
    std::mt19937 random(2026);
    const std::string text = "MOVIE/OPENING.PSS;1 SYSTEM.CNF BOOT2 = cdrom0:\\SLUS_000.00;1 VER = 1.00 VMODE = NTSC ";
    for (size_t block = 0; block < data.size() >> 20; ++block) {
        uint8_t* p = data.data() + (block << 20);
        for (size_t i = 0; i < (1u << 20); ++i) {
            switch (block % 5) {
            case 0: p[i] = static_cast<uint8_t>(random()); break;
            case 1: p[i] = 0; break;
            // Steps through the text three characters at a time, and flips the lowest bit of every
            // byte in odd 2048-byte sectors, so neighbouring sectors differ.
            case 2: p[i] = static_cast<uint8_t>(text[(i * 3 + block) % text.size()] ^ ((i >> 11) & 1)); break;
            case 3: {
                // Four bytes make one stereo frame, so i / 4 is the frame number. Byte 5 is the
                // high byte of the left sample in frame 1.
                double t = static_cast<double>(i / 4) / 44100.0;
                auto sample = static_cast<uint16_t>(static_cast<int16_t>(9000 * std::sin(t * 2 * M_PI * (i % 4 < 2 ? 440 : 523))));
                p[i] = static_cast<uint8_t>(i % 2 ? sample >> 8 : sample);
                break;
            }
            // Small products from 0 to 24, with 0 in about 11 of 35 cases: uneven values that an
            // entropy coder can shorten.
            default: p[i] = static_cast<uint8_t>((random() % 7) * (random() % 5)); break;
            }
        }
    }
    return data;
}

// The plain image, a raw mode 1 .bin of the same data and its cue sheet, once.
void MakeSources() {
    // Every CHD benchmark comes through here, so the check of the files is done once per process.
    static bool made = false;
    if (made) return;
    made = true;
    std::filesystem::create_directories(BenchDir());
    int64_t size = BenchMegabytes() << 20;
    std::error_code ec;
    // With ec, a missing file gives the largest uintmax_t instead of an exception, so it never
    // matches. An .iso of the right size means the sources are used again.
    if (std::filesystem::file_size(Path("disc.iso"), ec) == static_cast<uintmax_t>(size)) return;
    std::vector<uint8_t> iso = DiscData(BenchMegabytes());
    WriteFile(Path("disc.iso"), iso);
    // Each 2048-byte sector grows to 2352 raw bytes: 64 MiB is 32768 sectors and becomes
    // 77,070,336 bytes.
    std::vector<uint8_t> bin(iso.size() / 2048 * 2352);
    for (size_t s = 0; s < iso.size() / 2048; ++s) {
        media::cd::BuildSector(media::cd::SectorKind::Mode1, static_cast<int64_t>(s), iso.data() + s * 2048,
                               bin.data() + s * 2352);
    }
    WriteFile(Path("disc.bin"), bin);
    std::string cue = "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
    WriteFile(Path("disc.cue"), std::vector<uint8_t>(cue.begin(), cue.end()));
    // The old CHDs hold the former data, and MakeChd takes any file that exists under its name, so
    // they must go when the sources change.
    for (const auto& entry : std::filesystem::directory_iterator(BenchDir())) {
        if (entry.path().extension() == ".chd") std::filesystem::remove(entry.path());
    }
}

// Returns the path of the CHD for one codec, made on first use, or an empty string when chdman
// fails. The kind and codec are in the name, so the variants don't overwrite each other: cd with
// no codec gives "cd-default.chd".
std::string MakeChd(const std::string& codecs, bool cd) {
    MakeSources();
    std::string path = Path(std::string(cd ? "cd-" : "dvd-") + (codecs.empty() ? "default" : codecs) + ".chd");
    if (!std::filesystem::exists(path)) {
        // The raw image gets hunks of 4096 bytes, two sectors of 2048 each. The CD image is made
        // from the cue sheet and so from raw sectors.
        std::string command = cd ? "chdman createcd -f -i " + Path("disc.cue") : "chdman createraw -f -hs 4096 -us 2048 -i " + Path("disc.iso");
        // Without -c chdman picks its own default codecs.
        command += " -o " + path + (codecs.empty() ? "" : " -c " + codecs) + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return "";
    }
    return path;
}

// Reads the whole image in order, 32 sectors at a time. Making the CHD is not timed, but opening
// it is, and a new reader for each iteration starts with nothing unpacked by the last.
void ReadChd(benchmark::State& state, const std::string& codecs, bool cd) {
    std::string path = MakeChd(codecs, cd);
    if (path.empty()) {
        state.SkipWithError("chdman failed (is mame-tools installed?)");
        return;
    }
    int64_t sectors = 0;
    for (auto _ : state) {
        uint32_t code = 0;
        std::string error;
        auto image = OpenChdImage(platform::FileByteSource::Open(path, code), error);
        if (!image) {
            state.SkipWithError(error.c_str());
            return;
        }
        sectors = image->SectorCount();
        // Sized by the image's own sector format, which can be larger than the 2048 bytes counted
        // below.
        std::vector<uint8_t> buffer(static_cast<size_t>(SectorBytes(image->Format())) * 32);
        for (int64_t s = 0; s < sectors; s += 32) {
            // The last batch may be short: 100 sectors are read as 32, 32, 32 and 4.
            int64_t n = std::min<int64_t>(32, sectors - s);
            if (!image->ReadSectors(s, n, buffer.data())) {
                state.SkipWithError(image->ErrorText().c_str());
                return;
            }
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * sectors * 2048);
}

// The baseline for the CHD runs: the same data in reads of the same 32 sectors, 65536 bytes, with
// the file also opened inside the timed loop.
void BM_PlainIso(benchmark::State& state) {
    MakeSources();
    std::vector<uint8_t> buffer(32 * 2048);
    int64_t size = 0;
    for (auto _ : state) {
        uint32_t code = 0;
        auto source = platform::FileByteSource::Open(Path("disc.iso"), code);
        size = source->Size();
        for (int64_t at = 0; at < size; at += static_cast<int64_t>(buffer.size())) {
            benchmark::DoNotOptimize(source->ReadAt(at, buffer.data(), buffer.size()));
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_PlainIso)->Unit(benchmark::kMillisecond);

void BM_ChdDvd(benchmark::State& state, const char* codecs) { ReadChd(state, codecs, false); }
// The string goes to chdman's -c option and into the file name; the word before it only names the
// benchmark.
BENCHMARK_CAPTURE(BM_ChdDvd, none, "none")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChdDvd, zlib, "zlib")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChdDvd, lzma, "lzma")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChdDvd, huff, "huff")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChdDvd, flac, "flac")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChdDvd, default_codecs, "")->Unit(benchmark::kMillisecond);

void BM_ChdCd(benchmark::State& state, const char* codecs) { ReadChd(state, codecs, true); }
BENCHMARK_CAPTURE(BM_ChdCd, cdzl, "cdzl")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChdCd, cdlz, "cdlz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChdCd, cdfl, "cdfl")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChdCd, default_codecs, "")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
