// reelhound-cli on real disc images: program streams made by ffmpeg, put into an ISO 9660 image
// by xorriso as files of their own and embedded at odd offsets inside a larger file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include "reelhound/cli/test/cli_test_support.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using Bytes = std::vector<unsigned char>;

using clitest::Cli;
using clitest::Run;

// One copy of a stream in the image: the 2048-byte sector it starts in, the offset within that
// sector and its length in bytes. The mpeg1 flag marks rows that search method 1 is expected to
// leave out.
struct Expected {
    std::string name;
    int64_t sector, offset, length;
    bool mpeg1;
};

// The disc images and the facts the tests compare against. A non-empty error means the build
// stopped early and the other members may be incomplete.
struct Fixture {
    std::unique_ptr<testsupport::TempDir> dir;
    std::string iso, bin;
    std::map<std::string, Bytes> streams;  // by name
    std::vector<Expected> expected;        // in disc order
    std::string error;
};

// Built once and shared by the suite's tests, as making streams and images is slow. Tests put
// their own outputs in the same folder, so output names must not clash with the fixture's files.
Fixture* shared = nullptr;

// Returns a fixture in each case; a failure is left in its error text, which SetUp turns into a
// skip.
Fixture* BuildFixture() {
    auto* f = new Fixture;
    f->dir = std::make_unique<testsupport::TempDir>();
    if (!(f->error = clitest::DiscToolsMissing()).empty()) return f;
    std::filesystem::path root = f->dir->path() / "root";
    std::filesystem::create_directories(root / "movies");
    struct StreamPlan {
        const char* name;
        const char* format;
        const char* codec;
        int frames;
        const char* size;
    } plans[] = {{"a.vob", "vob", "mpeg2video", 30, "96x64"},
                 {"b.mpg", "mpeg", "mpeg1video", 20, "64x48"},
                 {"c.vob", "vob", "mpeg2video", 12, "80x48"}};
    for (const StreamPlan& s : plans) {
        std::string path = (f->dir->path() / s.name).string();
        f->error = clitest::MakeProgramStream(path, s.format, s.codec, s.frames, s.size, f->streams[s.name]);
        if (!f->error.empty()) return f;
    }
    // The same MPEG-2 stream as a file of its own, the MPEG-1 one too, and two streams inside
    // a larger file at offsets that make their patterns run across sector boundaries. The filler
    // holds no zero byte, so it can never look like a pattern.
    std::filesystem::copy_file(f->dir->path() / "a.vob", root / "movies" / "a.vob");
    // c.vob is not copied into the root, so on the disc it exists just inside big.dat, while a.vob
    // is there twice: as a file and inside big.dat.
    std::filesystem::copy_file(f->dir->path() / "b.mpg", root / "b.mpg");
    Bytes big;
    // The fixed seed gives the same filler on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    auto filler = [&](size_t count) {
        for (size_t i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            // The remainder is 0 to 254, so adding 1 gives 1 to 255 and never 0.
            big.push_back(static_cast<unsigned char>(1 + (seed >> 16) % 255));
        }
    };
    filler(2044);  // the start pattern begins 4 bytes before a sector's end
    big.insert(big.end(), f->streams["c.vob"].begin(), f->streams["c.vob"].end());
    filler(30001);
    big.insert(big.end(), f->streams["a.vob"].begin(), f->streams["a.vob"].end());
    filler(5000);
    testsupport::WriteWholeFile((root / "big.dat").string(), big.data(), big.size());
    testsupport::WriteWholeFile((root / "readme.txt").string(), "hello\n", 6);
    f->iso = (f->dir->path() / "disc.iso").string();
    f->error = Run("xorriso -as mkisofs -quiet -o " + ShellQuote(f->iso) + " " + ShellQuote(root.string()));
    if (!f->error.empty()) return f;

    // Where the streams landed, found in the image bytes independently of the program.
    Bytes image = ReadWholeFile(f->iso);
    for (const auto& [name, data] : f->streams) {
        auto at = image.begin();
        // Keeps searching after a match because a.vob occurs twice; the step of one byte at the
        // end of the loop stops the same match from being found again.
        while ((at = std::search(at, image.end(), data.begin(), data.end())) != image.end()) {
            int64_t offset = at - image.begin();
            // Splits a byte position into sector and offset: 63484 is 30 * 2048 + 2044, so sector
            // 30, offset 2044.
            f->expected.push_back({name, offset / 2048, offset % 2048, static_cast<int64_t>(data.size()), name == "b.mpg"});
            ++at;
        }
    }
    // The map was walked by name, but the program's lists are compared as text in disc order, so
    // the rows are sorted by byte position.
    std::sort(f->expected.begin(), f->expected.end(),
              [](const Expected& a, const Expected& b) { return a.sector * 2048 + a.offset < b.sector * 2048 + b.offset; });

    // The same disc as a raw image of mode 1 sectors.
    f->bin = (f->dir->path() / "disc.bin").string();
    Bytes raw;
    // Each raw sector is 16 header bytes, the 2048 data bytes and 288 zeros, 2352 in total. The
    // data keeps its sector number, so one list of expected rows serves both images.
    for (size_t s = 0; s < image.size() / 2048; ++s) {
        unsigned char header[16] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 2, 0, 1};
        raw.insert(raw.end(), header, header + 16);
        raw.insert(raw.end(), image.begin() + static_cast<long>(s * 2048), image.begin() + static_cast<long>(s * 2048 + 2048));
        raw.insert(raw.end(), 288, 0);
    }
    testsupport::WriteWholeFile(f->bin, raw.data(), raw.size());
    return f;
}

class CliEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The check keeps the first fixture if the suite is set up again in the same process, as
        // with repeated runs.
        if (shared == nullptr) shared = BuildFixture();
    }
    void SetUp() override {
        // A machine without the disc tools skips these tests instead of failing them.
        if (!shared->error.empty()) GTEST_SKIP() << shared->error;
    }
    const Fixture& F() const { return *shared; }
    std::string Out(const std::string& name) const { return (F().dir->path() / name).string(); }

    // Builds the exact text of a list file: key, sector, offset and length, each row ending in
    // CRLF. A stream of 100 bytes at sector 3, offset 0 gives "S3_0",3,0,100. MPEG-1 rows are
    // dropped unless withMpeg1 is set.
    static std::string ExpectedList(const std::vector<Expected>& rows, bool withMpeg1) {
        std::string text;
        for (const Expected& e : rows) {
            if (e.mpeg1 && !withMpeg1) continue;
            std::string key = "S" + std::to_string(e.sector) + "_" + std::to_string(e.offset);
            text += "\"" + key + "\"," + std::to_string(e.sector) + "," + std::to_string(e.offset) + "," +
                    std::to_string(e.length) + "\r\n";
        }
        return text;
    }
};

// Guards the fixture itself. The patterns are 8 bytes long, so one that starts after offset 2040
// runs into the next sector; c.vob at offset 2044 has 4 bytes on each side. Without such a stream
// the search tests would pass without covering that case.
TEST_F(CliEndToEnd, FixtureHasStreamsAcrossSectorBoundaries) {
    ASSERT_EQ(F().expected.size(), 4u);  // a.vob twice, b.mpg, c.vob
    bool crossing = false;
    for (const Expected& e : F().expected) crossing = crossing || e.offset > 2048 - 8;
    EXPECT_TRUE(crossing);
}

// Method 1 must leave out the MPEG-1 stream and method 2 must list it. The plain and the raw image
// hold the same sectors, so they must give identical rows.
TEST_F(CliEndToEnd, BothSearchMethodsReportExactlyTheStreamsPutThere) {
    for (int method : {1, 2}) {
        for (const std::string& image : {F().iso, F().bin}) {
            std::string list = Out("found" + std::to_string(method) + ".fls");
            testsupport::CommandResult result = RunCommand(Cli() + " search " + ShellQuote(image) + " --method " +
                                                           std::to_string(method) + " --list " + ShellQuote(list));
            ASSERT_EQ(result.exitCode, 0) << result.output;
            Bytes written = ReadWholeFile(list);
            EXPECT_EQ(std::string(written.begin(), written.end()), ExpectedList(F().expected, method == 2))
                << "method " << method << " on " << image;
            // The size is taken from the plain image for both runs, because the raw file is larger
            // while its sector count is the same.
            EXPECT_NE(result.output.find("Disk size detected: " + std::to_string(std::filesystem::file_size(F().iso) / 2048) +
                                         " sectors."),
                      std::string::npos);
        }
    }
}

// The file holding each row's first byte, by xorriso's own report of the files' extents (plain
// ISO 9660 names, as a PS2 sees them): "File data lba: x , start , blocks , size , 'path'".
std::string WithFiles(const std::string& list, const std::string& iso) {
    // Standard error is dropped so that xorriso's own messages do not mix with the report lines.
    std::istringstream report(
        RunCommand("xorriso -read_fs ecma119 -indev " + ShellQuote(iso) + " -find / -type f -exec report_lba -- 2>/dev/null")
            .output);
    struct Extent {
        std::string path;
        int64_t start, size;
    };
    std::vector<Extent> files;
    std::string line;
    while (std::getline(report, line)) {
        unsigned extent = 0, start = 0, blocks = 0;
        long long size = 0;
        char path[1024] = {};
        // A line counts as a file when its five fields all convert, which skips other output. The
        // width 1023 leaves room for the terminating zero in path.
        if (std::sscanf(line.c_str(), "File data lba: %u , %u , %u , %lld , '%1023[^']'", &extent, &start, &blocks,
                        &size, path) == 5) {
            // Skips the leading slash of the path, as the program prints names without it, and
            // turns the start block into a byte position.
            files.push_back({path + 1, static_cast<int64_t>(start) * 2048, size});
        }
    }
    std::istringstream rows(list);
    std::string out;
    while (std::getline(rows, line)) {
        // The expected rows end in CRLF, and getline removes just the LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        long long sector = 0, offset = 0;
        // The starred conversion passes over the quoted key without storing it, so the two numbers
        // are the sector and the offset.
        std::sscanf(line.c_str(), "\"%*[^\"]\",%lld,%lld", &sector, &offset);
        out += line;
        for (const Extent& f : files) {
            int64_t at = sector * 2048 + offset;
            // The end is exclusive, so a byte right after a file is not counted as part of it. For
            // a file at sector 30, a row at sector 30, offset 2044 gets file offset 2044. A row
            // outside the listed files keeps no suffix.
            if (at >= f.start && at < f.start + f.size) {
                out += "\t" + f.path + "\t" + std::to_string(at - f.start);
                break;
            }
        }
        out += "\n";
    }
    return out;
}

// Checks the rows printed without --list. They end in LF instead of CRLF and come last, after the
// log lines, so the end of the output is compared.
TEST_F(CliEndToEnd, RowsAreListLinesOnStandardOutput) {
    testsupport::CommandResult result = RunCommand(Cli() + " search " + ShellQuote(F().iso));
    ASSERT_EQ(result.exitCode, 0);
    // Each row is followed by the disc file holding it and the offset in that file.
    std::string wanted = WithFiles(ExpectedList(F().expected, false), F().iso);
    EXPECT_NE(wanted.find("\tMOVIES/A.VOB\t0\n"), std::string::npos) << wanted;
    EXPECT_NE(wanted.find("\tBIG.DAT\t2044\n"), std::string::npos) << wanted;
    // Must hold before the subtraction below, which is unsigned and would wrap if the output were
    // shorter than the wanted text.
    ASSERT_GE(result.output.size(), wanted.size());
    EXPECT_EQ(result.output.substr(result.output.size() - wanted.size()), wanted);
}

TEST_F(CliEndToEnd, ExtractionGivesByteIdenticalFiles) {
    std::string list = Out("all.fls");
    ASSERT_EQ(RunCommand(Cli() + " search " + ShellQuote(F().iso) + " --method 2 --list " + ShellQuote(list)).exitCode, 0);
    // Neither folder exists yet, so the job has to create both. The part after the last slash,
    // "mine", is the start of each file name.
    std::string dest = Out("extracted/deeper/") + "mine";
    testsupport::CommandResult result =
        RunCommand(Cli() + " extract " + ShellQuote(F().iso) + " --list " + ShellQuote(list) + " --dest " + ShellQuote(dest));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    for (const Expected& e : F().expected) {
        std::string file = dest + "_" + std::to_string(e.sector) + "_" + std::to_string(e.offset) + ".mpg";
        EXPECT_TRUE(ReadWholeFile(file) == F().streams.at(e.name)) << file;
    }
    // Only the chosen rows with --rows.
    const Expected& one = F().expected.back();
    std::string key = "S" + std::to_string(one.sector) + "_" + std::to_string(one.offset);
    // With a trailing slash there is no name part, and the file name starts with "stream" instead.
    std::string only = Out("only/") ;
    // The list was made from the plain image and is used here on the raw one, which works because
    // rows hold sector numbers and not file positions.
    result = RunCommand(Cli() + " extract " + ShellQuote(F().bin) + " --list " + ShellQuote(list) + " --rows " + key +
                        " --dest " + ShellQuote(only));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // Exactly one file may appear; more would mean that --rows did not limit the extraction.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Out("only")), std::filesystem::directory_iterator()), 1);
    EXPECT_TRUE(ReadWholeFile(only + "stream_" + std::to_string(one.sector) + "_" + std::to_string(one.offset) + ".mpg") ==
                F().streams.at(one.name));
}

TEST_F(CliEndToEnd, RangeExtractionInBothReadModes) {
    Bytes image = ReadWholeFile(F().iso);
    testsupport::CommandResult result =
        RunCommand(Cli() + " range " + ShellQuote(F().iso) + " --first 16 --last 19 --dest " + ShellQuote(Out("r/")));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // Both ends are included: 16 to 19 is four sectors, so the expected bytes stop before sector
    // 20. A destination with no name part gives the "range" prefix.
    EXPECT_TRUE(ReadWholeFile(Out("r/range_16_19.bin")) == Bytes(image.begin() + 16 * 2048, image.begin() + 20 * 2048));
    result = RunCommand(Cli() + " range " + ShellQuote(F().bin) + " --first 16 --last 19 --raw --dest " +
                        ShellQuote(Out("r/raw")));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    Bytes raw = ReadWholeFile(F().bin);
    // With --raw the whole 2352-byte sectors are copied, header and trailing bytes included.
    EXPECT_TRUE(ReadWholeFile(Out("r/raw_16_19.bin")) == Bytes(raw.begin() + 16 * 2352, raw.begin() + 20 * 2352));
    // Without --last the whole disc, its last sector included.
    result = RunCommand(Cli() + " range " + ShellQuote(F().iso) + " --first 0 --dest " + ShellQuote(Out("r/all")));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The name holds the last sector actually used, not a placeholder: an image of 400 sectors
    // would give all_0_399.bin.
    EXPECT_TRUE(ReadWholeFile(Out("r/all_0_" + std::to_string(image.size() / 2048 - 1) + ".bin")) == image);
}

TEST_F(CliEndToEnd, InfoShowsTypeTracksAndSize) {
    testsupport::CommandResult result = RunCommand(Cli() + " info " + ShellQuote(F().iso) + " --log " + ShellQuote(Out("info.log")));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("] Disc Type: 18 - CDROM (PlayStation 2)\n"), std::string::npos);
    EXPECT_NE(result.output.find("]  * Track 1: 0 - Data (Mode1) (65) - 00:02:0000\n"), std::string::npos);
    size_t sectors = std::filesystem::file_size(F().iso) / 2048;
    EXPECT_NE(result.output.find("Disk size detected: " + std::to_string(sectors) + " sectors."), std::string::npos);
    Bytes log = ReadWholeFile(Out("info.log"));
    std::string text(log.begin(), log.end());
    // The log file ends its lines with CRLF, while the same lines on standard output end with LF.
    EXPECT_NE(text.find("] Opening Disc...\r\n["), std::string::npos);
    // The compared ending is 9 characters long, CR and LF included, so nothing may follow the last
    // log line.
    EXPECT_EQ(text.substr(text.size() - 9), "] Done.\r\n");
}

TEST_F(CliEndToEnd, FailuresExitNonZeroWithAMessage) {
    // Exit code 2 is for a command line that cannot be understood, 1 for a valid command whose
    // work failed.
    struct Case {
        std::string args;
        int exitCode;
        std::string message;
    } cases[] = {
        {"search " + ShellQuote(Out("missing.iso")), 1, "cannot open the disc image"},
        {"search " + ShellQuote(F().iso) + " --first 12abc", 2, "--first needs a whole number"},
        {"search " + ShellQuote(F().iso) + " --method 3", 2, "--method must be 1 or 2"},
        {"frobnicate x", 2, "unknown command"},
        {"range " + ShellQuote(F().iso) + " --first 0 --last 1 --dest noseparator", 1, "Invalid Path."},
        {"extract " + ShellQuote(F().iso) + " --list " + ShellQuote(Out("missing.fls")) + " --dest " + ShellQuote(Out("x/")),
         1, "cannot read the list file"},
        {"search " + ShellQuote(F().iso) + " --last 5 --first 1 --list " + ShellQuote(Out("no/such/dir/l.fls")), 1,
         "cannot write the list file"},
    };
    for (const Case& c : cases) {
        // The order of redirections matters: standard error goes to the captured output first,
        // then standard output is discarded. This proves that the message is on standard error;
        // the reverse order would capture nothing.
        testsupport::CommandResult result = RunCommand(Cli() + " " + c.args + " 2>&1 >/dev/null");
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args << "\n" << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.args << "\n" << result.output;
    }
    testsupport::CommandResult help = RunCommand(Cli() + " --help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* word : {"search", "extract", "range", "info", "--method", "--raw", "--rows", "--log", "Ctrl-C"}) {
        EXPECT_NE(help.output.find(word), std::string::npos) << word;
    }
}

TEST_F(CliEndToEnd, CtrlCStopsTheJobAndKeepsWhatWasFound) {
    // A stream at the start of a large sparse image; the search takes seconds, the signal comes first.
    std::string big = Out("huge.iso");
    {
        // Four sectors of filler place the stream at sector 4, offset 0, the position the checks
        // below expect.
        Bytes head(2048 * 4, 0x55);
        const Bytes& stream = F().streams.at("a.vob");
        head.insert(head.end(), stream.begin(), stream.end());
        testsupport::WriteWholeFile(big, head.data(), head.size());
        // 40 GiB is 20971520 sectors, so --last 20000000 stays within the image. The added part is
        // a hole and takes almost no disk space.
        std::filesystem::resize_file(big, 40ull * 1024 * 1024 * 1024);
    }
    // A shell without job control starts background commands with SIGINT ignored, so this also
    // relies on the program installing its own handler. The wait makes the shell report the
    // program's exit code.
    testsupport::CommandResult result = RunCommand(
        Cli() + " search " + ShellQuote(big) + " --last 20000000 > " + ShellQuote(Out("stopped.txt")) +
        " 2>&1 & pid=$!; sleep 1; kill -INT $pid; wait $pid; echo \"exit $?\"");
    // Both output streams of the program go to the file, so just the echo is left here. 130 is 128
    // plus 2, the number of SIGINT.
    EXPECT_EQ(result.output, "exit 130\n");
    Bytes out = ReadWholeFile(Out("stopped.txt"));
    std::string text(out.begin(), out.end());
    // The stop must end the job in the normal way: the stream found so far is counted, the disc is
    // closed and the row is still printed.
    EXPECT_NE(text.find("Stream found in sector 4, at offset 0..."), std::string::npos) << text;
    EXPECT_NE(text.find("Done searching. Streams Found: 1"), std::string::npos);
    EXPECT_NE(text.find("] Closing disc...\n"), std::string::npos);
    EXPECT_NE(text.find("\"S4_0\",4,0," + std::to_string(F().streams.at("a.vob").size())), std::string::npos);
    EXPECT_NE(text.find("stopped by Ctrl-C"), std::string::npos);
    std::filesystem::remove(big);
}

TEST(CliFiles, LogAndListNeverReplaceTheImageOrTheList) {
    testsupport::TempDir dir;
    // A small image of 40 sectors whose volume descriptor gives its size.
    Bytes image(40 * 2048, 0x55);
    // The volume size is a little-endian number at byte 80 of sector 16. The upper three bytes
    // must be cleared, since the 0x55 filler would otherwise make it 0x55555528 sectors instead of
    // 40.
    image[16 * 2048 + 80] = 40;
    image[16 * 2048 + 81] = image[16 * 2048 + 82] = image[16 * 2048 + 83] = 0;
    std::string iso = dir.File("disc.iso");
    testsupport::WriteWholeFile(iso, image.data(), image.size());
    std::string list = dir.File("l.fls");
    const std::string listText = "\"S1_0\",1,0,10\r\n";
    testsupport::WriteWholeFile(list, listText.data(), listText.size());
    // Each case gives an output the path of the image, of the input list or of the other output.
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"info " + ShellQuote(iso) + " --log " + ShellQuote(iso), "the log file must not be"},
        {"search " + ShellQuote(iso) + " --log " + ShellQuote(iso), "the log file must not be"},
        {"search " + ShellQuote(iso) + " --list " + ShellQuote(iso), "the list file must not be"},
        {"search " + ShellQuote(iso) + " --list " + ShellQuote(dir.File("s.fls")) + " --log " +
             ShellQuote(dir.File("s.fls")), "the list file must not be"},
        {"extract " + ShellQuote(iso) + " --list " + ShellQuote(list) + " --dest " + ShellQuote(dir.File("o/")) +
             " --log " + ShellQuote(list), "the log file must not be"},
    };
    for (const Case& c : cases) {
        testsupport::CommandResult result = RunCommand(Cli() + " " + c.args + " 2>&1 >/dev/null");
        EXPECT_EQ(result.exitCode, 1) << c.args << "\n" << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.args << "\n" << result.output;
        // Comparing the bytes shows that the refusal came before the file was opened for writing,
        // which would have emptied it.
        EXPECT_EQ(ReadWholeFile(iso), image) << c.args;
        Bytes kept = ReadWholeFile(list);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), listText) << c.args;
    }
    // An image that carries the name the list's temporary file would get stays whole.
    std::string part = dir.File("found.fls.part");
    testsupport::WriteWholeFile(part, image.data(), image.size());
    testsupport::CommandResult result =
        RunCommand(Cli() + " search " + ShellQuote(part) + " --list " + ShellQuote(dir.File("found.fls")) + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(ReadWholeFile(part), image);
    EXPECT_TRUE(std::filesystem::exists(dir.File("found.fls")));
}

// A path without a dot gets ".fls" as in the window's export; a dot anywhere (a folder's name
// included) leaves the path as typed.
TEST(CliFiles, SearchListWithoutADotGetsTheListExtension) {
    testsupport::TempDir dir;
    Bytes image(40 * 2048, 0x55);
    // Gives the volume a size of 40 sectors, so the search needs no --last.
    image[16 * 2048 + 80] = 40;
    image[16 * 2048 + 81] = image[16 * 2048 + 82] = image[16 * 2048 + 83] = 0;
    const std::vector<unsigned char> start = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00};
    const std::vector<unsigned char> end = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0xB9};
    std::copy(start.begin(), start.end(), image.begin() + 3 * 2048);
    // The end pattern starts 92 bytes into the stream and is 8 bytes long, so the stream is 100
    // bytes, the length in the expected row.
    std::copy(end.begin(), end.end(), image.begin() + 3 * 2048 + 92);
    testsupport::WriteWholeFile(dir.File("disc.iso"), image.data(), image.size());
    std::filesystem::create_directories(dir.path() / "old.lists");
    struct Case {
        const char* typed;
        const char* written;
    } cases[] = {{"found", "found.fls"}, {"found.fmvlist", "found.fmvlist"}, {"old.lists/found", "old.lists/found"}};
    for (const Case& c : cases) {
        // The search runs inside the folder with relative paths, so a dot in the temporary
        // folder's own path cannot affect the result.
        testsupport::CommandResult result = RunCommand("cd " + ShellQuote(dir.path().string()) + " && " + Cli() +
                                                       " search disc.iso --list " + ShellQuote(c.typed) + " 2>&1");
        EXPECT_EQ(result.exitCode, 0) << c.typed << "\n" << result.output;
        Bytes written = ReadWholeFile(dir.File(c.written));
        EXPECT_EQ(std::string(written.begin(), written.end()), "\"S3_0\",3,0,100\r\n") << c.typed;
        // Where an extension was added, no file may be left under the name as typed.
        if (std::string(c.typed) != c.written) {
            EXPECT_FALSE(std::filesystem::exists(dir.File(c.typed))) << c.typed;
        }
    }
}

// A stream longer than a list row's signed 32-bit length: the search logs it as any other, shows
// the row with a warning instead of dropping it silently, and exits with 1.
TEST(CliRows, StreamTooLongForAListRowIsShownWithAWarning) {
    testsupport::TempDir dir;
    // The length is 2147483648 + 4096 = 2147487744, just above 2147483647, the largest signed
    // 32-bit value.
    const int64_t start = 4 * 2048, length = (int64_t {1} << 31) + 4096;
    // The 8 bytes of the end pattern count towards the length, so it starts 8 bytes before the
    // stream's end: sector 1048581, offset 2040.
    const int64_t endAt = start + length - 8;
    const int64_t sectors = (start + length) / 2048 + 2;
    const std::string iso = dir.File("long.iso");
    {
        const unsigned char head[8] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00};
        Bytes first(static_cast<size_t>(start), 0x55);
        first.insert(first.end(), head, head + 8);
        testsupport::WriteWholeFile(iso, first.data(), first.size());
        std::filesystem::resize_file(iso, static_cast<uintmax_t>(sectors) * 2048);  // sparse: zeros cost no disk
        // Opened for update, because "wb" would empty the file and lose the start pattern and the
        // size set above.
        std::FILE* f = std::fopen(iso.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        const unsigned char tail[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0xB9};
        // The position is beyond 2^31, so it is set through off_t instead of the long that fseek
        // takes.
        ASSERT_EQ(fseeko(f, endAt, SEEK_SET), 0);
        ASSERT_EQ(std::fwrite(tail, 1, 8, f), 8u);
        std::fclose(f);
    }
    const std::string err = dir.File("err.txt");
    // Sector 16 holds zeros here and so no volume size; --last tells the search where to end.
    testsupport::CommandResult result = RunCommand(Cli() + " search " + ShellQuote(iso) + " --last " +
                                                   std::to_string(sectors) + " 2>" + ShellQuote(err));
    // Removed before the checks, so a failed one does not leave the image behind.
    std::filesystem::remove(iso);
    EXPECT_EQ(result.exitCode, 1) << result.output;
    // 2147487744 bytes = 2.0000038 GBytes.
    EXPECT_NE(result.output.find("Stream End found in sector " + std::to_string(endAt / 2048) + ", at offset " +
                                 std::to_string(endAt % 2048) + ". Stream Length: 2.00 GBytes (2147487744 bytes)"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("\"S4_0\""), std::string::npos) << result.output;  // not a list line
    Bytes warning = ReadWholeFile(err);
    const std::string text(warning.begin(), warning.end());
    // The row is still given in full on standard error, so the stream can be located although it
    // is missing from the list lines.
    EXPECT_NE(text.find("does not fit a list row"), std::string::npos) << text;
    EXPECT_NE(text.find("\"S4_0\",4,0,2147487744\n"), std::string::npos) << text;
}

}  // namespace
