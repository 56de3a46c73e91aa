// Arbitrary bytes as an input file: identification, then a full read of the chosen stream.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "quavern/formats/detection.h"
#include "quavern/formats/input_stream.h"

namespace {

class QuietServices : public quavern::UserServices {
public:
    void ShowErrorWithReason(const std::string&, uint32_t) override {}
    void ShowError(const std::string&) override {}
    void ShowProgressWindow(const std::string&) override {}
    void SetProgress(int) override {}
    void CloseProgressWindow() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the name, so the extension-driven archive scans are reached too.
    static const char* kTitles[] = {"in.raw", "in.vas", "in.stz", "in.VAS"};
    std::string title = kTitles[size ? data[0] % 4 : 0];
    std::string dir = "/tmp/quavern-fuzz-" + std::to_string(getpid());
    std::string path = dir + "/" + title;
    static bool made = false;
    if (!made) {
        mkdir(dir.c_str(), 0700);
        made = true;
    }
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    QuietServices services;
    quavern::PlayerSettings settings;
    auto list = std::make_unique<quavern::StreamList>();
    quavern::AudioStreamDesc input{};
    if (quavern::IdentifyInputFile(input, *list, path, title, settings, services)) {
        for (int s = 0; s < (list->count ? list->count : 1) && s < 4; ++s) {
            if (list->count) input = list->streams[s];
            quavern::InputStream reader;
            if (!quavern::OpenInputStream(reader, input, services)) continue;
            std::vector<uint8_t> buffer(4096);
            while (!quavern::InputStreamFinished(reader)) quavern::ReadInputStream(reader, buffer.data(), buffer.size());
            quavern::CloseInputStream(reader);
        }
    }
    std::remove(path.c_str());
    return 0;
}
