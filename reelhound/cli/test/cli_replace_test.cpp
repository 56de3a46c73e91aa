// reelhound-cli replace on a disc made by xorriso: what it prints when it writes the copy, and
// each refusal with its message, exit code 1 and no output left behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "reelhound/cli/test/cli_test_support.h"
#include "reelhound/image/test/image_fixtures.h"
#include "reelhound/replace/undo_journal.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;

using clitest::Outcome;

// Builds a small disc and the input files for each test in a folder of its own, so tests may
// change disc.iso freely. The streams' content plays no part, so xorriso is enough and ffmpeg is
// not needed.
class CliReplace : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::ToolAvailable("xorriso")) GTEST_SKIP() << "xorriso is needed";
        std::filesystem::create_directories(dir.path() / "root" / "MOVIE");
        // 5000 bytes take three sectors of 2048, which leaves room for 6144. long.new, at 6145
        // bytes, is one byte too long for it, the smallest excess that must be refused.
        WriteFile("root/MOVIE/OPENING.PSS", std::string(5000, 'm'));
        WriteFile("root/README.TXT", "readme");
        WriteFile("short.new", std::string(100, 'n'));
        WriteFile("long.new", std::string(6145, 'l'));
        // Forty sectors of text: long enough to have a sector 16, but with no volume descriptor in
        // it.
        WriteFile("noiso.iso", std::string(40 * 2048, 'x'));
        // The magic word and then zeros, so the header gives a block size of 0. The zeros come
        // from the count constructor because a literal would end at its first zero.
        WriteFile("packed.cso", "CISO" + std::string(100, '\0'));
        ASSERT_EQ(RunCommand("xorriso -as mkisofs -quiet -J -o " + Path("disc.iso") + " " + Path("root") + " 2>&1")
                      .exitCode, 0);
    }
    void WriteFile(const std::string& name, const std::string& text) {
        testsupport::WriteWholeFile(dir.File(name), text.data(), text.size());
    }
    // Quoted for commands that go through the shell. Calls that open a file themselves need
    // dir.File without the quotes.
    std::string Path(const std::string& name) { return ShellQuote(dir.File(name)); }
    Outcome Cli(const std::string& args) { return clitest::RunIn(dir, args); }
    testsupport::TempDir dir;
};

// A file size limit makes the write fail part way (the signal it raises is ignored, so the write
// returns an error): the partial copy is removed.
TEST_F(CliReplace, AFailedWriteLeavesNoPartialCopy) {
    // The image must be larger than the limit set below, or the write would succeed. Shells count
    // ulimit -f in blocks of 512 or of 1024 bytes; 40 * 1024 = 40960 covers the larger meaning.
    ASSERT_GT(std::filesystem::file_size(dir.File("disc.iso")), 40u * 1024);
    // Run first without a limit, to show that the command itself is good and only the limit makes
    // it fail. Its output is then removed, or the final check would find this file.
    Outcome o = Cli("replace disc.iso /README.TXT short.new --out out.iso");
    ASSERT_EQ(o.exitCode, 0) << o.err;
    std::filesystem::remove(dir.File("out.iso"));
    // The limit and the ignored signal are set in an inner shell and pass through exec to the
    // command, leaving the test process as it was. Without the trap the signal would end the
    // command before it could remove its partial copy.
    testsupport::CommandResult limited = RunCommand(
        "cd " + ShellQuote(dir.path().string()) + " && sh -c \"trap '' XFSZ; ulimit -f 40; exec " + clitest::Cli() +
        " replace disc.iso /README.TXT short.new --out out.iso\" 2>err.txt");
    std::vector<unsigned char> err = ReadWholeFile(dir.File("err.txt"));
    EXPECT_EQ(limited.exitCode, 1);
    EXPECT_EQ(std::string(err.begin(), err.end()), "reelhound-cli: replace: the copy could not be written (File too large)\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.iso")));
}

TEST_F(CliReplace, WritesTheCopyAndSaysWhatChanged) {
    std::istringstream report(RunCommand("xorriso -indev " + Path("disc.iso") +
                                         " -find /MOVIE/OPENING.PSS -exec report_lba -- 2>/dev/null").output);
    std::string line;
    unsigned extent = 0, start = 0;
    while (std::getline(report, line)) {
        if (std::sscanf(line.c_str(), "File data lba: %u , %u ,", &extent, &start) == 2) break;
    }
    // start stays 0 if no line of the report could be read, and the expected text below would then
    // be built on a wrong sector.
    ASSERT_GT(start, 0u);
    Outcome o = Cli("replace disc.iso /MOVIE/OPENING.PSS short.new --out copy.iso");
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err, "");
    // The range is the old file's three sectors, start to start + 2, although 100 bytes need only
    // one. Two directory records change because the disc has an ISO 9660 and a Joliet tree, and
    // each holds the file's size.
    EXPECT_EQ(o.out, "replaced MOVIE/OPENING.PSS (5000 -> 100 bytes, sectors " + std::to_string(start) + "-" +
                         std::to_string(start + 2) + ", 2 directory records)\nwrote ISO copy.iso\n");
    Outcome listed = Cli("ls copy.iso");
    EXPECT_NE(listed.out.find(std::to_string(start) + "            100 -      MOVIE/OPENING.PSS\n"), std::string::npos)
        << listed.out;
}

TEST_F(CliReplace, ACompressedImageIsWrittenOutAsIso) {
    const std::vector<unsigned char> disc = ReadWholeFile(dir.File("disc.iso"));
    reelhound::fixtures::WriteFile(dir.File("disc.cso"), reelhound::fixtures::WriteCiso(disc, {}));
    Outcome o = Cli("replace disc.cso README.TXT short.new --out copy.cso");
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.out.find("\nwrote ISO copy.iso (the CSO image's sectors, uncompressed)\n"), std::string::npos) << o.out;
    // The same replacement on the uncompressed image gives the reference: starting from the CSO
    // must produce the same bytes. The first output was asked for as copy.cso but is written as
    // copy.iso.
    EXPECT_EQ(Cli("replace disc.iso README.TXT short.new --out same.iso").exitCode, 0);
    EXPECT_TRUE(ReadWholeFile(dir.File("copy.iso")) == ReadWholeFile(dir.File("same.iso")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("copy.cso")));
}

struct Refusal {
    const char* args;
    const char* message;  // after "reelhound-cli: "
    int exitCode;
};

// The rows run in order in one folder, so each relies on the earlier ones having changed nothing.
// The sizes follow from whole sectors: README.TXT's 6 bytes own one sector, and 6145 - 2048 = 4097
// bytes are too many. Exit code 2 is for wrong usage, 1 for a replacement that cannot be done.
const Refusal kRefusals[] = {
    {"replace disc.iso MOVIE/OPENING.PSS long.new --out out.iso",
     "replace: the new file is 6145 bytes; MOVIE/OPENING.PSS has room for 6144 bytes (3 sectors), 1 bytes too many", 1},
    {"replace disc.iso /NOPE.PSS short.new --out out.iso", "replace: the disc has no file /NOPE.PSS", 1},
    {"replace disc.iso /MOVIE short.new --out out.iso", "replace: /MOVIE is a directory, not a file", 1},
    {"replace noiso.iso /README.TXT short.new --out out.iso",
     "replace: no ISO 9660 file system: no ISO 9660 primary volume descriptor at sector 16", 1},
    {"replace packed.cso /README.TXT short.new --out out.iso",
     "replace: the CSO block size 0 is not supported: packed.cso", 1},
    {"replace disc.iso /README.TXT short.new --out disc.iso", "replace: the output would overwrite an input: disc.iso",
     1},
    {"replace disc.iso /README.TXT out.iso --out out.iso", "replace: the new file cannot be read: out.iso", 1},
    {"replace disc.iso /README.TXT short.new --out nofolder/out.iso",
     "replace: the copy cannot be created: nofolder/out.iso (No such file or directory)", 1},
    {"replace disc.iso /README.TXT short.new", "replace needs --out OUT or --in-place", 2},
    {"replace disc.iso /README.TXT --out out.iso", "replace needs IMAGE DISC-PATH NEWFILE", 2},
    {"replace disc.iso /README.TXT short.new --in-place --out out.iso", "replace takes --out OUT or --in-place, not both",
     2},
    {"replace --undo disc.iso /README.TXT", "replace --undo takes the image alone", 2},
    {"replace disc.iso /README.TXT long.new --in-place",
     "replace: the new file is 6145 bytes; README.TXT has room for 2048 bytes (1 sectors), 4097 bytes too many", 1},
    {"replace disc.iso /README.TXT disc.iso --in-place", "replace: the new file is the image itself: disc.iso", 1},
    {"replace disc.cso /README.TXT short.new --in-place",
     "replace: a CSO image cannot be changed in place (only ISO and BIN): disc.cso", 1},
    {"replace --undo disc.iso",
     "replace: no interrupted in-place replacement to undo: disc.iso.replace-undo is not there", 1},
};

TEST_F(CliReplace, RefusalsLeaveNoOutput) {
    const std::vector<unsigned char> disc = ReadWholeFile(dir.File("disc.iso"));
    // One row of the table names disc.cso, which SetUp does not make, so it has to exist before
    // the loop.
    reelhound::fixtures::WriteFile(dir.File("disc.cso"), reelhound::fixtures::WriteCiso(disc, {}));
    for (const Refusal& refusal : kRefusals) {
        Outcome o = Cli(refusal.args);
        EXPECT_EQ(o.exitCode, refusal.exitCode) << refusal.args;
        EXPECT_EQ(o.err, std::string("reelhound-cli: ") + refusal.message + "\n") << refusal.args;
        EXPECT_EQ(o.out, "") << refusal.args;
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.iso"))) << refusal.args;
        // Checked after every row, because several of them name disc.iso as the output or change
        // it in place: a refusal must come before the first byte is written.
        EXPECT_TRUE(ReadWholeFile(dir.File("disc.iso")) == disc) << refusal.args;
        EXPECT_FALSE(std::filesystem::exists(dir.File("disc.iso.replace-undo"))) << refusal.args;
    }
}

// In place the image becomes what the copy would have been, and the old sectors' copy is gone.
TEST_F(CliReplace, InPlaceWritesWhatTheCopyHolds) {
    // The copy must be made first, while disc.iso still holds the old file; afterwards it would
    // start from an image already replaced.
    ASSERT_EQ(Cli("replace disc.iso /MOVIE/OPENING.PSS short.new --out copy.iso").exitCode, 0);
    Outcome o = Cli("replace disc.iso /MOVIE/OPENING.PSS short.new --in-place");
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_NE(o.out.find(" 2 directory records)\nwrote into disc.iso in place\n"), std::string::npos) << o.out;
    EXPECT_TRUE(ReadWholeFile(dir.File("disc.iso")) == ReadWholeFile(dir.File("copy.iso")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("disc.iso.replace-undo")));
}

// A file size limit stops the copy of the old sectors: the image is never touched.
TEST_F(CliReplace, InPlaceStopsBeforeTheImageWhenItsOldSectorsCannotBeKept) {
    const std::vector<unsigned char> disc = ReadWholeFile(dir.File("disc.iso"));
    // As long as the file it replaces, with every byte different, so at least 5000 old bytes have
    // to be kept. That is over the limit of 4 blocks whether the shell counts 512 or 1024 bytes to
    // a block, 2048 or 4096 in all.
    WriteFile("big.new", std::string(5000, 'b'));
    testsupport::CommandResult limited = RunCommand(
        "cd " + ShellQuote(dir.path().string()) + " && sh -c \"trap '' XFSZ; ulimit -f 4; exec " + clitest::Cli() +
        " replace disc.iso /MOVIE/OPENING.PSS big.new --in-place\" 2>err.txt");
    std::vector<unsigned char> err = ReadWholeFile(dir.File("err.txt"));
    EXPECT_EQ(limited.exitCode, 1);
    EXPECT_EQ(std::string(err.begin(), err.end()),
              "reelhound-cli: replace: the copy of the old sectors cannot be written: "
              "disc.iso.replace-undo.part (File too large)\n");
    EXPECT_TRUE(ReadWholeFile(dir.File("disc.iso")) == disc);
    // Neither name may remain. A leftover disc.iso.replace-undo would make the next --in-place
    // refuse to run, as if a replacement had been interrupted.
    EXPECT_FALSE(std::filesystem::exists(dir.File("disc.iso.replace-undo")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("disc.iso.replace-undo.part")));
}

// What an interrupted --in-place leaves: the old bytes of a sector beside the image, the sector
// half written. --undo puts them back and removes the copy.
TEST_F(CliReplace, UndoPutsBackWhatAnInterruptedWriteLeft) {
    const std::vector<unsigned char> disc = ReadWholeFile(dir.File("disc.iso"));
    std::string error;
    // Keeps sector 20, the 2048 bytes from offset 40960. It must run before the image is spoiled
    // below, since it is the image's present bytes that have to be saved.
    ASSERT_TRUE(reelhound::replace::WriteJournal(dir.File("disc.iso"), {{20 * 2048, 2048}}, error)) << error;
    std::vector<unsigned char> half = disc;
    // Only the first 1000 of the sector's 2048 bytes are overwritten, as by a write that stopped
    // part way.
    std::fill(half.begin() + 20 * 2048, half.begin() + 20 * 2048 + 1000, 0xEE);
    testsupport::WriteWholeFile(dir.File("disc.iso"), half.data(), half.size());

    // While the old sectors are still kept, a new replacement is refused: its own copy would take
    // their place and the half-written sector could no longer be restored.
    Outcome refused = Cli("replace disc.iso /README.TXT short.new --in-place");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "reelhound-cli: replace: an earlier in-place replacement was interrupted "
                           "(disc.iso.replace-undo holds the image's old sectors); undo it first with replace --undo\n");
    Outcome o = Cli("replace --undo disc.iso");
    EXPECT_EQ(o.exitCode, 0) << o.err;
    // The whole kept range is written back, 2048 bytes, and not just the 1000 that differ.
    EXPECT_EQ(o.out, "put back 2048 bytes of disc.iso\n");
    EXPECT_TRUE(ReadWholeFile(dir.File("disc.iso")) == disc);
    EXPECT_FALSE(std::filesystem::exists(dir.File("disc.iso.replace-undo")));
}

}  // namespace
