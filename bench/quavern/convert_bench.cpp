// Whole conversions through the engine, file to file, reported as MB/s of PCM input.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "quavern/engine/convert_file.h"
#include "quavern/formats/detection.h"
#include "quavern/formats/output_stream.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

namespace {

// Sends errors to stderr, so a failed setup or conversion can be seen, and ignores progress calls,
// so no window work enters the timings.
class NoServices : public quavern::UserServices {
public:
    void ShowErrorWithReason(const std::string& m, uint32_t) override { std::fprintf(stderr, "%s\n", m.c_str()); }
    void ShowError(const std::string& m) override { std::fprintf(stderr, "%s\n", m.c_str()); }
    void ShowProgressWindow(const std::string&) override {}
    void SetProgress(int) override {}
    void CloseProgressWindow() override {}
};

// Sets the path and the title together so they can't disagree. "/tmp/a/in.wav" gives the title
// "in.wav"; without a slash, npos + 1 wraps to 0 and the whole path becomes the title.
void SetPath(quavern::AudioStreamDesc& d, const std::string& path) {
    d.path = path;
    d.fileTitle = path.substr(path.rfind('/') + 1);
}

// Writes `seconds` of noise as a WAV file through the engine's own writer.
int64_t MakeWav(const std::string& path, int rate, int channels, double seconds) {
    NoServices services;
    quavern::AudioStreamDesc out{};
    SetPath(out, path);
    out.format = quavern::FMT_WAV;
    out.frequency = rate;
    out.channels = static_cast<uint16_t>(channels);
    out.bitsPerSample = 16;
    quavern::OutputStream writer;
    quavern::PlayerSettings settings;
    quavern::OpenOutputStream(writer, out, settings, services);
    // One stretch of noise is made and then written again for each second, so a ten-minute file
    // needs little memory.
    auto pcm = testsupport::Noise(rate, 1.0, channels, 7);
    // A fraction of a second is dropped. The last argument is true on the final write only: for
    // 600.0 seconds, when s is 599.
    for (int s = 0; s < static_cast<int>(seconds); ++s)
        quavern::WriteOutputStream(writer, reinterpret_cast<const uint8_t*>(pcm.data()), pcm.size() * 2,
                                   s + 1 == static_cast<int>(seconds));
    quavern::CloseOutputStream(writer);
    // Read after the writer is closed, when the file is finished. Convert uses it as the PCM bytes
    // of one iteration.
    return out.dataSize;
}

// Makes and identifies a ten-minute WAV before timing starts, so the loop measures only
// conversions of that one input. Both files lie in the temporary folder.
void Convert(benchmark::State& st, int rate, int channels, quavern::AudioFormatId target, const char* ext) {
    testsupport::TempDir dir;
    std::string in = dir.File("in.wav"), out = dir.File(std::string("out.") + ext);
    int64_t pcmBytes = MakeWav(in, rate, channels, 600.0);
    NoServices services;
    auto state = quavern::MakePlayerState();
    quavern::IdentifyInputFile(state->input, state->streams, in, "in.wav", state->settings, services);
    for (auto _ : st) {
        // Starts again from the input's description, so nothing a conversion left in the output
        // carries over. It must come before the lines below, which replace the fields that differ.
        state->output = state->input;
        SetPath(state->output, out);
        state->output.format = target;
        state->output.interleave = channels == 2 ? 0x800 : 0;
        if (target == quavern::FMT_VAG) state->output.channels = 1;  // VAG is mono: stereo input is downmixed
        if (!quavern::ConvertFile(*state, services)) st.SkipWithError("conversion failed");
    }
    // Counts input PCM whatever the target format, so the runs can be compared.
    st.SetBytesProcessed(st.iterations() * pcmBytes);
}

void BM_WavToVag_Mono44k_10min(benchmark::State& st) { Convert(st, 44100, 1, quavern::FMT_VAG, "vag"); }
void BM_WavToVag_Stereo48k_10min_Downmix(benchmark::State& st) { Convert(st, 48000, 2, quavern::FMT_VAG, "vag"); }
void BM_WavToSs2Adpcm_Stereo48k_10min(benchmark::State& st) { Convert(st, 48000, 2, quavern::FMT_SS2_ADPCM, "ss2"); }

}  // namespace

// Three iterations are fixed, as each one converts ten minutes of sound. Real time is used because
// waiting for the disk belongs to a file conversion and processor time would miss it.
BENCHMARK(BM_WavToVag_Mono44k_10min)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WavToVag_Stereo48k_10min_Downmix)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WavToSs2Adpcm_Stereo48k_10min)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_MAIN();
