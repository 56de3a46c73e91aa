// The Name column's names on a disc xorriso builds: the search's rows named as they are found and
// imported rows named from the plugin's disc, through the Cdvd calls a plugin answers (here the
// image backend); xorriso's own report of where it put the files is the reference.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "reelhound/core/list_file.h"
#include "reelhound/image/image_cdvd.h"
#include "reelhound/win/disc_names.h"
#include "reelhound/win/test/window_fakes.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace reelhound::test {
namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;

// A stream the searches find: ffmpeg's program stream with the end code the muxer leaves out.
bool MakeStream(const std::string& path, const std::string& size) {
    auto r = RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=duration=1:size=" + size +
                        ":rate=25 -c:v mpeg2video -f dvd " + ShellQuote(path + ".tmp") + " 2>&1");
    if (r.exitCode != 0) return false;
    std::ifstream in(path + ".tmp", std::ios::binary);
    std::ofstream out(path, std::ios::binary);
    out << in.rdbuf();
    out.write("\0\0\1\xB9", 4);
    std::filesystem::remove(path + ".tmp");
    return true;
}

// Where xorriso put a file: its first sector.
uint32_t XorrisoSector(const std::string& iso, const std::string& file) {
    std::istringstream lines(RunCommand("xorriso -indev " + ShellQuote(iso) +
                                        " -find / -type f -exec report_lba -- 2>/dev/null").output);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned extent = 0, start = 0, blocks = 0;
        unsigned long long size = 0;
        char name[256] = "";
        if (std::sscanf(line.c_str(), "File data lba: %u , %u , %u , %llu , '%255[^']'", &extent, &start, &blocks, &size,
                        name) == 5 &&
            file == name) {
            return start;
        }
    }
    return 0;
}

struct Expected {
    std::string key;  // row key: "S" sector "_" offset
    std::string name;
};

class DiscNames : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::ToolAvailable("xorriso") || !testsupport::ToolAvailable("ffmpeg")) {
            GTEST_SKIP() << "xorriso and ffmpeg are needed";
        }
        const auto root = dir.path() / "root";
        std::filesystem::create_directories(root / "MOVIE");
        ASSERT_TRUE(MakeStream((root / "OPENING.PSS").string(), "160x120"));
        ASSERT_TRUE(MakeStream((root / "MOVIE" / "INTRO.PSS").string(), "128x96"));
        const std::string inner = (dir.path() / "inner.mpg").string();
        ASSERT_TRUE(MakeStream(inner, "176x144"));
        // A file that holds a stream one sector in: its name carries the offset 0x800.
        {
            std::ofstream two(root / "MOVIE" / "TWO.DAT", std::ios::binary);
            two << std::string(2048, 'x');
            std::ifstream in(inner, std::ios::binary);
            two << in.rdbuf();
        }
        iso = (dir.path() / "disc.iso").string();
        auto made = RunCommand("xorriso -as mkisofs -quiet -o " + ShellQuote(iso) + " " + ShellQuote(root.string()) + " 2>&1");
        ASSERT_EQ(made.exitCode, 0) << made.output;
        const uint32_t opening = XorrisoSector(iso, "/OPENING.PSS");
        const uint32_t intro = XorrisoSector(iso, "/MOVIE/INTRO.PSS");
        const uint32_t two = XorrisoSector(iso, "/MOVIE/TWO.DAT");
        ASSERT_TRUE(opening > 0 && intro > 0 && two > 0);
        // One stream past the volume's end, where no file lies.
        const uint64_t volumeBytes = std::filesystem::file_size(iso);
        {
            std::ofstream out(iso, std::ios::binary | std::ios::app);
            std::ifstream in(inner, std::ios::binary);
            out << in.rdbuf();
            out << std::string(4096, '\0');
        }
        sectors = static_cast<int32_t>(std::filesystem::file_size(iso) / 2048);
        const std::string past = "S" + std::to_string(volumeBytes / 2048) + "_0";
        expected = {{"S" + std::to_string(opening) + "_0", "OPENING.PSS"},
                    {"S" + std::to_string(intro) + "_0", "MOVIE/INTRO.PSS"},
                    {"S" + std::to_string(two + 1) + "_0", "MOVIE/TWO.DAT +0x800"},
                    {past, ""}};
    }

    // The names of the list by row key.
    static std::map<std::string, std::string> Names(const StreamList& list) {
        std::map<std::string, std::string> names;
        for (const StreamRow& row : list.Rows()) names[row.key] = row.name;
        return names;
    }
    std::map<std::string, std::string> ExpectedNames() const {
        std::map<std::string, std::string> names;
        for (const Expected& e : expected) names[e.key] = e.name;
        return names;
    }

    testsupport::TempDir dir;
    std::string iso;
    int32_t sectors = 0;
    std::vector<Expected> expected;
};

TEST_F(DiscNames, SearchRowsAreNamedAfterTheFilesHoldingThem) {
    for (WindowJob search : {WindowJob(SearchStreamsMethod1), WindowJob(SearchStreamsMethod2)}) {
        ImageCdvd image(iso);
        FakeHost host;
        host.fileNames = true;
        CaptureLog log;
        FakeClock clock;
        ReelhoundSession session(image, log, clock);
        session.PluginInitialized = true;
        host.last = std::to_string(sectors - 1);
        search(session, host);
        EXPECT_EQ(Names(session.streams), ExpectedNames());
        // The log is the search's own: reading the files wrote nothing to it.
        ASSERT_FALSE(log.Messages().empty());
        EXPECT_EQ(log.Messages().front(), "Opening Disc...");
    }
}

TEST_F(DiscNames, ImportedRowsAreNamedWhenThePluginsDiscCanBeRead) {
    // The list as a search wrote it, with one row no search makes (an offset in the sector's middle).
    const std::string list = dir.File("found.fls");
    {
        std::ofstream out(list, std::ios::binary);
        for (const Expected& e : expected) {
            const std::string sector = e.key.substr(1, e.key.find('_') - 1);
            out << '"' << e.key << "\"," << sector << ",0,1000\r\n";
        }
    }
    for (bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "disc readable" : "disc does not open");
        ImageCdvd image(iso);
        FakeCdvd closed;
        closed.openResult = -1;
        FakeHost host;
        host.fileNames = true;
        CaptureLog log;
        FakeClock clock;
        ReelhoundSession session(readable ? static_cast<Cdvd&>(image) : closed, log, clock);
        session.PluginInitialized = true;
        ASSERT_TRUE(ImportStreamList(session.streams, list).ok);
        rhwin::NameListRows(session, host);
        auto wanted = ExpectedNames();
        if (!readable) {
            for (auto& [key, name] : wanted) name.clear();
        }
        EXPECT_EQ(Names(session.streams), wanted);
        // The list file written again holds no name: the same bytes as read.
        ASSERT_TRUE(ExportStreamList(session.streams, dir.File("again.fls")).ok);
        std::ifstream a(list, std::ios::binary), b(dir.File("again.fls"), std::ios::binary);
        std::stringstream first, second;
        first << a.rdbuf();
        second << b.rdbuf();
        EXPECT_EQ(second.str(), first.str());
    }
}

TEST_F(DiscNames, NamesOfBytesInsideFiles) {
    ImageCdvd image(iso);
    const fs::Volume volume = rhwin::ReadDiscVolume(image);
    ASSERT_TRUE(volume.ok) << volume.error;
    const int32_t two = std::stoi(expected[2].key.substr(1)) - 1;  // TWO.DAT's first sector
    struct Case {
        int32_t sector, offset;
        std::string name;
    };
    const Case cases[] = {
        {two, 0, "MOVIE/TWO.DAT"},
        {two, 1, "MOVIE/TWO.DAT +0x1"},
        {two + 1, 0x7FF, "MOVIE/TWO.DAT +0xFFF"},
        {two + 2, 0x10, "MOVIE/TWO.DAT +0x1010"},
        {two, 2048, ""},  // no byte of a sector
        {two, -1, ""},
        {-1, 0, ""},
        {sectors - 1, 0, ""},  // past the volume
        {16, 0, ""},           // the volume descriptor: no file's
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rhwin::StreamFileName(volume, c.sector, c.offset), c.name) << c.sector << " " << c.offset;
    }
    EXPECT_EQ(rhwin::StreamFileName(fs::Volume(), two, 0), "");
}

}  // namespace
}  // namespace reelhound::test
