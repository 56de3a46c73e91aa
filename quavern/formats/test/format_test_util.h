#pragma once
// Small helpers for the format tests: descriptors with paths, files from bytes and PCM, and
// whole-stream reads through the engine's reader and writer.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quavern/formats/input_stream.h"
#include "quavern/formats/output_stream.h"
#include "quavern/formats/show_status.h"
#include "quavern/formats/test/recording_services.h"

namespace quavern::test {

// The fixtures of another encoder lie in the shared folder beside the repository ("" if not).
inline std::string ThirdPartyFolder() {
    const char* source = std::getenv("TOOLKIT_SOURCE_DIR");
    if (!source) return {};
    for (const char* up : {"/../shared/fixtures/third-party", "/../../shared/fixtures/third-party"}) {
        std::filesystem::path p = std::string(source) + up;
        std::error_code ec;
        if (std::filesystem::exists(p / "stereo_48k.wav", ec)) return p.string();
    }
    return {};
}

inline void SetPath(AudioStreamDesc& d, const std::string& path) {
    d.path = path;
    size_t cut = path.find_last_of("/\\");
    d.fileTitle = path.substr(cut == std::string::npos ? 0 : cut + 1);
}

inline AudioStreamDesc Desc(AudioFormatId format, int32_t frequency, uint16_t channels, uint32_t interleave,
                            const std::string& path = {}) {
    AudioStreamDesc d{};
    d.format = format;
    d.frequency = frequency;
    d.channels = channels;
    d.bitsPerSample = 16;
    d.interleave = interleave;
    if (!path.empty()) SetPath(d, path);
    return d;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> AsBytes(const std::vector<int16_t>& pcm) {
    std::vector<uint8_t> b(pcm.size() * 2);
    if (!b.empty()) std::memcpy(b.data(), pcm.data(), b.size());  // an empty vector's data() may be null
    return b;
}

inline std::vector<int16_t> AsSamples(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> s(bytes.size() / 2);
    if (!s.empty()) std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

// Writes pcm through the engine's writer in portions of `portion` bytes.
inline bool WriteStream(AudioStreamDesc& out, const std::vector<uint8_t>& pcm, size_t portion,
                        RecordingServices& services, uint32_t extendedFlags = 1) {
    PlayerSettings settings;
    settings.ExtendedFlags = extendedFlags;
    OutputStream writer;
    if (!OpenOutputStream(writer, out, settings, services)) return false;
    size_t done = 0;
    bool ok = true;
    do {
        size_t n = std::min(portion, pcm.size() - done);
        ok = WriteOutputStream(writer, pcm.data() + done, n, done + n == pcm.size()) && ok;
        done += n;
    } while (done < pcm.size());
    return CloseOutputStream(writer) && ok;
}

// Reads the whole stream in requests of `portion` bytes; end (if given) gets where the reader stopped.
inline std::vector<uint8_t> ReadStream(const AudioStreamDesc& in, size_t portion, RecordingServices& services,
                                       std::vector<size_t>* counts = nullptr, ReadCursor* end = nullptr) {
    InputStream reader;
    std::vector<uint8_t> all;
    if (!ShowStatus(OpenInputStream(reader, in), services)) return all;
    std::vector<uint8_t> buffer(portion);
    for (int guard = 0; !InputStreamFinished(reader) && guard < 10000000; ++guard) {
        size_t n = ReadInputStream(reader, buffer.data(), portion);
        if (reader.failed) ShowStatus(reader.status, services);
        if (counts) counts->push_back(n);
        all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    }
    if (end) *end = reader.cursor;
    CloseInputStream(reader);
    return all;
}

}  // namespace quavern::test
