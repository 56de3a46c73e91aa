// CHD images read back against the data chdman was given: DVD-style images of 2048-byte units in
// every hunk codec, CD images with data and audio tracks in the CD codecs, and damaged files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "media/cd_sector.h"
#include "reelhound/image/chd_codecs.h"
#include "reelhound/image/chd_file.h"
#include "reelhound/image/chd_image.h"
#include "reelhound/image/chd_map.h"
#include "reelhound/image/image_cdvd.h"
#include "reelhound/image/test/chd_recompress.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace reelhound {
namespace {

using testsupport::ReadWholeFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using Bytes = std::vector<uint8_t>;

// Builds fixed source bytes, has chdman pack them, opens the result through OpenChdImage or
// ChdFile::Open, and compares what comes out with the bytes kept in memory. Two fixtures hold one
// source and one temporary directory apiece in static members, shared by their whole suite. Make
// creates an image on first request and later tests find it by name, so a test must not change
// such a file in place; damage tests edit a copy in memory and open it through MemoryByteSource.
// Images in the zstd codecs come from RecompressChd, which starts from an uncompressed chdman
// image.
constexpr int kDvdSectors = 1023;  // not a whole number of 4096-byte hunks

// A linear congruential step modulo 2^32; the same seed gives the same bytes on each run. The low
// bits of such a generator repeat quickly (bit 0 just alternates), so the low eight are dropped
// and 24 bits come back.
uint32_t Next(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Regions that each codec wins: noise (stored), zeros (copies), text (lzma/zlib), a 16-bit
// stereo wave (flac), bytes of a skewed alphabet (huff), and a repeat of an earlier region.
Bytes DvdData() {
    Bytes data(static_cast<size_t>(kDvdSectors) * 2048);
    uint32_t state = 12345;
    const std::string text = "MOVIE/OPENING.PSS;1 the quick brown fox jumps over the lazy dog ";
    for (size_t i = 0; i < data.size(); ++i) {
        size_t sector = i / 2048;
        if (sector < 200) {
            data[i] = static_cast<uint8_t>(Next(state));
        } else if (sector < 330) {
            data[i] = 0;
        } else if (sector < 480) {
            // The index moves on by one or two characters a byte (0, 1, 2, 4, 5, 7 for i from 0 to
            // 5), and the XOR changes the low two bits from one sector to the next, so the text
            // compresses well without neighbouring sectors being equal.
            data[i] = static_cast<uint8_t>(text[(i * 7 / 5) % text.size()] ^ (sector & 3));
        } else if (sector < 760) {
            // Four bytes make a frame: bytes 0 and 1 are one channel, 2 and 3 the other. Both
            // bytes of a sample compute the same value, since it depends on the frame and not on i
            // itself.
            size_t frame = i / 4;
            double t = static_cast<double>(frame) / 44100.0;
            double value = 9000 * std::sin(t * 2 * M_PI * 440) + 3000 * std::sin(t * 2 * M_PI * 1234.5);
            if (i % 4 >= 2) value = 7000 * std::cos(t * 2 * M_PI * 330);
            // The peaks stay within 12000, so the cast to int16_t cannot overflow. Going on to
            // uint16_t lets the shift below take the high byte of negative samples cleanly: -2 is
            // 0xFFFE and is stored as FE FF, low byte first.
            auto sample = static_cast<uint16_t>(static_cast<int16_t>(value));
            data[i] = static_cast<uint8_t>(i % 2 == 0 ? sample : sample >> 8);
        } else if (sector < 960) {
            uint32_t r = Next(state);
            int n = 0;
            // Counts the trailing one bits of r, so a count is about half as likely as the one
            // before it: 'A' for about half of the bytes, 'D' for a quarter, 'G' for an eighth. r
            // has 24 bits, so n ends at 24 at most and the byte at 137.
            while ((r & 1) && n < 40) {
                r >>= 1;
                ++n;
            }
            data[i] = static_cast<uint8_t>(n * 3 + 'A');
        } else {
            // Looks 700 sectors back: sector 960 takes the bytes of 260 and sector 1022 those of
            // 322, both in the zero region. The loop runs upwards, so the source is already
            // filled.
            data[i] = data[i - 700 * 2048];
        }
    }
    return data;
}

// Returns an empty string on success, so a test can compare with "" and have the command and its
// output printed on failure; stderr is merged in for that. The arguments go into a command line as
// they are, so callers quote paths with ShellQuote.
std::string Chdman(const std::string& arguments) {
    testsupport::CommandResult result = RunCommand("chdman " + arguments + " 2>&1");
    return result.exitCode == 0 ? std::string() : "chdman " + arguments + " failed: " + result.output;
}

// A null result comes with a reason in error, whether the file could not be opened or its content
// was refused. The image takes over the byte source.
std::unique_ptr<DiscImage> Open(const std::string& path, std::string& error) {
    uint32_t code = 0;
    auto source = platform::FileByteSource::Open(path, code);
    if (!source) {
        error = "cannot open " + path;
        return nullptr;
    }
    return OpenChdImage(std::move(source), error);
}

// Gives the layer below DiscImage, which tests need for the map, the header and the decode
// counters. If the file itself cannot be opened, the result is null and error keeps its earlier
// value.
std::unique_ptr<ChdFile> OpenFile(const std::string& path, std::string& error) {
    uint32_t code = 0;
    auto source = platform::FileByteSource::Open(path, code);
    return source ? ChdFile::Open(std::move(source), error) : nullptr;
}

// Reads every sector one at a time; empty on a failed read (error then says why).
Bytes ReadAll(DiscImage& image, std::string& error) {
    // The sector size follows the image's format, so raw CD images give 2352 bytes a sector. error
    // is left alone on success, so a caller that then checks it for "" must pass it in empty.
    int size = SectorBytes(image.Format());
    Bytes all(static_cast<size_t>(image.SectorCount()) * static_cast<size_t>(size));
    for (int64_t s = 0; s < image.SectorCount(); ++s) {
        if (!image.ReadSectors(s, 1, all.data() + s * size)) {
            error = image.ErrorText();
            return {};
        }
    }
    return all;
}

TEST(ChdCrc16, MatchesTheStandardCheckValue) {
    // CRC-16 with polynomial 0x1021 and start 0xFFFF gives 0x29B1 for "123456789"; fed in two
    // parts, and at lengths on both sides of the 8-byte slices, it must agree with itself.
    const std::string text = "123456789";
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    EXPECT_EQ(ChdCrc16(bytes, text.size()), 0x29B1);
    // The third argument carries the CRC of the first four bytes into the last five.
    EXPECT_EQ(ChdCrc16(bytes + 4, 5, ChdCrc16(bytes, 4)), 0x29B1);
    Bytes many(300);
    // 37 is odd, so the first 256 bytes take each value from 0 to 255 once before the pattern
    // repeats.
    for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<uint8_t>(i * 37 + 11);
    for (size_t split : {size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{150}}) {
        uint16_t whole = ChdCrc16(many.data(), many.size());
        uint16_t parts = ChdCrc16(many.data() + split, many.size() - split, ChdCrc16(many.data(), split));
        EXPECT_EQ(whole, parts) << split;
        // A bit-by-bit reference: a byte enters at the top, and a one shifted out of bit 15 XORs
        // in the polynomial. It catches an error that the whole and the split calculation would
        // share, which comparing those two cannot show.
        uint16_t bitwise = 0xFFFF;
        for (uint8_t b : many) {
            bitwise ^= static_cast<uint16_t>(b << 8);
            for (int k = 0; k < 8; ++k) bitwise = static_cast<uint16_t>((bitwise & 0x8000) ? (bitwise << 1) ^ 0x1021 : bitwise << 1);
        }
        EXPECT_EQ(whole, bitwise);
    }
}

class ChdDvd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(testsupport::ToolAvailable("chdman")) << "chdman (mame-tools) is needed";
        // Must come before Iso() is called, as that builds its path from dir_.
        dir_ = new testsupport::TempDir;
        data_ = new Bytes(DvdData());
        testsupport::WriteWholeFile(Iso(), data_->data(), data_->size());
    }
    static void TearDownTestSuite() {
        // If setup stopped because chdman is absent, both pointers are still null and deleting
        // them does nothing.
        delete dir_;
        delete data_;
    }
    static std::string Iso() { return dir_->File("disc.iso"); }
    // The image in the codecs given ("" for chdman's own choice), made once.
    static std::string Make(const std::string& codecs, int unitBytes = 2048, int hunkBytes = 4096) {
        // The name holds all three parameters, so differing requests cannot pick up each other's
        // file: Make("zlib", 512) is disc-zlib-512-4096.chd.
        std::string name = "disc-" + (codecs.empty() ? std::string("default") : codecs) + "-" + std::to_string(unitBytes) + "-" +
                           std::to_string(hunkBytes) + ".chd";
        std::string path = dir_->File(name);
        if (!std::filesystem::exists(path)) {
            std::string options = " -hs " + std::to_string(hunkBytes) + " -us " + std::to_string(unitBytes) +
                                  (codecs.empty() ? std::string() : " -c " + codecs);
            std::string failure = Chdman("createraw -f -i " + ShellQuote(Iso()) + " -o " + ShellQuote(path) + options);
            // ASSERT macros return without a value and cannot be used in a function that returns a
            // string. After a failure the path is still returned, and the caller's own open is
            // what stops its test.
            EXPECT_EQ(failure, "");
        }
        return path;
    }

    static testsupport::TempDir* dir_;
    static Bytes* data_;
};
testsupport::TempDir* ChdDvd::dir_ = nullptr;
Bytes* ChdDvd::data_ = nullptr;

TEST_F(ChdDvd, EveryCodecReadsBackTheSourceSectors) {
    struct Case {
        std::string codecs;
        ChdHunkKind expected;  // a kind at least one hunk must have
    };
    // A single codec given to chdman sits in the first slot, so the four real codecs expect Codec0
    // whatever their name. The default set expects copies, which the long run of zeros provides.
    const Case cases[] = {
        {"zlib", ChdHunkKind::Codec0}, {"lzma", ChdHunkKind::Codec0}, {"huff", ChdHunkKind::Codec0},
        {"flac", ChdHunkKind::Codec0}, {"none", ChdHunkKind::Uncompressed}, {"", ChdHunkKind::Self},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("codecs " + (c.codecs.empty() ? std::string("default") : c.codecs));
        std::string path = Make(c.codecs);
        std::string error;
        auto file = OpenFile(path, error);
        ASSERT_TRUE(file) << error;
        // The kind serves as the index, so values of ChdHunkKind must stay below 8.
        int kinds[8] = {};
        for (const ChdMapEntry& e : file->Map()) ++kinds[static_cast<int>(e.kind)];
        EXPECT_GT(kinds[static_cast<int>(c.expected)], 0);

        auto image = Open(path, error);
        ASSERT_TRUE(image) << error;
        EXPECT_EQ(image->Format(), SectorFormat::UserData2048);
        // 512 hunks of 4096 bytes have room for 1024 sectors; the count must follow the logical
        // size and leave out the unused half of the last hunk.
        EXPECT_EQ(image->SectorCount(), kDvdSectors);
        EXPECT_STREQ(image->FormatName(), "CHD");
        ASSERT_EQ(image->Tracks().size(), 1u);
        EXPECT_EQ(image->Tracks()[0].type, kTrackTypeMode1);
        EXPECT_EQ(image->Tracks()[0].sectorCount, kDvdSectors);
        Bytes all = ReadAll(*image, error);
        ASSERT_EQ(error, "");
        EXPECT_TRUE(all == *data_);
    }
}

// chdman writes hunks of up to 1 MiB, and so many the reader takes; one unit more is a damaged header.
TEST_F(ChdDvd, TheLargestHunkReadsBack) {
    std::string error;
    // A hunk holds 512 sectors here, so 1023 sectors take two hunks, the second one sector short
    // of full.
    auto image = Open(Make("zlib", 2048, 1 << 20), error);
    ASSERT_TRUE(image) << error;
    Bytes all = ReadAll(*image, error);
    ASSERT_EQ(error, "");
    EXPECT_TRUE(all == *data_);
}

TEST_F(ChdDvd, DefaultCodecsUseSeveralCodecsAndCopies) {
    std::string error;
    auto file = OpenFile(Make(""), error);
    ASSERT_TRUE(file) << error;
    int kinds[8] = {};
    for (const ChdMapEntry& e : file->Map()) ++kinds[static_cast<int>(e.kind)];
    int codecsUsed = 0;
    // Kinds 0 to 3 are the codec slots. The comparison adds one for a slot in use, so counts of
    // 40, 0, 12 and 5 give 3.
    for (int k = 0; k < 4; ++k) codecsUsed += kinds[k] > 0;
    EXPECT_GE(codecsUsed, 2) << "lzma " << kinds[0] << " zlib " << kinds[1] << " huff " << kinds[2] << " flac " << kinds[3];
    EXPECT_GT(kinds[static_cast<int>(ChdHunkKind::Self)], 0);
}

TEST_F(ChdDvd, SequentialReadsDecodeEachHunkOnce) {
    std::string error;
    auto file = OpenFile(Make(""), error);
    ASSERT_TRUE(file) << error;
    uint32_t hunkBytes = file->Header().hunkBytes;
    for (int64_t s = 0; s < kDvdSectors; ++s) {
        // The search reads each sector and looks back at the one before.
        ASSERT_TRUE(file->Hunk(static_cast<uint64_t>(s) * 2048 / hunkBytes)) << file->ErrorText();
        if (s > 0) {
            // With two sectors to a hunk, sector 2 lies in hunk 1 and the look back at sector 1
            // goes to hunk 0. A reader that kept just the latest hunk would decode hunk 0 again
            // here and break the upper bound below.
            ASSERT_TRUE(file->Hunk(static_cast<uint64_t>(s - 1) * 2048 / hunkBytes));
        }
    }
    // Copies of a hunk still in the cache take no decoding either.
    size_t stored = 0;
    for (const ChdMapEntry& e : file->Map()) stored += e.kind != ChdHunkKind::Self;
    // A range and not an exact number: hunks that are not copies need a decode of their own, while
    // a copy costs one more only if its source has left the cache.
    EXPECT_LE(file->HunksDecoded(), file->Map().size());
    EXPECT_GE(file->HunksDecoded(), stored);
}

TEST_F(ChdDvd, ReadsOfManySectorsAndPastTheEnd) {
    std::string error;
    auto image = Open(Make(""), error);
    ASSERT_TRUE(image) << error;
    Bytes buffer(static_cast<size_t>(kDvdSectors) * 2048);
    ASSERT_TRUE(image->ReadSectors(0, kDvdSectors, buffer.data()));
    EXPECT_TRUE(buffer == *data_);
    // Sector 501 is the second half of hunk 250 and 537, the last one read, the second half of
    // hunk 268, so the read starts inside a hunk and runs across many whole ones.
    ASSERT_TRUE(image->ReadSectors(501, 37, buffer.data()));
    EXPECT_EQ(std::memcmp(buffer.data(), data_->data() + 501 * 2048, 37 * 2048), 0);
    // The first of the two sectors exists and the second does not; the read as a whole must fail.
    EXPECT_FALSE(image->ReadSectors(kDvdSectors - 1, 2, buffer.data()));
    EXPECT_NE(image->ErrorText(), "");
    EXPECT_FALSE(image->ReadSectors(-1, 1, buffer.data()));
}

TEST_F(ChdDvd, MagicIsRecognised) {
    uint32_t code = 0;
    auto chd = platform::FileByteSource::Open(Make(""), code);
    auto iso = platform::FileByteSource::Open(Iso(), code);
    ASSERT_TRUE(chd && iso);
    EXPECT_TRUE(LooksLikeChd(*chd));
    EXPECT_FALSE(LooksLikeChd(*iso));
}

// A damaged file fails to open or fails a read, with a message; where the damage may fall on
// bytes nothing checks, the sectors it hands out must still be the source's.
void ExpectRefusedOrIntact(const Bytes& bytes, const Bytes& source, const std::string& expectedText) {
    std::string error;
    auto image = OpenChdImage(std::make_unique<platform::MemoryByteSource>(bytes), error);
    Bytes all;
    if (image) all = ReadAll(*image, error);
    // The source is not empty, so an empty result means that a read failed. Either way error was
    // filled, by the open or by ReadAll.
    if (!image || all.empty()) {
        EXPECT_NE(error, "");
        if (!expectedText.empty()) {
            EXPECT_NE(error.find(expectedText), std::string::npos) << error;
        }
        return;
    }
    // Reaching this point means that every sector was read. That is acceptable where the case
    // names no message, and then only with the right data.
    EXPECT_TRUE(expectedText.empty()) << "read, though it should say: " << expectedText;
    EXPECT_TRUE(all == source) << "damaged image read as good data";
}

// Fills from the last byte backwards, taking the low eight bits each time: the value 6 in 4 bytes
// becomes 00 00 00 06. Bits that do not fit in size bytes are dropped, and the bytes must already
// exist.
void PutBigEndian(Bytes& bytes, size_t at, uint64_t value, int size) {
    for (int i = size - 1; i >= 0; --i, value >>= 8) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value);
}

// The inverse of PutBigEndian: 00 00 10 00 gives 4096.
uint64_t GetBigEndian(const Bytes& bytes, size_t at, int size) {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | bytes[at + static_cast<size_t>(i)];
    return value;
}

TEST_F(ChdDvd, DamagedFilesAreRefusedWithAMessage) {
    const Bytes good = ReadWholeFile(Make(""));
    ASSERT_GT(good.size(), 200u);
    // The map starts with 16 bytes of its own: length (4), offset of the first hunk (6), CRC (2)
    // and 4 more, as RecompressChd writes them. So mapOffset + 11 below is the low byte of the CRC
    // and mapOffset + 20 lies in the bit stream.
    uint64_t mapOffset = GetBigEndian(good, 40, 8);
    std::string error;
    auto file = OpenFile(Make(""), error);
    ASSERT_TRUE(file) << error;
    // The first hunk stored through a codec.
    uint64_t hunkOffset = 0;
    uint32_t hunkLength = 0;
    for (const ChdMapEntry& e : file->Map()) {
        // Values below 4 are the codec slots. Copies have no stored bytes of their own to damage,
        // and uncompressed hunks would not exercise a decoder.
        if (static_cast<int>(e.kind) < 4) {
            hunkOffset = e.offset;
            hunkLength = e.length;
            break;
        }
    }
    // The length is still 0 if no such hunk was found, so this also guards the offsets used by the
    // hunk cases.
    ASSERT_GT(hunkLength, 8u);

    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        std::string says;  // part of the message, "" where any message or the intact data will do
    };
    // Header fields changed here, big-endian: length at 8, version at 12, first codec at 16,
    // logical size at 32, map offset at 40, metadata offset at 48, hunk size at 56. The hunk above
    // 1 MiB is still a multiple of the 2048-byte unit, so the limit itself must refuse it. A
    // logical size of 2^40 means 2^28 hunks of 4096 bytes: the header check lets it through and
    // the map has to notice.
    const Case cases[] = {
        {"version 4", [](Bytes& b) { PutBigEndian(b, 12, 4, 4); }, "version 4"},
        {"version 6", [](Bytes& b) { PutBigEndian(b, 12, 6, 4); }, "version 6"},
        {"header length", [](Bytes& b) { PutBigEndian(b, 8, 100, 4); }, "header is damaged"},
        {"not CHD", [](Bytes& b) { b[0] = 'X'; }, "not a CHD"},
        {"unknown codec", [](Bytes& b) { std::memcpy(b.data() + 16, "avhu", 4); }, "'avhu'"},
        {"parent needed", [](Bytes& b) { b[110] = 0x5A; }, "needs its parent"},
        {"hunk size zero", [](Bytes& b) { PutBigEndian(b, 56, 0, 4); }, "header is damaged"},
        {"hunk above 1 MiB", [](Bytes& b) { PutBigEndian(b, 56, (1u << 20) + 2048, 4); }, "header is damaged"},
        {"huge logical size", [](Bytes& b) { PutBigEndian(b, 32, uint64_t{1} << 62, 8); }, "header is damaged"},
        {"more hunks than the map holds", [](Bytes& b) { PutBigEndian(b, 32, uint64_t{1} << 40, 8); }, "map is damaged"},
        {"map offset past the end", [&](Bytes& b) { PutBigEndian(b, 40, b.size() + 5, 8); }, "map is damaged"},
        {"map length", [&](Bytes& b) { PutBigEndian(b, mapOffset, 0xFFFFFF, 4); }, "map is damaged"},
        {"map bits", [&](Bytes& b) { b[mapOffset + 20] ^= 0x10; }, "map is damaged"},
        {"map check value", [&](Bytes& b) { b[mapOffset + 11] ^= 0x01; }, "map is damaged"},
        {"hunk byte", [&](Bytes& b) { b[hunkOffset + hunkLength / 2] ^= 0x40; }, "Hunk"},
        {"hunk start", [&](Bytes& b) { b[hunkOffset] ^= 0xFF; }, "Hunk"},
        {"metadata offset", [&](Bytes& b) { PutBigEndian(b, 48, b.size() - 3, 8); }, "metadata is damaged"},
        {"cut to the header", [](Bytes& b) { b.resize(124); }, "map is damaged"},
        {"cut in the middle", [](Bytes& b) { b.resize(b.size() / 2); }, ""},
        {"cut short of the header", [](Bytes& b) { b.resize(60); }, "header is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that damage does not add up and the message belongs to
        // one change.
        Bytes bytes = good;
        c.damage(bytes);
        ExpectRefusedOrIntact(bytes, *data_, c.says);
    }
}

TEST_F(ChdDvd, ChildOfAParentNeedsItsParent) {
    // The same data but for its middle: chdman keeps only the differing hunks and refers to the parent.
    Bytes changed = *data_;
    // Sectors 400 and 401 are exactly hunk 200, and XOR with a nonzero value changes each byte in
    // it. One hunk therefore differs and the rest can refer to the parent.
    for (size_t i = 400 * 2048; i < 402 * 2048; ++i) changed[i] ^= 0x55;
    std::string childIso = dir_->File("child.iso");
    testsupport::WriteWholeFile(childIso, changed.data(), changed.size());
    std::string child = dir_->File("child.chd");
    ASSERT_EQ(Chdman("createraw -f -i " + ShellQuote(childIso) + " -o " + ShellQuote(child) + " -op " +
                     ShellQuote(Make("")) + " -hs 4096 -us 2048"),
              "");
    std::string error;
    EXPECT_FALSE(Open(child, error));
    EXPECT_NE(error.find("needs its parent"), std::string::npos) << error;
}

TEST_F(ChdDvd, DvdMetadataMakesADiscOfAnyUnitSize) {
    // chdman adds metadata to uncompressed images only.
    std::string path = dir_->File("tagged.chd");
    ASSERT_EQ(Chdman("createraw -f -i " + ShellQuote(Iso()) + " -o " + ShellQuote(path) + " -hs 4096 -us 512 -c none"), "");
    std::string error;
    // Units of 512 bytes without metadata do not count as a disc.
    EXPECT_FALSE(Open(path, error));
    // A tag is four characters, so the space after DVD belongs to it. The file just refused must
    // now open, which shows that the tag decides and not the unit size.
    ASSERT_EQ(Chdman("addmeta -i " + ShellQuote(path) + " -t \"DVD \" -vt x"), "");
    auto image = Open(path, error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->Format(), SectorFormat::UserData2048);
    EXPECT_TRUE(ReadAll(*image, error) == *data_) << error;
}

TEST_F(ChdDvd, HardDiskUnitsAreNoDisc) {
    std::string path = Make("zlib", 512);
    std::string error;
    EXPECT_FALSE(Open(path, error));
    EXPECT_NE(error.find("no CD or DVD"), std::string::npos) << error;
}

// The recompressing writer checked by chdman: zlib hunks it wrote with the map, metadata and
// SHA-1s the zstd fixtures get must pass chdman's own verification.
TEST_F(ChdDvd, RecompressedImagesPassChdmanVerify) {
    std::string path = dir_->File("recompressed-zlib.chd");
    // RecompressChd accepts only an uncompressed version 5 source, hence "none"; it returns "" on
    // success, as Chdman does.
    ASSERT_EQ(testchd::RecompressChd(Make("none"), path, testchd::Recompress::Zlib), "");
    EXPECT_EQ(Chdman("verify -i " + ShellQuote(path)), "");
    std::string error;
    auto image = Open(path, error);
    ASSERT_TRUE(image) << error;
    EXPECT_TRUE(ReadAll(*image, error) == *data_) << error;
}

// Newer chdman versions write zstd hunks; createdvd's images are 2048-byte units with DVD metadata.
TEST_F(ChdDvd, ZstdHunksReadBackTheSourceSectors) {
    std::string tagged = dir_->File("dvd-none.chd");
    ASSERT_EQ(Chdman("createraw -f -i " + ShellQuote(Iso()) + " -o " + ShellQuote(tagged) + " -hs 8192 -us 2048 -c none"), "");
    ASSERT_EQ(Chdman("addmeta -i " + ShellQuote(tagged) + " -t \"DVD \" -vt x"), "");
    // Covers two shapes: 4096-byte hunks without metadata, and 8192-byte hunks with an entry that
    // has to be copied and chained anew. In the second, 1023 sectors take 256 hunks.
    for (const std::string& source : {Make("none"), tagged}) {
        SCOPED_TRACE(source);
        std::string path = dir_->File("zstd.chd");
        ASSERT_EQ(testchd::RecompressChd(source, path, testchd::Recompress::Zstd), "");
        std::string error;
        auto file = OpenFile(path, error);
        ASSERT_TRUE(file) << error;
        EXPECT_EQ(ChdTagText(file->Header().compressors[0]), "zstd");
        auto image = Open(path, error);
        ASSERT_TRUE(image) << error;
        EXPECT_EQ(image->SectorCount(), kDvdSectors);
        EXPECT_TRUE(ReadAll(*image, error) == *data_) << error;

        // A damaged zstd hunk is refused by number.
        Bytes bytes = ReadWholeFile(path);
        // RecompressChd stores each hunk through the codec and makes no copies, so entry 2 has
        // bytes of its own to damage.
        const ChdMapEntry& third = file->Map()[2];
        bytes[third.offset + third.length / 2] ^= 0x5A;
        // Reading goes in order, so hunk 2 is the first to fail. The space after the number keeps
        // "Hunk 20" from passing for it.
        ExpectRefusedOrIntact(bytes, *data_, "Hunk 2 ");
    }
}

// A CD laid out as a writer would: a mode 1 track, a mode 2 form 1 track, and an audio track
// whose pregap (INDEX 00) is in the file; track lengths not multiples of 4 frames.
constexpr int kMode1Sectors = 301;
constexpr int kMode2Sectors = 150;
constexpr int kAudioPregap = 75;
constexpr int kAudioSectors = 223;
// 749 sectors in all: track 2 starts at 301, the pregap at 451 and the audio proper at 526.
constexpr int kCdSectors = kMode1Sectors + kMode2Sectors + kAudioPregap + kAudioSectors;

// 75 sectors make a second and 4500 a minute. No lead-in is added, because cue sheet times count
// from the start of the file: 301 gives 00:04:01 and 526 gives 00:07:01.
std::string Msf(int sector) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", sector / 4500, sector / 75 % 60, sector % 75);
    return text;
}

// Sectors 0 to 39 are text, 40 to 79 noise, and so on in turns of 40; the text moves on by one
// character a sector. raw needs room for 2352 bytes, and state carries on from sector to sector.
void DataSector(int sector, int mode, uint32_t& state, uint8_t* raw) {
    uint8_t data[2048];
    for (int i = 0; i < 2048; ++i) {
        // Some sectors noise, the others text, so the codecs differ from hunk to hunk.
        data[i] = (sector / 40) % 2 ? static_cast<uint8_t>(Next(state)) : static_cast<uint8_t>("PSS MPEG VIDEO "[(i + sector) % 15]);
    }
    media::cd::BuildSector(mode == 2 ? media::cd::SectorKind::Mode2Form1 : media::cd::SectorKind::Mode1, sector, data, raw);
}

Bytes CdData() {
    Bytes bin(static_cast<size_t>(kCdSectors) * 2352);
    uint32_t state = 777;
    for (int s = 0; s < kCdSectors; ++s) {
        uint8_t* raw = bin.data() + static_cast<size_t>(s) * 2352;
        if (s < kMode1Sectors) {
            DataSector(s, 1, state, raw);
        } else if (s < kMode1Sectors + kMode2Sectors) {
            DataSector(s, 2, state, raw);
        } else {
            for (int i = 0; i < 2352; i += 4) {
                // 588 stereo frames fill a sector (2352 / 4), so counting time from the start of
                // the disc keeps the wave unbroken across sector borders.
                double t = (s * 588.0 + i / 4) / 44100.0;
                auto left = static_cast<int16_t>(8000 * std::sin(t * 2 * M_PI * 440));
                auto right = static_cast<int16_t>(6000 * std::sin(t * 2 * M_PI * 660));
                raw[i] = static_cast<uint8_t>(left);
                raw[i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(left) >> 8);
                raw[i + 2] = static_cast<uint8_t>(right);
                raw[i + 3] = static_cast<uint8_t>(static_cast<uint16_t>(right) >> 8);
            }
        }
    }
    return bin;
}

class ChdCd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(testsupport::ToolAvailable("chdman")) << "chdman (mame-tools) is needed";
        dir_ = new testsupport::TempDir;
        bin_ = new Bytes(CdData());
        testsupport::WriteWholeFile(dir_->File("disc.bin"), bin_->data(), bin_->size());
        // One file holds the three tracks, so the index times are positions in it. INDEX 00 at
        // 00:06:01 and INDEX 01 at 00:07:01 mark the 75 pregap sectors as present in the file.
        std::string cue = "FILE \"disc.bin\" BINARY\n"
                          "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                          "  TRACK 02 MODE2/2352\n    INDEX 01 " + Msf(kMode1Sectors) + "\n"
                          "  TRACK 03 AUDIO\n    INDEX 00 " + Msf(kMode1Sectors + kMode2Sectors) + "\n"
                          "    INDEX 01 " + Msf(kMode1Sectors + kMode2Sectors + kAudioPregap) + "\n";
        testsupport::WriteWholeFile(dir_->File("disc.cue"), cue.data(), cue.size());
    }
    static void TearDownTestSuite() {
        delete dir_;
        delete bin_;
    }
    // createcd gets no unit or hunk size here, so the codecs alone tell the files apart. As in
    // ChdDvd, a failure is recorded and the path still returned.
    static std::string Make(const std::string& codecs) {
        std::string path = dir_->File("disc-" + (codecs.empty() ? std::string("default") : codecs) + ".chd");
        if (!std::filesystem::exists(path)) {
            std::string failure = Chdman("createcd -f -i " + ShellQuote(dir_->File("disc.cue")) + " -o " + ShellQuote(path) +
                                         (codecs.empty() ? std::string() : " -c " + codecs));
            EXPECT_EQ(failure, "");
        }
        return path;
    }

    static testsupport::TempDir* dir_;
    static Bytes* bin_;
};
testsupport::TempDir* ChdCd::dir_ = nullptr;
Bytes* ChdCd::bin_ = nullptr;

TEST_F(ChdCd, EveryCdCodecReadsBackTheRawSectorsAndTracks) {
    for (const std::string codecs : {"", "cdzl", "cdlz", "cdfl"}) {
        SCOPED_TRACE("codecs " + (codecs.empty() ? std::string("default") : codecs));
        std::string error;
        auto image = Open(Make(codecs), error);
        ASSERT_TRUE(image) << error;
        EXPECT_EQ(image->Format(), SectorFormat::Raw2352);
        EXPECT_EQ(image->SectorCount(), kCdSectors);
        std::vector<ImageTrack> tracks = image->Tracks();
        ASSERT_EQ(tracks.size(), 3u);
        struct Expected {
            uint8_t type;
            int64_t start;
            int64_t count;
        };
        // The audio track starts at its INDEX 01, sector 526. The pregap belongs to no track's
        // count, so the counts add up to 674 while the image still has 749 readable sectors.
        const Expected expected[] = {
            {kTrackTypeMode1, 0, kMode1Sectors},
            {kTrackTypeMode2, kMode1Sectors, kMode2Sectors},
            {kTrackTypeAudio, kMode1Sectors + kMode2Sectors + kAudioPregap, kAudioSectors},
        };
        for (size_t t = 0; t < 3; ++t) {
            EXPECT_EQ(tracks[t].number, t + 1);
            EXPECT_EQ(tracks[t].type, expected[t].type) << "track " << t + 1;
            EXPECT_EQ(tracks[t].startSector, expected[t].start) << "track " << t + 1;
            EXPECT_EQ(tracks[t].sectorCount, expected[t].count) << "track " << t + 1;
        }
        Bytes all = ReadAll(*image, error);
        ASSERT_EQ(error, "");
        ASSERT_EQ(all.size(), bin_->size());
        for (int s = 0; s < kCdSectors; ++s) {
            // Comparing sector by sector names the first one that differs, which a comparison of
            // the whole buffers would not.
            ASSERT_EQ(std::memcmp(all.data() + s * 2352, bin_->data() + s * 2352, 2352), 0) << "sector " << s;
        }
    }
}

TEST_F(ChdCd, OlderTrackMetadataTagReadsTheSame) {
    // Images from older writers tag the track list CHTR; its text carries the same fields.
    Bytes bytes = ReadWholeFile(Make("cdzl"));
    // Header offset 48 leads to the first metadata entry, which begins with its four-character
    // tag.
    uint64_t meta = GetBigEndian(bytes, 48, 8);
    ASSERT_EQ(std::string(bytes.begin() + static_cast<long>(meta), bytes.begin() + static_cast<long>(meta) + 4), "CHT2");
    // Turns CHT2 into CHTR in the first entry alone. The other tracks have entries of their own,
    // so the reader must accept both tags in one chain.
    bytes[meta + 3] = 'R';
    std::string error;
    auto image = OpenChdImage(std::make_unique<platform::MemoryByteSource>(bytes), error);
    ASSERT_TRUE(image) << error;
    ASSERT_EQ(image->Tracks().size(), 3u);
    EXPECT_EQ(image->Tracks()[2].type, kTrackTypeAudio);
    EXPECT_TRUE(ReadAll(*image, error) == *bin_) << error;
}

TEST_F(ChdCd, DroppedSyncAndEccAreRebuilt) {
    // chdman drops the sync and ECC of sectors whose ECC checks out, so its acceptance of ours
    // shows the sectors are right, and reading them back shows the rebuild is.
    for (const std::string codecs : {"cdzl", "cdlz"}) {
        SCOPED_TRACE(codecs);
        std::string error;
        auto file = OpenFile(Make(codecs), error);
        ASSERT_TRUE(file) << error;
        // The counter grows as hunks are decoded, so they all have to be read before it is
        // checked.
        for (uint64_t h = 0; h < file->Map().size(); ++h) ASSERT_TRUE(file->Hunk(h)) << file->ErrorText();
        // 301 + 150 = 451 data sectors must have been rebuilt at least once; audio sectors have no
        // sync or ECC to rebuild.
        EXPECT_GE(file->RebuiltSectors(), static_cast<uint64_t>(kMode1Sectors + kMode2Sectors));
    }
}

TEST_F(ChdCd, DamagedCdHunksAreRefused) {
    const Bytes good = ReadWholeFile(Make(""));
    std::string error;
    auto file = OpenFile(Make(""), error);
    ASSERT_TRUE(file) << error;
    // The first hunk of each codec, and every tenth one besides.
    bool seenCodec[4] = {};
    for (size_t h = 0; h < file->Map().size(); ++h) {
        const ChdMapEntry& e = file->Map()[h];
        int codec = static_cast<int>(e.kind);
        // Leaves out hunks not stored through a codec, and later hunks of a codec already seen
        // unless their number is a multiple of ten: trying them all, at five reads of the whole
        // image apiece, would take long.
        if (codec >= 4 || (seenCodec[codec] && h % 10 != 0)) continue;
        seenCodec[codec] = true;
        SCOPED_TRACE("hunk " + std::to_string(h));
        // In the layout CompressCdHunk writes for 8 frames, byte 0 is the ECC bitmap, byte 1
        // starts the length of the sector part, byte 5 is packed sector data and the last byte
        // ends the subcode.
        for (uint32_t at : {0u, 1u, 5u, e.length / 2, e.length - 1}) {
            Bytes bytes = good;
            bytes[e.offset + at] ^= 0x21;
            auto image = OpenChdImage(std::make_unique<platform::MemoryByteSource>(bytes), error);
            // Header, map and metadata are untouched, so the image still opens and the damage
            // shows when the hunk is read.
            ASSERT_TRUE(image) << error;
            Bytes all = ReadAll(*image, error);
            if (all.empty()) {
                EXPECT_NE(error.find("Hunk"), std::string::npos) << error;
            } else {
                // A flipped bit may have no effect on the decoded bytes; then the read may
                // succeed, but with the right data.
                EXPECT_TRUE(all == *bin_) << "damaged hunk read as good data";
            }
        }
    }
}

TEST_F(ChdCd, DamagedTrackListsAreRefused) {
    const Bytes good = ReadWholeFile(Make("cdzl"));
    // The whole file goes into a string, zero bytes included, so that the track text can be
    // searched for wherever the metadata lies.
    std::string text(good.begin(), good.end());
    size_t frames = text.find("FRAMES:" + std::to_string(kMode1Sectors));
    size_t type = text.find("TYPE:MODE1_RAW");
    ASSERT_NE(frames, std::string::npos);
    ASSERT_NE(type, std::string::npos);
    struct Case {
        const char* what;
        size_t at;
        std::string bytes;
        std::string says;
    };
    // The offsets step over "FRAMES:" (7 characters) and "TYPE:" (5), and the bytes are written in
    // place, so the file keeps its length. A hunk of 0x4C81 = 19585 bytes is one more than 8
    // frames of 2448. Its string is given a length because it begins with zero bytes.
    const Case cases[] = {
        {"frames beyond the image", frames + 7, "999999", "track list is damaged"},
        {"frames not a number", frames + 7, "3x1", "track list is damaged"},
        {"unknown track type", type + 5, "MODE9_RAW", "type MODE9_RAW"},
        {"hunk not whole frames", 56, std::string("\x00\x00\x4C\x81", 4), "header is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        std::memcpy(bytes.data() + c.at, c.bytes.data(), c.bytes.size());
        std::string error;
        auto image = OpenChdImage(std::make_unique<platform::MemoryByteSource>(bytes), error);
        EXPECT_FALSE(image);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }

    // The metadata chain's first entry naming itself as the next one.
    Bytes looped = good;
    uint64_t meta = GetBigEndian(good, 48, 8);
    // An offset of zero would mean no metadata, and so no entry to loop.
    ASSERT_NE(meta, 0u);
    // The link to the next entry is the 8 bytes at offset 8 of an entry. A reader that followed it
    // without a limit would never finish.
    PutBigEndian(looped, meta + 8, meta, 8);
    std::string error;
    EXPECT_FALSE(OpenChdImage(std::make_unique<platform::MemoryByteSource>(looped), error));
    EXPECT_NE(error.find("metadata is damaged"), std::string::npos) << error;
}

TEST_F(ChdCd, CookedMode1TrackReadsAsRawSectors) {
    // A 2048-byte track keeps only user data; the reader rebuilds sync, header, EDC and ECC,
    // which must equal the raw sectors chdman accepted as correct above.
    Bytes iso;
    // Skips the 12 sync and 4 header bytes of a raw sector and keeps its 2048 bytes of user data.
    for (int s = 0; s < kMode1Sectors; ++s) iso.insert(iso.end(), bin_->begin() + s * 2352 + 16, bin_->begin() + s * 2352 + 16 + 2048);
    testsupport::WriteWholeFile(dir_->File("cooked.iso"), iso.data(), iso.size());
    std::string cue = "FILE \"cooked.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n";
    testsupport::WriteWholeFile(dir_->File("cooked.cue"), cue.data(), cue.size());
    std::string path = dir_->File("cooked.chd");
    ASSERT_EQ(Chdman("createcd -f -i " + ShellQuote(dir_->File("cooked.cue")) + " -o " + ShellQuote(path)), "");
    std::string error;
    auto image = Open(path, error);
    ASSERT_TRUE(image) << error;
    ASSERT_EQ(image->SectorCount(), kMode1Sectors);
    ASSERT_EQ(image->Tracks().size(), 1u);
    EXPECT_EQ(image->Tracks()[0].type, kTrackTypeMode1);
    Bytes all = ReadAll(*image, error);
    ASSERT_EQ(error, "");
    for (int s = 0; s < kMode1Sectors; ++s) {
        // The header holds the sector's address, so this equality depends on the track starting at
        // sector 0, as it does in the source.
        ASSERT_EQ(std::memcmp(all.data() + s * 2352, bin_->data() + s * 2352, 2352), 0) << "sector " << s;
    }
}

TEST_F(ChdCd, EveryContainerOfUserDataGivesTheSameRawSectors) {
    // The user data of the Mode 1 track as a plain .iso, and as a MODE1/2048 track of a cue sheet
    // beside an audio track: raw reads build each sector whole, parity included, equal to the
    // sectors chdman accepted.
    Bytes iso;
    for (int s = 0; s < kMode1Sectors; ++s) iso.insert(iso.end(), bin_->begin() + s * 2352 + 16, bin_->begin() + s * 2352 + 16 + 2048);
    testsupport::WriteWholeFile(dir_->File("same.iso"), iso.data(), iso.size());
    // One second of constant bytes; it is there to give the cue sheet a second track and is not
    // read back.
    Bytes audio(75 * 2352, 0x5A);
    testsupport::WriteWholeFile(dir_->File("same_audio.bin"), audio.data(), audio.size());
    std::string cue = "FILE \"same.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
                      "FILE \"same_audio.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n";
    testsupport::WriteWholeFile(dir_->File("same.cue"), cue.data(), cue.size());
    for (const char* name : {"same.iso", "same.cue"}) {
        SCOPED_TRACE(name);
        ImageCdvd image(dir_->File(name));
        ASSERT_EQ(image.Open(), 0) << image.ErrorText();
        for (int s = 0; s < kMode1Sectors; ++s) {
            ASSERT_EQ(image.ReadTrack(static_cast<uint32_t>(s), kCdvdModeRaw), 0) << s;
            // GetBuffer gives the sector of the latest ReadTrack, so the comparison has to follow
            // each read.
            ASSERT_EQ(std::memcmp(image.GetBuffer(), bin_->data() + s * 2352, 2352), 0) << "sector " << s;
        }
    }
}

// cdzs: the sector and subcode parts of each hunk in zstd, as newer chdman versions write CDs;
// the writer's cdzl twin must pass chdman's verification.
TEST_F(ChdCd, CdZstdHunksReadBackTheRawSectorsAndTracks) {
    std::string plain = Make("none");
    std::string twin = dir_->File("recompressed-cdzl.chd");
    // The twin takes the same path through CompressCdHunk and differs in the packing function and
    // the tag, so chdman's check of it covers the hunk layout and the map that the zstd file
    // shares.
    ASSERT_EQ(testchd::RecompressChd(plain, twin, testchd::Recompress::CdZlib), "");
    EXPECT_EQ(Chdman("verify -i " + ShellQuote(twin)), "");
    std::string path = dir_->File("cdzs.chd");
    ASSERT_EQ(testchd::RecompressChd(plain, path, testchd::Recompress::CdZstd), "");
    std::string error;
    auto image = Open(path, error);
    ASSERT_TRUE(image) << error;
    ASSERT_EQ(image->Tracks().size(), 3u);
    EXPECT_EQ(image->Tracks()[2].type, kTrackTypeAudio);
    EXPECT_EQ(image->Tracks()[2].startSector, kMode1Sectors + kMode2Sectors + kAudioPregap);
    EXPECT_TRUE(ReadAll(*image, error) == *bin_) << error;
}

}  // namespace
}  // namespace reelhound
