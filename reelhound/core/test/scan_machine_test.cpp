#include <gtest/gtest.h>

#include <random>

#include "reelhound/core/jobs.h"
#include "reelhound/core/scan_machine.h"
#include "reelhound/core/test/fakes.h"

namespace reelhound::test {
namespace {

struct Recorder : ScanListener {
    void OnScanEvent(const ScanEvent& e) override {
        events.push_back(std::to_string(int(e.kind)) + ":" + std::to_string(e.mark.sector) + ":" +
                         std::to_string(e.mark.offset) + ":" + std::to_string(e.streamLength));
    }
    std::vector<std::string> events;
};

// Sectors dense in the bytes the patterns are made of, so every state and every resume is met.
void FillDense(FakeCdvd& cdvd, uint32_t sectors, uint32_t seed) {
    std::mt19937 random(seed);
    const uint8_t alphabet[] = {0x00, 0x00, 0x00, 0x01, 0xBA, 0x44, 0x04, 0xFF, 0xFF, 0xB9, 0x21, 0x80, 0x55};
    std::vector<uint8_t> bytes(static_cast<size_t>(sectors) * 2048);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = alphabet[random() % sizeof alphabet];
    // Whole patterns now and then, some across sector boundaries.
    for (int k = 0; k < 60; ++k) {
        size_t at = random() % (bytes.size() - 16);
        const std::vector<uint8_t>& pattern = (k % 2 == 0) ? kStart : kEnd;
        std::copy(pattern.begin(), pattern.end(), bytes.begin() + static_cast<long>(at));
    }
    cdvd.Put(0, bytes);
}

TEST(ScanMachine, SkippingMachineMatchesTheReferenceOverWholeJobs) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        for (bool methodTwo : {false, true}) {
            Rig reference(40), fast(40);
            FillDense(reference.cdvd, 40, seed);
            FillDense(fast.cdvd, 40, seed);
            for (Rig* rig : {&reference, &fast}) {
                rig->host.last = "40";
                rig->session.referenceScan = rig == &reference;
                if (methodTwo) {
                    SearchStreamsMethod2(rig->session);
                } else {
                    SearchStreamsMethod1(rig->session);
                }
            }
            SCOPED_TRACE("seed " + std::to_string(seed) + (methodTwo ? " method 2" : " method 1"));
            EXPECT_GT(reference.session.streams.Count(), 0u);
            EXPECT_EQ(fast.log.lines, reference.log.lines);
            EXPECT_EQ(fast.cdvd.reads, reference.cdvd.reads);
            ASSERT_EQ(fast.session.streams.Count(), reference.session.streams.Count());
            for (size_t i = 0; i < fast.session.streams.Count(); ++i) {
                EXPECT_EQ(fast.session.streams.Row(i).key, reference.session.streams.Row(i).key);
                EXPECT_EQ(fast.session.streams.Row(i).length, reference.session.streams.Row(i).length);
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
        ScanState state;
        Recorder recorder;
        ScanOutcome outcome = scan(SearchMethod::Method1, state, sector.data(), 9, 0, recorder);
        EXPECT_FALSE(outcome.resumeInPreviousSector);
        EXPECT_EQ(state.state, 2);
        EXPECT_EQ(state.mark.sector, 9);
        EXPECT_EQ(state.mark.offset, 2046);
        std::vector<uint8_t> next(2048, 0x55);
        outcome = scan(SearchMethod::Method1, state, next.data(), 10, 0, recorder);
        EXPECT_TRUE(outcome.resumeInPreviousSector);
        EXPECT_EQ(outcome.resumeOffset, 2047);
        EXPECT_EQ(state.state, 0);
        EXPECT_TRUE(recorder.events.empty());
    }
}

}  // namespace
}  // namespace reelhound::test
