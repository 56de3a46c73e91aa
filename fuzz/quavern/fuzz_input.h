#pragma once
// What every Quavern fuzz target needs: user services that stay quiet but remember whether an
// error was shown, the input held as a memory file (for the reader, which opens a descriptor's
// path) and as a byte source (for the parsers), and a full read of a parsed stream.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "platform/memory_files.h"
#include "quavern/formats/audio_stream_desc.h"
#include "quavern/formats/format_table.h"
#include "quavern/formats/header_formats.h"
#include "quavern/formats/input_stream.h"
#include "quavern/formats/user_services.h"

namespace quavern::fuzz {

class QuietServices : public UserServices {
public:
    void ShowErrorWithReason(const std::string&, uint32_t) override { ++errors; }
    void ShowError(const std::string&) override { ++errors; }
    void ShowProgressWindow(const std::string&) override {}
    void SetProgress(int) override {}
    void CloseProgressWindow() override {}

    int errors = 0;
};

// The input as a file of the memory store, removed again when the run of one input ends.
class MemoryInput {
public:
    MemoryInput(const std::string& title, const uint8_t* data, size_t size)
        : title_(title), path_(std::string(platform::kMemoryPrefix) + title), source_(data, size) {
        platform::MemoryFiles::Put(path_, std::vector<uint8_t>(data, data + size));
    }
    ~MemoryInput() { platform::MemoryFiles::Remove(path_); }
    MemoryInput(const MemoryInput&) = delete;
    MemoryInput& operator=(const MemoryInput&) = delete;

    const std::string& Path() const { return path_; }
    platform::MemoryByteSource& Source() { return source_; }
    const std::string& Title() const { return title_; }
    // A descriptor naming this file, as identification starts one.
    AudioStreamDesc Desc() const {
        AudioStreamDesc desc{};
        desc.path = path_;
        desc.fileTitle = title_;
        return desc;
    }

private:
    std::string title_;
    std::string path_;
    platform::MemoryByteSource source_;
};

// The input with a magic word put in place, so a parser is reached without the fuzzer finding it.
inline std::vector<uint8_t> WithTag(const uint8_t* data, size_t size, size_t at, const char* tag) {
    std::vector<uint8_t> bytes(data, data + size);
    const size_t length = std::strlen(tag);
    if (bytes.size() >= at + length) std::memcpy(bytes.data() + at, tag, length);
    return bytes;
}

// The first kHeaderProbeSize bytes, zero beyond the end, as identification hands them to a parser.
inline void Probe(const std::vector<uint8_t>& bytes, uint8_t (&head)[kHeaderProbeSize]) {
    std::memset(head, 0, sizeof head);
    if (!bytes.empty()) std::memcpy(head, bytes.data(), bytes.size() < sizeof head ? bytes.size() : sizeof head);
}

// Chunks larger than this (two channels of a 64 KiB interleave) hold nothing of an input but its
// bytes and zeros after them: decoding megabytes of zeros per input would slow a run tenfold and
// reach nothing new. Such streams are opened and closed here; reading the largest interleave whole
// is a unit test of the reader.
inline constexpr size_t kLargestWholeChunk = 2 * 65536;

// Reads the whole stream as playback does, then (ADPCM) block by block as a copy does. A read
// may come up short only as the stream ends, and an opened stream must end.
inline void ReadWholeStream(AudioStreamDesc desc) {
    static uint8_t buffer[4096];
    static std::vector<uint8_t> blocks;
    {
        InputStream reader;
        if (!OpenInputStream(reader, desc).ok()) return;
        if (reader.fileChunk.size() > kLargestWholeChunk) return;
        int shortReads = 0;
        while (!InputStreamFinished(reader)) {
            const size_t got = ReadInputStream(reader, buffer, sizeof buffer);
            if (got > sizeof buffer) __builtin_trap();
            if (got < sizeof buffer && ++shortReads > 2) __builtin_trap();
        }
        CloseInputStream(reader);
    }
    if (!IsAdpcmFormat(desc.format)) return;
    InputStream reader;
    if (!OpenInputStream(reader, desc).ok()) return;
    if (blocks.size() < reader.fileChunk.size()) blocks.resize(reader.fileChunk.size());
    int empty = 0;
    while (!InputStreamFinished(reader)) {
        if (ReadInputBlocks(reader, blocks.data()) == 0 && ++empty > 2) __builtin_trap();
    }
    CloseInputStream(reader);
}

}  // namespace quavern::fuzz
