// reelhound-cli when its outputs cannot be written (a full disk, a folder in the way, a read-only
// file system) and when the image shrinks under a job: a message, a failing exit code, older
// files kept whole and the image untouched.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>

#include "platform/memory_files.h"
#include "platform/system.h"
#include "reelhound/cli/read_watch.h"
#include "reelhound/core/jobs.h"
#include "reelhound/core/test/fakes.h"
#include "reelhound/image/image_cdvd.h"
#include "reelhound/cli/test/cli_test_support.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadWholeFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using Bytes = std::vector<unsigned char>;

using clitest::Cli;

// sectors of 2048 bytes with a pattern, and one stream: a pack start at sector 2 and its end
// streamEnd bytes further on.
Bytes Image(int sectors, int64_t streamEnd) {
    Bytes image(static_cast<size_t>(sectors) * 2048);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>(0x10 + i % 97);
    const unsigned char start[8] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00};
    const unsigned char end[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0xB9};
    std::memcpy(&image[2 * 2048], start, 8);
    std::memcpy(&image[static_cast<size_t>(2 * 2048 + streamEnd - 8)], end, 8);
    return image;
}

// A small tmpfs under dir, unmounted on the way out; empty where mounting is not allowed.
struct SmallDisk {
    SmallDisk(const fs::path& where, const std::string& options) : path(where) {
        fs::create_directories(path);
        mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted) error = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted) ::umount(path.c_str());
    }
    fs::path path;
    bool mounted = false;
    std::string error;
};

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class CliFaults : public testing::Test {
protected:
    void SetUp() override {
        iso = dir.File("disc.iso");
        image = Image(800, 700 * 2048);
        testsupport::WriteWholeFile(iso, image.data(), image.size());
        list = dir.File("found.fls");
        std::string text = "\"S2_0\",2,0," + std::to_string(700 * 2048) + "\r\n";
        testsupport::WriteWholeFile(list, text.data(), text.size());
    }
    void TearDown() override { EXPECT_TRUE(ReadWholeFile(iso) == image) << "the image changed"; }
    testsupport::TempDir dir;
    std::string iso, list;
    Bytes image;
};

// Extraction and range copies that fill the disk: the older file under each name stays whole,
// nothing partial is left, the message names the file with the system's reason.
TEST_F(CliFaults, FullDiskKeepsOlderOutputs) {
    SmallDisk disk(dir.path() / "small", "size=1m");
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error;
    const std::string dest = (disk.path / "out").string();
    struct Case {
        std::string command;
        std::string output;
    };
    const Case cases[] = {
        {"extract " + ShellQuote(iso) + " --list " + ShellQuote(list) + " --dest " + ShellQuote(dest),
         dest + "_2_0.mpg"},
        {"range " + ShellQuote(iso) + " --first 0 --last 699 --dest " + ShellQuote(dest), dest + "_0_699.bin"},
    };
    for (const Case& c : cases) {
        const std::string older = "older file";
        testsupport::WriteWholeFile(c.output, older.data(), older.size());
        testsupport::CommandResult r = RunCommand(Cli() + " " + c.command + " 2>&1");
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("ERROR: Cannot Write file."), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("output not written: " + c.output + " (" + platform::SystemErrorText(ENOSPC) + ")"),
                  std::string::npos)
            << r.output;
        EXPECT_TRUE(ReadWholeFile(c.output) == Bytes(older.begin(), older.end())) << c.output;
        EXPECT_EQ(Names(disk.path), std::vector<std::string>{fs::path(c.output).filename().string()});
        fs::remove(c.output);
    }
}

// With room to spare the copy replaces the older file and leaves nothing beside it.
TEST_F(CliFaults, CompleteCopiesReplaceOlderOutputs) {
    fs::create_directory(dir.path() / "out");
    const std::string dest = (dir.path() / "out" / "s").string();
    testsupport::WriteWholeFile(dest + "_2_0.mpg", "old", 3);
    testsupport::CommandResult r =
        RunCommand(Cli() + " extract " + ShellQuote(iso) + " --list " + ShellQuote(list) + " --dest " + ShellQuote(dest) + " 2>&1");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(ReadWholeFile(dest + "_2_0.mpg") == Bytes(image.begin() + 2 * 2048, image.begin() + 702 * 2048));
    EXPECT_EQ(Names(dir.path() / "out"), std::vector<std::string>{"s_2_0.mpg"});
}

// Log and list files that cannot be written: the message with the system's reason, exit code 1.
TEST_F(CliFaults, LogAndListThatCannotBeWritten) {
    fs::create_directory(dir.path() / "folder");
    fs::create_directory(dir.path() / "list.fls");  // a list name without a dot gains ".fls"
    testsupport::WriteWholeFile(dir.File("plain"), "x", 1);
    const std::string search = Cli() + " search " + ShellQuote(iso) + " --first 0 --last 20";
    struct Case {
        std::string options;
        std::string message;
    };
    const Case cases[] = {
        {" --log " + ShellQuote(dir.File("folder")),
         "cannot create the log file " + dir.File("folder") + " (" + platform::SystemErrorText(EISDIR) + ")"},
        {" --log " + ShellQuote(dir.File("plain/log.txt")),
         "cannot create the log file " + dir.File("plain/log.txt") + " (" + platform::SystemErrorText(ENOTDIR) + ")"},
        {" --list " + ShellQuote(dir.File("list.fls")), "cannot write the list file " + dir.File("list.fls")},
        {" --list " + ShellQuote(dir.File("plain/found.fls")),
         "cannot write the list file " + dir.File("plain/found.fls") + " (" + platform::SystemErrorText(ENOTDIR) + ")"},
    };
    for (const Case& c : cases) {
        testsupport::CommandResult r = RunCommand(search + c.options + " 2>&1");
        EXPECT_EQ(r.exitCode, 1) << c.options << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "list.fls"));
}

// A log whose writes fail once the job runs (/dev/full opens, then takes no byte): the job still
// ends, the failure is named, the exit code says so, and the device stays a device.
TEST_F(CliFaults, LogThatFillsTheDiskDuringTheJob) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    testsupport::CommandResult r =
        RunCommand(Cli() + " search " + ShellQuote(iso) + " --first 0 --last 20 --log /dev/full 2>&1");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("writing the log file failed: /dev/full"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Done searching."), std::string::npos) << r.output;
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// A read-only file system (root passes permission checks, a read-only mount it does not).
TEST_F(CliFaults, LogAndListOnAReadOnlyFileSystem) {
    SmallDisk disk(dir.path() / "ro", "size=64k,mode=0755");
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error;
    if (::mount("tmpfs", disk.path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        GTEST_SKIP() << "cannot remount read-only: " << std::strerror(errno);
    const std::string search = Cli() + " search " + ShellQuote(iso) + " --first 0 --last 20";
    const std::string log = (disk.path / "log.txt").string(), found = (disk.path / "found.fls").string();
    testsupport::CommandResult r = RunCommand(search + " --log " + ShellQuote(log) + " 2>&1");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("cannot create the log file " + log + " (" + platform::SystemErrorText(EROFS) + ")"),
              std::string::npos)
        << r.output;
    r = RunCommand(search + " --list " + ShellQuote(found) + " 2>&1");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("cannot write the list file " + found + " (" + platform::SystemErrorText(EROFS) + ")"),
              std::string::npos)
        << r.output;
}

// The image shrinks in the middle of a job: the job ends, the failed reads are counted for the
// command line's message.
TEST(ImageShrinks, JobsEndAndTheFailedReadsAreCounted) {
    using namespace reelhound;
    // More sectors than the image backend reads at once (128), so reads go back to the file.
    const Bytes disc = Image(600, 500 * 2048);
    struct Case {
        const char* job;
        int cutAtYield;
        size_t keepBytes;
    };
    const Case cases[] = {{"search", 5, 40 * 2048}, {"search", 1, 0}, {"extract", 5, 30 * 2048 + 100},
                          {"range", 3, 10 * 2048}};
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        platform::MemoryFiles::Put("mem:shrinking.iso", disc);
        ImageCdvd image("mem:shrinking.iso");
        cli::ReadWatch watch(image);
        test::FakeEvents events;
        test::CaptureLog log;
        test::FakeClock clock;
        ReelhoundSession session(watch, log, clock);
        session.PluginInitialized = true;
        SectorBounds bounds;
        bounds.first = 0;
        bounds.lastFromVolume = false;
        bounds.last = 599;
        const std::string destination = (dir.path() / "s").string();
        events.onYield = [&] {
            if (events.yields == c.cutAtYield) platform::MemoryFiles::Find("mem:shrinking.iso")->bytes.resize(c.keepBytes);
        };
        if (std::string(c.job) == "search") {
            SearchForStartPattern(session, bounds, events);
        } else if (std::string(c.job) == "extract") {
            ExtractRequest request;
            request.destination = destination;
            request.streams = {StreamToCopy{2, 0, 500 * 2048, UnreadableCell::None, ""}};
            ExtractStreams(session, request, events);
        } else {
            RangeRequest request;
            request.bounds = bounds;
            request.destination = destination;
            request.firstName = "0";
            request.lastName = "599";
            ExtractRange(session, request, events);
        }
        EXPECT_GT(watch.FailedReads(), 0) << c.job;
        EXPECT_GE(watch.FirstFailedSector(), c.keepBytes / 2048) << c.job;
        ASSERT_FALSE(events.busyCalls.empty());
        EXPECT_FALSE(events.busyCalls.back()) << c.job << ": the job ended";
        platform::MemoryFiles::Remove("mem:shrinking.iso");
    }
}

}  // namespace

namespace {

// reelhound-cli runs without FFmpeg's libraries and leaves movies to reelhound-cli-movies beside
// it: copied alone, every other command still works and movies says what it is missing.
TEST(MoviesProgram, ReelhoundCliLoadsNoFfmpegAndSaysWhenTheMoviesProgramIsMissing) {
    const fs::path bin = std::getenv("TOOLKIT_BIN_DIR");
    if (!fs::exists(bin / "reelhound-cli-movies")) GTEST_SKIP() << "a build without the movie pipeline";
    const testsupport::CommandResult libraries = RunCommand("ldd " + ShellQuote((bin / "reelhound-cli").string()));
    ASSERT_EQ(libraries.exitCode, 0);
    EXPECT_EQ(libraries.output.find("libavcodec"), std::string::npos) << libraries.output;

    testsupport::TempDir dir;
    fs::copy_file(bin / "reelhound-cli", dir.path() / "reelhound-cli");
    const Bytes disc = Image(40, 10 * 2048);
    std::ofstream(dir.File("disc.iso"), std::ios::binary).write(reinterpret_cast<const char*>(disc.data()), disc.size());
    const std::string alone = ShellQuote((dir.path() / "reelhound-cli").string());
    const testsupport::CommandResult search = RunCommand(alone + " search " + ShellQuote(dir.File("disc.iso")));
    EXPECT_EQ(search.exitCode, 0) << search.output;
    const testsupport::CommandResult movies =
        RunCommand(alone + " movies " + ShellQuote(dir.File("disc.iso")) + " --dest " + ShellQuote(dir.File("out")) + " 2>&1");
    EXPECT_EQ(movies.exitCode, 1);
    EXPECT_EQ(movies.output,
              "reelhound-cli: movies is made by reelhound-cli-movies, which cannot be run: No such file or directory\n");
    EXPECT_FALSE(fs::exists(dir.File("out")));
}

}  // namespace
