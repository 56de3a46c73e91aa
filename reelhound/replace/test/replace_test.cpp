// Replacing a file inside discs made by xorriso (Joliet on), as an ISO and as BIN/CUE images of
// raw sectors built here: nothing moves, only the file's sectors and its size fields change.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "reelhound/fs/iso9660.h"
#include "reelhound/image/test/image_fixtures.h"
#include "reelhound/replace/replace_job.h"
#include "reelhound/replace/replacement_plan.h"
#include "reelhound/replace/test/raw_sector_encoder.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace reelhound;
using testsupport::ReadWholeFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using Bytes = std::vector<unsigned char>;

// The i / 251 term keeps the bytes from repeating every 256 positions, which i * 131 alone would
// do. Two sectors of one file therefore differ (2048 bytes further on, the term has grown by 8 or
// 9), and a sector written to the wrong place shows up in a comparison.
Bytes Pattern(size_t size, unsigned seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 131 + seed * 7 + i / 251) & 0xFF);
    return bytes;
}

void Write(const std::string& path, const Bytes& bytes) { testsupport::WriteWholeFile(path, bytes.data(), bytes.size()); }

// Where a file starts, in 2048-byte sectors, and its length in bytes, keyed by path in the maps
// that compare a disc before and after.
struct Placed {
    uint32_t sector;
    uint64_t size;
};

// xorriso's own report of one tree's files: "File data lba: x , start , blocks , size , 'path'".
std::map<std::string, Placed> XorrisoReport(const std::string& iso, const char* tree) {
    // Only standard output is parsed; xorriso's messages on standard error are dropped so that
    // they cannot mix with the report lines.
    std::istringstream lines(RunCommand(std::string("xorriso -read_fs ") + tree + " -indev " + ShellQuote(iso) +
                                        " -find / -type f -exec report_lba -- 2>/dev/null").output);
    std::map<std::string, Placed> files;
    std::string line;
    while (std::getline(lines, line)) {
        unsigned extent = 0, start = 0, blocks = 0;
        unsigned long long size = 0;
        // One byte more than the 1023 characters the scan may store, which leaves room for the
        // terminating zero.
        char path[1024] = {};
        // All five fields must match, so headings and other output are passed over. The path ends
        // at the first single quote, so names on the test disc must not contain one.
        if (std::sscanf(line.c_str(), "File data lba: %u , %u , %u , %llu , '%1023[^']'", &extent, &start, &blocks,
                        &size, path) == 5) {
            files[path] = {start, size};
        }
    }
    return files;
}

// Every file of one tree as xorriso extracts it.
std::map<std::string, Bytes> XorrisoFiles(const std::string& iso, const char* tree, const std::filesystem::path& into) {
    // The same directory is used for one disc after another; files left from an earlier extraction
    // would otherwise be counted as this disc's.
    std::filesystem::remove_all(into);
    RunCommand(std::string("xorriso -read_fs ") + tree + " -osirrox on -indev " + ShellQuote(iso) + " -extract / " +
               ShellQuote(into.string()) + " 2>&1");
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(into)) {
        if (entry.is_regular_file()) {
            // The leading slash and forward slashes give the same keys as XorrisoReport, so one
            // path serves for both maps.
            files["/" + entry.path().lexically_relative(into).generic_string()] = ReadWholeFile(entry.path().string());
        }
    }
    return files;
}

// LoneBin is the MODE1 .bin handed over without its cue sheet, so the sector layout has to be
// found from the image itself.
enum class Form { Iso, Mode1Cue, Mode2Cue, LoneBin };

// One case of OnlyTheFileAndItsSizesChange. The name also forms the names of the case's files in
// the shared directory, so it must be unique and usable as a file name.
struct Replacement {
    const char* name;
    const char* discPath;   // as typed
    const char* jolietPath; // as xorriso shows it in the Joliet tree
    const char* isoPath;    // and in the primary tree
    size_t newSize;         // 0: the file's own bytes
};

// Shorter than the file, longer than the file but inside its last sector, its whole sectors
// (4097 bytes take 3), and one named by its Joliet name (the primary tree has another).
const Replacement kReplacements[] = {
    {"shorter", "/MOVIE/OPENING.PSS", "/MOVIE/OPENING.PSS", "/MOVIE/OPENING.PSS", 1000},
    {"longer_within_sector", "MOVIE/OPENING.PSS", "/MOVIE/OPENING.PSS", "/MOVIE/OPENING.PSS", 6000},
    {"whole_extent", "/LAST.DAT", "/LAST.DAT", "/LAST.DAT", 6144},
    {"joliet_name", "/DATA/intro_movie_long_name.pss", "/DATA/intro_movie_long_name.pss",
     "/DATA/INTRO_MO.PSS", 2},
};

// Builds one disc for the whole suite and keeps it in static members: the ISO, its bytes, and two
// BIN/CUE pairs made from them. The tests share these as inputs and as the expected state, so a
// test must write its results to other names in dir_.
class Replace : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Without the tool dir_ stays null. SetUp then skips each test before its body can use
        // dir_, and deleting a null pointer in TearDownTestSuite does nothing.
        if (!testsupport::ToolAvailable("xorriso")) return;
        dir_ = new testsupport::TempDir();
        root_ = dir_->path() / "root";
        std::filesystem::create_directories(root_ / "MOVIE");
        std::filesystem::create_directories(root_ / "DATA");
        // The sizes decide what fits: 5000 bytes occupy 3 sectors (6144 bytes), so the 6000-byte
        // replacement needs no new sector. EXACT.DAT fills its 3 sectors with no slack, and
        // LAST.DAT at 4097 bytes goes one byte into its third.
        Write((root_ / "MOVIE" / "OPENING.PSS").string(), Pattern(5000, 1));
        Write((root_ / "DATA" / "EXACT.DAT").string(), Pattern(6144, 2));
        Write((root_ / "DATA" / "intro_movie_long_name.pss").string(), Pattern(9000, 3));
        Write((root_ / "README.TXT").string(), Pattern(300, 4));
        Write((root_ / "LAST.DAT").string(), Pattern(4097, 5));
        iso_ = dir_->File("disc.iso");
        RunCommand("xorriso -as mkisofs -quiet -J -o " + ShellQuote(iso_) + " " + ShellQuote(root_.string()));
        // Must come before the MakeCue calls, which encode these bytes into raw sectors.
        isoBytes_ = ReadWholeFile(iso_);
        MakeCue(Form::Mode1Cue, "mode1", "MODE1/2352", isoBytes_);
        MakeCue(Form::Mode2Cue, "mode2", "MODE2/2352", isoBytes_);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (!testsupport::ToolAvailable("xorriso")) GTEST_SKIP() << "xorriso is needed";
        // A failed assertion here keeps the test body from running, so a disc that was never made
        // is reported once and not as a string of odd mismatches.
        ASSERT_GT(isoBytes_.size(), 20u * 2048) << "xorriso made no disc";
    }

    // Writes stem.bin and a one-track stem.cue beside it. The cue names the .bin without a
    // directory, so the two must stay together.
    static void MakeCue(Form form, const std::string& stem, const std::string& mode, const Bytes& iso) {
        Bytes raw = replacetest::RawImage(form == Form::Mode1Cue ? replacetest::RawMode::Mode1
                                                                 : replacetest::RawMode::Mode2Form1, iso);
        Write(dir_->File(stem + ".bin"), raw);
        std::string cue = "FILE \"" + stem + ".bin\" BINARY\r\n  TRACK 01 " + mode + "\r\n    INDEX 01 00:00:00\r\n";
        testsupport::WriteWholeFile(dir_->File(stem + ".cue"), cue.data(), cue.size());
    }
    static std::string Input(Form form) {
        if (form == Form::LoneBin) return dir_->File("mode1.bin");
        return form == Form::Iso ? iso_ : dir_->File(form == Form::Mode1Cue ? "mode1.cue" : "mode2.cue");
    }

    // A pointer, so that the directory is made only when the suite has its tool and is removed at
    // the suite's end, not at program exit.
    static testsupport::TempDir* dir_;
    static std::filesystem::path root_;
    static std::string iso_;
    static Bytes isoBytes_;
};

testsupport::TempDir* Replace::dir_ = nullptr;
std::filesystem::path Replace::root_;
std::string Replace::iso_;
Bytes Replace::isoBytes_;

// Puts each file's own contents back in its place. The size fields keep their values, and in the
// raw forms any rewritten sector must get the same checksum and parity as the test's own encoder
// gave it, so a single differing byte is a fault of the writer.
TEST_F(Replace, TheFileItselfGivesTheSameImageByteForByte) {
    for (Form form : {Form::Iso, Form::Mode1Cue, Form::Mode2Cue, Form::LoneBin}) {
        for (const char* path : {"MOVIE/OPENING.PSS", "DATA/EXACT.DAT", "LAST.DAT"}) {
            const std::string out = dir_->File("same.out");
            replace::ReplaceResult result = replace::ReplaceFile({Input(form), path, (root_ / path).string(), out});
            ASSERT_TRUE(result.ok) << result.error;
            // For a cue sheet the comparison is with the .bin it names, since that holds the
            // sectors.
            const std::string in = form == Form::Iso        ? iso_
                                   : form == Form::Mode2Cue ? dir_->File("mode2.bin")
                                                            : dir_->File("mode1.bin");
            EXPECT_TRUE(ReadWholeFile(result.outImage) == ReadWholeFile(in)) << Input(form) << " " << path;
            EXPECT_EQ(result.plan.records.size(), 2u) << "primary and Joliet record of " << path;
            // A cue sheet is written exactly when the input was one; a lone .bin gives a lone
            // image.
            EXPECT_EQ(result.outCue.empty(), form == Form::Iso || form == Form::LoneBin);
        }
    }
}

TEST_F(Replace, OnlyTheFileAndItsSizesChange) {
    for (const Replacement& c : kReplacements) {
        SCOPED_TRACE(c.name);
        // Seed 9 is used by no file on the disc, so old contents left in place cannot pass for the
        // new ones.
        const Bytes newBytes = Pattern(c.newSize, 9);
        const std::string newFile = dir_->File(std::string(c.name) + ".new");
        Write(newFile, newBytes);
        const std::string out = dir_->File(std::string(c.name) + ".iso");
        replace::ReplaceResult result = replace::ReplaceFile({iso_, c.discPath, newFile, out});
        ASSERT_TRUE(result.ok) << result.error;
        ASSERT_EQ(result.outImage, out);

        // "norock" makes xorriso read the Joliet tree and "ecma119" the primary one. Each has its
        // own directory record for the file, so a size updated in only one of them fails here.
        for (const char* tree : {"norock", "ecma119"}) {
            SCOPED_TRACE(tree);
            const std::string replaced = std::string(tree) == "norock" ? c.jolietPath : c.isoPath;
            auto before = XorrisoReport(iso_, tree);
            auto after = XorrisoReport(out, tree);
            ASSERT_EQ(before.size(), 5u);
            ASSERT_EQ(after.size(), before.size());
            for (const auto& [path, placed] : before) {
                ASSERT_EQ(after.count(path), 1u) << path;
                // The count check above comes first because operator[] would add an empty entry
                // for a missing path.
                EXPECT_EQ(after[path].sector, placed.sector) << path << " moved";
                EXPECT_EQ(after[path].size, path == replaced ? c.newSize : placed.size) << path;
            }
            auto oldFiles = XorrisoFiles(iso_, tree, dir_->path() / "x-old");
            auto newFiles = XorrisoFiles(out, tree, dir_->path() / "x-new");
            ASSERT_EQ(newFiles.size(), oldFiles.size());
            for (const auto& [path, bytes] : oldFiles) {
                EXPECT_TRUE(newFiles[path] == (path == replaced ? newBytes : bytes)) << path;
            }
        }

        // Outside the file's sectors only the two size fields (primary, Joliet) differ: LE and BE.
        const Bytes outBytes = ReadWholeFile(out);
        ASSERT_EQ(outBytes.size(), isoBytes_.size());
        const size_t extentStart = static_cast<size_t>(result.plan.firstSector) * 2048;
        const size_t extentEnd = extentStart + static_cast<size_t>(result.plan.sectorCount) * 2048;
        // The 8-byte form of a size in a directory record, little-endian then big-endian. 6000 is
        // 0x1770 and gives 70 17 00 00 00 00 17 70: each step of k fills a byte from the front and
        // its mirror from the back.
        auto bothOrders = [](uint64_t size) {
            Bytes field(8);
            for (int k = 0; k < 4; ++k) field[k] = field[7 - k] = static_cast<unsigned char>(size >> (8 * k));
            return field;
        };
        const Bytes oldField = bothOrders(result.plan.oldSize), newField = bothOrders(c.newSize);
        // A field starts at f only if the original holds the old size there and the result holds
        // the new size, both in full; a half-updated field does not count.
        auto fieldAt = [&](size_t f) {
            return f + 8 <= outBytes.size() && std::equal(oldField.begin(), oldField.end(), isoBytes_.begin() + f) &&
                   std::equal(newField.begin(), newField.end(), outBytes.begin() + f);
        };
        int sizeFields = 0;
        // Walks both images together. At a changed byte it steps back at most 7 bytes to find the
        // field's start, then jumps to the field's last byte, so the big-endian half is not
        // counted as a second field.
        for (size_t i = 0; i < outBytes.size(); ++i) {
            if ((i >= extentStart && i < extentEnd) || outBytes[i] == isoBytes_[i]) continue;
            // A changed byte outside the file must belong to a size field (its first bytes may be alike).
            size_t field = i;
            while (field + 7 > i && !fieldAt(field) && field > 0) --field;
            ASSERT_TRUE(fieldAt(field)) << "byte " << i << " changed outside the file and its size fields";
            ++sizeFields;
            i = field + 7;
        }
        // One field per tree. As every other change fails the assertion above, this also shows
        // that volume descriptors and path tables kept their bytes.
        EXPECT_EQ(sizeFields, 2);

        // The BIN/CUE copies hold exactly these sectors, each raw sector built by the independent encoder.
        for (Form form : {Form::Mode1Cue, Form::Mode2Cue}) {
            const std::string rawOut = dir_->File(std::string(c.name) + (form == Form::Mode1Cue ? "-1" : "-2") + ".cue");
            replace::ReplaceResult raw = replace::ReplaceFile({Input(form), c.discPath, newFile, rawOut});
            ASSERT_TRUE(raw.ok) << raw.error;
            EXPECT_EQ(raw.outCue, rawOut);
            EXPECT_EQ(raw.outImage.substr(raw.outImage.size() - 4), ".bin");
            auto mode = form == Form::Mode1Cue ? replacetest::RawMode::Mode1 : replacetest::RawMode::Mode2Form1;
            // The expected image is the replaced ISO, already checked above, encoded anew in full.
            // This covers the headers, checksums and parity of the changed sectors as well as of
            // the untouched ones.
            EXPECT_TRUE(ReadWholeFile(raw.outImage) == replacetest::RawImage(mode, outBytes)) << raw.outImage;
            const Bytes cue = ReadWholeFile(raw.outCue);
            const std::string binName = std::filesystem::path(raw.outImage).filename().string();
            EXPECT_NE(std::string(cue.begin(), cue.end()).find("FILE \"" + binName + "\" BINARY\r\n"), std::string::npos);
        }
    }
}

// A CSO (made here from the format's public layout) and a CHD (made by chdman from the MODE1 cue)
// are written out uncompressed: the same bytes as the ISO or BIN/CUE replacement gives.
TEST_F(Replace, CompressedImagesAreWrittenOutUncompressed) {
    const std::string cso = dir_->File("disc.cso");
    fixtures::WriteFile(cso, fixtures::WriteCiso(isoBytes_, {}));
    const std::string newFile = dir_->File("compressed.new");
    const Bytes newBytes = Pattern(1000, 11);
    Write(newFile, newBytes);
    replace::ReplaceResult fromIso = replace::ReplaceFile({iso_, "MOVIE/OPENING.PSS", newFile, dir_->File("c.iso")});
    ASSERT_TRUE(fromIso.ok) << fromIso.error;
    const Bytes expected = ReadWholeFile(fromIso.outImage);

    replace::ReplaceResult fromCso = replace::ReplaceFile({cso, "MOVIE/OPENING.PSS", newFile, dir_->File("cso-out.cso")});
    ASSERT_TRUE(fromCso.ok) << fromCso.error;
    EXPECT_TRUE(fromCso.uncompressed);
    // The .cso asked for becomes .iso, so the name tells what the file now holds.
    EXPECT_EQ(fromCso.outImage, dir_->File("cso-out.iso"));
    EXPECT_EQ(fromCso.outCue, "");
    EXPECT_TRUE(ReadWholeFile(fromCso.outImage) == expected);

#ifdef REELHOUND_HAVE_CHD
    // The CSO half has already been checked, so without chdman the test ends here as passed, not
    // skipped.
    if (!testsupport::ToolAvailable("chdman")) return;
    const std::string chd = dir_->File("disc.chd");
    ASSERT_EQ(RunCommand("chdman createcd -i " + ShellQuote(dir_->File("mode1.cue")) + " -o " + ShellQuote(chd) +
                         " >/dev/null 2>&1").exitCode, 0);
    replace::ReplaceResult fromChd = replace::ReplaceFile({chd, "MOVIE/OPENING.PSS", newFile, dir_->File("chd-out")});
    ASSERT_TRUE(fromChd.ok) << fromChd.error;
    EXPECT_EQ(fromChd.outImage, dir_->File("chd-out.bin"));
    EXPECT_EQ(fromChd.outCue, dir_->File("chd-out.cue"));
    Bytes written = ReadWholeFile(fromChd.outImage);
    // chdman pads a track to whole hunks; what is past the disc's sectors is not compared.
    ASSERT_GE(written.size(), expected.size() / 2048 * 2352);
    written.resize(expected.size() / 2048 * 2352);
    EXPECT_TRUE(written == replacetest::RawImage(replacetest::RawMode::Mode1, expected));
    const Bytes cue = ReadWholeFile(fromChd.outCue);
    EXPECT_EQ(std::string(cue.begin(), cue.end()),
              "FILE \"chd-out.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n");
#endif
}

// A file written in two extents: built byte by byte after ECMA-119, as xorriso makes them only
// past 4 GiB.
TEST(ReplacePlan, AFileOfSeveralExtentsIsRefused) {
    // 24 sectors: the primary volume descriptor in 16, the terminator in 17, the root directory in
    // 18, and the file's two extents in 19 and 20, whose contents stay zero.
    Bytes disc(24 * 2048);
    auto both32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) disc[at + i] = disc[at + 7 - i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // Writes one directory record and returns its length, so the caller can place the next right
    // behind it. Records have an even length: "BIG.DAT;1" has 9 characters and gives 33 + 9 = 42,
    // while a name of even length gets a padding byte.
    auto record = [&](size_t at, const std::string& name, uint32_t extent, uint32_t length, uint8_t flags) {
        size_t size = 33 + name.size() + (name.size() % 2 == 0 ? 1 : 0);
        disc[at] = static_cast<uint8_t>(size);
        both32(at + 2, extent);
        both32(at + 10, length);
        disc[at + 25] = flags;
        disc[at + 28] = disc[at + 31] = 1;
        disc[at + 32] = static_cast<uint8_t>(name.size());
        std::copy(name.begin(), name.end(), disc.begin() + static_cast<long>(at) + 33);
        return size;
    };
    size_t pvd = 16 * 2048;
    disc[pvd] = 1;
    std::copy_n("CD001", 5, disc.begin() + static_cast<long>(pvd) + 1);
    disc[pvd + 6] = 1;
    both32(pvd + 80, 24);
    disc[pvd + 128] = disc[pvd + 131] = 0;
    disc[pvd + 129] = disc[pvd + 130] = 8;  // 2048 in both byte orders
    // The root directory's record lies inside the descriptor; its extent, 18, is where the search
    // for a path begins.
    record(pvd + 156, std::string(1, '\0'), 18, 2048, 0x02);
    disc[17 * 2048] = 255;
    std::copy_n("CD001", 5, disc.begin() + 17 * 2048 + 1);
    size_t at = 18 * 2048;
    // The directory's entries for itself and its parent, named by the bytes 0 and 1. Both point to
    // sector 18 because the root is its own parent.
    at += record(at, std::string(1, '\0'), 18, 2048, 0x02);
    at += record(at, std::string(1, '\1'), 18, 2048, 0x02);
    // Flag 0x80 says that the file goes on in the next record, which has the same name; the record
    // after it has the flag clear and ends the file.
    at += record(at, "BIG.DAT;1", 19, 2048, 0x80);
    record(at, "BIG.DAT;1", 20, 100, 0);

    fs::MemorySectors source(disc.data(), disc.size());
    replace::ReplacementPlan plan;
    std::string error;
    // The 10 new bytes would fit in the first extent, so the refusal can only come from the number
    // of extents, not from the size.
    EXPECT_FALSE(replace::PlanReplacement(source, "/BIG.DAT", 10, plan, error));
    EXPECT_EQ(error, "BIG.DAT is stored in 2 extents; only a file of one extent can be replaced");
}

}  // namespace
