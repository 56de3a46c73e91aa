/*
 * Holds the skipping scan to the byte-at-a-time scan: over the same disc both must give the same
 * log, sector reads and streams. Random dense discs and patterns laid across a sector boundary go
 * through whole search jobs, while one test calls the two scan functions directly to see the state
 * handed from sector to sector. ModelRows serves as a third opinion that knows nothing of sectors,
 * and the last test checks that model against examples counted by hand.
 */
#include <gtest/gtest.h>

#include <random>

#include "reelhound/core/jobs.h"
#include "reelhound/core/scan_machine.h"
#include "reelhound/core/test/fakes.h"
#include "reelhound/core/test/scan_compare.h"

namespace reelhound::test {
namespace {

// Keeps each event as "kind:sector:offset:length" in order of arrival. A test that expects no
// report checks that the list is empty.
struct Recorder : ScanListener {
    void OnScanEvent(const ScanEvent& e) override {
        events.push_back(std::to_string(int(e.kind)) + ":" + std::to_string(e.mark.sector) + ":" +
                         std::to_string(e.mark.offset) + ":" + std::to_string(e.streamLength));
    }
    std::vector<std::string> events;
};

// The first argument is taken by value, so shared patterns such as kStart stay unchanged.
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Sectors dense in the bytes the patterns are made of, so every state and every resume is met.
void FillDense(FakeCdvd& cdvd, uint32_t sectors, uint32_t seed) {
    // The generator's sequence is fixed by the C++ standard for a given seed, so two discs filled
    // with the same seed are identical. The comparison of two rigs depends on this.
    std::mt19937 random(seed);
    // 00 stands three times among 13 entries and FF twice, which makes runs of them, and so
    // half-finished matches, frequent.
    const uint8_t alphabet[] = {0x00, 0x00, 0x00, 0x01, 0xBA, 0x44, 0x04, 0xFF, 0xFF, 0xB9, 0x21, 0x80, 0x55};
    std::vector<uint8_t> bytes(static_cast<size_t>(sectors) * 2048);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = alphabet[random() % sizeof alphabet];
    // Whole patterns now and then, some across sector boundaries.
    for (int k = 0; k < 60; ++k) {
        // Stopping 16 bytes short of the end leaves room for either 8-byte pattern, so no copy
        // runs past the buffer. A later pattern may overwrite part of an earlier one.
        size_t at = random() % (bytes.size() - 16);
        const std::vector<uint8_t>& pattern = (k % 2 == 0) ? kStart : kEnd;
        std::copy(pattern.begin(), pattern.end(), bytes.begin() + static_cast<long>(at));
    }
    cdvd.Put(0, bytes);
}

TEST(ScanMachine, SkippingMachineMatchesTheReferenceOverWholeJobs) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        for (SearchKind method : {SearchKind::WholeStartPattern, SearchKind::AnyPackStartCode}) {
            // Each job gets its own rig, because the log and the list of reads pile up in it.
            Rig reference(40), fast(40);
            FillDense(reference.cdvd, 40, seed);
            FillDense(fast.cdvd, 40, seed);
            reference.session.referenceScan = true;
            fast.session.referenceScan = false;
            const SearchResult referenceResult = SearchSectors(reference, method, 40);
            const SearchResult fastResult = SearchSectors(fast, method, 40);
            SCOPED_TRACE("seed " + std::to_string(seed) +
                         (method == SearchKind::AnyPackStartCode ? " method 2" : " method 1"));
            // Without this, two searches that both found nothing would pass as equal.
            EXPECT_GT(referenceResult.streams.size(), 0u);
            EXPECT_EQ(fast.log.lines, reference.log.lines);
            // Going back to an earlier sector shows up as another read, so both machines must step
            // back at the same places.
            EXPECT_EQ(fast.cdvd.reads, reference.cdvd.reads);
            ASSERT_EQ(fastResult.streams.size(), referenceResult.streams.size());
            for (size_t i = 0; i < fastResult.streams.size(); ++i) {
                EXPECT_EQ(fastResult.streams[i].sector, referenceResult.streams[i].sector);
                EXPECT_EQ(fastResult.streams[i].offset, referenceResult.streams[i].offset);
                EXPECT_EQ(fastResult.streams[i].length, referenceResult.streams[i].length);
            }
        }
    }
}

TEST(ScanMachine, ZerosAtTheSectorEndCarryAPartialMatchOver) {
    // 00 00 at the end of a sector is a started match; the next sector decides it.
    std::vector<uint8_t> sector(2048, 0x55);
    sector[2046] = 0;
    sector[2047] = 0;
    for (auto scan : {ScanSectorReference, ScanSectorFast}) {
        // A fresh state for each function, so the second does not inherit the first one's partial
        // match.
        ScanState state;
        Recorder recorder;
        ScanOutcome outcome = scan(SearchKind::WholeStartPattern, state, sector.data(), 9, 0, recorder);
        EXPECT_FALSE(outcome.resumeInPreviousSector);
        // Two bytes are matched so far, and the mark holds the place of the first one, 2046 in
        // sector 9.
        EXPECT_EQ(state.state, 2);
        EXPECT_EQ(state.mark.sector, 9);
        EXPECT_EQ(state.mark.offset, 2046);
        std::vector<uint8_t> next(2048, 0x55);
        outcome = scan(SearchKind::WholeStartPattern, state, next.data(), 10, 0, recorder);
        // The 55 at the start of sector 10 breaks the match begun at 2046. The next possible start
        // is one byte later, at 2047, which lies in sector 9, so the scan asks its caller to go
        // back there with the state reset to 0.
        EXPECT_TRUE(outcome.resumeInPreviousSector);
        EXPECT_EQ(outcome.resumeOffset, 2047);
        EXPECT_EQ(state.state, 0);
        EXPECT_TRUE(recorder.events.empty());
    }
}

// Every pattern the skipping machine looks for, laid across the boundary of sectors 1 and 2 at
// every split, whole and with each byte in turn spoiled, on backgrounds that are themselves
// pattern bytes: the same job as byte by byte, and the rows a plain search of the disc gives.
TEST(ScanMachine, PatternsAcrossASectorBoundaryAtEverySplit) {
    const std::vector<uint8_t> zeros(5, 0x00), ffs(6, 0xFF), code = Bytes({0x00, 0x00, 0x01, 0xB9});
    struct Piece {
        const char* name;
        std::vector<uint8_t> bytes;
        bool insideStream;  // laid after an open start pattern, so the end patterns count
    } pieces[] = {
        {"start pattern", kStart, false},
        {"zeros then start pattern", Cat(zeros, kStart), false},
        {"MPEG-1 pack header", Bytes({0x00, 0x00, 0x01, 0xBA, 0x21, 0x00, 0x01, 0x00}), false},
        {"invalid pack header then start", Cat(Bytes({0x00, 0x00, 0x01, 0xBA, 0x80}), kStart), false},
        {"end pattern", kEnd, true},
        {"long FF run then end code", Cat(ffs, code), true},
        {"zeros then end code", Cat(zeros, code), true},
        {"start code then end code", Cat(Bytes({0x00, 0x00, 0x01, 0xE0, 0x00, 0x00, 0x01}), code), true},
        {"start pattern inside a stream", Cat(kStart, kEnd), true},
    };
    const uint32_t sectors = 4;
    // The piece lies around byte 4096 and the closing end pattern at 6194, in the last sector. The
    // longest piece has 16 bytes and ends at 4112 at the latest, so the two do not overlap.
    const int64_t boundary = 2 * 2048, closerAt = 3 * 2048 + 50;
    for (SearchKind method : {SearchKind::WholeStartPattern, SearchKind::AnyPackStartCode}) {
        for (uint8_t fill : {uint8_t{0x55}, uint8_t{0x00}, uint8_t{0xFF}}) {
            for (const Piece& piece : pieces) {
                const int32_t length = static_cast<int32_t>(piece.bytes.size());
                // split counts the piece's bytes that fall in sector 1: 0 puts it wholly in sector
                // 2, length wholly in sector 1, and 3 starts it at byte 4093.
                for (int32_t split = 0; split <= length; ++split) {
                    // -1 stands for the unspoiled piece.
                    for (int32_t spoiled = -1; spoiled < length; ++spoiled) {
                        std::vector<uint8_t> bytes(static_cast<size_t>(sectors) * 2048, fill);
                        if (piece.insideStream) std::copy(kStart.begin(), kStart.end(), bytes.begin() + 100);
                        std::vector<uint8_t> laid = piece.bytes;
                        // XOR with a nonzero value always changes the byte: 00 becomes 5A and FF
                        // becomes A5.
                        if (spoiled >= 0) laid[static_cast<size_t>(spoiled)] ^= 0x5A;
                        std::copy(laid.begin(), laid.end(), bytes.begin() + boundary - split);
                        // Ends a stream the piece has left open. One begun at byte 100 then
                        // measures 6194 + 8 - 100 = 6102 bytes.
                        std::copy(kEnd.begin(), kEnd.end(), bytes.begin() + closerAt);
                        SCOPED_TRACE(std::string(method == SearchKind::WholeStartPattern ? "method 1, " : "method 2, ") +
                                     piece.name + ", fill " + std::to_string(fill) + ", split " +
                                     std::to_string(split) + ", spoiled byte " + std::to_string(spoiled));
                        JobTrace reference = ExpectSameJobs(bytes, sectors, fill, method);
                        EXPECT_EQ(reference.rows, ModelRows(bytes, method));
                        // Stops at the first failing layout, since the thousands that follow would
                        // bury its message.
                        if (::testing::Test::HasFailure()) return;
                    }
                }
            }
        }
    }
}

TEST(ScanMachine, ModelRowsFollowTheHandCountedExamples) {
    // 00 00 00 01 BA 44 00 04 00 starts at the second 00; the shortest streams are 16 and 12 bytes.
    std::vector<uint8_t> disc(3 * 2048, 0x55);
    std::vector<uint8_t> m1 = Cat(Bytes({0x00}), Cat(kStart, kEnd));
    // The extra 00 lands on 2044, so the start pattern runs from 2045 into sector 1.
    std::copy(m1.begin(), m1.end(), disc.begin() + 2044);
    EXPECT_EQ(ModelRows(disc, SearchKind::WholeStartPattern), (std::vector<std::string>{"S0_2045,16"}));
    // Method 2 looks only for the last four bytes of kEnd, but these end at the same byte, so the
    // length is 16 again.
    EXPECT_EQ(ModelRows(disc, SearchKind::AnyPackStartCode), (std::vector<std::string>{"S0_2045,16"}));
    // The pack byte 21 passes the MPEG-1 test (21 & F0 is 20), and the end code may follow
    // directly after the 8 start bytes: 8 + 4 = 12.
    std::vector<uint8_t> m2 = Bytes({0x00, 0x00, 0x01, 0xBA, 0x21, 1, 2, 3, 0x00, 0x00, 0x01, 0xB9});
    std::copy(m2.begin(), m2.end(), disc.begin() + 4096);
    EXPECT_EQ(ModelRows(disc, SearchKind::AnyPackStartCode), (std::vector<std::string>{"S0_2045,16", "S2_0,12"}));
    // Open at the end: counted up to the first byte of the cut end code, that byte included.
    std::vector<uint8_t> open(2048, 0x55);
    std::copy(kStart.begin(), kStart.end(), open.begin() + 1000);
    open[2046] = 0x00;
    open[2047] = 0x00;
    // The cut end code begins at 2046, so the length is 2046 - 1000 + 1 = 1047.
    EXPECT_EQ(ModelRows(open, SearchKind::AnyPackStartCode), (std::vector<std::string>{"S0_1000,1047"}));
    // Method 1's end pattern does not begin with these zeros, so nothing counts as cut off and the
    // stream runs to the disc's end: 2048 - 1000 = 1048.
    EXPECT_EQ(ModelRows(open, SearchKind::WholeStartPattern), (std::vector<std::string>{"S0_1000,1048"}));
}

}  // namespace
}  // namespace reelhound::test
