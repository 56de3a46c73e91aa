// reelhound-cli and the disc's files: rows named by the file holding them, streams extracted under
// their files' names, and the ls listing, on discs made by xorriso from ffmpeg's program streams.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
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

// The disc images and what the tests compare against. When error is not empty the later fields may
// be unset, so SetUp checks it before a test reads anything else. a, b and c keep the streams'
// exact bytes, to be compared with what extract writes.
struct Disc {
    std::unique_ptr<testsupport::TempDir> dir;
    std::string plain, joliet;
    Bytes a, b, c;              // MPEG-2, another MPEG-2, MPEG-1 (with the end code added)
    int64_t twoFirst = 0, twoSecond = 0;  // where a and b start inside DATA/TWO.DAT
    std::string error;
};

// One disc serves the whole suite. Tests must write under new names in its folder and leave
// plain.iso and joliet.iso as they are; those that need a damaged image change a copy in memory.
Disc* shared = nullptr;

// Returns a Disc even on failure, with the reason in error. The order matters: the streams and
// TWO.DAT must be in the root folder before xorriso runs, because both images are made from that
// folder.
Disc* Build() {
    auto* d = new Disc;
    d->dir = std::make_unique<testsupport::TempDir>();
    if (!(d->error = clitest::DiscToolsMissing()).empty()) return d;
    std::filesystem::path root = d->dir->path() / "root";
    for (const char* folder : {"MOVIE", "MOVIE2", "DATA/DEEP"}) std::filesystem::create_directories(root / folder);
    // Leaves the failure text in d->error and returns true only if it is empty, so the chain of
    // calls below stops at the first stream that fails and keeps that stream's message.
    auto make = [&](const std::filesystem::path& path, const char* format, const char* codec, int frames, Bytes& out) {
        d->error = clitest::MakeProgramStream(path.string(), format, codec, frames, "96x64", out);
        return d->error.empty();
    };
    // The 20 and 12 frames make the two OPENING.PSS files differ in content, so swapping their
    // names at extraction would show up in the byte comparison.
    if (!make(root / "MOVIE" / "OPENING.PSS", "vob", "mpeg2video", 20, d->a) ||
        !make(root / "MOVIE2" / "OPENING.PSS", "vob", "mpeg2video", 12, d->b) ||
        !make(root / "SOLO.PSS", "mpeg", "mpeg1video", 10, d->c))
        return d;
    // Two streams inside one file, with filler that holds no zero byte and so no pattern.
    Bytes two;
    // Bytes run from 1 to 251 and start again: i = 250 gives 251, i = 251 gives 1. An MPEG start
    // code begins with two zero bytes, so none can arise in the filler.
    auto filler = [&](size_t count) {
        for (size_t i = 0; i < count; ++i) two.push_back(static_cast<unsigned char>(1 + i % 251));
    };
    filler(1000);
    // Taken before the insert, so it is the offset of the stream's first byte: 1000 here, and 1000
    // + a.size() + 5000 for the second stream below.
    d->twoFirst = static_cast<int64_t>(two.size());
    two.insert(two.end(), d->a.begin(), d->a.end());
    filler(5000);
    d->twoSecond = static_cast<int64_t>(two.size());
    two.insert(two.end(), d->b.begin(), d->b.end());
    // With 77 bytes after it, the second stream does not end where the file ends. An extraction
    // that ran on to the end of TWO.DAT would not equal b.
    filler(77);
    testsupport::WriteWholeFile((root / "DATA" / "DEEP" / "TWO.DAT").string(), two.data(), two.size());
    testsupport::WriteWholeFile((root / "README.TXT").string(), "hello\n", 6);
    d->plain = (d->dir->path() / "plain.iso").string();
    d->joliet = (d->dir->path() / "joliet.iso").string();
    // The same tree is written twice; -J adds a Joliet tree beside the ISO 9660 one, so the tests
    // can see names come from either. The option carries its own trailing space because it is
    // joined straight to "-o".
    for (const auto& [iso, options] : {std::pair{d->plain, ""}, std::pair{d->joliet, "-J "}}) {
        // xorriso's messages are folded into the output, since on failure that text becomes the
        // reason the tests are skipped.
        testsupport::CommandResult r = RunCommand("xorriso -as mkisofs -quiet " + std::string(options) + "-o " +
                                                  ShellQuote(iso) + " " + ShellQuote(root.string()) + " 2>&1");
        if (r.exitCode != 0) {
            d->error = r.output;
            return d;
        }
    }
    return d;
}

class CliNames : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // GoogleTest can run this more than once in a process, for instance with --gtest_repeat;
        // the check keeps the first disc, or its error, instead of building again.
        if (shared == nullptr) shared = Build();
    }
    void SetUp() override {
        if (!shared->error.empty()) GTEST_SKIP() << shared->error;
    }
    const Disc& D() const { return *shared; }
    std::string Out(const std::string& name) const { return (D().dir->path() / name).string(); }
};

// Gives paths relative to the folder, at any depth. Directories are listed as well as files, so a
// test with subfolders has to expect their names too. A folder that does not exist makes the
// iterator throw.
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        names.insert(std::filesystem::relative(entry.path(), folder).string());
    }
    return names;
}

TEST_F(CliNames, SearchPrintsTheFileAndTheOffsetBesideEachRow) {
    for (const std::string& iso : {D().plain, D().joliet}) {
        testsupport::CommandResult result = RunCommand(Cli() + " search " + ShellQuote(iso) + " --method 2 2>/dev/null");
        ASSERT_EQ(result.exitCode, 0) << result.output;
        // Each tail starts with a tab and ends with a newline, so it matches only a whole path and
        // offset in the last two columns. The offset counts from the start of the file, not of the
        // disc: 0 for a file that is itself a stream, 1000 for the first one in TWO.DAT.
        for (const std::string& tail :
             std::vector<std::string>{"\tMOVIE/OPENING.PSS\t0\n", "\tMOVIE2/OPENING.PSS\t0\n", "\tSOLO.PSS\t0\n",
              "\tDATA/DEEP/TWO.DAT\t" + std::to_string(D().twoFirst) + "\n",
              "\tDATA/DEEP/TWO.DAT\t" + std::to_string(D().twoSecond) + "\n"}) {
            EXPECT_NE(result.output.find(tail), std::string::npos) << iso << ": " << tail << "\n" << result.output;
        }
    }
}

TEST_F(CliNames, ExtractNamesFilesAfterTheDiscFiles) {
    std::string list = Out("names.fls");
    ASSERT_EQ(RunCommand(Cli() + " search " + ShellQuote(D().joliet) + " --method 2 --list " + ShellQuote(list)).exitCode, 0);
    // The trailing slash makes this a folder with no prefix for the names, and lets dest + name
    // below form a path. Nothing here creates the folder, so extract has to.
    std::string dest = Out("named/");
    testsupport::CommandResult result = RunCommand(Cli() + " extract " + ShellQuote(D().joliet) + " --names --list " +
                                                   ShellQuote(list) + " --dest " + ShellQuote(dest) + " 2>&1");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // OPENING.PSS is in two folders, so both take their folder; TWO.DAT holds two streams.
    std::map<std::string, Bytes> wanted = {
        {"MOVIE_OPENING.PSS.mpg", D().a},
        {"MOVIE2_OPENING.PSS.mpg", D().b},
        {"SOLO.PSS.mpg", D().c},
        {"TWO.DAT_" + std::to_string(D().twoFirst) + ".mpg", D().a},
        {"TWO.DAT_" + std::to_string(D().twoSecond) + ".mpg", D().b},
    };
    std::set<std::string> names;
    for (const auto& [name, bytes] : wanted) names.insert(name);
    // Comparing whole sets also catches a file too many, such as one stream written under two
    // names.
    EXPECT_EQ(FilesIn(dest), names);
    for (const auto& [name, bytes] : wanted) EXPECT_TRUE(ReadWholeFile(dest + name) == bytes) << name;
    EXPECT_NE(result.output.find("Extracting to '" + dest + "SOLO.PSS.mpg'..."), std::string::npos) << result.output;

    // A typed prefix stays in front; one row of the list gets the name it has among all rows.
    testsupport::CommandResult rows = RunCommand(Cli() + " search " + ShellQuote(D().joliet) + " --method 2 2>/dev/null");
    std::string tail = "\tDATA/DEEP/TWO.DAT\t" + std::to_string(D().twoSecond) + "\n";
    // The row is found from its end: the last newline before the tail closes the row above. If
    // there is none, rfind gives npos, and adding 1 wraps to 0, the start of the output.
    size_t end = rows.output.find(tail);
    ASSERT_NE(end, std::string::npos) << rows.output;
    size_t begin = rows.output.rfind('\n', end) + 1;
    // The key is the text between the row's first two quotes. With "S1_0" in quotes at begin = 0,
    // the closing quote is at 5, so 5 - 0 - 1 = 4 characters are taken from position 1.
    std::string key = rows.output.substr(begin + 1, rows.output.find('"', begin + 1) - begin - 1);
    result = RunCommand(Cli() + " extract " + ShellQuote(D().joliet) + " --names --rows " + key + " --list " +
                        ShellQuote(list) + " --dest " + ShellQuote(Out("mine/game")) + " 2>&1");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // Here --dest ends in "game", not a slash, so it becomes a prefix joined by an underscore. The
    // name keeps its offset although only one stream of TWO.DAT is extracted, and the set shows
    // that the other rows wrote nothing.
    EXPECT_EQ(FilesIn(Out("mine")), std::set<std::string>{"game_TWO.DAT_" + std::to_string(D().twoSecond) + ".mpg"});
}

TEST_F(CliNames, NamesFromADamagedDiscStayInTheDestination) {
    // The plain image with one name rewritten in place to climb out of any folder.
    Bytes image = ReadWholeFile(D().plain);
    const std::string from = "README.TXT;1";
    // A directory record is 33 bytes plus the name, padded to an even length. The old name's 12
    // bytes give 45 and a pad, 46 in all; the new name's 13 bytes give 46 without one, so the
    // record's length and all that follows stay in place.
    const std::string to = "../../X/Y..;1";  // one byte longer: the record holds a pad byte after even names
    auto at = std::search(image.begin(), image.end(), from.begin(), from.end());
    ASSERT_NE(at, image.end());
    // The byte before the name in a directory record is the name's length. Checking it confirms
    // that the match is such a record before it is changed.
    ASSERT_EQ(*(at - 1), from.size());
    *(at - 1) = static_cast<unsigned char>(to.size());
    std::copy(to.begin(), to.end(), at);
    // And a stream at the start of that file, so that it is found and named.
    size_t sector = 0;
    {
        const unsigned char* record = &*(at - 33);
        // The record starts 33 bytes before the name, and bytes 2 to 5 hold the first sector, low
        // byte first: 2A 01 00 00 is 0x12A, sector 298. The cast keeps the top byte's shift by 24
        // out of the sign bit of an int.
        sector = record[2] | record[3] << 8 | record[4] << 16 | static_cast<size_t>(record[5]) << 24;
        // Room for the whole stream: the file's length becomes the stream's.
        unsigned char* length = &*(at - 33 + 10);
        uint32_t n = static_cast<uint32_t>(D().c.size());
        // The length is stored twice, low byte first and then high byte first, and both copies
        // must agree. For n = 0x1234, i = 0 puts 34 in length[0] and length[7], and i = 1 puts 12
        // in length[1] and length[6].
        for (int i = 0; i < 4; ++i) length[i] = length[7 - i] = static_cast<unsigned char>(n >> (8 * i));
    }
    // The stream may run past README.TXT's single sector into those behind it, so the copy is
    // bounded by the image's end, not by the old file's. What lay there is overwritten, which this
    // test does not look at.
    ASSERT_LT(sector * 2048 + D().c.size(), image.size());
    std::copy(D().c.begin(), D().c.end(), image.begin() + static_cast<long>(sector * 2048));
    std::string iso = Out("evil.iso");
    testsupport::WriteWholeFile(iso, image.data(), image.size());

    testsupport::CommandResult result = RunCommand(Cli() + " ls " + ShellQuote(iso) + " 2>&1");
    // The slashes inside the name are shown as question marks, so they cannot pass for folders.
    // The version ";1" goes, and one of the two final dots with it: "../../X/Y..;1" becomes
    // "..?..?X?Y.".
    EXPECT_NE(result.output.find(" ..?..?X?Y.\n"), std::string::npos) << result.output;

    std::string list = Out("evil.fls");
    ASSERT_EQ(RunCommand(Cli() + " search " + ShellQuote(iso) + " --method 2 --list " + ShellQuote(list)).exitCode, 0);
    // Two levels, so that each way out can be seen: "../" from cage/in lands in cage, which is
    // listed below, and "../../X" lands beside cage, which the last check looks for.
    std::filesystem::create_directories(Out("cage/in"));
    result = RunCommand(Cli() + " extract " + ShellQuote(iso) + " --names --list " + ShellQuote(list) + " --dest " +
                        ShellQuote(Out("cage/in/")) + " 2>&1");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::set<std::string> made = FilesIn(Out("cage"));
    // Compared with the name ls prints, the question marks, the first dot and the last dot have
    // become underscores. The dots in the middle stay, as with no separator beside them they lead
    // nowhere.
    EXPECT_EQ(made.count("in/_._.._X_Y_.mpg"), 1u) << result.output;
    for (const std::string& name : made) EXPECT_TRUE(name == "in" || name.rfind("in/", 0) == 0) << name;
    EXPECT_FALSE(std::filesystem::exists(Out("X")));
}

TEST_F(CliNames, LsListsFilesWithSectorSizeAndStreamStart) {
    // The Stream column judges a file by its beginning: "yes" for the MPEG-2 streams and "pack"
    // for the MPEG-1 one. TWO.DAT gets "-" although it holds two streams, because it starts with
    // filler.
    const std::map<std::string, std::string> streams = {{"MOVIE/OPENING.PSS", "yes"}, {"MOVIE2/OPENING.PSS", "yes"},
                                                        {"SOLO.PSS", "pack"}, {"DATA/DEEP/TWO.DAT", "-"},
                                                        {"README.TXT", "-"}};
    for (const std::string& iso : {D().plain, D().joliet}) {
        // xorriso's own report gives each file's first sector and size.
        testsupport::CommandResult report =
            RunCommand(std::string("xorriso -read_fs ") + (iso == D().joliet ? "norock" : "ecma119") + " -indev " +
                       ShellQuote(iso) + " -find / -type f -exec report_lba -- 2>/dev/null");
        std::map<std::string, std::pair<std::string, std::string>> byPath;
        std::istringstream lines(report.output);
        for (std::string line; std::getline(lines, line);) {
            unsigned extent = 0, start = 0, blocks = 0;
            unsigned long long size = 0;
            char path[1024] = {};
            // Only lines that fill all five fields count, which passes over anything else xorriso
            // prints. The path ends at the closing quote, and the limit of 1023 leaves room for
            // the terminating zero.
            if (std::sscanf(line.c_str(), "File data lba: %u , %u , %u , %llu , '%1023[^']'", &extent, &start, &blocks,
                            &size, path) == 5) {
                // xorriso's paths start with a slash and those of ls do not, so "/SOLO.PSS" is
                // stored as "SOLO.PSS".
                byPath[path + 1] = {std::to_string(start), std::to_string(size)};
            }
        }
        ASSERT_EQ(byPath.size(), 5u) << report.output;
        testsupport::CommandResult result = RunCommand(Cli() + " ls " + ShellQuote(iso));
        ASSERT_EQ(result.exitCode, 0) << result.output;
        std::istringstream out(result.output);
        std::string line;
        std::getline(out, line);
        EXPECT_EQ(line, std::string("Volume: ") + "ISOIMAGE (" + std::to_string(std::filesystem::file_size(iso) / 2048) +
                            " sectors), names from the " + (iso == D().joliet ? "Joliet" : "ISO 9660") + " tree");
        std::getline(out, line);
        EXPECT_EQ(line, "    Sector           Size Stream Path");
        size_t rows = 0;
        while (std::getline(out, line)) {
            std::istringstream fields(line);
            std::string sector, size, stream, path;
            fields >> sector >> size >> stream >> path;
            // Has to come before the lookups below, because operator[] would add an empty entry
            // for an unknown path.
            ASSERT_EQ(byPath.count(path), 1u) << line;
            EXPECT_EQ(sector, byPath[path].first) << line;
            EXPECT_EQ(size, byPath[path].second) << line;
            EXPECT_EQ(stream, streams.at(path)) << line;
            ++rows;
        }
        EXPECT_EQ(rows, 5u);
    }
}

TEST_F(CliNames, LsOfADamagedTreeListsWhatItCanAndFails) {
    // MOVIE2's directory record made to point at the root directory: a loop.
    Bytes image = ReadWholeFile(D().plain);
    // The primary volume descriptor is in sector 16 and holds the root directory's record at byte
    // 156, so this is byte 32924 of the image.
    const unsigned char* rootRecord = &image[16 * 2048 + 156];
    const std::string name = "MOVIE2";
    auto at = std::search(image.begin(), image.end(), name.begin(), name.end());
    ASSERT_NE(at, image.end());
    // The name is also in the path tables, where the parent directory's number stands before it. A
    // length byte of 6 shows that the match is the directory record.
    ASSERT_EQ(*(at - 1), name.size());
    // Bytes 2 to 9 are the first sector in both byte orders. Only these eight are copied, so
    // MOVIE2 keeps its name and length but leads back to the root.
    std::copy(rootRecord + 2, rootRecord + 10, at - 33 + 2);
    std::string iso = Out("loop.iso");
    testsupport::WriteWholeFile(iso, image.data(), image.size());
    // Standard error goes to a file of its own, since the test needs both halves: the message
    // about the loop, and the rows that are still printed although the exit code is 1.
    testsupport::CommandResult result = RunCommand(Cli() + " ls " + ShellQuote(iso) + " 2>" + ShellQuote(Out("loop.err")));
    EXPECT_EQ(result.exitCode, 1);
    Bytes err = ReadWholeFile(Out("loop.err"));
    EXPECT_NE(std::string(err.begin(), err.end()).find("reelhound-cli: disc files: directory MOVIE2 repeats"),
              std::string::npos);
    EXPECT_NE(result.output.find(" MOVIE/OPENING.PSS\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(" DATA/DEEP/TWO.DAT\n"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("MOVIE2"), std::string::npos) << result.output;

    testsupport::CommandResult help = RunCommand(Cli() + " --help");
    for (const char* word : {"--names", "reelhound-cli ls IMAGE"}) EXPECT_NE(help.output.find(word), std::string::npos);
}

TEST_F(CliNames, DiscsWithoutAFileSystem) {
    // Forty sectors reach past sector 16, where the volume descriptor would be, so the refusal is
    // for its absence and not for a short image.
    Bytes zeros(40 * 2048, 0);
    std::string iso = Out("zeros.iso");
    testsupport::WriteWholeFile(iso, zeros.data(), zeros.size());
    testsupport::CommandResult result = RunCommand(Cli() + " ls " + ShellQuote(iso) + " 2>&1");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("no ISO 9660 file system on the disc image: "), std::string::npos) << result.output;
    std::string list = Out("none.fls");
    testsupport::WriteWholeFile(list, "\"S1_0\",1,0,10\r\n", 15);
    result = RunCommand(Cli() + " extract " + ShellQuote(iso) + " --names --list " + ShellQuote(list) + " --dest " +
                        ShellQuote(Out("none/")) + " 2>&1");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("no ISO 9660 file system"), std::string::npos) << result.output;
    // The refusal has to come before the destination folder is made.
    EXPECT_FALSE(std::filesystem::exists(Out("none")));
    // The search still works, its rows without files.
    result = RunCommand(Cli() + " search " + ShellQuote(iso) + " --last 10 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    result = RunCommand(Cli() + " ls " + ShellQuote(Out("missing.iso")) + " 2>&1");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("cannot open the disc image"), std::string::npos) << result.output;
}

}  // namespace
