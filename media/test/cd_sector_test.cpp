/*
 * Checks sector addresses, the EDC, parity and the building of raw sectors against the
 * definitions, not against the library's own tables. Syndromes does its own field arithmetic, and
 * ExpectValidParity uses it to judge every P and Q codeword of a built sector. UserData supplies
 * repeatable filler, so a failure comes back with the same bytes. The last tests compare
 * RawSectorFromStored with BuildSector, which the layout test has checked on its own.
 */
#include "media/cd_sector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace media::cd {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes UserData(size_t size, uint32_t seed) {
    Bytes data(size);
    for (uint8_t& b : data) {
        // The unsigned multiplication wraps modulo 2^32 by design. Bits 16 to 23 are taken because
        // the lowest bits of such a generator repeat after very few steps.
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return data;
}

// The top byte is widened to unsigned before its shift; as a promoted int, a value from 0x80 up
// would reach the sign bit.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// GF(2^8) over x^8 + x^4 + x^3 + x^2 + 1, by shifts: the test's own field arithmetic.
uint8_t Times(uint8_t a, uint8_t b) {
    uint8_t product = 0;
    while (b) {
        if (b & 1) product ^= a;
        // Doubling 0x80 overflows the byte, and the 0x1D folds the lost x^8 back in: Times(0x80,
        // 2) is 0x1D.
        a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1D : 0));
        b >>= 1;
    }
    return product;
}

// The two syndromes of a Reed-Solomon codeword c[0..n-1] with ECMA-130's check matrix: the plain
// sum, and the sum of c[i] times alpha^(n-1-i) (alpha = x). Both are zero for a valid codeword.
std::pair<uint8_t, uint8_t> Syndromes(const Bytes& c) {
    // Both sums are needed: the bytes 1, 2 have the weighted sum 2 ^ 2 = 0 but the plain sum 3, so
    // they are no codeword.
    uint8_t plain = 0, weighted = 0;
    for (uint8_t byte : c) {
        plain ^= byte;
        weighted = static_cast<uint8_t>(Times(weighted, 2) ^ byte);  // Horner's rule
    }
    return {plain, weighted};
}

// ECMA-130 section 14: bytes 12..2351 as 16-bit words, each byte plane on its own. P codewords
// are the 86 byte columns of 26 rows (24 of data, then the two P rows); Q codewords the 52
// diagonals of 43 bytes stepping 88 within 2236 bytes, then their two Q bytes.
void ExpectValidParity(const uint8_t* raw, const char* what) {
    // Offsets count from the header at byte 12. The P rows thus start at 2064 (raw 2076) and the Q
    // bytes at 2236 (raw 2248).
    const uint8_t* s = raw + 12;
    for (int column = 0; column < 86; ++column) {
        Bytes c;
        // A row is 43 words, 86 bytes, so stepping by 86 stays in one byte plane, and the 86
        // columns cover both planes.
        for (int row = 0; row < 26; ++row) c.push_back(s[column + 86 * row]);
        auto [plain, weighted] = Syndromes(c);
        ASSERT_EQ(plain, 0) << what << " P column " << column;
        ASSERT_EQ(weighted, 0) << what << " P column " << column;
    }
    for (int diagonal = 0; diagonal < 26; ++diagonal) {
        for (int plane = 0; plane < 2; ++plane) {
            Bytes c;
            // The steps and the modulus are even, so adding plane after the modulo never leaves
            // the 2236 bytes. Diagonal 25 at j = 42 gives 5846 % 2236 = 1374. The range includes
            // the P rows, so Q depends on P being written first.
            for (int j = 0; j < 43; ++j) c.push_back(s[(86 * diagonal + 88 * j) % 2236 + plane]);
            c.push_back(s[2236 + 2 * diagonal + plane]);
            // The second Q byte lies 52 bytes behind the first; for diagonal 25, plane 1 it is
            // s[2339], the last byte of the sector.
            c.push_back(s[2236 + 52 + 2 * diagonal + plane]);
            auto [plain, weighted] = Syndromes(c);
            ASSERT_EQ(plain, 0) << what << " Q diagonal " << diagonal << " plane " << plane;
            ASSERT_EQ(weighted, 0) << what << " Q diagonal " << diagonal << " plane " << plane;
        }
    }
}

TEST(CdSector, AddressesInMinutesSecondsFrames) {
    struct Case {
        int64_t sector;
        int minute, second, frame;
    };
    // Sector 0 is 00:02:00; 75 frames a second, 60 seconds a minute; minutes wrap at 100.
    const Case cases[] = {
        {0, 0, 2, 0},       {74, 0, 2, 74},      {75, 0, 3, 0},         {299, 0, 5, 74},
        {4350, 1, 0, 0},    {449849, 99, 59, 74}, {449850, 0, 0, 0},    {-150, 0, 0, 0},
        {-151, 0, 0, 0},
    };
    for (const Case& c : cases) {
        DiscTime t = SectorTime(c.sector);
        EXPECT_EQ(t.minute, c.minute) << c.sector;
        EXPECT_EQ(t.second, c.second) << c.sector;
        EXPECT_EQ(t.frame, c.frame) << c.sector;
    }
}

// The header's address read back: BCD digits 00:02:00 is sector 0, 01:00:00 sector 4350.
TEST(CdSector, HeaderAddressReadsBack) {
    struct Case {
        uint8_t minute, second, frame;
        bool ok;
        int64_t sector;
    };
    const Case cases[] = {
        {0x00, 0x02, 0x00, true, 0},  {0x00, 0x03, 0x00, true, 75},  {0x01, 0x00, 0x00, true, 4350},
        {0x99, 0x59, 0x74, true, 449849}, {0x00, 0x0A, 0x00, false, 0}, {0x1F, 0x00, 0x00, false, 0},
    };
    for (const Case& c : cases) {
        uint8_t raw[16] = {};
        raw[12] = c.minute;
        raw[13] = c.second;
        raw[14] = c.frame;
        // The value -7 shows that a rejected address leaves the caller's sector untouched.
        int64_t sector = -7;
        EXPECT_EQ(SectorFromHeader(raw, sector), c.ok) << int(c.minute) << ":" << int(c.second);
        EXPECT_EQ(sector, c.ok ? c.sector : -7) << int(c.minute) << ":" << int(c.second);
    }
}

TEST(CdSector, EdcIsTheCdRomCrc32) {
    // The catalogued check value of CRC-32/CD-ROM-EDC (reflected 0x8001801B, no init, no xorout).
    const char* text = "123456789";
    EXPECT_EQ(SectorEdc(reinterpret_cast<const uint8_t*>(text), 9), 0x6EC2EDC4u);
    EXPECT_EQ(SectorEdc(nullptr, 0), 0u);
    // Every length and alignment against the definition: the polynomial applied bit by bit.
    Bytes data = UserData(80, 11);
    for (size_t from = 0; from < 8; ++from) {
        // The sizes start at 0 and run to the end of the data, so each of the eight starting
        // offsets is tried with every length that fits.
        for (size_t size = 0; from + size <= data.size(); ++size) {
            uint32_t crc = 0;
            for (size_t i = from; i < from + size; ++i) {
                crc ^= data[i];
                for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xD8018001u : crc >> 1;
            }
            ASSERT_EQ(SectorEdc(data.data() + from, size), crc) << from << " " << size;
        }
    }
}

TEST(CdSector, EachKindLaysOutHeaderDataAndCodes) {
    struct Case {
        SectorKind kind;
        int dataAt, dataBytes, edcFrom, edcAt;
        uint8_t mode;
        bool parity;
    };
    // The Mode 1 EDC starts at byte 0 and covers sync and header; in Mode 2 it starts at the
    // subheader, byte 16, and leaves the header out. In each row edcAt is dataAt + dataBytes, as
    // 24 + 2324 = 2348.
    const Case cases[] = {
        {SectorKind::Mode1, 16, 2048, 0, 2064, 1, true},
        {SectorKind::Mode2Form1, 24, 2048, 16, 2072, 2, true},
        {SectorKind::Mode2Form2, 24, 2324, 16, 2348, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataAt + c.dataBytes);
        ASSERT_EQ(UserDataBytes(c.kind), c.dataBytes);
        Bytes data = UserData(static_cast<size_t>(c.dataBytes), 5);
        // The 0xCC fill exposes bytes that BuildSector fails to write, such as the zeros checked
        // below.
        Bytes raw(kRawSectorBytes, 0xCC);
        BuildSector(c.kind, 1000, data.data(), raw.data());
        EXPECT_EQ(std::memcmp(raw.data(), kSync.data(), 12), 0);
        // 1000 + 150 = 1150 = 00:15:25
        EXPECT_EQ(raw[12], 0x00);
        EXPECT_EQ(raw[13], 0x15);
        EXPECT_EQ(raw[14], 0x25);
        EXPECT_EQ(raw[15], c.mode);
        EXPECT_EQ(std::memcmp(raw.data() + c.dataAt, data.data(), data.size()), 0);
        EXPECT_EQ(Le32(raw.data() + c.edcAt), SectorEdc(raw.data() + c.edcFrom, static_cast<size_t>(c.edcAt - c.edcFrom)));
        if (c.mode == 2) {
            const auto& subheader = c.kind == SectorKind::Mode2Form1 ? kForm1Subheader : kForm2Subheader;
            EXPECT_EQ(std::memcmp(raw.data() + 16, subheader.data(), 8), 0);
        }
        // Mode 1 has eight zero bytes between its EDC, which ends at 2068, and the P parity at
        // 2076.
        if (c.kind == SectorKind::Mode1) {
            for (int i = 2068; i < 2076; ++i) EXPECT_EQ(raw[i], 0) << i;
        }
        if (c.parity && c.mode == 1) ExpectValidParity(raw.data(), "mode 1");
        if (c.parity && c.mode == 2) {
            // Form 1 parity counts the header as zeros.
            Bytes zeroed = raw;
            std::memset(zeroed.data() + 12, 0, 4);
            ExpectValidParity(zeroed.data(), "mode 2 form 1");
        }
    }
}

TEST(CdSector, AGivenSubheaderIsKept) {
    // Differs from the plain Form 1 subheader, so falling back to the default would be noticed.
    const uint8_t subheader[8] = {1, 2, 0x48, 0, 1, 2, 0x48, 0};
    Bytes data = UserData(2048, 9);
    Bytes raw(kRawSectorBytes);
    BuildSector(SectorKind::Mode2Form1, 0, data.data(), raw.data(), subheader);
    EXPECT_EQ(std::memcmp(raw.data() + 16, subheader, 8), 0);
    // 2056 is 8 + 2048: the EDC covers the given subheader together with the data.
    EXPECT_EQ(Le32(raw.data() + 2072), SectorEdc(raw.data() + 16, 2056));
}

TEST(CdSector, ParityIsRebuiltFromTheSectorsBytes) {
    for (SectorKind kind : {SectorKind::Mode1, SectorKind::Mode2Form1}) {
        Bytes data = UserData(2048, 3);
        Bytes built(kRawSectorBytes);
        BuildSector(kind, 77, data.data(), built.data());
        Bytes rebuilt = built;
        // 276 bytes are 172 of P and 104 of Q, from 2076 to the end of the sector. WriteParity
        // gets no kind and has only the sector's bytes to go by. Comparing whole sectors also
        // proves that the Form 1 header, counted as zeros, is still in place afterwards.
        std::memset(rebuilt.data() + 2076, 0, 276);
        WriteParity(rebuilt.data());
        EXPECT_EQ(rebuilt, built);
    }
}

TEST(CdSector, RawSectorsFromWhatEachTrackModeStores) {
    // One buffer of full raw size serves every mode; the cooked ones use only its first 2048 or
    // 2336 bytes.
    Bytes stored = UserData(kRawSectorBytes, 21);
    Bytes raw(kRawSectorBytes), expected(kRawSectorBytes);
    for (TrackMode mode : {TrackMode::Audio, TrackMode::Mode1Raw, TrackMode::Mode2Raw}) {
        RawSectorFromStored(mode, 5, stored.data(), raw.data());
        EXPECT_EQ(raw, stored);  // kept as it is
    }
    RawSectorFromStored(TrackMode::Mode1Cooked, 5, stored.data(), raw.data());
    BuildSector(SectorKind::Mode1, 5, stored.data(), expected.data());
    EXPECT_EQ(raw, expected);
    RawSectorFromStored(TrackMode::Mode2Form1Cooked, 5, stored.data(), raw.data());
    BuildSector(SectorKind::Mode2Form1, 5, stored.data(), expected.data());
    EXPECT_EQ(raw, expected);
    // 2336 bytes after the header, subheader and codes included: only sync and header are added.
    RawSectorFromStored(TrackMode::Mode2Cooked, 5, stored.data(), raw.data());
    EXPECT_EQ(std::memcmp(raw.data(), kSync.data(), 12), 0);
    EXPECT_EQ(raw[13], 0x02);  // 5 + 150 = 155 = 00:02:05
    EXPECT_EQ(raw[14], 0x05);
    EXPECT_EQ(raw[15], 2);
    // 16 + 2336 = 2352, so the stored part reaches exactly to the end of the raw sector.
    EXPECT_EQ(std::memcmp(raw.data() + 16, stored.data(), 2336), 0);
}

// These sizes tell a caller how many bytes RawSectorFromStored expects, so they are spelled out as
// numbers here.
TEST(CdSector, StoredBytesOfEachTrackMode) {
    EXPECT_EQ(StoredSectorBytes(TrackMode::Audio), 2352);
    EXPECT_EQ(StoredSectorBytes(TrackMode::Mode1Raw), 2352);
    EXPECT_EQ(StoredSectorBytes(TrackMode::Mode2Raw), 2352);
    EXPECT_EQ(StoredSectorBytes(TrackMode::Mode1Cooked), 2048);
    EXPECT_EQ(StoredSectorBytes(TrackMode::Mode2Form1Cooked), 2048);
    EXPECT_EQ(StoredSectorBytes(TrackMode::Mode2Cooked), 2336);
}

}  // namespace
}  // namespace media::cd
