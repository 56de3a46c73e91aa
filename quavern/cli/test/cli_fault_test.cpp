// quavern-cli when the disk fills up or the input shrinks under it: a message naming the output,
// a failing exit code, any older output kept whole and the input untouched.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/memory_files.h"
#include "platform/system.h"
#include "quavern/cli/cli_messages.h"
#include "quavern/cli/cli_run.h"
#include "quavern/cli/test/cli_test_support.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/test/format_test_util.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mount.h>
#include <sys/stat.h>
#endif

namespace quavern {
namespace {

using platform::MemoryFiles;

using test::Cli;
using test::CliRun;

std::string DiskFullText() {
#ifdef _WIN32
    const uint32_t diskFull = ERROR_DISK_FULL;
#else
    const uint32_t diskFull = ENOSPC;
#endif
    return std::string(msg::kUnableWriteOutput) + msg::kReasonSeparator + platform::SystemErrorText(diskFull);
}

// A WAV file's bytes: seconds of a tone.
std::vector<uint8_t> WavBytes(const testsupport::TempDir& dir, int rate, uint16_t channels, double seconds) {
    test::RecordingServices services;
    AudioStreamDesc out = test::Desc(FMT_WAV, rate, channels, 0, dir.File("made.wav"));
    EXPECT_TRUE(test::WriteStream(out, test::AsBytes(testsupport::Tone(440, rate, seconds, channels)), 8000, services));
    return test::ReadBytes(dir.File("made.wav"));
}

// The memory files whose names begin with prefix.
std::vector<std::string> NamesStartingWith(const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& name : MemoryFiles::Names())
        if (name.rfind(prefix, 0) == 0) found.push_back(name);
    return found;
}

// The output is made beside its final name; a disk that fills up on the way leaves the older
// file under that name whole, removes the partial one and names the output in the message. A
// file of the user's named OUTPUT.part is neither written nor removed.
TEST(CliFaults, FullDiskKeepsTheOlderOutputAndTheInput) {
    testsupport::TempDir dir;
    std::string in = dir.File("in.wav");
    test::WriteBytes(in, WavBytes(dir, 22050, 2, 1.0));
    const std::vector<uint8_t> inputBefore = test::ReadBytes(in);
    struct Case {
        std::vector<std::string> options;
        const char* output;
        int64_t capacity;  // bytes the disk takes
    };
    const Case cases[] = {
        {{}, "mem:a.wav", 0},                 // not even the header fits
        {{}, "mem:b.wav", 30000},             // full in the middle of the audio
        {{"-OTvagc", "-OC1"}, "mem:c.vag", 4000},
        {{"-OTss2c"}, "mem:d.ss2", 20000},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> older = {'o', 'l', 'd'};
        const std::vector<uint8_t> usersPart = {'m', 'i', 'n', 'e'};
        MemoryFiles::Put(c.output, older);
        MemoryFiles::Put(std::string(c.output) + ".part", usersPart);
        MemoryFiles::LimitNewFiles(c.capacity);
        std::vector<std::string> args = c.options;
        args.push_back(in);
        args.push_back(c.output);
        CliRun r = Cli(args);
        MemoryFiles::LimitNewFiles(-1);
        EXPECT_NE(r.code, 0) << c.output;
        EXPECT_NE(r.err.find(DiskFullText()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string(climsg::kOutputNotWritten) + c.output + "\n"), std::string::npos) << r.err;
        ASSERT_NE(MemoryFiles::Find(c.output), nullptr);
        EXPECT_EQ(MemoryFiles::Find(c.output)->bytes, older) << c.output;
        ASSERT_NE(MemoryFiles::Find(std::string(c.output) + ".part"), nullptr) << c.output;
        EXPECT_EQ(MemoryFiles::Find(std::string(c.output) + ".part")->bytes, usersPart) << c.output;
        EXPECT_EQ(NamesStartingWith(c.output), (std::vector<std::string>{c.output, std::string(c.output) + ".part"}));
        MemoryFiles::Remove(c.output);
        MemoryFiles::Remove(std::string(c.output) + ".part");
    }
    EXPECT_EQ(test::ReadBytes(in), inputBefore);
}

TEST(CliFaults, ACompleteOutputReplacesTheOlderOneAndLeavesNoPartFile) {
    testsupport::TempDir dir;
    const std::vector<uint8_t> wav = WavBytes(dir, 22050, 1, 0.5);
    MemoryFiles::Put("mem:src.wav", wav);
    MemoryFiles::Put("mem:dst.wav", {'o', 'l', 'd'});
    MemoryFiles::Put("mem:dst.wav.part", {'m', 'i', 'n', 'e'});
    CliRun r = Cli({"mem:src.wav", "mem:dst.wav"});
    EXPECT_EQ(r.code, 0) << r.err;
    ASSERT_NE(MemoryFiles::Find("mem:dst.wav"), nullptr);
    EXPECT_EQ(MemoryFiles::Find("mem:dst.wav")->bytes, wav);  // WAV to WAV of the same shape: the same bytes
    // The user's own dst.wav.part is not the file written beside the output.
    ASSERT_NE(MemoryFiles::Find("mem:dst.wav.part"), nullptr);
    EXPECT_EQ(MemoryFiles::Find("mem:dst.wav.part")->bytes, (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
    EXPECT_EQ(NamesStartingWith("mem:dst.wav"), (std::vector<std::string>{"mem:dst.wav", "mem:dst.wav.part"}));
    MemoryFiles::Remove("mem:dst.wav.part");
    EXPECT_EQ(MemoryFiles::Find("mem:src.wav")->bytes, wav);
    // Onto itself: refused on the final name, though the engine only sees the file beside it.
    r = Cli({"mem:src.wav", "mem:src.wav"});
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(r.err, std::string(msg::kOutputIsInput) + "\n");
    EXPECT_EQ(MemoryFiles::Find("mem:src.wav")->bytes, wav);
    MemoryFiles::Remove("mem:src.wav");
    MemoryFiles::Remove("mem:dst.wav");
}

// On disk: the file written first is one the run created itself, so a user's OUTPUT.part stays
// as it was, and nothing else is left beside the output.
TEST(CliFaults, AUsersPartFileOnDiskIsLeftAlone) {
    testsupport::TempDir dir;
    std::filesystem::path folder = dir.path() / "out";
    std::filesystem::create_directory(folder);
    std::string in = dir.File("in.wav");
    test::WriteBytes(in, WavBytes(dir, 22050, 2, 0.5));
    const std::string out = (folder / "song.vag").string();
    test::WriteBytes(out + ".part", {'m', 'i', 'n', 'e'});
    for (int run = 0; run < 2; ++run) {  // the second run replaces the first one's output
        CliRun r = Cli({in, out});
        EXPECT_EQ(r.code, 0) << r.err;
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"song.vag", "song.vag.part"}));
    EXPECT_EQ(test::ReadBytes(out + ".part"), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
    EXPECT_GT(test::ReadBytes(out).size(), 64u);
}

#ifndef _WIN32
// /dev/full takes no byte: the conversion fails with the system's reason, and the device stays a device.
TEST(CliFaults, WritingToDevFullFails) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    testsupport::TempDir dir;
    std::string in = dir.File("in.wav");
    test::WriteBytes(in, WavBytes(dir, 22050, 1, 0.5));
    for (const char* type : {"-OTwavu", "-OTvagc", "-OTss2c"}) {
        CliRun r = Cli({type, in, "/dev/full"});
        EXPECT_NE(r.code, 0) << type;
        EXPECT_NE(r.err.find(DiskFullText()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string(climsg::kOutputNotWritten) + "/dev/full\n"), std::string::npos) << r.err;
        struct stat info {};
        ASSERT_EQ(::stat("/dev/full", &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
    }
}

// A real small file system that fills up; skipped where mounting is not allowed.
TEST(CliFaults, FullTmpfsKeepsTheOlderOutput) {
    testsupport::TempDir dir;
    std::filesystem::path small = dir.path() / "small";
    std::filesystem::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    std::string in = dir.File("in.wav");
    test::WriteBytes(in, WavBytes(dir, 48000, 2, 7.0));  // 1.3 MB of audio
    const std::vector<uint8_t> inputBefore = test::ReadBytes(in);
    std::string out = (small / "out.wav").string();
    test::WriteBytes(out, {'o', 'l', 'd'});
    CliRun r = Cli({in, out});
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(small)) left.push_back(entry.path().filename().string());
    std::vector<uint8_t> kept = test::ReadBytes(out);
    ::umount(small.c_str());
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find(DiskFullText()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::string(climsg::kOutputNotWritten) + out + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(kept, (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(left, std::vector<std::string>{"out.wav"});
    EXPECT_EQ(test::ReadBytes(in), inputBefore);
}
#endif

#if defined(__GLIBC__)
// The input shrinks while it is converted: the progress bar's first write cuts the memory file
// down, the conversion ends with what was read and says how much was missing.
struct ShrinkOnWrite {
    std::string path;
    size_t keep;
    bool done = false;
    std::string written;  // everything the run printed
};

ssize_t ShrinkingWrite(void* cookie, const char* buffer, size_t size) {
    auto* s = static_cast<ShrinkOnWrite*>(cookie);
    std::string text(buffer, size);
    // The bar at 0% is drawn before the first read; cut after the first second went through.
    if (!s->done && text.find("%") != std::string::npos && text.find("  0%") == std::string::npos) {
        MemoryFiles::Find(s->path)->bytes.resize(s->keep);
        s->done = true;
    }
    s->written += text;
    return static_cast<ssize_t>(size);
}

TEST(CliFaults, InputCutShortWhileReadEndsWithAMessage) {
    testsupport::TempDir dir;
    const std::vector<uint8_t> wav = WavBytes(dir, 22050, 1, 4.0);
    struct Case {
        const char* output;
        size_t keep;  // bytes the input keeps
    };
    const Case cases[] = {{"mem:cut1.wav", 50000}, {"mem:cut2.wav", 0}, {"mem:cut3.vag", 100}};
    for (const Case& c : cases) {
        MemoryFiles::Put("mem:shrinking.wav", wav);
        ShrinkOnWrite shrink{"mem:shrinking.wav", c.keep, false, {}};
        std::FILE* err = fopencookie(&shrink, "w", {nullptr, ShrinkingWrite, nullptr, nullptr});
        ASSERT_NE(err, nullptr);
        std::FILE* out = std::tmpfile();
        int code = RunCli({"mem:shrinking.wav", c.output}, out, err, true);
        std::fclose(err);
        std::fclose(out);
        EXPECT_TRUE(shrink.done) << c.output;
        // As with a file cut short before the run: what was read is converted, and the warning
        // says how much audio was missing; no hang, no crash, no silent success.
        EXPECT_EQ(code, 0) << shrink.written;
        auto made = MemoryFiles::Find(c.output);
        ASSERT_NE(made, nullptr) << c.output;
        // Shorter than the same conversion of the whole input.
        MemoryFiles::Put("mem:whole.wav", wav);
        const std::string whole = std::string("mem:whole_out") + std::filesystem::path(c.output).extension().string();
        ASSERT_EQ(Cli({"mem:whole.wav", whole}).code, 0);
        EXPECT_LT(made->bytes.size(), MemoryFiles::Find(whole)->bytes.size()) << c.output;
        MemoryFiles::Remove(whole);
        MemoryFiles::Remove("mem:whole.wav");
        EXPECT_NE(shrink.written.find("Warning: the input file ends inside its audio"), std::string::npos)
            << shrink.written;
        EXPECT_EQ(NamesStartingWith(c.output), std::vector<std::string>{c.output});
        MemoryFiles::Remove(c.output);
        MemoryFiles::Remove("mem:shrinking.wav");
    }
}
#endif

}  // namespace
}  // namespace quavern
