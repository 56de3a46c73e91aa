/*
 * Drives ImageCdvd over plain 2048-byte and raw 2352-byte images that the tests write into a
 * temporary folder. The sector contents follow from a formula, so a read can be checked by
 * computing the bytes again instead of keeping a copy. Each test opens an image, calls ReadTrack
 * and then looks at GetBuffer, which shows the result of the latest read only. Besides good reads,
 * the tests pin down what callers see at the end of the disc, after Close and after a failed Open.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "reelhound/image/image_cdvd.h"
#include "tests/support/temp_dir.h"

namespace reelhound {
namespace {

// Neighbouring sectors differ by 31 in each byte. i * 7 alone would repeat every 256 bytes; adding
// i / 256 makes the eight stretches of a sector differ, so data shifted by 256 bytes is noticed.
uint8_t UserByte(int64_t sector, int i) { return static_cast<uint8_t>(sector * 31 + i * 7 + i / 256); }

void WriteIso(const std::string& path, int64_t sectors) {
    std::ofstream out(path, std::ios::binary);
    for (int64_t s = 0; s < sectors; ++s) {
        for (int i = 0; i < 2048; ++i) out.put(static_cast<char>(UserByte(s, i)));
    }
}

// A raw image as a CD writer lays it out: sync, header, (subheader for mode 2), data, filler.
void WriteBin(const std::string& path, int64_t sectors, int mode) {
    // The address bytes 12 to 14 keep the filler 0xEE, so a reader has to find sectors by their
    // position in the file. User data starts at 16, or at 24 in mode 2, after the 8 subheader
    // bytes.
    std::ofstream out(path, std::ios::binary);
    for (int64_t s = 0; s < sectors; ++s) {
        uint8_t raw[2352];
        std::memset(raw, 0xEE, sizeof raw);
        raw[0] = 0;
        std::memset(raw + 1, 0xFF, 10);
        raw[11] = 0;
        raw[15] = static_cast<uint8_t>(mode);
        int data = mode == 2 ? 24 : 16;
        for (int i = 0; i < 2048; ++i) raw[data + i] = UserByte(s, i);
        out.write(reinterpret_cast<const char*>(raw), sizeof raw);
    }
}

// Bit by bit, the way the error detection code is defined.
uint32_t EdcBitwise(const uint8_t* data, size_t size) {
    // Starts from 0, takes the lowest bit first and applies no final inversion. Changing one of
    // these gives another checksum.
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xD8018001u : crc >> 1;
    }
    return crc;
}

bool HoldsUserData(const uint8_t* buffer, int64_t sector) {
    for (int i = 0; i < 2048; ++i) {
        if (buffer[i] != UserByte(sector, i)) return false;
    }
    return true;
}

TEST(ImageCdvd, IsoSectorsInBothReadModes) {
    testsupport::TempDir dir;
    WriteIso(dir.File("disc.iso"), 300);
    ImageCdvd image(dir.File("disc.iso"));
    ASSERT_EQ(image.Open(), 0);
    EXPECT_EQ(image.SectorCount(), 300);
    EXPECT_EQ(image.GetType(), 0x12);
    // Forward, back across the read-ahead boundary, and far away.
    for (uint32_t sector : {0u, 1u, 126u, 127u, 128u, 127u, 128u, 255u, 254u, 299u, 5u}) {
        EXPECT_EQ(image.ReadTrack(sector, kCdvdModeUserData), 0);
        EXPECT_TRUE(HoldsUserData(image.GetBuffer(), sector)) << sector;
    }
    ASSERT_EQ(image.ReadTrack(0, kCdvdModeRaw), 0);
    const uint8_t* raw = image.GetBuffer();
    const uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    EXPECT_EQ(std::memcmp(raw, sync, 12), 0);
    EXPECT_EQ(raw[12], 0x00);  // 00:02:00, the first sector's address
    EXPECT_EQ(raw[13], 0x02);
    EXPECT_EQ(raw[14], 0x00);
    EXPECT_EQ(raw[15], 1);
    EXPECT_TRUE(HoldsUserData(raw + 16, 0));
    // The checksum covers 16 bytes of sync and header plus 2048 of data = 2064, and is stored
    // right after them, lowest byte first.
    uint32_t edc = EdcBitwise(raw, 2064);
    EXPECT_EQ(raw[2064] | raw[2065] << 8 | raw[2066] << 16 | static_cast<uint32_t>(raw[2067]) << 24, edc);
    // The last sector: 299 + 150 = 449 = 5 * 75 + 74. Header digits are BCD, so frame 74 is the
    // byte 0x74.
    ASSERT_EQ(image.ReadTrack(299, kCdvdModeRaw), 0);
    EXPECT_EQ(image.GetBuffer()[12], 0x00);  // 449 = 00:05:74
    EXPECT_EQ(image.GetBuffer()[13], 0x05);
    EXPECT_EQ(image.GetBuffer()[14], 0x74);
}

TEST(ImageCdvd, BinSectorsGiveTheirUserData) {
    testsupport::TempDir dir;
    for (int mode : {1, 2}) {
        std::string path = dir.File("disc" + std::to_string(mode) + ".BIN");
        WriteBin(path, 140, mode);
        ImageCdvd image(path);
        // Asked before Open, so the layout has to be known without it.
        ASSERT_EQ(image.Layout(), ImageLayout::Raw2352);
        ASSERT_EQ(image.Open(), 0);
        EXPECT_EQ(image.SectorCount(), 140);
        for (uint32_t sector : {0u, 127u, 128u, 127u, 139u}) {
            EXPECT_EQ(image.ReadTrack(sector, kCdvdModeUserData), 0);
            EXPECT_TRUE(HoldsUserData(image.GetBuffer(), sector)) << mode << " " << sector;
            EXPECT_EQ(image.ReadTrack(sector, kCdvdModeRaw), 0);
            EXPECT_EQ(image.GetBuffer()[15], mode);
            // The filler survives only if the raw sector comes from the file as it is, not rebuilt
            // around the user data.
            EXPECT_EQ(image.GetBuffer()[2351], 0xEE);
        }
        CdvdTrackCount count;
        image.GetTrackCount(count);
        EXPECT_EQ(count.first, 1);
        EXPECT_EQ(count.last, 1);
        CdvdTrackRecord record;
        EXPECT_EQ(image.GetTrack(1, record), 0);
        // Byte 3 gives the track type, 0x61 for mode 2 and 0x41 for mode 1. Byte 1 is the seconds:
        // sector 0 has the address 00:02:00.
        EXPECT_EQ(record.bytes[3], mode == 2 ? 0x61 : 0x41);
        EXPECT_EQ(record.bytes[1], 2);
    }
}

TEST(ImageCdvd, ReadsPastTheEndFailWithZeros) {
    testsupport::TempDir dir;
    WriteIso(dir.File("disc.iso"), 10);
    ImageCdvd image(dir.File("disc.iso"));
    ASSERT_EQ(image.Open(), 0);
    // 10 is the first sector past the end. 0xFFFFFFFF would turn into -1 if it were handled as a
    // signed 32-bit number.
    for (uint32_t sector : {10u, 11u, 0xFFFFFFFFu}) {
        for (int32_t mode : {kCdvdModeUserData, kCdvdModeRaw}) {
            EXPECT_EQ(image.ReadTrack(sector, mode), -1);
            const uint8_t* buffer = image.GetBuffer();
            EXPECT_TRUE(std::all_of(buffer, buffer + (mode == kCdvdModeRaw ? 2352 : 2048), [](uint8_t b) { return b == 0; }));
        }
    }
    // A failed read must not stick: the last real sector still reads afterwards, until Close.
    EXPECT_EQ(image.ReadTrack(9, kCdvdModeUserData), 0);
    EXPECT_TRUE(HoldsUserData(image.GetBuffer(), 9));
    image.Close();
    EXPECT_EQ(image.ReadTrack(0, kCdvdModeUserData), -1);
}

TEST(ImageCdvd, OpenFailures) {
    testsupport::TempDir dir;
    ImageCdvd missing(dir.File("missing.iso"));
    EXPECT_NE(missing.Open(), 0);
    EXPECT_NE(missing.LastError(), 0u);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened as an image.
    std::ofstream(dir.File("short.iso")) << "not even one sector";
    ImageCdvd tooShort(dir.File("short.iso"));
    EXPECT_NE(tooShort.Open(), 0);
    EXPECT_EQ(tooShort.GetType(), 0);
}

TEST(ImageCdvd, LargeUserDataImageIsADvd) {
    testsupport::TempDir dir;
    std::string path = dir.File("dvd.iso");
    // resize_file needs an existing file, so an empty one is made first. 80 minutes * 60 * 75 =
    // 360000 sectors; this image has one more, and sector 360000 is its last.
    std::ofstream(path).close();
    std::filesystem::resize_file(path, 360001ull * 2048);  // sparse
    ImageCdvd image(path);
    ASSERT_EQ(image.Open(), 0);
    EXPECT_EQ(image.GetType(), 0x14);
    EXPECT_EQ(image.ReadTrack(360000, kCdvdModeUserData), 0);
}

}  // namespace
}  // namespace reelhound
