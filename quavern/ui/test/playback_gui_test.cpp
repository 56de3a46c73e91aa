// Play and Stop in the real Quavern.exe, with Wine's audio going through ALSA into a file: the
// bytes that arrive there are exactly what the program played.

#include <gtest/gtest.h>

#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "quavern/cli/cli_run.h"
#include "quavern/formats/test/format_test_util.h"
#include "quavern/ui/test/audio_fixtures.h"
#include "quavern/ui/test/quavern_driver.h"
#include "quavern/ui/test/registry_reset.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

namespace quavern::ui::test {
namespace {

using testsupport::TempDir;
using testsupport::WaitUntil;

// Wine's audio goes through ALSA, whose default device (set up for this test by the build) writes
// what it plays to played.raw in the folder QUAVERN_CAPTURE names. Wine pads the last period it
// sends with silence, so a playback arrives as its PCM followed by zero bytes.
class AlsaCapture {
public:
    AlsaCapture() {
        char unix[1024] = {};
        if (GetEnvironmentVariableA("QUAVERN_CAPTURE", unix, sizeof unix) == 0) return;
        folder_ = std::string("Z:") + unix;
        for (char& c : folder_) c = c == '/' ? '\\' : c;
        std::filesystem::create_directories(folder_);
        Clear();
    }
    ~AlsaCapture() {
        if (!conf_.empty()) std::filesystem::rename(conf_.string() + ".away", conf_);
    }
    bool Ready() const { return !folder_.empty(); }
    void Clear() const { std::filesystem::remove(File()); }
    std::vector<uint8_t> Played() const { return quavern::test::ReadBytes(File()); }
    // Without its configuration ALSA has no default device: no audio device at all.
    void TakeDeviceAway() {
        conf_ = std::filesystem::path(folder_).parent_path() / "alsa.conf";
        std::filesystem::rename(conf_, conf_.string() + ".away");
    }

private:
    std::string File() const { return folder_ + "\\played.raw"; }
    std::string folder_;
    std::filesystem::path conf_;
};

// The played bytes and the pcm agree where both have sound; beyond the shorter of the two there
// is only silence (Wine pads its last period with zeros and may drop trailing silence of the
// input as the device closes).
testing::AssertionResult PlayedExactly(const std::vector<uint8_t>& played, const std::vector<uint8_t>& pcm) {
    if (played.empty()) return testing::AssertionFailure() << "nothing played";
    const size_t common = std::min(played.size(), pcm.size());
    const auto diff = std::mismatch(pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(common), played.begin());
    if (diff.first != pcm.begin() + static_cast<std::ptrdiff_t>(common)) {
        return testing::AssertionFailure() << "first difference at byte " << (diff.first - pcm.begin()) << " of "
                                           << pcm.size() << " (" << played.size() << " played)";
    }
    const auto& longer = played.size() > pcm.size() ? played : pcm;
    if (std::any_of(longer.begin() + static_cast<std::ptrdiff_t>(common), longer.end(), [](uint8_t b) { return b != 0; })) {
        return testing::AssertionFailure() << "sound beyond byte " << common << ": " << played.size() << " played, "
                                           << pcm.size() << " expected";
    }
    return testing::AssertionSuccess();
}

// What quavern-cli decodes from the file: the data chunk of its WAV output at the input's own
// rate and channels, interleaved by frame as the device takes it.
std::vector<uint8_t> CliDecode(const std::string& input) {
    TempDir dir;
    const std::string out = dir.File("decoded.wav");
    std::FILE* sink = std::tmpfile();
    EXPECT_EQ(RunCli({"-OTwavu", input, out}, sink ? sink : stdout, sink ? sink : stderr, false), 0);
    if (sink) std::fclose(sink);
    const std::vector<uint8_t> wav = quavern::test::ReadBytes(out);
    for (size_t at = 12; at + 8 <= wav.size();) {
        const uint32_t size = wav[at + 4] | wav[at + 5] << 8 | wav[at + 6] << 16 | static_cast<uint32_t>(wav[at + 7]) << 24;
        if (std::equal(wav.begin() + static_cast<std::ptrdiff_t>(at), wav.begin() + static_cast<std::ptrdiff_t>(at + 4),
                       "data")) {
            const size_t end = std::min(wav.size(), at + 8 + size);
            return std::vector<uint8_t>(wav.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                        wav.begin() + static_cast<std::ptrdiff_t>(end));
        }
        at += 8 + size + (size & 1);
    }
    ADD_FAILURE() << "no data chunk in quavern-cli's output";
    return {};
}

void WriteWav(const std::string& path, const std::vector<int16_t>& samples, int32_t rate, uint16_t channels) {
    AudioStreamDesc out = quavern::test::Desc(FMT_WAV, rate, channels, 0, path);
    quavern::test::RecordingServices services;
    ASSERT_TRUE(quavern::test::WriteStream(out, quavern::test::AsBytes(samples), 4096, services));
}

bool Ended(const QuavernProcess& q) {
    return q.Enabled("cmdPlay") && !q.Enabled("cmdStop") && !q.Enabled("txtTimer") && q.Text("txtTimer") == "00:00";
}

std::map<std::string, bool> EnabledStates(const QuavernProcess& q) {
    std::map<std::string, bool> states;
    for (const std::string& name : kMainControlNames) states[name] = q.Enabled(name);
    return states;
}

class Playback : public testing::Test {
protected:
    void SetUp() override {
        ResetQuavernSettings();
        if (!capture.Ready()) GTEST_SKIP() << "QUAVERN_CAPTURE is not set: run through CTest";
    }
    AlsaCapture capture;
    TempDir files;
};

TEST_F(Playback, FilesNamedOnTheCommandLinePlayExactlyTheirDecodedPcm) {
    struct Case {
        const char* name;
        void (*write)(const std::string&);
    };
    const Case cases[] = {{"tone.vag", WriteVagFile}, {"stereo.ss2", WriteStereoSs2File},
                          {"movie.pss", WriteTwoStreamPssFile}};
    for (const Case& c : cases) {
        const std::string path = files.File(c.name);
        c.write(path);
        const std::vector<uint8_t> decoded = CliDecode(path);
        ASSERT_FALSE(decoded.empty()) << c.name;
        capture.Clear();

        QuavernProcess q;
        ASSERT_TRUE(q.Start("\"" + path + "\"")) << c.name;
        EXPECT_TRUE(WaitUntil([&] { return Ended(q); }, 30000)) << c.name;
        DWORD code = 99;
        ASSERT_TRUE(q.Exit(&code));
        EXPECT_EQ(code, 0u);
        EXPECT_TRUE(PlayedExactly(capture.Played(), decoded)) << c.name;
    }
}

TEST_F(Playback, StopRestoresEveryControlAndTheClock) {
    const std::string path = files.File("long.wav");
    WriteWav(path, testsupport::Tone(440, 22050, 20.0, 1), 22050, 1);
    QuavernProcess q;
    ASSERT_TRUE(q.Start());
    ASSERT_TRUE(q.OpenInput(path));
    const auto before = EnabledStates(q);

    PostMessageA(q["cmdPlay"], BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return q.Text("txtTimer") == "00:02"; }, 10000)) << q.Text("txtTimer");
    for (const auto& [name, enabled] : EnabledStates(q)) {
        EXPECT_EQ(enabled, name == "frmInput" || name == "cmdStop" || name == "txtTimer") << name;
    }
    PostMessageA(q["cmdStop"], BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return Ended(q); }, 10000));
    EXPECT_EQ(EnabledStates(q), before);
    EXPECT_EQ(q.Focus(), q["cmdPlay"]);
    ASSERT_TRUE(q.Exit(nullptr));
    // What played is the start of the file, cut short.
    const auto pcm = quavern::test::AsBytes(testsupport::Tone(440, 22050, 20.0, 1));
    // Wine pads what it has sent with silence when the device is reset, and on a busy machine its
    // mixer can slip silence in between buffers: compare the samples that are not silent, in order.
    auto nonSilent = [](const std::vector<uint8_t>& bytes) {
        std::vector<int16_t> samples;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            auto sample = static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8);
            if (sample != 0) samples.push_back(sample);
        }
        return samples;
    };
    const auto played = nonSilent(capture.Played());
    const auto source = nonSilent(pcm);
    ASSERT_GT(played.size(), 0u);
    EXPECT_LT(played.size(), source.size() / 2);
    EXPECT_TRUE(std::equal(played.begin(), played.end(), source.begin()));
}

TEST_F(Playback, ClosingTheWindowDuringPlaybackEndsTheProgramNormally) {
    const std::string path = files.File("long.wav");
    WriteWav(path, testsupport::Tone(440, 44100, 20.0, 2), 44100, 2);
    QuavernProcess q;
    ASSERT_TRUE(q.Start("\"" + path + "\""));
    ASSERT_TRUE(WaitUntil([&] { return q.Text("txtTimer") == "00:01"; }, 10000)) << q.Text("txtTimer");
    PostMessageA(q.Main(), WM_SYSCOMMAND, SC_CLOSE, 0);
    DWORD code = 99;
    ASSERT_TRUE(q.App().WaitForExit(15000, &code));
    EXPECT_EQ(code, 0u);
    // The settings of a normal end were saved.
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kQuavernKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    if (key) RegCloseKey(key);
}

TEST_F(Playback, InputShorterThanOneBufferPlaysEndsAndPlaysAgain) {
    const std::string path = files.File("short.wav");
    const auto samples = testsupport::Tone(1000, 22050, 0.02, 1);  // 882 bytes, a buffer holds 8820
    WriteWav(path, samples, 22050, 1);
    const auto pcm = quavern::test::AsBytes(samples);
    QuavernProcess q;
    ASSERT_TRUE(q.Start("\"" + path + "\""));
    ASSERT_TRUE(WaitUntil([&] { return Ended(q) && !capture.Played().empty(); }, 15000));
    EXPECT_TRUE(PlayedExactly(capture.Played(), pcm));
    // The device was closed at the end, so Play opens it afresh.
    capture.Clear();
    PostMessageA(q["cmdPlay"], BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !capture.Played().empty() && Ended(q); }, 15000));
    ASSERT_TRUE(q.Exit(nullptr));
    EXPECT_TRUE(PlayedExactly(capture.Played(), pcm));
}

TEST_F(Playback, WithoutAnAudioDeviceTheDeviceErrorIsShownAndTheWindowStaysUsable) {
    capture.TakeDeviceAway();
    const std::string path = files.File("tone.vag");
    WriteVagFile(path);
    QuavernProcess q;
    ASSERT_TRUE(q.Start("\"" + path + "\""));
    Box box;
    ASSERT_TRUE(q.NextBox(box, 15000));
    EXPECT_EQ(box.caption, "Error");
    // Said in words a user reads, not in the system's wave-out texts.
    EXPECT_EQ(box.text, "No sound device is available.");
    for (UINT code = 1; code < 40; ++code) {
        char text[255] = {};
        if (waveOutGetErrorTextA(code, text, sizeof text) == MMSYSERR_NOERROR) {
            EXPECT_NE(box.text, text);
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return Ended(q); }, 10000));
    EXPECT_TRUE(q.Enabled("cmdInputFile"));
    EXPECT_TRUE(q.Enabled("cmdOptions"));
    DWORD code = 99;
    ASSERT_TRUE(q.Exit(&code));
    EXPECT_EQ(code, 0u);
}

}  // namespace
}  // namespace quavern::ui::test
