/*
 * Checks the text form of a stream list: what an export writes, which lines the reader accepts or
 * drops, and what is left untouched when a file cannot be opened. List rows keep their numbers as
 * strings while parsed records hold integers, so the expectations switch between "1048576" and 9.
 * Import and export run against files in a temporary directory, and FormatListFile gives the text
 * an exported file must match byte for byte.
 */
#include <gtest/gtest.h>

#include "reelhound/core/list_file.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace reelhound {
namespace {

// Binary mode keeps CR LF pairs as they are on disk. A file that cannot be opened reads as "" just
// like an empty one, so the callers assert the export's result first.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces what the file held. The stream is flushed and closed when it goes out of scope, so an
// import right after the call sees the whole text.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

TEST(ListFile, ExportWritesQuotedKeysAndCrLfAndSkipsProcessingRows) {
    StreamList list;
    list.Add("S1234_56", "1234", "56", "1048576");
    list.Add("S9_0", "9", "0", "Processing...");
    list.Add("odd key", "-5", "4000", "-1");
    // The flag is set so that the exact text below shows it leaves no trace in the file.
    list.SetChecked(0, true);
    EXPECT_EQ(FormatListFile(list), "\"S1234_56\",1234,56,1048576\r\n\"odd key\",-5,4000,-1\r\n");

    testsupport::TempDir dir;
    ASSERT_TRUE(ExportStreamList(list, dir.File("a.fls")).ok);
    EXPECT_EQ(ReadText(dir.File("a.fls")), FormatListFile(list));
    // Export then import gives the same rows in the same order, unchecked.
    StreamList back;
    // Import replaces the rows instead of appending: with this one kept, the count below would be
    // 3.
    back.Add("stale", "1", "1", "1");
    ASSERT_TRUE(ImportStreamList(back, dir.File("a.fls")).ok);
    ASSERT_EQ(back.Count(), 2u);
    EXPECT_EQ(back.Row(0).key, "S1234_56");
    EXPECT_EQ(back.Row(0).length, "1048576");
    EXPECT_FALSE(back.Row(0).checked);
    EXPECT_EQ(back.Row(1).key, "odd key");
    EXPECT_EQ(back.Row(1).segment, "-5");
    EXPECT_EQ(back.Row(1).offset, "4000");
}

TEST(ListFile, EmptyListAndEmptyFile) {
    testsupport::TempDir dir;
    StreamList empty;
    ASSERT_TRUE(ExportStreamList(empty, dir.File("e.fls")).ok);
    EXPECT_EQ(ReadText(dir.File("e.fls")), "");
    StreamList list;
    list.Add("x", "1", "2", "3");
    // A file of zero bytes is a valid list without rows, so the import succeeds and clears the row
    // added above.
    ASSERT_TRUE(ImportStreamList(list, dir.File("e.fls")).ok);
    EXPECT_EQ(list.Count(), 0u);
}

TEST(ListFile, SkippedRecords) {
    struct Case {
        const char* line;
        bool read;
    } cases[] = {
        {"\"S1_2\",1,2,3", true},
        {"S1_2,1,2,3", true},           // the quotes are optional on reading
        {"\"S1_2\",1,2, 3 ", true},  // blanks around a number are read over
        {"\"S1_2\",-1,+2,3", true},
        {"\"S1_2\",1,2", false},        // a field missing
        {"\"S1_2\",1,2,3,4", false},    // one too many
        {"\"S1_2\",1,x,3", false},
        {"\"S1_2\",1,2,2147483648", false},  // outside 32 bits
        {"\"S1_2\",1,2.5,3", false},
        {"\"S1_2,1,2,3", false},        // quote not closed
        {"\"S1\"_2,1,2,3", false},
        {"ab\"c,1,2,3", false},
        {"", false},
        {"\"\",1,2,3", true},           // an empty key is still a key
    };
    for (const Case& c : cases) {
        // A good record follows each case, so an accepted line gives 2 records and a dropped one
        // gives 1. The vector is then not empty when back() is called.
        std::vector<ListRecord> records = ParseListFile(std::string(c.line) + "\r\n\"next\",7,8,9\r\n");
        ASSERT_EQ(records.size(), c.read ? 2u : 1u) << c.line;
        // Reading goes on with the next line after a bad record.
        EXPECT_EQ(records.back().key, "next") << c.line;
        EXPECT_EQ(records.back().length, 9) << c.line;
    }
    std::vector<ListRecord> one = ParseListFile("\"S1_2\",-1,+2,3");  // no line end at the end
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].segment, -1);
    EXPECT_EQ(one[0].offset, 2);
    EXPECT_EQ(one[0].length, 3);
}

TEST(ListFile, ImportKeepsTheFirstRowOfAKey) {
    testsupport::TempDir dir;
    // The two A lines carry different numbers, so segment "1" in row 0 proves that the third line
    // was dropped and did not overwrite the first.
    WriteText(dir.File("d.fls"), "\"A\",1,1,1\r\n\"B\",2,2,2\r\n\"A\",3,3,3\r\n");
    StreamList list;
    ASSERT_TRUE(ImportStreamList(list, dir.File("d.fls")).ok);
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.Row(0).segment, "1");
    EXPECT_EQ(list.Row(1).key, "B");
}

TEST(ListFile, FailuresLeaveTheListAndTheFileAlone) {
    testsupport::TempDir dir;
    StreamList list;
    list.Add("keep", "1", "2", "3");
    // The open fails before any row may be removed: the result carries a nonzero system error and
    // "keep" stays in the list.
    ListFileResult missing = ImportStreamList(list, dir.File("missing.fls"));
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.systemError, 0u);
    EXPECT_EQ(list.Count(), 1u);
    // Export does not create the folders of the path; it reports the failure instead.
    ListFileResult noFolder = ExportStreamList(list, dir.File("no/such/folder/x.fls"));
    EXPECT_FALSE(noFolder.ok);
}

TEST(ListFile, ExportReplacesTheListAndNoOtherFile) {
    testsupport::TempDir dir;
    WriteText(dir.File("r.fls"), "old list\r\n");
    // A file of the user's that happens to carry the name a temporary file would get.
    WriteText(dir.File("r.fls.part"), "someone's data");
    StreamList list;
    list.Add("S7_0", "7", "0", "12");
    ASSERT_TRUE(ExportStreamList(list, dir.File("r.fls")).ok);
    EXPECT_EQ(ReadText(dir.File("r.fls")), "\"S7_0\",7,0,12\r\n");
    EXPECT_EQ(ReadText(dir.File("r.fls.part")), "someone's data");
    // A temporary file under the next name must not be left behind either once the export has
    // returned.
    EXPECT_FALSE(std::filesystem::exists(dir.File("r.fls.part1")));
}

// Each number must lie from -2147483648 to 2147483647. The cases step over both ends by one, and a
// length that is still text fails as well.
TEST(ListFile, RowFitsOnlyWithThreeThirtyTwoBitNumbers) {
    struct Case {
        const char* segment;
        const char* offset;
        const char* length;
        bool fits;
    } cases[] = {{"7", "0", "12", true},
                 {"7", "0", "2147483647", true},
                 {"7", "0", "2147483648", false},  // a stream of 2 GiB
                 {"7", "0", "5000000000", false},
                 {"7", "0", "Processing...", false},
                 {"-2147483648", "0", "1", true},
                 {"7", "-2147483649", "1", false}};
    for (const Case& c : cases) {
        StreamList list;
        // With a single row in the list, an empty file text means that this very row was left out.
        list.Add("K", c.segment, c.offset, c.length);
        EXPECT_EQ(RowFitsListFile(list.Row(0)), c.fits) << c.length;
        // The file holds exactly the rows that fit.
        EXPECT_EQ(FormatListFile(list).empty(), !c.fits) << c.length;
    }
}

TEST(ListFile, ExtensionAddedOnlyWithoutAnyDot) {
    EXPECT_EQ(ListFilePathWithExtension("C:\\lists\\disc1"), "C:\\lists\\disc1.fls");
    // The dot is looked for in the whole path, so the one in the folder name is enough to keep
    // ".fls" from being added.
    EXPECT_EQ(ListFilePathWithExtension("C:\\lists.old\\disc1"), "C:\\lists.old\\disc1");
    EXPECT_EQ(ListFilePathWithExtension("disc1.fmvlist"), "disc1.fmvlist");
}

}  // namespace
}  // namespace reelhound
