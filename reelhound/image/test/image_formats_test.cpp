// Every image format through the image backend, with images the test writes itself (raw
// sectors, cue sheets, CSO and ZSO from zlib and LZ4 calls) from one payload of user data.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>

#include "reelhound/image/block_read_ahead.h"
#include "reelhound/image/block_runs.h"
#include "reelhound/image/ciso_image.h"
#include "reelhound/image/image_cdvd.h"
#include "reelhound/image/image_format.h"
#include "reelhound/image/test/image_fixtures.h"
#include "tests/support/temp_dir.h"

namespace reelhound {
namespace {

using fixtures::Bytes;

// 300 sectors are 614400 bytes, more than two read-ahead windows of 128 sectors. With 3000-byte
// blocks that is 204.8 blocks, so the last block is a short one.
constexpr int64_t kSectors = 300;

// Zeros, text and noise in turns, so that compressed images hold deflated, LZ4 and stored blocks.
Bytes Payload(int64_t sectors = kSectors) {
    // The vector starts out zeroed, and the zero sectors below depend on that.
    Bytes data(static_cast<size_t>(sectors) * 2048);
    // The fixed seed gives the same bytes on each run. Sectors are filled in order, so Payload(20)
    // equals the first 20 sectors of Payload(300).
    std::mt19937 random(11);
    for (int64_t s = 0; s < sectors; ++s) {
        uint8_t* p = data.data() + s * 2048;
        switch (s % 3) {
            case 0: break;
            // The text has 12 characters, so i % 12 never reaches the terminating zero. Adding s %
            // 7 shifts the letters, so text sectors close to each other differ.
            case 1: for (int i = 0; i < 2048; ++i) p[i] = static_cast<uint8_t>("sector text "[i % 12] + s % 7); break;
            default: for (int i = 0; i < 2048; ++i) p[i] = static_cast<uint8_t>(random()); break;
        }
    }
    return data;
}

// Needs 2048 readable bytes at got and a sector inside the payload; neither is checked.
bool SectorIs(const uint8_t* got, const Bytes& payload, int64_t sector) {
    return std::memcmp(got, payload.data() + sector * 2048, 2048) == 0;
}

bool AllZero(const uint8_t* p, size_t n) { return std::all_of(p, p + n, [](uint8_t b) { return b == 0; }); }

// Every sector in order with the search's occasional step back, then a few far jumps.
void ExpectReadsPayload(ImageCdvd& image, const Bytes& payload, const std::string& what) {
    // Counted from the payload, not the image, which may go on after it with audio tracks. The
    // payload needs at least 8 sectors, because sector 7 is read below. A failed ASSERT leaves
    // only this function, and the calling test carries on.
    const int64_t sectors = static_cast<int64_t>(payload.size() / 2048);
    for (int64_t s = 0; s < sectors; ++s) {
        ASSERT_EQ(image.ReadTrack(static_cast<uint32_t>(s), kCdvdModeUserData), 0) << what << " " << s;
        ASSERT_TRUE(SectorIs(image.GetBuffer(), payload, s)) << what << " sector " << s;
        // After sector 49 comes 48 and then 50, after 99 comes 98, and so on: the image must cope
        // with a small step back without losing its place.
        if (s % 50 == 49) {
            ASSERT_EQ(image.ReadTrack(static_cast<uint32_t>(s - 1), kCdvdModeUserData), 0);
            ASSERT_TRUE(SectorIs(image.GetBuffer(), payload, s - 1)) << what << " back to " << s - 1;
        }
    }
    for (int64_t s : {sectors - 1, int64_t{0}, sectors / 2, int64_t{7}}) {
        ASSERT_EQ(image.ReadTrack(static_cast<uint32_t>(s), kCdvdModeUserData), 0);
        EXPECT_TRUE(SectorIs(image.GetBuffer(), payload, s)) << what << " jump to " << s;
    }
    // The end is probed only where payload and image end together. In the three-track cue sheet
    // the payload has 200 sectors and the image 675, so sector 200 there is a valid audio sector.
    if (image.SectorCount() == sectors) {
        EXPECT_EQ(image.ReadTrack(static_cast<uint32_t>(sectors), kCdvdModeUserData), -1) << what;
        EXPECT_TRUE(AllZero(image.GetBuffer(), 2048));
    }
}

struct CisoCase {
    const char* name;
    fixtures::CisoOptions options;
    // Skipped in builds without LZ4. There the fixture writer has no packed data and stores the
    // blocks, so the case would say nothing about LZ4.
    bool needsLz4;
};

// The options are in the order magic, version, block size, index shift, codec. With 3000-byte
// blocks, sector 1 (bytes 2048 to 4095) begins in block 0 and ends in block 1, so one read has to
// join two blocks. With shift 2, blocks start at multiples of 4 and the index holds the offset
// divided by 4. A ZSO is LZ4 by its magic, whatever codec is given.
const CisoCase kCisoCases[] = {
    {"cso v1", {"CISO", 1, 2048, 0, fixtures::BlockChoice::Deflate}, false},
    {"cso v0, blocks of 8 sectors, index shift 2", {"CISO", 0, 16384, 2, fixtures::BlockChoice::Deflate}, false},
    {"cso v1, blocks of 3000 bytes", {"CISO", 1, 3000, 0, fixtures::BlockChoice::Deflate}, false},
    {"cso v2 deflate", {"CISO", 2, 2048, 0, fixtures::BlockChoice::Deflate}, false},
    {"cso v2 lz4", {"CISO", 2, 4096, 0, fixtures::BlockChoice::Lz4}, true},
    {"zso", {"ZISO", 1, 2048, 0, fixtures::BlockChoice::Lz4}, true},
    {"zso, index shift 3", {"ZISO", 1, 2048, 3, fixtures::BlockChoice::Lz4}, true},
};

TEST(ImageFormats, CompressedImagesReadAsTheirData) {
    testsupport::TempDir dir;
    const Bytes payload = Payload();
    for (const CisoCase& c : kCisoCases) {
#ifndef REELHOUND_HAVE_LZ4
        if (c.needsLz4) continue;
#endif
        const std::string path = dir.File("disc.iso");  // the name does not choose the format
        // Each round overwrites the same path. The image of the round before was destroyed at the
        // end of the loop body.
        fixtures::WriteFile(path, fixtures::WriteCiso(payload, c.options));
        ImageCdvd image(path);
        ASSERT_EQ(image.Open(), 0) << c.name << ": " << image.ErrorText();
        EXPECT_EQ(image.FormatName(), c.options.magic[0] == 'C' ? "CSO" : "ZSO") << c.name;
        EXPECT_EQ(image.SectorCount(), kSectors) << c.name;
        EXPECT_EQ(image.Layout(), ImageLayout::UserData2048);
        EXPECT_EQ(image.KnownSectorCount(), kSectors);
        ExpectReadsPayload(image, payload, c.name);
        // Raw reads build the sector around the user data.
        ASSERT_EQ(image.ReadTrack(151, kCdvdModeRaw), 0);
        // The user data begins at 16, right after sync and header: the built sector is laid out as
        // mode 1, with no subheader.
        EXPECT_TRUE(SectorIs(image.GetBuffer() + 16, payload, 151)) << c.name;
        EXPECT_EQ(image.GetBuffer()[12], 0x00);  // 151 + 150 = 301 = 00:04:01
        EXPECT_EQ(image.GetBuffer()[13], 0x04);
        EXPECT_EQ(image.GetBuffer()[14], 0x01);
    }
}

TEST(ImageFormats, ZsoWithoutLz4SaysSo) {
    if (Lz4Available()) GTEST_SKIP() << "this build has LZ4";
    testsupport::TempDir dir;
    // Room for a header and two index entries, with nothing but the magic filled in. Block size
    // and data size are zero, so the message about LZ4 has to come before any complaint about
    // those fields.
    Bytes zso(24 + 8, 0);
    std::memcpy(zso.data(), "ZISO", 4);
    fixtures::WriteFile(dir.File("a.zso"), zso);
    ImageCdvd image(dir.File("a.zso"));
    EXPECT_EQ(image.Open(), -1);
    EXPECT_EQ(image.ErrorText(), "ZSO images are not supported in this build (no LZ4 library)");
}

// Counts the reads of block data (past the index), to see each block decompressed once.
class CountingSource : public platform::ByteSource {
public:
    // dataStart is the offset of the first byte after the index.
    CountingSource(Bytes bytes, int64_t dataStart) : memory_(std::move(bytes)), dataStart_(dataStart) {}
    int64_t Size() override { return memory_.Size(); }
    int64_t ReadAt(int64_t offset, void* dest, size_t size) override {
        // Judged by the start of the read alone: a read that starts inside the index is not
        // counted, even if it runs on into block data.
        if (offset >= dataStart_) {
            ++*dataReads;
            ++(*readsAt)[offset];
        }
        return memory_.ReadAt(offset, dest, size);
    }
    // Shared, because the source is moved into the image and may be gone after Close, while the
    // test still reads the counts.
    std::shared_ptr<int> dataReads = std::make_shared<int>(0);
    std::shared_ptr<std::map<int64_t, int>> readsAt = std::make_shared<std::map<int64_t, int>>();

private:
    platform::MemoryByteSource memory_;
    int64_t dataStart_;
};

TEST(ImageFormats, SequentialReadsDecompressEachBlockOnce) {
    const Bytes payload = Payload();
    for (const CisoCase& c : kCisoCases) {
#ifndef REELHOUND_HAVE_LZ4
        if (c.needsLz4) continue;
#endif
        const Bytes file = fixtures::WriteCiso(payload, c.options);
        // Rounded up, as in the writer. The index has one entry more than there are blocks, the
        // last marking the end of the data, so block data starts at 24 + (blocks + 1) * 4.
        const int64_t blocks = static_cast<int64_t>((payload.size() + c.options.blockSize - 1) / c.options.blockSize);
        std::shared_ptr<int> reads;
        std::shared_ptr<std::map<int64_t, int>> readsAt;
        // The opener creates the source and keeps hold of its counters through the captured
        // references, so it must have run before reads is dereferenced below. A second run would
        // replace the counters with fresh ones. The name is empty, which leaves the content to
        // decide the format.
        ImageCdvd image([&](std::string& error) {
            auto source = std::make_unique<CountingSource>(file, 24 + (blocks + 1) * 4);
            reads = source->dataReads;
            readsAt = source->readsAt;
            return OpenDiscImage(std::move(source), "", nullptr, error);
        });
        ASSERT_EQ(image.Open(), 0) << c.name << ": " << image.ErrorText();
        // 200 reads are enough to cross sector 128 once. The steps back land on sectors 48, 98,
        // 148 and 198, which must be served without reading their blocks again.
        for (int64_t s = 0; s < 200; ++s) {
            ASSERT_EQ(image.ReadTrack(static_cast<uint32_t>(s), kCdvdModeUserData), 0);
            ASSERT_TRUE(SectorIs(image.GetBuffer(), payload, s)) << c.name << " " << s;
            if (s % 50 == 49) {
                ASSERT_EQ(image.ReadTrack(static_cast<uint32_t>(s - 1), kCdvdModeUserData), 0);
                ASSERT_TRUE(SectorIs(image.GetBuffer(), payload, s - 1)) << c.name << " back to " << s - 1;
            }
        }
        // Closing stops the worker threads, if any, so the counts hold still.
        image.Close();
        // The read-ahead took sectors 0-127 and then 127-254 (one sector back) in runs of
        // blocks, each run's stored bytes in one read: the runs holding sectors 0-254 were each
        // read and decompressed once, and with worker threads at most the runs queued ahead of
        // the last one read besides, never a byte twice.
        const int64_t perRun = static_cast<int64_t>(BlocksPerRun(c.options.blockSize));
        const int64_t runBytes = perRun * c.options.blockSize;
        const int64_t runs = (blocks + perRun - 1) / perRun;
        // Runs needed for sectors 0 to 254, rounded up. If a run were 16 blocks of 2048 bytes,
        // runBytes would be 32768, and 255 * 2048 = 522240 bytes would need 16 of the 19 runs.
        const int64_t read = std::min(runs, (255 * 2048 + runBytes - 1) / runBytes);
        // A run is passed as if it were one block, so the answer counts runs and can be added to
        // read.
        const int64_t ahead = static_cast<int64_t>(ReadAheadBlocks(DecodeThreads(), runBytes));
        EXPECT_GE(*reads, read) << c.name;
        // Capped at runs, because reading ahead cannot go beyond the end of the image.
        EXPECT_LE(*reads, std::min(read + ahead, runs)) << c.name;
        // The total alone could hide one run read twice and another left out; the count for each
        // offset cannot.
        for (const auto& [offset, times] : *readsAt) EXPECT_EQ(times, 1) << c.name << " offset " << offset;
    }
}

TEST(ImageFormats, DamagedCompressedImagesGiveClearErrors) {
    testsupport::TempDir dir;
    const Bytes payload = Payload(20);
    // 20 blocks need 21 index entries, which take bytes 24 to 107, so block data starts at 108.
    // The damage below is worked out from this layout.
    const Bytes good = fixtures::WriteCiso(payload, {"CISO", 1, 2048, 0, fixtures::BlockChoice::Deflate});
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        const char* error;
    };
    // Overwrites the whole entry, including the top bit that marks a stored block.
    auto entry = [](Bytes& b, int block, uint32_t v) { fixtures::PutLe32(b, 24 + 4 * block, v); };
    // Cutting to 20 bytes breaks the 24-byte header, while 40 leaves the header and 4 of the 21
    // entries. Entry 5 is also where block 4 ends: set to 30, it lies before that block's start,
    // which is 108 or later, so the error names block 4. A size of 1000 bytes is less than one
    // 2048-byte sector.
    const Case cases[] = {
        {"version 3", [](Bytes& b) { b[20] = 3; }, "CSO version 3 is not supported"},
        {"block size 100", [](Bytes& b) { fixtures::PutLe32(b, 16, 100); }, "CSO block size 100 is not supported"},
        {"block size 0", [](Bytes& b) { fixtures::PutLe32(b, 16, 0); }, "CSO block size 0 is not supported"},
        {"index shift 40", [](Bytes& b) { b[21] = 40; }, "CSO image is damaged: index shift 40"},
        {"header cut", [](Bytes& b) { b.resize(20); }, "the CSO header is cut short"},
        {"index cut", [](Bytes& b) { b.resize(40); }, "its index does not fit in the file"},
        {"huge size", [](Bytes& b) { fixtures::PutLe32(b, 12, 0x7FFFFFFF); }, "its index does not fit in the file"},
        {"no sector", [](Bytes& b) { fixtures::PutLe32(b, 8, 1000); }, "the image holds no whole sector"},
        {"index backwards", [&](Bytes& b) { entry(b, 5, 30); }, "its index runs backwards at block 4"},
        {"data cut", [](Bytes& b) { b.resize(b.size() - 3000); }, "blocks end past the end of the file"},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so faults do not add up.
        Bytes bad = good;
        c.damage(bad);
        fixtures::WriteFile(dir.File("bad.cso"), bad);
        ImageCdvd image(dir.File("bad.cso"));
        EXPECT_EQ(image.Open(), -1) << c.name;
        EXPECT_NE(image.ErrorText().find(c.error), std::string::npos) << c.name << " gave: " << image.ErrorText();
        EXPECT_EQ(image.GetType(), 0) << c.name;
    }
}

TEST(ImageFormats, DamagedBlockFailsItsSectorOnly) {
    testsupport::TempDir dir;
    const Bytes payload = Payload(20);
    Bytes cso = fixtures::WriteCiso(payload, {"CISO", 1, 2048, 0, fixtures::BlockChoice::Deflate});
    // Reads an index entry, lowest byte first, and drops the stored flag in the top bit. The index
    // shift is 0 here, so the result is a byte offset in the file.
    auto entryAt = [&](int block) {
        return (cso[24 + 4 * block] | cso[25 + 4 * block] << 8 | cso[26 + 4 * block] << 16 |
                static_cast<uint32_t>(cso[27 + 4 * block]) << 24) & 0x7FFFFFFFu;
    };
    // Sector 3 (zeros) is a deflated block: make it a stream that is not deflate.
    ASSERT_EQ(cso[27 + 4 * 3] & 0x80, 0);
    // Entry 4 is the end of block 3, so no other block is touched. Bytes of all ones open a
    // deflate stream with block type 3, which the format reserves, so decompression fails at once.
    std::fill(cso.begin() + entryAt(3), cso.begin() + entryAt(4), 0xFF);
    fixtures::WriteFile(dir.File("hurt.cso"), cso);
    ImageCdvd image(dir.File("hurt.cso"));
    ASSERT_EQ(image.Open(), 0);
    // Sectors 0 to 2 are read before the damaged one, 4 and 19 after it. Neither reading ahead
    // over block 3 nor its failure may spoil the others.
    for (uint32_t s : {0u, 1u, 2u, 3u, 4u, 19u}) {
        int32_t result = image.ReadTrack(s, kCdvdModeUserData);
        if (s == 3) {
            EXPECT_EQ(result, -1);
            EXPECT_TRUE(AllZero(image.GetBuffer(), 2048));
            EXPECT_EQ(image.ErrorText(), "the CSO image is damaged: block 3 does not decompress");
        } else {
            EXPECT_EQ(result, 0) << s;
            EXPECT_TRUE(SectorIs(image.GetBuffer(), payload, s)) << s;
        }
    }
}

// A data track in one file; two audio tracks in another, the first with a stored pregap
// (INDEX 00) and the second with a pregap that is not stored (PREGAP).
TEST(ImageFormats, CueSheetTracksAndSectors) {
    testsupport::TempDir dir;
    const Bytes payload = Payload(200);
    const Bytes data = fixtures::RawFromUserData(payload, 2);
    fixtures::WriteFile(dir.File("Game (Track 1).bin"), data);
    Bytes audio(400 * 2352);
    // The value depends on the sector and on the place within it, so audio that is one sector off
    // does not compare equal.
    for (size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<uint8_t>(i / 2352 + i % 251);
    fixtures::WriteFile(dir.File("audio.bin"), audio);
    fixtures::WriteText(dir.File("game.cue"),
                        "FILE \"Game (Track 1).bin\" BINARY\r\n"
                        "  TRACK 01 MODE2/2352\r\n"
                        "    INDEX 01 00:00:00\r\n"
                        "FILE \"audio.bin\" BINARY\r\n"
                        "  TRACK 02 AUDIO\r\n"
                        "    INDEX 00 00:00:00\r\n"
                        "    INDEX 01 00:02:00\r\n"
                        "  TRACK 03 AUDIO\r\n"
                        "    PREGAP 00:01:00\r\n"
                        "    INDEX 01 00:04:00\r\n");
    ImageCdvd image(dir.File("game.cue"));
    ASSERT_EQ(image.Open(), 0) << image.ErrorText();
    EXPECT_EQ(image.FormatName(), "BIN/CUE");
    EXPECT_EQ(image.Layout(), ImageLayout::Raw2352);
    // 200 data sectors, 400 stored audio sectors, 75 sectors of unstored pregap.
    EXPECT_EQ(image.SectorCount(), 675);
    EXPECT_EQ(image.GetType(), 0x13);  // CD with audio
    CdvdTrackCount count;
    ASSERT_EQ(image.GetTrackCount(count), 0);
    EXPECT_EQ(count.first, 1);
    EXPECT_EQ(count.last, 3);
    // Track records hold plain binary numbers, so frame 50 is 50 and not 0x50, unlike the BCD
    // address in a raw sector header. Track 2: 350 + 150 = 500 = 6 * 75 + 50. Track 3: 575 + 150 =
    // 725 = 9 * 75 + 50.
    struct Expected {
        uint8_t track, minute, second, frame, type;
    };
    // Track 2 starts at sector 200 + 150 (its INDEX 00 pregap) = 350, 00:06:50 with the two
    // seconds before sector 0; track 3 at 200 + 300 + 75 = 575, 00:09:50.
    const Expected tracks[] = {{1, 0, 2, 0, 0x61}, {2, 0, 6, 50, 0x01}, {3, 0, 9, 50, 0x01}};
    for (const Expected& e : tracks) {
        CdvdTrackRecord record;
        ASSERT_EQ(image.GetTrack(e.track, record), 0);
        EXPECT_EQ(record.bytes[0], e.minute) << int(e.track);
        EXPECT_EQ(record.bytes[1], e.second) << int(e.track);
        EXPECT_EQ(record.bytes[2], e.frame) << int(e.track);
        EXPECT_EQ(record.bytes[3], e.type) << int(e.track);
    }
    CdvdTrackRecord none;
    EXPECT_EQ(image.GetTrack(4, none), -1);
    ExpectReadsPayload(image, payload, "data track");
    ASSERT_EQ(image.ReadTrack(17, kCdvdModeRaw), 0);
    // Compared over the full 2352 bytes: a raw read of a raw track returns the stored sector,
    // filler included.
    EXPECT_EQ(std::memcmp(image.GetBuffer(), data.data() + 17 * 2352, 2352), 0);
    // Audio: stored sectors as they are; the unstored pregap reads as zeros.
    for (int64_t sector : {200, 349, 350, 499, 575, 674}) {
        ASSERT_EQ(image.ReadTrack(static_cast<uint32_t>(sector), kCdvdModeRaw), 0) << sector;
        // Up to 499 only the 200 data sectors come before the audio file. Later, the 75 sectors of
        // unstored pregap count as well: 674 - 275 = 399, the last of the 400 audio sectors.
        int64_t stored = sector < 500 ? sector - 200 : sector - 275;
        EXPECT_EQ(std::memcmp(image.GetBuffer(), audio.data() + stored * 2352, 2352), 0) << sector;
    }
    // The ends of the unstored pregap. It still takes up disc sectors, so these reads succeed.
    for (int64_t sector : {500, 574}) {
        ASSERT_EQ(image.ReadTrack(static_cast<uint32_t>(sector), kCdvdModeRaw), 0) << sector;
        EXPECT_TRUE(AllZero(image.GetBuffer(), 2352)) << sector;
    }
    EXPECT_EQ(image.ReadTrack(675, kCdvdModeRaw), -1);
}

TEST(ImageFormats, CueSheetFilePathsAreFoundAsOpeningFindsThem) {
    testsupport::TempDir dir;
    fixtures::WriteFile(dir.File("Game (Track 1).bin"), Bytes(2352, 0));
    fixtures::WriteFile(dir.File("audio.bin"), Bytes(2352, 0));
    // Written on Windows: another letter case, a backslash before a file of the same folder.
    fixtures::WriteText(dir.File("disc.cue"),
                        "FILE \"GAME (TRACK 1).BIN\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n"
                        "FILE \".\\audio.bin\" BINARY\r\n  TRACK 02 AUDIO\r\n    INDEX 01 00:00:00\r\n");
    const std::vector<std::string> paths = CueSheetFilePaths(dir.File("disc.cue"));
    ASSERT_EQ(paths.size(), 2u);
    // Compares the files and not the strings, so the spelling of the returned path is left open.
    EXPECT_TRUE(std::filesystem::equivalent(paths[0], dir.File("Game (Track 1).bin"))) << paths[0];
    EXPECT_TRUE(std::filesystem::equivalent(paths[1], dir.File("audio.bin"))) << paths[1];
    // A file that is no cue sheet, or none at all, names nothing.
    EXPECT_TRUE(CueSheetFilePaths(dir.File("audio.bin")).empty());
    EXPECT_TRUE(CueSheetFilePaths(dir.File("missing.cue")).empty());
}

TEST(ImageFormats, CookedTracksInCueSheets) {
    testsupport::TempDir dir;
    const Bytes payload = Payload(40);
    fixtures::WriteFile(dir.File("data.iso"), payload);
    // Alone, a 2048-byte track is an image of user data.
    // Named as a sheet made on Windows may name it: in another letter case.
    fixtures::WriteText(dir.File("alone.cue"), "FILE DATA.ISO BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n");
    ImageCdvd alone(dir.File("alone.cue"));
    ASSERT_EQ(alone.Open(), 0) << alone.ErrorText();
    // No sector here needs 2352 bytes, so the image stays in the small layout. The audio track in
    // the second sheet forces the raw layout on the whole image, data track included.
    EXPECT_EQ(alone.Layout(), ImageLayout::UserData2048);
    ExpectReadsPayload(alone, payload, "alone");
    // Beside an audio track, its sectors are built raw with their addresses.
    Bytes audio(10 * 2352, 0x5A);
    fixtures::WriteFile(dir.File("audio.bin"), audio);
    fixtures::WriteText(dir.File("mixed.cue"),
                        "FILE data.iso BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"
                        "FILE audio.bin BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n");
    ImageCdvd mixed(dir.File("mixed.cue"));
    ASSERT_EQ(mixed.Open(), 0) << mixed.ErrorText();
    EXPECT_EQ(mixed.Layout(), ImageLayout::Raw2352);
    EXPECT_EQ(mixed.SectorCount(), 50);
    ExpectReadsPayload(mixed, Bytes(payload.begin(), payload.end()), "mixed");
    ASSERT_EQ(mixed.ReadTrack(39, kCdvdModeRaw), 0);
    Bytes expected;
    // Sector 39 has the address 39 + 150 = 189 = 00:02:39. The fixture computes no checksum, so
    // the comparison stops after 16 + 2048 = 2064 bytes.
    fixtures::AppendRawSector(expected, 39, 1, payload.data() + 39 * 2048, 0);
    EXPECT_EQ(std::memcmp(mixed.GetBuffer(), expected.data(), 2064), 0);  // up to the EDC
    ASSERT_EQ(mixed.ReadTrack(40, kCdvdModeRaw), 0);
    // A sector with a sync pattern would begin with 0; 0x5A shows that the first audio sector
    // comes through as stored.
    EXPECT_EQ(mixed.GetBuffer()[0], 0x5A);
}

TEST(ImageFormats, CueSheetsThatDoNotFitTheirFiles) {
    testsupport::TempDir dir;
    fixtures::WriteFile(dir.File("short.bin"), Bytes(10 * 2352, 1));
    struct Case {
        const char* sheet;
        const char* error;
    };
    // short.bin holds sectors 0 to 9. 00:01:00 is sector 75, far outside, while 00:00:10 is sector
    // 10, the first one past the end. The unsupported mode shows that a parser error reaches
    // ErrorText through the image.
    const Case cases[] = {
        {"FILE missing.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
         "the cue sheet names a file that cannot be opened: missing.bin"},
        {"FILE short.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:01:00\n", "track 1 lies past the end of short.bin"},
        {"FILE short.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:10\n",
         "track 2 lies past the end of short.bin"},
        {"FILE short.bin BINARY\nTRACK 01 MODE2/2336\nINDEX 01 00:00:00\n", "track mode MODE2/2336 is not supported"},
    };
    for (const Case& c : cases) {
        fixtures::WriteText(dir.File("bad.cue"), c.sheet);
        ImageCdvd image(dir.File("bad.cue"));
        EXPECT_EQ(image.Open(), -1) << c.sheet;
        EXPECT_NE(image.ErrorText().find(c.error), std::string::npos) << c.sheet << " gave: " << image.ErrorText();
    }
}

TEST(ImageFormats, DetectionByContent) {
    testsupport::TempDir dir;
    const Bytes payload = Payload(20);
    struct Case {
        const char* file;
        Bytes bytes;
        ImageFormatKind kind;
    };
    Bytes chd(4096, 0);
    // The magic alone has to be enough for detection; the rest of the header stays zero.
    std::memcpy(chd.data(), "MComprHD", 8);
    const std::string cue = "FILE raw.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n";
    // 7 * 2352 = 16464 bytes, which is no multiple of 2048. With no sync pattern and no magic the
    // bytes do not settle the format, so the same data is raw as odd.bin and user data as odd.iso.
    Bytes rawWithoutSync(2352 * 7, 0x11);
    // The ZSO case runs in builds without LZ4 too: the writer then stores the blocks, but the
    // magic is the same, and detection needs no decompression.
    const Case cases[] = {
        {"a.iso", payload, ImageFormatKind::Iso},
        {"a.bin", payload, ImageFormatKind::Iso},  // no sync: user data, whatever the name
        {"raw.iso", fixtures::RawFromUserData(payload, 1), ImageFormatKind::RawBin},
        {"a.img", fixtures::WriteCiso(payload, {}), ImageFormatKind::Cso},
        {"b.cso", fixtures::WriteCiso(payload, {"ZISO", 1, 2048, 0, fixtures::BlockChoice::Lz4}), ImageFormatKind::Zso},
        {"c.iso", chd, ImageFormatKind::Chd},
        {"sheet.txt", Bytes(cue.begin(), cue.end()), ImageFormatKind::Cue},
        {"odd.bin", rawWithoutSync, ImageFormatKind::RawBin},  // whole raw sectors only by size
        {"odd.iso", rawWithoutSync, ImageFormatKind::Iso},
    };
    for (const Case& c : cases) {
        platform::MemoryByteSource source(c.bytes);
        EXPECT_EQ(DetectImageFormat(source, c.file), c.kind) << c.file;
    }
    // A CHD goes to its own reader, whose answer comes back as the reason.
    fixtures::WriteFile(dir.File("disc.chd"), chd);
    ImageCdvd image(dir.File("disc.chd"));
    // Both outcomes are accepted for this bare header, but a failure must come with a text.
    if (image.Open() != 0) {
        EXPECT_FALSE(image.ErrorText().empty());
    }
}

TEST(ImageFormats, EachRowOpensWhatItsProbeClaims) {
    // The row a file is detected as opens it, and the image answers with the row's name.
    const Bytes payload = Payload(20);
    struct Case {
        const char* file;
        Bytes bytes;
        ImageFormatKind kind;
    };
    const Case cases[] = {
        {"a.iso", payload, ImageFormatKind::Iso},
        {"raw.iso", fixtures::RawFromUserData(payload, 1), ImageFormatKind::RawBin},
        {"a.img", fixtures::WriteCiso(payload, {}), ImageFormatKind::Cso},
#ifdef REELHOUND_HAVE_LZ4
        {"b.cso", fixtures::WriteCiso(payload, {"ZISO", 1, 2048, 0, fixtures::BlockChoice::Lz4}), ImageFormatKind::Zso},
#endif
    };
    // Stands in for opening further files by name and finds none. The formats in this table must
    // do with the one source they are given.
    auto noFiles = [](const std::string&, std::string&) { return std::unique_ptr<platform::ByteSource>(); };
    for (const Case& c : cases) {
        platform::MemoryByteSource probe(c.bytes);
        const ImageFormatRow& row = DetectImageFormatRow(probe, c.file);
        EXPECT_EQ(row.kind, c.kind) << c.file;
        std::string error;
        // open takes ownership of its source, so it gets a second one over the same bytes instead
        // of the probe.
        auto image = row.open(std::make_unique<platform::MemoryByteSource>(c.bytes), noFiles, error);
        ASSERT_TRUE(image) << c.file << ": " << error;
        // STREQ compares the characters; EXPECT_EQ on two C strings would compare pointers.
        EXPECT_STREQ(image->FormatName(), row.name) << c.file;
    }
    // Every kind has one row, and plain user data, which claims anything, comes last.
    auto rows = ImageFormatRows();
    // A new image format changes this count, and its row has to go before the one for plain user
    // data.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows.back().kind, ImageFormatKind::Iso);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_NE(std::string(rows[i].extensions).find("*."), std::string::npos) << rows[i].name;
        // Comparing each row with the ones before it covers every pair once, so no kind can have
        // two rows.
        for (size_t j = 0; j < i; ++j) EXPECT_NE(rows[i].kind, rows[j].kind) << rows[i].name;
    }
}

TEST(ImageFormats, LoneRawImagesGiveTheirTrackMode) {
    testsupport::TempDir dir;
    const Bytes payload = Payload(30);
    for (int mode : {1, 2}) {
        fixtures::WriteFile(dir.File("disc.img"), fixtures::RawFromUserData(payload, mode));
        ImageCdvd image(dir.File("disc.img"));
        ASSERT_EQ(image.Open(), 0) << image.ErrorText();
        // A raw image without a sheet is named BIN, not BIN/CUE, and is found by its content under
        // the name disc.img.
        EXPECT_EQ(image.FormatName(), "BIN");
        EXPECT_EQ(image.Layout(), ImageLayout::Raw2352);
        ExpectReadsPayload(image, payload, "mode " + std::to_string(mode));
        CdvdTrackRecord record;
        ASSERT_EQ(image.GetTrack(1, record), 0);
        // With no cue sheet to name the mode, the track type has to come from the image itself,
        // which differs between the two rounds only in its sectors.
        EXPECT_EQ(record.bytes[3], mode == 2 ? 0x61 : 0x41);
    }
}

}  // namespace
}  // namespace reelhound
