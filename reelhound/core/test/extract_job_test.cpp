/*
 * Runs the extraction jobs on a fake disc and checks the bytes that land in temporary files or in
 * memory files. The disc holds Pattern from its first byte on, so a copied file can be compared
 * with Pattern taken at sector * 2048 + offset, which shows that the right place was read as well
 * as the right amount. Each test fills a request, runs the job on the rig's session and then looks
 * at the files, the log and the returned result together.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/memory_files.h"
#include "reelhound/core/jobs.h"
#include "reelhound/core/test/fakes.h"
#include "reelhound/core/test/sector_pattern.h"
#include "tests/support/temp_dir.h"

namespace reelhound::test {
namespace {

// A disc of 40 sectors holding the pattern, and a destination folder of the test's own.
struct ExtractRig : Rig {
    // The destination ends in a separator, so it carries no prefix of its own and the job's
    // default one names the files, such as "stream_5_0.mpg".
    ExtractRig() : Rig(40) {
        cdvd.Put(0, Pattern(0, 40 * 2048));
        destination = dir.path().string() + kSep;
    }
    testsupport::TempDir dir;
    std::string destination;
};

// What follows the last separator is the file prefix. An empty or blank one falls back to the
// "stream" passed in, but blanks around a real name are kept, as " my game " shows.
TEST(Destination, SplitsAtTheLastSeparator) {
    struct Case {
        std::string typed;   // with '|' standing for the separator
        bool ok;
        std::string base;    // DestinationBase relative to the temporary folder
        std::string prefixLine;
    } cases[] = {
        {"|", true, "|stream", "'; Prefix: 'stream'"},
        {"|mygame", true, "|mygame", "'; Prefix: 'mygame'"},
        {"|   ", true, "|stream", "'; Prefix: 'stream'"},
        {"| my game ", true, "| my game ", "'; Prefix: ' my game '"},
        {"|new|deeper|", true, "|new|deeper|stream", "'; Prefix: 'stream'"},
    };
    // A rig for each case gives it a folder and a message list of its own, so a folder made by one
    // case cannot hide the question in another.
    for (const Case& c : cases) {
        ExtractRig rig;
        std::string typed = c.typed, base = c.base;
        for (char& ch : typed) ch = ch == '|' ? kSep[0] : ch;
        for (char& ch : base) ch = ch == '|' ? kSep[0] : ch;
        const std::string path = rig.dir.path().string() + typed;
        EXPECT_TRUE(CheckDestinationPath(rig.session, rig.events, path, "stream")) << c.typed;
        EXPECT_EQ(rig.session.DestinationBase, rig.dir.path().string() + base) << c.typed;
        // One question covers both missing levels, new and deeper. The fake events answer Yes
        // unless told otherwise, so the folders are then created.
        bool created = c.typed.find("new") != std::string::npos;
        EXPECT_EQ(rig.events.messages.size(), created ? 1u : 0u) << c.typed;
        if (created) {
            EXPECT_EQ(rig.events.messages[0].text, "The path doesn't exist. Do you want to create it?");
            EXPECT_EQ(rig.events.messages[0].title, "Path Check");
            EXPECT_EQ(rig.events.messages[0].buttons, MessageButtons::YesNo);
            EXPECT_EQ(rig.events.messages[0].icon, MessageIcon::Question);
            EXPECT_TRUE(std::filesystem::is_directory(rig.dir.path() / "new" / "deeper"));
        }
    }
}

// The first stream starts at byte 3 * 2048 + 100 = 6244 and goes to the path it brings. The second
// has an empty path, so its name is built from the base, the sector and the offset.
TEST(ExtractStreams, PathsFromTheFrontEndReplaceTheDefaultOnlyWhereGiven) {
    ExtractRig rig;
    std::string named = rig.dir.path().string() + kSep + "OPENING.PSS.mpg";
    ExtractRequest request;
    request.destination = rig.destination;
    request.streams = {StreamToCopy{3, 100, 500, UnreadableCell::None, named},
                       StreamToCopy{5, 0, 300, UnreadableCell::None, ""}};
    ExtractResult result = ExtractStreams(rig.session, request, rig.events);
    EXPECT_EQ(ReadFile(named), Pattern(3 * 2048 + 100, 500));
    std::string base = rig.dir.path().string() + kSep + "stream";
    EXPECT_EQ(ReadFile(base + "_5_0.mpg"), Pattern(5 * 2048, 300));
    EXPECT_FALSE(std::filesystem::exists(base + "_3_100.mpg"));
    EXPECT_TRUE(rig.log.Contains("Extracting to '" + named + "'..."));
    EXPECT_EQ(result.status, JobStatus::Done);
    EXPECT_EQ(result.outcomes, (std::vector<CopyOutcome>{CopyOutcome::Copied, CopyOutcome::Copied}));
    EXPECT_EQ(result.copied, 2);
    EXPECT_TRUE(result.error.empty());
    // A given path that is a protected file is refused like a default one.
    rig.session.protectedFiles.push_back(named);
    // The same request runs again over the files of the first run. The refused stream counts as
    // failed and does not end the walk: the second one is still copied over its earlier file.
    result = ExtractStreams(rig.session, request, rig.events);
    EXPECT_EQ(result.outcomes, (std::vector<CopyOutcome>{CopyOutcome::NotCreated, CopyOutcome::Copied}));
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(result.error, "ERROR: Cannot Open file.");
    EXPECT_EQ(result.failedFile, named);
}

// A disk that fills up during a copy: the older file under the name stays whole, the partial
// one beside it is removed, and the session remembers the file and the reason for the front end.
TEST(ExtractStreams, FullDiskKeepsTheOlderFile) {
    ExtractRig rig;
    const std::vector<uint8_t> older = {'o', 'l', 'd'};
    platform::MemoryFiles::Put("mem:full.mpg", older);
    // The limit goes on the ".part" name because the job writes there before it replaces the real
    // file. Of the 20000 bytes asked for, 5000 fit, so the copy breaks off partway.
    platform::MemoryFiles::Put("mem:full.mpg.part")->capacity = 5000;
    ExtractRequest request;
    request.destination = rig.destination;
    request.streams = {StreamToCopy{3, 0, 20000, UnreadableCell::None, "mem:full.mpg"},
                       StreamToCopy{5, 0, 300, UnreadableCell::None, "mem:room.mpg"}};
    ExtractResult result = ExtractStreams(rig.session, request, rig.events);
    EXPECT_TRUE(rig.log.Contains("ERROR: Cannot Write file."));
    EXPECT_EQ(platform::MemoryFiles::Find("mem:full.mpg")->bytes, older);
    EXPECT_EQ(platform::MemoryFiles::Find("mem:full.mpg.part"), nullptr);
    EXPECT_EQ(result.failedFile, "mem:full.mpg");
    EXPECT_NE(result.failedFileError, 0u);
    EXPECT_EQ(result.error, "ERROR: Cannot Write file.");
    EXPECT_EQ(result.outcomes, (std::vector<CopyOutcome>{CopyOutcome::NotWritten, CopyOutcome::Copied}));
    // The next row still goes to its file, whole.
    ASSERT_NE(platform::MemoryFiles::Find("mem:room.mpg"), nullptr);
    EXPECT_EQ(platform::MemoryFiles::Find("mem:room.mpg")->bytes, Pattern(5 * 2048, 300));
    EXPECT_EQ(platform::MemoryFiles::Find("mem:room.mpg.part"), nullptr);
    EXPECT_TRUE(rig.log.Contains("Extraction Finished."));
    // Memory files are held outside the rig and would outlast it, so the test removes both by
    // name; a later test using these names would find them otherwise.
    platform::MemoryFiles::Remove("mem:full.mpg");
    platform::MemoryFiles::Remove("mem:room.mpg");
}

// Both bounds are copied here: sectors 1 and 2 give 4096 bytes starting at byte 2048. The file
// name is made from the default prefix "range" and the two name strings of the request, not from
// the bounds.
TEST(ExtractRange, ReplacesTheOlderFileOnlyWhenComplete) {
    ExtractRig rig;
    std::string name = rig.dir.path().string() + kSep + "range_1_2.bin";
    // The unnamed stream closes at the end of this statement, so the older text is on disk before
    // the job starts.
    std::ofstream(name) << "older";
    RangeRequest request;
    request.bounds.first = 1;
    // With this off, the job takes the last sector from the request instead of the disc's volume
    // size.
    request.bounds.lastFromVolume = false;
    request.bounds.last = 2;
    request.destination = rig.destination;
    request.firstName = "1";
    request.lastName = "2";
    RangeResult result = ExtractRange(rig.session, request, rig.events);
    EXPECT_EQ(ReadFile(name), Pattern(2048, 2 * 2048));
    EXPECT_FALSE(std::filesystem::exists(name + ".part"));
    EXPECT_TRUE(result.failedFile.empty());
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.fileName, name);
    EXPECT_EQ(result.sectorsCopied, 2);
    EXPECT_EQ(result.status, JobStatus::Done);
}

}  // namespace
}  // namespace reelhound::test
