// The ISO 9660 reader on discs built byte by byte (every damage a hostile or broken disc can
// carry) and on images made by xorriso, whose own report of the files is the reference.

#include "reelhound/fs/iso9660.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "reelhound/image/image_cdvd.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace reelhound::fs {
namespace {

using testsupport::RunCommand;
using testsupport::ShellQuote;

// A disc in memory, written field by field after ECMA-119.
struct DiscBuilder {
    // The image starts as zeros, and the other members write only what a disc needs. A zero where
    // a record length is due means that the sector holds no more records, so a directory needs no
    // end mark after its last record.
    explicit DiscBuilder(uint32_t sectors) : bytes(static_cast<size_t>(sectors) * 2048) {}

    // The sector must lie inside the image. The pointer goes straight into bytes, so a later
    // resize of bytes makes it dangle; call again rather than keep it.
    uint8_t* At(uint32_t sector) { return &bytes[static_cast<size_t>(sector) * 2048]; }
    // ISO 9660 stores many numbers twice, little endian and then big endian. The value 100 becomes
    // 64 00 00 00 00 00 00 64 in hex: byte i counts from the front and byte 7 - i is its mirror.
    static void Both32(uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            p[i] = static_cast<uint8_t>(v >> (8 * i));
            p[7 - i] = static_cast<uint8_t>(v >> (8 * i));
        }
    }
    // The 16-bit form of the same layout, four bytes in all: 2048 (0x0800) is written as 00 08 08
    // 00.
    static void Both16(uint8_t* p, uint16_t v) {
        p[0] = p[3] = static_cast<uint8_t>(v);
        p[1] = p[2] = static_cast<uint8_t>(v >> 8);
    }
    // Writes one directory record at p and returns its length, which is how far the caller must
    // move on for the next record. The extent is the first sector, the length is in bytes, and xar
    // is the number of sectors that an extended attribute record takes at the start of the extent.
    static size_t WriteRecord(uint8_t* p, const std::string& name, uint32_t extent, uint32_t length, uint8_t flags,
                              uint8_t xar = 0) {
        // Records have an even length. The fixed part is 33 bytes, so a name of even length gets
        // one pad byte: "." (one byte) gives 34, "SUB" 36, and a ten-byte name 33 + 10 + 1 = 44.
        size_t size = 33 + name.size() + (name.size() % 2 == 0 ? 1 : 0);
        // The length field is a single byte, so a name may have at most 221 bytes. With 222 the
        // size is 256, which would be stored as 0.
        p[0] = static_cast<uint8_t>(size);
        p[1] = xar;
        Both32(p + 2, extent);
        Both32(p + 10, length);
        // Flag bits used by the tests: 0x02 marks a directory, 0x04 an associated file, and 0x80
        // says that another record continues the same file.
        p[25] = flags;
        Both16(p + 28, 1);
        p[32] = static_cast<uint8_t>(name.size());
        std::copy(name.begin(), name.end(), p + 33);
        return size;
    }
    // Writes a volume descriptor, type 1 for the primary and 2 for a supplementary one.
    // volumeSectors is only the size the disc claims; nothing ties it to the size of bytes, and
    // the test of a short image makes the two differ.
    void Descriptor(uint32_t sector, uint8_t type, uint32_t volumeSectors, uint32_t root, uint32_t rootLength,
                    bool joliet = false, uint16_t blockSize = 2048) {
        uint8_t* p = At(sector);
        p[0] = type;
        std::copy_n("CD001", 5, p + 1);
        p[6] = 1;
        // The volume name is a field of 32 bytes padded with blanks. The reader has to cut the
        // padding, since a test compares the name with plain "TESTDISC".
        std::fill(p + 40, p + 72, ' ');
        std::copy_n("TESTDISC", 8, p + 40);
        Both32(p + 80, volumeSectors);
        // These three bytes are the escape sequence that makes a supplementary descriptor a Joliet
        // one. Type 2 alone is not enough, which a test shows by changing the third byte.
        if (joliet) {
            p[88] = 0x25;
            p[89] = 0x2F;
            p[90] = 0x45;
        }
        Both16(p + 128, blockSize);
        // The root directory has no parent to list it, so its record sits inside the descriptor.
        // Tests damage it by position: byte 156 is its length and byte 156 + 25 its flags.
        WriteRecord(p + 156, std::string(1, '\0'), root, rootLength, 0x02);
    }
    // Ends the list of descriptors, so it has to stand in the sector after the last one. A test
    // that adds a second descriptor at 17 puts the terminator at 18.
    void Terminator(uint32_t sector) {
        uint8_t* p = At(sector);
        p[0] = 255;
        std::copy_n("CD001", 5, p + 1);
        p[6] = 1;
    }
    // A directory of one sector with its "." and ".." records.
    void Directory(uint32_t sector, uint32_t parent) {
        // Call Directory before adding entries to the sector. It sets the write position back to
        // 0, so records added earlier would be overwritten by "." and "..".
        cursor[sector] = 0;
        Add(sector, std::string(1, '\0'), sector, 2048, 0x02);
        Add(sector, std::string(1, '\1'), parent, 2048, 0x02);
    }
    // Appends a record at the directory's write position and moves that on by the record's length.
    // Records must stay within the directory's single sector of 2048 bytes. The extent need not
    // exist, which is how tests make entries that point off the disc.
    void Add(uint32_t directory, const std::string& name, uint32_t extent, uint32_t length, uint8_t flags,
             uint8_t xar = 0) {
        cursor[directory] += WriteRecord(At(directory) + cursor[directory], name, extent, length, flags, xar);
    }
    void File(uint32_t directory, const std::string& name, uint32_t extent, uint32_t length) {
        Add(directory, name, extent, length, 0);
    }
    // Adds only the entry in the parent. The folder's own sector needs its own call to Directory,
    // in either order, because the two write to different sectors.
    void Dir(uint32_t directory, const std::string& name, uint32_t extent) { Add(directory, name, extent, 2048, 0x02); }

    std::vector<uint8_t> bytes;
    // The next free byte in each directory sector, by sector number. Tests also read it to find
    // where the next record will go, and set it when they stretch a record by hand.
    std::map<uint32_t, size_t> cursor;
};

// Joliet names: UCS-2 big endian.
std::string Ucs2(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        // High byte first, so 'I' becomes 00 49. The units are copied without a check, which lets
        // a test pass half of a surrogate pair. The result holds zero bytes, so it has to stay a
        // std::string with its length and not become a C string.
        out += static_cast<char>(c >> 8);
        out += static_cast<char>(c & 0xFF);
    }
    return out;
}

// Root 20 with README.;1 and A;1, MOVIE (21) with OPENING.PSS;1 and SUB (22) with an empty file.
DiscBuilder SmallDisc(uint32_t sectors = 100) {
    // One number sets both the image size and the size the volume claims, so the two agree unless
    // a test resizes bytes afterwards.
    DiscBuilder d(sectors);
    d.Descriptor(16, 1, sectors, 20, 2048);
    d.Terminator(17);
    d.Directory(20, 20);
    // MOVIE's record stands before those of README and A, yet the listings have both root files
    // first: a folder's own files come before the files of its subfolders.
    d.Dir(20, "MOVIE", 21);
    d.File(20, "README.;1", 30, 100);
    d.File(20, "A;1", 31, 2048);
    d.Directory(21, 20);
    // 5000 bytes take sectors 40 to 42, and the last one holds 5000 - 4096 = 904 bytes of the
    // file. The lookup test checks both sides of that edge.
    d.File(21, "OPENING.PSS;1", 40, 5000);
    d.Dir(21, "SUB", 22);
    d.Directory(22, 21);
    // An empty file with sector 0: it must be listed, yet own no byte of the disc.
    d.File(22, "EMPTY.DAT;1", 0, 0);
    return d;
}

// Turns each file into one line, such as "README 100 @30", with an "@" for each extent. Tests
// compare the whole list, so the order of files and of extents counts as well as the values.
std::vector<std::string> Listing(const Volume& volume) {
    std::vector<std::string> lines;
    for (const FileEntry& file : volume.files) {
        std::string line = FilePath(volume, file) + " " + std::to_string(file.size);
        for (const FileExtent& e : file.extents) line += " @" + std::to_string(e.sector);
        lines.push_back(line);
    }
    return lines;
}

// Looks for a part of the text in each warning, so tests do not depend on the full wording or on
// how many warnings there are.
bool HasWarning(const Volume& volume, const std::string& part) {
    for (const std::string& w : volume.warnings) {
        if (w.find(part) != std::string::npos) return true;
    }
    return false;
}

TEST(Iso9660, ReadsTheTreeWithNamesSizesAndExtents) {
    DiscBuilder d = SmallDisc();
    MemorySectors source(d.bytes);
    Volume volume = ReadIso9660(source);
    ASSERT_TRUE(volume.ok) << volume.error;
    EXPECT_FALSE(volume.joliet);
    EXPECT_EQ(volume.volumeId, "TESTDISC");
    EXPECT_EQ(volume.volumeSectors, 100u);
    EXPECT_TRUE(volume.warnings.empty());
    EXPECT_EQ(Listing(volume), (std::vector<std::string>{"README 100 @30", "A 2048 @31", "MOVIE/OPENING.PSS 5000 @40",
                                                         "MOVIE/SUB/EMPTY.DAT 0 @0"}));
}

// A writer changes a file's size in its record: each extent says where that record lies.
TEST(Iso9660, ExtentsSayWhereTheirRecordsLie) {
    DiscBuilder d = SmallDisc();
    MemorySectors source(d.bytes);
    Volume volume = ReadIso9660(source);
    ASSERT_TRUE(volume.ok) << volume.error;
    // "." and ".." take 34 bytes each, MOVIE 38, README.;1 42 (ECMA-119 9.1, padded to even).
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{20, 106}, {20, 148}, {21, 68}, {22, 68}};
    ASSERT_EQ(volume.files.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const FileExtent& extent = volume.files[i].extents.at(0);
        EXPECT_EQ(extent.recordSector, expected[i].first) << FilePath(volume, volume.files[i]);
        EXPECT_EQ(extent.recordOffset, expected[i].second) << FilePath(volume, volume.files[i]);
        const uint8_t* record = d.At(extent.recordSector) + extent.recordOffset;
        // Reads back the record's first sector from its low two bytes, enough for these small
        // sector numbers. It equals extent.sector only because no file here has an extended
        // attribute record, which would move the data on.
        EXPECT_EQ(record[2] | record[3] << 8, static_cast<int>(extent.sector));
    }
}

TEST(Iso9660, ShownNames) {
    struct Case {
        std::string raw;
        bool joliet;
        std::string shown;
    } cases[] = {
        {"OPENING.PSS;1", false, "OPENING.PSS"},
        {"README.;1", false, "README"},
        {"NOVERSION", false, "NOVERSION"},
        {"A;B", false, "A;B"},           // not a version number
        {"X\nY;1", false, "X?Y"},        // would break a line of output
        {"../UP;1", false, "..?UP"},     // a separator would fake a folder
        {"..", false, ".."},
        {Ucs2(u"Intro Movie.pss;1"), true, "Intro Movie.pss"},
        {Ucs2(u"caf\u00e9"), true, "caf\xc3\xa9"},
        {Ucs2(u"\xd83d\xde00.pss"), true, "\xf0\x9f\x98\x80.pss"},  // a UTF-16 surrogate pair
        {Ucs2(u"\xd800x"), true, "\xef\xbf\xbdx"},                 // a lone surrogate
    };
    for (const Case& c : cases) {
        // Each disc has two trees, the plain root at 20 and the Joliet root at 21. The name under
        // test goes into one of them and the other stays empty.
        DiscBuilder d(40);
        d.Descriptor(16, 1, 40, 20, 2048);
        d.Descriptor(17, 2, 40, 21, 2048, true);
        d.Terminator(18);
        d.Directory(20, 20);
        d.Directory(21, 21);
        d.File(c.joliet ? 21 : 20, c.raw, 30, 1);
        MemorySectors source(d.bytes);
        Volume volume = ReadIso9660(source);
        ASSERT_TRUE(volume.ok);
        // By default the Joliet tree is read and the plain one ignored, even when the Joliet tree
        // is empty. A plain name therefore gives 0 files here and appears only in the second read,
        // with Joliet turned off.
        ASSERT_EQ(volume.files.size(), c.joliet ? 1u : 0u) << c.shown;
        if (!c.joliet) {
            volume = ReadIso9660(source, ReadOptions{false});
            ASSERT_EQ(volume.files.size(), 1u);
        }
        EXPECT_EQ(volume.files[0].name, c.shown);
    }
}

TEST(Iso9660, JolietNamesArePreferredAndCanBeTurnedOff) {
    DiscBuilder d = SmallDisc();
    // Sector 17 held the terminator and is about to become the Joliet descriptor, so the end of
    // the list moves to 18.
    d.Terminator(18);
    d.Descriptor(17, 2, 100, 50, 2048, true);
    d.Directory(50, 50);
    d.File(50, Ucs2(u"Read Me.txt;1"), 30, 100);
    MemorySectors source(d.bytes);
    Volume volume = ReadIso9660(source);
    ASSERT_TRUE(volume.ok);
    EXPECT_TRUE(volume.joliet);
    // The trees are not merged: the one Joliet file replaces the four files of the plain tree.
    EXPECT_EQ(Listing(volume), (std::vector<std::string>{"Read Me.txt 100 @30"}));
    volume = ReadIso9660(source, ReadOptions{false});
    EXPECT_FALSE(volume.joliet);
    EXPECT_EQ(volume.files.size(), 4u);
    // A supplementary descriptor without the Joliet escape is not Joliet.
    d.At(17)[90] = 0x41;
    // The same source is read again after d.bytes was changed in place, so this test needs a
    // source that sees later edits to those bytes.
    volume = ReadIso9660(source);
    EXPECT_FALSE(volume.joliet);
    EXPECT_EQ(volume.files.size(), 4u);
    // A broken Joliet root falls back to the ISO 9660 tree.
    d.At(17)[90] = 0x45;
    // Byte 156 is the length of the root record; 3 is far below the 34 bytes that a root record
    // takes. Unlike a broken primary root, this costs only a warning, because the plain tree can
    // still be used.
    d.At(17)[156] = 3;
    volume = ReadIso9660(source);
    EXPECT_FALSE(volume.joliet);
    EXPECT_EQ(volume.files.size(), 4u);
    EXPECT_TRUE(HasWarning(volume, "Joliet root"));
}

TEST(Iso9660, FilesOfSeveralExtentsAndTheirOffsets) {
    DiscBuilder d = SmallDisc();
    // Three records of one name; the extents are not in order on the disc.
    d.Add(20, "BIG.PSS;1", 70, 4096, 0x80);
    // The file's bytes follow the order of the records, not of the sectors: sector 70 gives bytes
    // 0 to 4095, sector 60 gives 4096 to 6143, and sector 80 the last 100.
    d.Add(20, "BIG.PSS;1", 60, 2048, 0x80);
    d.Add(20, "BIG.PSS;1", 80, 100, 0x00);
    // Data after an extended attribute record of 2 sectors starts 2 sectors into the extent.
    d.Add(20, "XAR.DAT;1", 90, 10, 0x00, 2);
    MemorySectors source(d.bytes);
    Volume volume = ReadIso9660(source);
    ASSERT_TRUE(volume.ok);
    EXPECT_TRUE(volume.warnings.empty());
    ASSERT_EQ(Listing(volume)[2], "BIG.PSS 6244 @70 @60 @80");
    // The record says sector 90, but two sectors of attributes come first, so the data starts at
    // 90 + 2 = 92. The size stays 10, as it counts file data only.
    EXPECT_EQ(Listing(volume)[3], "XAR.DAT 10 @92");
    struct Case {
        int64_t sector, offset;
        bool found;
        std::string path;
        uint64_t fileOffset;
    } cases[] = {
        {70, 0, true, "BIG.PSS", 0},
        {71, 2047, true, "BIG.PSS", 4095},
        {60, 10, true, "BIG.PSS", 4096 + 10},
        {80, 99, true, "BIG.PSS", 6243},
        {80, 100, false, "", 0},  // past the file's last byte, in its last sector
        {42, 903, true, "MOVIE/OPENING.PSS", 4999},
        {42, 904, false, "", 0},
        {40, 903, true, "MOVIE/OPENING.PSS", 903},
        {92, 0, true, "XAR.DAT", 0},
        {90, 0, false, "", 0},
        {0, 0, false, "", 0},  // the empty file holds nothing
        {-1, 0, false, "", 0},
    };
    for (const Case& c : cases) {
        // LocateByte turns a disc position into a file and an offset in it. Sector 60, byte 10 is
        // 4096 + 10 = 4106 in BIG.PSS, since that extent is the second. Sector 42, byte 904 would
        // be 2 * 2048 + 904 = 5000 in OPENING.PSS, one past its last byte, so nothing is found.
        std::optional<FilePosition> place = LocateByte(volume, c.sector, c.offset);
        ASSERT_EQ(place.has_value(), c.found) << c.sector << "/" << c.offset;
        if (!c.found) continue;
        EXPECT_EQ(FilePath(volume, volume.files[place->file]), c.path);
        EXPECT_EQ(place->offset, c.fileOffset) << c.sector << "/" << c.offset;
    }
}

TEST(Iso9660, DamagedDiscsEndInWarningsNotHangs) {
    struct Case {
        const char* name;
        // Each lambda changes a fresh SmallDisc. They capture nothing, which is what lets them
        // convert to a plain function pointer.
        void (*damage)(DiscBuilder&);
        const char* warning;
        std::vector<std::string> files;
    } cases[] = {
        {"a folder that is the root again", [](DiscBuilder& d) { d.Dir(22, "LOOP", 20); }, "loop",
         {"README 100 @30", "A 2048 @31", "MOVIE/OPENING.PSS 5000 @40", "MOVIE/SUB/EMPTY.DAT 0 @0"}},
        {"a folder that is its parent", [](DiscBuilder& d) { d.Dir(22, "BACK", 21); }, "loop",
         {"README 100 @30", "A 2048 @31", "MOVIE/OPENING.PSS 5000 @40", "MOVIE/SUB/EMPTY.DAT 0 @0"}},
        {"a folder outside the volume", [](DiscBuilder& d) { d.Dir(20, "FAR", 5000); }, "FAR lies outside",
         {"README 100 @30", "A 2048 @31", "MOVIE/OPENING.PSS 5000 @40", "MOVIE/SUB/EMPTY.DAT 0 @0"}},
        {"a folder of 4 GiB", [](DiscBuilder& d) { d.Add(20, "HUGE", 23, 0xFFFFF800u, 0x02); }, "HUGE lies outside",
         {"README 100 @30", "A 2048 @31", "MOVIE/OPENING.PSS 5000 @40", "MOVIE/SUB/EMPTY.DAT 0 @0"}},
        {"a file past the end", [](DiscBuilder& d) { d.File(22, "LONG.DAT;1", 99, 2049); }, "LONG.DAT runs past",
         {"README 100 @30", "A 2048 @31", "MOVIE/OPENING.PSS 5000 @40", "MOVIE/SUB/EMPTY.DAT 0 @0",
          "MOVIE/SUB/LONG.DAT 2049 @99"}},
        {"a record shorter than its fixed fields",
         [](DiscBuilder& d) {
             // Puts a length of 20, less than the 33 fixed bytes, where the next root record would
             // start.
             d.At(20)[d.cursor[20]] = 20;
             // AFTER.DAT lies in MOVIE. It must still be listed, which shows that a broken record
             // ends the reading of its own directory and not of the whole tree.
             d.File(21, "AFTER.DAT;1", 45, 1);
         },
         "broken record", {"README 100 @30", "A 2048 @31", "MOVIE/OPENING.PSS 5000 @40", "MOVIE/AFTER.DAT 1 @45",
                           "MOVIE/SUB/EMPTY.DAT 0 @0"}},
        {"a record across the sector end",
         [](DiscBuilder& d) {
             // Associated-file records (skipped) of 255 bytes lead up to a record that runs out.
             while (d.cursor[22] + 255 < 2000) {
                 // Add moves the write position by the record's natural 38 bytes only. The start
                 // is kept so that the length byte can be raised to 255 and the position moved to
                 // match.
                 size_t at = d.cursor[22];
                 d.Add(22, "PAD;1", 45, 1, 0x04);
                 d.At(22)[at] = 255;
                 d.cursor[22] = at + 255;
             }
             // SUB's records end at 112, and seven pads of 255 bytes bring the position to 1897,
             // where one more would pass the limit.
             size_t at = d.cursor[22];
             d.File(22, "CUT.DAT;1", 45, 1);
             // The length claims one byte more than the sector has left: 2048 - 1897 + 1 = 152. A
             // record may not cross a sector end, so CUT.DAT must not be listed.
             d.At(22)[at] = static_cast<uint8_t>(2048 - at + 1);
         },
         "broken record", {"README 100 @30", "A 2048 @31", "MOVIE/OPENING.PSS 5000 @40", "MOVIE/SUB/EMPTY.DAT 0 @0"}},
        {"a name longer than its record",
         [](DiscBuilder& d) {
             size_t at = d.cursor[20];
             d.File(20, "B;1", 32, 1);
             // Byte 32 is the length of the name. It now claims 200 bytes in a record of 36, so a
             // reader that believed it would run into whatever follows.
             d.At(20)[at + 32] = 200;
         },
         "broken record", {"README 100 @30", "A 2048 @31", "MOVIE/OPENING.PSS 5000 @40", "MOVIE/SUB/EMPTY.DAT 0 @0"}},
        {"several extents without the last",
         [](DiscBuilder& d) {
             // Flag 0x80 promises another record of PART.DAT, but the next one has a different
             // name. PART.DAT is kept with the extent it has, and OTHER.DAT must not be joined to
             // it.
             d.Add(22, "PART.DAT;1", 60, 2048, 0x80);
             d.Add(22, "OTHER.DAT;1", 61, 5, 0x00);
         },
         "PART.DAT misses", {"README 100 @30", "A 2048 @31", "MOVIE/OPENING.PSS 5000 @40", "MOVIE/SUB/EMPTY.DAT 0 @0",
                             "MOVIE/SUB/PART.DAT 2048 @60", "MOVIE/SUB/OTHER.DAT 5 @61"}},
        {"folders that overlap and together exceed the volume",
         [](DiscBuilder& d) {
             // Each folder fits on the disc by itself; the last, D89, covers sectors 89 to 98 of
             // 100. Together the 30 folders claim 300 sectors, so only a limit on the total can
             // catch them. Their sectors are zeros and add no files.
             for (uint32_t s = 60; s < 90; ++s) d.Add(20, "D" + std::to_string(s), s, 10 * 2048, 0x02);
         },
         "larger than the volume", {"README 100 @30", "A 2048 @31", "MOVIE/OPENING.PSS 5000 @40", "MOVIE/SUB/EMPTY.DAT 0 @0"}},
    };
    for (const Case& c : cases) {
        DiscBuilder d = SmallDisc();
        c.damage(d);
        MemorySectors source(d.bytes);
        Volume volume = ReadIso9660(source);
        // Damage below the root never makes the volume unreadable: ok stays true, and the trouble
        // shows up as a warning beside the files that could be read.
        ASSERT_TRUE(volume.ok) << c.name;
        EXPECT_TRUE(HasWarning(volume, c.warning)) << c.name << ": " << (volume.warnings.empty() ? "" : volume.warnings[0]);
        EXPECT_EQ(Listing(volume), c.files) << c.name;
    }
}

TEST(Iso9660, DeepTreesAreCut) {
    DiscBuilder d(100);
    d.Descriptor(16, 1, 100, 20, 2048);
    d.Terminator(17);
    d.Directory(20, 20);
    // Builds a chain of 50 folders in sectors 21 to 70, each with one file F. The entry in the
    // parent is added after the parent's own Directory call from the round before, or from the
    // line above for the root.
    for (uint32_t level = 0; level < 50; ++level) {
        uint32_t sector = 21 + level;
        d.Dir(sector - 1, "D", sector);
        d.Directory(sector, sector - 1);
        d.File(sector, "F;1", 90, 1);
    }
    MemorySectors source(d.bytes);
    Volume volume = ReadIso9660(source, ReadOptions{true, 8});
    ASSERT_TRUE(volume.ok);
    EXPECT_TRUE(HasWarning(volume, "nested too deep"));
    // With a limit of 8 the root counts as level 0 and has no file of its own, so the files of
    // levels 1 to 8 remain. The last one has eight folders in its path.
    ASSERT_EQ(volume.files.size(), 8u);
    EXPECT_EQ(FilePath(volume, volume.files.back()), "D/D/D/D/D/D/D/D/F");
}

TEST(Iso9660, VolumesThatCannotBeRead) {
    struct Case {
        const char* name;
        void (*damage)(DiscBuilder&);
        const char* error;
    } cases[] = {
        {"no descriptor", [](DiscBuilder& d) { d.At(16)[1] = 'X'; }, "no ISO 9660 primary volume descriptor"},
        {"only a terminator", [](DiscBuilder& d) { d.At(16)[0] = 255; }, "no ISO 9660 primary volume descriptor"},
        {"512-byte blocks", [](DiscBuilder& d) { DiscBuilder::Both16(d.At(16) + 128, 512); }, "logical block size 512"},
        {"a root record of length 0", [](DiscBuilder& d) { d.At(16)[156] = 0; }, "root directory record"},
        {"a root that is a file", [](DiscBuilder& d) { d.At(16)[156 + 25] = 0; }, "root directory record"},
    };
    // These faults hit the primary descriptor or its root record, without which there is no tree
    // to walk. So they end in ok = false with an error, not in a warning.
    for (const Case& c : cases) {
        DiscBuilder d = SmallDisc();
        c.damage(d);
        MemorySectors source(d.bytes);
        Volume volume = ReadIso9660(source);
        EXPECT_FALSE(volume.ok) << c.name;
        EXPECT_NE(volume.error.find(c.error), std::string::npos) << c.name << ": " << volume.error;
    }
    // The image stops 100 bytes into sector 16, where the first descriptor should be, so no whole
    // descriptor can be read.
    std::vector<uint8_t> tooShort(16 * 2048 + 100, 0);
    MemorySectors source(tooShort);
    EXPECT_FALSE(ReadIso9660(source).ok);
}

TEST(Iso9660, AnImageShorterThanItsVolume) {
    DiscBuilder d = SmallDisc(200);
    d.bytes.resize(30 * 2048);  // MOVIE (21) and SUB (22) are still there
    // Sector 150 is inside the volume's 200 sectors but past the 30 that the image holds, so the
    // end of the image counts too. The root at 20 survived the cut, so its record can still be
    // written after the resize.
    d.File(20, "GONE.DAT;1", 150, 10);
    MemorySectors source(d.bytes);
    Volume volume = ReadIso9660(source);
    ASSERT_TRUE(volume.ok);
    EXPECT_TRUE(HasWarning(volume, "holds 30 of the volume's 200 sectors"));
    EXPECT_TRUE(HasWarning(volume, "GONE.DAT runs past"));
    // The four files of SmallDisc and GONE.DAT: files whose data is missing from the image stay in
    // the list.
    EXPECT_EQ(volume.files.size(), 5u);
}

// --- Images made by xorriso ------------------------------------------------------------------

struct XorrisoFile {
    std::string path;
    uint32_t sector;
    uint64_t size;
};

// xorriso's own report of the files: "File data lba: x , start , blocks , size , 'path'".
// xorriso writes Rock Ridge names too; the reader, like a PS2, reads the Joliet or plain tree.
std::vector<XorrisoFile> XorrisoReport(const std::string& iso, bool joliet) {
    // "norock" makes xorriso ignore Rock Ridge and show Joliet names, while "ecma119" shows the
    // plain tree. The mode must match the tree the reader used, or the paths will differ.
    std::string command = std::string("xorriso -read_fs ") + (joliet ? "norock" : "ecma119") + " -indev " +
                          ShellQuote(iso) + " -find / -type f -exec report_lba -- 2>/dev/null";
    std::istringstream lines(RunCommand(command).output);
    std::vector<XorrisoFile> files;
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("File data lba:", 0) != 0) continue;
        unsigned extent = 0, start = 0, blocks = 0;
        unsigned long long size = 0;
        char path[1024] = {};
        // A line counts only if all five fields were read. The path stops at the first quote, so
        // the test files must have none in their names, and 1023 characters plus the end mark fill
        // the buffer.
        if (std::sscanf(line.c_str(), "File data lba: %u , %u , %u , %llu , '%1023[^']'", &extent, &start, &blocks,
                        &size, path) == 5) {
            // xorriso's paths start with '/', those of FilePath do not, so the first character is
            // dropped. The second number is kept as the sector, and the first and the block count
            // are not used.
            files.push_back({std::string(path + 1), start, size});
        }
    }
    return files;
}

class Iso9660Xorriso : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also skips the test body, so a machine without these tools does not
        // report failures.
        if (!testsupport::ToolAvailable("xorriso") || !testsupport::ToolAvailable("ffmpeg")) {
            GTEST_SKIP() << "xorriso and ffmpeg are needed";
        }
        root = dir.path() / "root";
        std::filesystem::create_directories(root / "MOVIE" / "SUB" / "DEEPER");
        std::filesystem::create_directories(root / "Other Movies");
        std::string stream = (root / "MOVIE" / "OPENING.PSS").string();
        ASSERT_EQ(RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=96x64:rate=25 -frames:v 20 -c:v mpeg2video -f vob " +
                             ShellQuote(stream)).exitCode, 0);
        std::filesystem::copy_file(stream, root / "MOVIE" / "SUB" / "DEEPER" / "ENDING.PSS");
        std::filesystem::copy_file(stream, root / "Other Movies" / "Long Name Intro.pss");
        testsupport::WriteWholeFile((root / "SYSTEM.CNF").string(), "BOOT2 = cdrom0:\\SLUS_000.00;1\r\n", 32);
        testsupport::WriteWholeFile((root / "MOVIE" / "SUB" / "EMPTY.DAT").string(), "", 0);
    }
    std::string Make(const std::string& name, const std::string& options) {
        std::string iso = (dir.path() / name).string();
        // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in
        // functions that return void.
        EXPECT_EQ(RunCommand("xorriso -as mkisofs -quiet " + options + " -o " + ShellQuote(iso) + " " +
                             ShellQuote(root.string()) + " 2>&1").exitCode, 0);
        return iso;
    }
    testsupport::TempDir dir;
    std::filesystem::path root;
};

void ExpectSameFiles(const Volume& volume, const std::vector<XorrisoFile>& report, const std::string& iso) {
    // An ASSERT here leaves only this function; the calling test goes on. Equal counts, together
    // with each path being found in the report below, show that no file was left out.
    ASSERT_EQ(volume.files.size(), report.size()) << iso;
    std::map<std::string, XorrisoFile> byPath;
    for (const XorrisoFile& f : report) byPath[f.path] = f;
    for (const FileEntry& file : volume.files) {
        std::string path = FilePath(volume, file);
        ASSERT_EQ(byPath.count(path), 1u) << path;
        EXPECT_EQ(file.size, byPath[path].size) << path;
        ASSERT_EQ(file.extents.size(), 1u) << path;
        // xorriso gives empty files no block; the reader keeps whatever the record says.
        if (file.size > 0) {
            EXPECT_EQ(file.extents[0].sector, byPath[path].sector) << path;
        }
    }
}

TEST_F(Iso9660Xorriso, PlainAndJolietImagesMatchXorrisosReport) {
    std::string plain = Make("plain.iso", "");
    std::string joliet = Make("joliet.iso", "-J");
    for (bool withJoliet : {false, true}) {
        std::string iso = withJoliet ? joliet : plain;
        ImageCdvd image(iso);
        ASSERT_EQ(image.Open(), 0);
        CdvdSectors source(image, image.SectorCount());
        Volume volume = ReadIso9660(source);
        // The volume keeps all that the checks need, so the image may be closed once the tree has
        // been read.
        image.Close();
        ASSERT_TRUE(volume.ok) << volume.error;
        // The text after << is built only when the check fails, so warnings[0] is not touched
        // while the list is empty.
        EXPECT_TRUE(volume.warnings.empty()) << volume.warnings[0];
        EXPECT_EQ(volume.joliet, withJoliet);
        ExpectSameFiles(volume, XorrisoReport(iso, withJoliet), iso);
        // Names as they are on the disc: the PS2 ones in both trees, the long one only in Joliet.
        std::vector<std::string> paths;
        for (const FileEntry& f : volume.files) paths.push_back(FilePath(volume, f));
        for (const char* wanted : {"MOVIE/OPENING.PSS", "MOVIE/SUB/DEEPER/ENDING.PSS", "SYSTEM.CNF"}) {
            EXPECT_NE(std::find(paths.begin(), paths.end(), wanted), paths.end()) << wanted;
        }
        // Must be found in the Joliet image and must not be found in the plain one, where long
        // names are changed to fit the stricter rules.
        EXPECT_EQ(std::find(paths.begin(), paths.end(), "Other Movies/Long Name Intro.pss") != paths.end(), withJoliet);
    }
    // The plain tree of the Joliet image, when asked for.
    ImageCdvd image(joliet);
    ASSERT_EQ(image.Open(), 0);
    CdvdSectors source(image, image.SectorCount());
    Volume volume = ReadIso9660(source, ReadOptions{false});
    image.Close();
    EXPECT_FALSE(volume.joliet);
    // Asking for the plain tree of a Joliet image must give what xorriso reports for that same
    // image in its plain mode.
    ExpectSameFiles(volume, XorrisoReport(joliet, false), joliet);
}

TEST_F(Iso9660Xorriso, RawImagesReadTheSame) {
    std::string iso = Make("disc.iso", "-J");
    std::vector<unsigned char> data = testsupport::ReadWholeFile(iso);
    std::vector<unsigned char> raw;
    // Wraps each sector of 2048 bytes into a raw CD sector: 16 bytes of header, the data, then 288
    // bytes, 2352 in all.
    for (size_t s = 0; s < data.size() / 2048; ++s) {
        // Twelve sync bytes, three of address and the mode, 1. Each sector gets the same address,
        // and the 288 bytes after the data are zeros, so the image has to be read without checking
        // either.
        unsigned char header[16] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 2, 0, 1};
        raw.insert(raw.end(), header, header + 16);
        raw.insert(raw.end(), data.begin() + static_cast<long>(s * 2048), data.begin() + static_cast<long>(s * 2048 + 2048));
        raw.insert(raw.end(), 288, 0);
    }
    std::string bin = (dir.path() / "disc.bin").string();
    testsupport::WriteWholeFile(bin, raw.data(), raw.size());
    ImageCdvd image(bin);
    ASSERT_EQ(image.Open(), 0);
    CdvdSectors source(image, image.SectorCount());
    Volume volume = ReadIso9660(source);
    image.Close();
    ASSERT_TRUE(volume.ok) << volume.error;
    // The report comes from the plain .iso, as both hold the same files at the same sector
    // numbers.
    ExpectSameFiles(volume, XorrisoReport(iso, true), bin);
}

}  // namespace
}  // namespace reelhound::fs

namespace reelhound::fs {
namespace {

// Two xorriso images joined as a dual-layer disc: the first cut or padded to its volume size (the
// layer break), the second's sectors numbered from there.
TEST_F(Iso9660Xorriso, DualLayerDiscsListBothLayersOnTheDiscsSectors) {
    const std::string first = Make("layer0.iso", "-J");
    const std::filesystem::path upper = dir.path() / "upper";
    std::filesystem::create_directories(upper / "MOVIE");
    std::filesystem::create_directories(upper / "LATE");
    std::filesystem::copy_file(root / "MOVIE" / "OPENING.PSS", upper / "LATE" / "FINALE.PSS");
    // The same path exists on both layers with different contents, so a path alone does not tell
    // which file is meant.
    testsupport::WriteWholeFile((upper / "MOVIE" / "OPENING.PSS").string(), "second layer's own opening", 26);
    const std::string second = (dir.path() / "layer1.iso").string();
    ASSERT_EQ(RunCommand("xorriso -as mkisofs -quiet -J -V LAYER_ONE -o " + ShellQuote(second) + " " + ShellQuote(upper.string()) +
                         " 2>&1").exitCode, 0);
    std::vector<unsigned char> disc = testsupport::ReadWholeFile(first);
    // The volume size from the first image's descriptor (sector 16, byte 80), in its little endian
    // half. The last byte is widened before the shift so that it cannot reach the sign bit of an
    // int.
    const uint32_t layerBreak = disc[16 * 2048 + 80] | disc[16 * 2048 + 81] << 8 | disc[16 * 2048 + 82] << 16 |
                                static_cast<uint32_t>(disc[16 * 2048 + 83]) << 24;
    disc.resize(static_cast<size_t>(layerBreak) * 2048, 0);
    const std::vector<unsigned char> upperBytes = testsupport::ReadWholeFile(second);
    // The second image still counts its sectors from 0, so its descriptor now stands at the break
    // + 16 and each sector number in its records is too low by the break.
    disc.insert(disc.end(), upperBytes.begin(), upperBytes.end());

    MemorySectors sectors(disc);
    Volume volume = ReadIso9660(sectors);
    ASSERT_TRUE(volume.ok) << volume.error;
    EXPECT_TRUE(volume.warnings.empty()) << volume.warnings[0];
    EXPECT_EQ(volume.layerBreak, layerBreak);
    EXPECT_EQ(volume.secondLayerVolumeId, "LAYER_ONE");
    // Each layer's files as xorriso reports them for its own image, the second's moved by the break.
    std::vector<XorrisoFile> lower = XorrisoReport(first, true), higher = XorrisoReport(second, true);
    // Both layers count in full: MOVIE/OPENING.PSS appears twice, once for each layer.
    ASSERT_EQ(volume.files.size(), lower.size() + higher.size());
    for (const FileEntry& file : volume.files) {
        const std::string path = FilePath(volume, file);
        // The layer picks the report to search, since looking up the shared path in the wrong one
        // would give the wrong size and sector.
        const auto& report = file.layer == 0 ? lower : higher;
        auto found = std::find_if(report.begin(), report.end(), [&](const XorrisoFile& f) { return f.path == path; });
        ASSERT_NE(found, report.end()) << path << " on layer " << file.layer;
        EXPECT_EQ(file.size, found->size) << path;
        if (file.size > 0) {
            EXPECT_EQ(file.extents[0].sector, found->sector + (file.layer ? layerBreak : 0)) << path;
        }
    }
    // The second layer's file is read from the disc's sectors where its bytes are.
    auto finale = std::find_if(volume.files.begin(), volume.files.end(),
                               [&](const FileEntry& f) { return FilePath(volume, f) == "LATE/FINALE.PSS"; });
    ASSERT_NE(finale, volume.files.end());
    EXPECT_EQ(finale->layer, 1);
    const std::vector<unsigned char> original = testsupport::ReadWholeFile((root / "MOVIE" / "OPENING.PSS").string());
    const size_t at = static_cast<size_t>(finale->extents[0].sector) * 2048;
    // Makes sure that the range lies within the disc before std::equal reads it, as std::equal
    // does not know where the disc ends.
    ASSERT_LE(at + original.size(), disc.size());
    EXPECT_TRUE(std::equal(original.begin(), original.end(), disc.begin() + static_cast<long>(at)));
    // Lookups use the sectors of the whole disc too, so a position on the second layer needs no
    // conversion by the caller.
    auto place = LocateByte(volume, finale->extents[0].sector, 100);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(FilePath(volume, volume.files[place->file]), "LATE/FINALE.PSS");

    // A single-layer disc with data after its volume is no second layer unless a descriptor
    // stands exactly at the break + 16.
    struct Case {
        const char* what;
        size_t shift;  // zero sectors before the second image
        bool zeros;    // zeros instead of the second image
    };
    const Case cases[] = {{"an image one sector after the break", 1, false}, {"zeros after the volume", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> single(disc.begin(), disc.begin() + static_cast<long>(layerBreak) * 2048);
        // One extra sector moves the second image's descriptor from the break + 16 to the break +
        // 17, where it must not be taken for a second layer.
        single.resize(single.size() + c.shift * 2048, 0);
        if (c.zeros) {
            single.resize(single.size() + upperBytes.size(), 0);
        } else {
            single.insert(single.end(), upperBytes.begin(), upperBytes.end());
        }
        MemorySectors one(single);
        Volume read = ReadIso9660(one);
        ASSERT_TRUE(read.ok);
        // A break of 0 stands for a disc with one layer. What follows the volume is passed over
        // without a warning, and only the first layer's files are listed.
        EXPECT_EQ(read.layerBreak, 0u);
        EXPECT_EQ(read.files.size(), lower.size());
        EXPECT_TRUE(read.warnings.empty());
    }
}

}  // namespace
}  // namespace reelhound::fs
