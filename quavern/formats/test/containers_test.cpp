/*
 * Builds PSS, VAS and STZ files byte by byte, passes them through IdentifyInputFile and compares
 * the resulting stream list with what was put in. The PSS cases share one generated movie with two
 * PCM streams, whose audio is also read back through the list's descriptors, so wrong packet
 * positions show up as wrong bytes. The VAS and STZ cases lay out headers by hand and check
 * offsets, sizes and frequencies. In these tests a file is written to a temporary folder first,
 * then identified, and the list is looked at only after the result flag has been checked.
 */
#include "quavern/formats/containers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "quavern/formats/detection.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/test/format_test_util.h"
#include "quavern/formats/test/pss_builder.h"
#include "tests/support/temp_dir.h"

namespace quavern {
namespace {

using test::PssBuilder;
using test::RecordingServices;

// Everything one identification leaves behind. References into list->streams are good only while
// the Scan that owns the list lives.
struct Scan {
    std::unique_ptr<StreamList> list = std::make_unique<StreamList>();
    AudioStreamDesc input{};
    RecordingServices services;
    bool ok = false;
};

// A failed identification comes back the same way as a good one, with ok false and its messages in
// services, so callers test ok before they index the list.
Scan Identify(const std::string& path, const std::string& title, PlayerSettings settings = {}) {
    Scan s;
    s.ok = IdentifyInputFile(s.input, *s.list, path, title, settings, s.services);
    return s;
}

// Since 13 is odd, i * 13 alone would repeat every 256 bytes. The i >> 8 term raises each further
// page of 256 by one, so data read from 0x100 bytes too far off does not match by chance: with
// seed 1, byte 0 is 1 and byte 256 is 2.
std::vector<uint8_t> Counting(size_t bytes, uint8_t seed) {
    std::vector<uint8_t> v(bytes);
    for (size_t i = 0; i < bytes; ++i) v[i] = static_cast<uint8_t>(seed + i * 13 + (i >> 8));
    return v;
}

// Where the payload of the audio packet written next starts, worked out from the layout as the
// systems layer defines it: start code and length (6), then the MPEG-2 PES header (3 + h) or
// the MPEG-1 one (the 0x0F byte), then Sony's 4-byte sub-stream header.
size_t NextPayloadStart(const PssBuilder& b) {
    // Uses the current end of the buffer, so it has to be called before the Audio call it
    // describes. With 11 bytes of MPEG-2 header data the payload lies 6 + 3 + 11 + 4 = 24 bytes
    // further on.
    return b.bytes.size() + 6 + (b.layout.mpeg1 ? 1 : 3 + b.layout.headerData) + 4;
}

// Two PCM streams spread over packets of 0x7E0 payload bytes, with video packets between them.
struct TwoStreamPss {
    std::vector<uint8_t> audio0 = Counting(0x2000, 1);  // mono
    std::vector<uint8_t> audio1 = Counting(0x1800, 7);  // stereo, interleave 0x200: runs of 0x200
    std::vector<uint8_t> bytes;
    size_t firstPayload0 = 0, firstPayload1 = 0;  // where each stream's first packet payload lies

    // The header and audio of a stream are joined first and then cut into payloads, so the 40
    // header bytes shift the cuts against the audio. Stream 0 has 0x2000 + 40 = 8232 bytes and
    // needs five packets, the last with 168 bytes; stream 1 has 6184 and needs four.
    explicit TwoStreamPss(uint8_t type0 = 0xA0, uint8_t type1 = 0xA0, test::PssLayout layout = {}) {
        PssBuilder b(layout);
        b.Pack();
        b.Packet(0xBB, 12);
        std::vector<uint8_t> s0 = test::Ss2Head(1, 48000, 1, 0, static_cast<uint32_t>(audio0.size()));
        std::vector<uint8_t> s1 = test::Ss2Head(1, 44100, 2, 0x200, static_cast<uint32_t>(audio1.size()));
        s0.insert(s0.end(), audio0.begin(), audio0.end());
        s1.insert(s1.end(), audio1.begin(), audio1.end());
        size_t p0 = 0, p1 = 0;
        // Runs until both streams are used up. The shorter one drops out after four rounds, so the
        // fifth round holds a packet of stream 0 alone.
        while (p0 < s0.size() || p1 < s1.size()) {
            b.Pack();
            b.Video(300);
            if (p0 < s0.size()) {
                size_t n = std::min<size_t>(0x7E0, s0.size() - p0);
                // Noted before the packet is appended, because the position is counted from the
                // end of the bytes written so far.
                if (p0 == 0) firstPayload0 = NextPayloadStart(b);
                b.Audio(type0, 0, std::vector<uint8_t>(s0.begin() + static_cast<std::ptrdiff_t>(p0), s0.begin() + static_cast<std::ptrdiff_t>(p0 + n)));
                p0 += n;
            }
            if (p1 < s1.size()) {
                size_t n = std::min<size_t>(0x7E0, s1.size() - p1);
                if (p1 == 0) firstPayload1 = NextPayloadStart(b);
                b.Audio(type1, 1, std::vector<uint8_t>(s1.begin() + static_cast<std::ptrdiff_t>(p1), s1.begin() + static_cast<std::ptrdiff_t>(p1 + n)));
                p1 += n;
            }
        }
        b.End();
        bytes = b.bytes;
    }
};

// Frames of the stereo stream: each 0x400-byte chunk holds 0x100 left samples, then 0x100 right.
std::vector<uint8_t> Deinterleave(const std::vector<uint8_t>& runs, size_t interleave) {
    std::vector<uint8_t> frames;
    // Takes whole pairs of runs only; a shorter rest at the end would be dropped. The 0x1800 bytes
    // of audio1 make exactly six chunks of 0x400.
    for (size_t c = 0; c + 2 * interleave <= runs.size(); c += 2 * interleave)
        for (size_t k = 0; k < interleave; k += 2) {
            // One 16-bit sample from the left run, then the one at the same place in the right
            // run. With interleave 0x200, the second frame (k = 2) is made of bytes 2-3 and
            // 0x202-0x203 of the chunk.
            frames.insert(frames.end(), runs.begin() + static_cast<std::ptrdiff_t>(c + k), runs.begin() + static_cast<std::ptrdiff_t>(c + k + 2));
            frames.insert(frames.end(), runs.begin() + static_cast<std::ptrdiff_t>(c + interleave + k),
                          runs.begin() + static_cast<std::ptrdiff_t>(c + interleave + k + 2));
        }
    return frames;
}

// Both streams use type 0xA0 here, so it is the stream number in the packet that keeps them apart.
TEST(ScanPssFile, TwoStreamsAreListedAndEachReadsExactly) {
    testsupport::TempDir dir;
    TwoStreamPss pss;
    test::WriteBytes(dir.File("movie.pss"), pss.bytes);
    Scan s = Identify(dir.File("movie.pss"), "movie.pss");
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.list->count(), 2);
    EXPECT_EQ(s.list->ids[0], 0);
    EXPECT_EQ(s.list->ids[1], 1);
    EXPECT_EQ(s.list->selected, 0);
    // The descriptor passed in takes on the selected stream, entry 0: its 48000 Hz, not the 44100
    // Hz of entry 1.
    EXPECT_EQ(s.input.format, FMT_PSS_PCM);
    EXPECT_EQ(s.input.frequency, 48000);
    EXPECT_EQ(s.list->streams[1].channels, 2);
    EXPECT_EQ(s.list->streams[1].interleave, 0x200u);
    EXPECT_EQ(s.list->streams[1].streamId, 1);
    EXPECT_EQ(std::string(s.list->streams[1].fileTitle), "movie.pss");
    EXPECT_EQ(s.services.progressMessages, std::vector<std::string>{msg::kScanningPss});
    // The progress window opened for the scan must be closed again by the time the call returns.
    EXPECT_EQ(s.services.windowsOpen, 0);

    RecordingServices services;
    AudioStreamDesc first = s.list->streams[0];
    EXPECT_EQ(test::ReadStream(first, 0x1000, services), pss.audio0);
    AudioStreamDesc second = s.list->streams[1];
    // Requests of 3108 bytes are whole 4-byte frames but no multiple of the 0x400 chunk, so they
    // stop in the middle of a run. They are also longer than a packet's 0x7E0 bytes, so the reader
    // has to carry its place across both kinds of boundary.
    EXPECT_EQ(test::ReadStream(second, 777 * 4, services), Deinterleave(pss.audio1, 0x200));
    EXPECT_TRUE(services.errors.empty());
}

// The two streams of a movie written in layout, as the systems layer and Sony's sub-stream
// header place them: found at their payloads and read back byte for byte.
void ExpectTheSameStreams(const test::PssLayout& layout, const std::string& path) {
    // The second stream has type 0xA1 instead of 0xA0, and both types must be accepted as PCM.
    TwoStreamPss pss(0xA0, 0xA1, layout);
    test::WriteBytes(path, pss.bytes);
    Scan s = Identify(path, "v.pss");
    // A failed ASSERT leaves only this helper, so the caller's loop still goes on to its next
    // layout.
    ASSERT_TRUE(s.ok) << s.services.LastError();
    ASSERT_EQ(s.list->count(), 2);
    EXPECT_EQ(s.list->ids[0], 0);
    EXPECT_EQ(s.list->ids[1], 1);
    const AudioStreamDesc& first = s.list->streams[0];
    const AudioStreamDesc& second = s.list->streams[1];
    EXPECT_EQ(first.format, FMT_PSS_PCM);
    EXPECT_EQ(first.frequency, 48000);
    EXPECT_EQ(first.channels, 1);
    EXPECT_EQ(first.dataSize, 0x2000);
    // The first audio byte follows the 40-byte SS2 header in the stream's first payload.
    EXPECT_EQ(first.pssPacketPos, static_cast<int64_t>(pss.firstPayload0 + 40));
    // 0x7E0 - 40 = 0x7B8 bytes of audio remain in the first payload once its header has been
    // passed.
    EXPECT_EQ(first.pssPacketLeft, 0x7E0 - 40);
    EXPECT_EQ(second.frequency, 44100);
    EXPECT_EQ(second.channels, 2);
    EXPECT_EQ(second.interleave, 0x200u);
    EXPECT_EQ(second.pssPacketPos, static_cast<int64_t>(pss.firstPayload1 + 40));
    RecordingServices services;
    AudioStreamDesc in0 = first, in1 = second;
    EXPECT_EQ(test::ReadStream(in0, 0x1000, services), pss.audio0);
    EXPECT_EQ(test::ReadStream(in1, 777 * 4, services), Deinterleave(pss.audio1, 0x200));
    EXPECT_TRUE(services.errors.empty());
}

TEST(ScanPssFile, EveryPackAndHeaderLayoutGivesTheSameStreams) {
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        test::PssLayout layout;
    };
    std::vector<Case> cases = {
        {"as games write it", {}},
        {"MPEG-1 packs and packet headers", {0, true, 11, false}},
        {"no PES header data", {0, false, 0, false}},
        {"PES header data 5 (a PTS only)", {0, false, 5, false}},
        {"PES header data 30", {0, false, 30, false}},
        {"PES header data 60", {0, false, 60, false}},
        {"PES header data 255", {0, false, 255, false}},
        {"padding packets", {0, false, 11, true}},
        {"stuffing, long header data and padding at once", {7, false, 23, true}},
    };
    // The stuffing length is a 3-bit field in an MPEG-2 pack header, so 1 to 7 together with the
    // zero cases above cover all its values.
    for (uint8_t stuffing = 1; stuffing <= 7; ++stuffing)
        cases.push_back({"pack stuffing", {stuffing, false, 11, false}});
    for (const Case& c : cases) {
        // Without the cast the uint8_t would be printed as a character.
        SCOPED_TRACE(testing::Message() << c.name << ", stuffing " << int(c.layout.packStuffing));
        ExpectTheSameStreams(c.layout, dir.File("v.pss"));
    }
}

TEST(ReadPssPayload, OneReadSpansThreePackets) {
    testsupport::TempDir dir;
    TwoStreamPss pss;
    test::WriteBytes(dir.File("movie.pss"), pss.bytes);
    Scan s = Identify(dir.File("movie.pss"), "movie.pss");
    ASSERT_TRUE(s.ok);
    AudioStreamDesc in = s.list->streams[0];
    // Starts at the first audio byte, with the packet position and the bytes left in that packet
    // taken from the scan. The read relies on these two to know where the current payload ends.
    ReadCursor at{in.dataOffset, in.dataSize, in.pssPacketPos, in.pssPacketLeft};
    EXPECT_EQ(in.pssPacketLeft, 0x7E0 - 40);  // the first packet also carries the 40-byte header
    platform::MemoryByteSource source(pss.bytes);
    std::vector<uint8_t> got(0x1000);
    size_t copied = 0;
    ASSERT_TRUE(ReadPssPayload(in, at, source, got.data(), got.size(), copied).ok());
    EXPECT_EQ(copied, 0x1000u);
    EXPECT_EQ(got, std::vector<uint8_t>(pss.audio0.begin(), pss.audio0.begin() + 0x1000));
    // 0x7B8 from the first packet, 0x7E0 from the second, the rest from the third.
    EXPECT_EQ(at.pssPacketLeft, 0x7E0 - (0x1000 - 0x7B8 - 0x7E0));
}

TEST(ScanPssFile, Type90CarriesAudioOnlyForStreamOne) {
    testsupport::TempDir dir;
    // Both streams are written with type 0x90, yet only the one numbered 1 may be listed.
    TwoStreamPss pss(0x90, 0x90);
    test::WriteBytes(dir.File("m.pss"), pss.bytes);
    Scan s = Identify(dir.File("m.pss"), "m.pss");
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.list->count(), 1);
    // The id is the stream number from the packet, not the place in the list: entry 0 has id 1.
    EXPECT_EQ(s.list->ids[0], 1);
}

TEST(ScanPssFile, ScanSizeLimitsTheSearchUnlessFullScanIsOn) {
    testsupport::TempDir dir;
    PssBuilder b;
    b.Pack();
    b.Packet(0xBB, 12);
    while (b.bytes.size() < 8388608 + 100) b.Packet(0xE0, 60000);
    // The only audio packet comes after more than 8388608 bytes of video, where a scan with
    // default settings no longer finds it.
    auto head = test::Ss2Head(1, 22050, 1, 0, 100);
    // 40 header bytes and the 100 audio bytes the header announces.
    head.resize(140, 5);
    b.Audio(0xA0, 3, head);
    b.End();
    test::WriteBytes(dir.File("late.pss"), b.bytes);

    Scan limited = Identify(dir.File("late.pss"), "late.pss");
    EXPECT_FALSE(limited.ok);
    EXPECT_EQ(limited.services.LastError(), msg::kPssNoAudio);
    PlayerSettings full;
    full.PssFullScan = 1;
    Scan whole = Identify(dir.File("late.pss"), "late.pss", full);
    ASSERT_TRUE(whole.ok);
    // Stream number 3 is kept as the id although it is the first entry.
    EXPECT_EQ(whole.list->ids[0], 3);
    // Progress only rises.
    for (size_t i = 1; i < whole.services.progress.size(); ++i)
        EXPECT_GT(whole.services.progress[i], whole.services.progress[i - 1]);
}

TEST(ScanPssFile, BrokenFilesEndWithAClearResult) {
    testsupport::TempDir dir;
    TwoStreamPss good;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
        // With nullptr the error list is not looked at, and withReason then has no effect.
        const char* message;
        bool withReason;
    };
    auto noEnd = good.bytes;
    noEnd.resize(noEnd.size() - 4);  // no program end code
    auto cut = good.bytes;
    cut.resize(cut.size() / 2 + 3);  // a packet runs past the end
    auto garbage = good.bytes;
    garbage.insert(garbage.begin() + 26, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});  // not a start code
    PssBuilder badHeader;  // stream 0's header is refused (type 5); stream 1 is fine
    badHeader.Pack();
    badHeader.Packet(0xBB, 12);
    auto bad = test::Ss2Head(5, 22050, 1, 0, 64);
    bad.resize(200, 1);
    auto fine = test::Ss2Head(1, 22050, 1, 0, 64);
    fine.resize(104, 2);
    // Three packets of the refused stream, each beginning with the same bad header, so a message
    // repeated per packet would be counted three times. The intact stream 1 still makes the scan
    // succeed.
    for (int i = 0; i < 3; ++i) badHeader.Audio(0xA0, 0, bad);
    badHeader.Audio(0xA0, 1, fine);
    badHeader.End();
    const Case cases[] = {
        {"no end code", noEnd, true, nullptr, false},
        {"cut in a packet", cut, true, nullptr, false},
        {"bytes that are no start code", garbage, false, msg::kInvalidPss, true},
        {"refused stream header", badHeader.bytes, true, msg::kSs2UnknownType, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteBytes(dir.File("b.pss"), c.bytes);
        Scan s = Identify(dir.File("b.pss"), "b.pss");
        EXPECT_EQ(s.ok, c.ok);
        EXPECT_EQ(s.services.windowsOpen, 0);
        if (c.message) {
            ASSERT_EQ(s.services.errors.size(), 1u);  // shown once, not once per packet
            EXPECT_EQ(s.services.errors[0].message, c.message);
            EXPECT_EQ(s.services.errors[0].withReason, c.withReason);
        }
        // After a failure nothing is read, whatever the list holds.
        for (uint16_t i = 0; i < (s.ok ? s.list->count() : 0); ++i) {
            RecordingServices services;
            AudioStreamDesc in = s.list->streams[i];
            auto got = test::ReadStream(in, 4096, services);
            // A cut file can hold less audio than its header announces, so fewer bytes are
            // allowed. More are not, and running out of data must not raise an error.
            EXPECT_LE(static_cast<int64_t>(got.size()), in.dataSize);
            EXPECT_TRUE(services.errors.empty());
        }
    }
}

TEST(ScanVasFile, EntriesFollowTheirSizes) {
    testsupport::TempDir dir;
    // A header takes 0x800 bytes and its audio follows. Entry 0 ends at 0x800 + 0x1000 = 0x1800,
    // where entry 1 begins; that one ends at 0x1800 + 0x800 + 0x2000 = 0x4000, exactly the file's
    // size.
    std::vector<uint8_t> bytes(0x1800 + 0x2800, 0);
    PutLe32(&bytes[0], 0x1000);
    PutLe32(&bytes[4], 22050);
    PutLe32(&bytes[0x1800], 0x2000);
    PutLe32(&bytes[0x1804], 32000);
    test::WriteBytes(dir.File("x.VAS"), bytes);
    Scan s = Identify(dir.File("x.VAS"), "x.VAS");
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.list->count(), 2);
    const AudioStreamDesc& a = s.list->streams[0];
    const AudioStreamDesc& b = s.list->streams[1];
    EXPECT_EQ(a.format, FMT_VAS);
    EXPECT_EQ(a.dataOffset, 0x800);
    EXPECT_EQ(a.dataSize, 0x1000);
    EXPECT_EQ(a.frequency, 22050);
    // Interleave and channel count are not in the header built above, which holds just a size and
    // a frequency; they are fixed for this format.
    EXPECT_EQ(a.interleave, 0x200u);
    EXPECT_EQ(a.channels, 2);
    EXPECT_EQ(b.dataOffset, 0x2000);
    EXPECT_EQ(b.headerSkip, 0x2000);
    EXPECT_EQ(b.dataSize, 0x2000);
    EXPECT_EQ(b.frequency, 32000);
    EXPECT_EQ(s.list->ids[1], 1);
    EXPECT_EQ(b.streamId, 1);
}

TEST(ScanVasFile, EmptyFileAndTooManyEntries) {
    testsupport::TempDir dir;
    test::WriteBytes(dir.File("e.vas"), {});
    Scan empty = Identify(dir.File("e.vas"), "e.vas");
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.services.LastError(), msg::kVasNoAudio);

    // 300 entries without audio: the list keeps the first 256.
    std::vector<uint8_t> bytes(300 * 2048, 0);
    // The size fields stay zero, so the next header follows right after each 2048-byte header.
    for (size_t e = 0; e < 300; ++e) PutLe32(&bytes[e * 2048 + 4], 44100);
    test::WriteBytes(dir.File("many.vas"), bytes);
    Scan many = Identify(dir.File("many.vas"), "many.vas");
    ASSERT_TRUE(many.ok);
    // The 44 entries beyond the limit are dropped without making the scan fail.
    EXPECT_EQ(many.list->count(), 256);
    EXPECT_EQ(many.list->ids[255], 255);
}

TEST(ScanStzFile, AudioRunsUntilASectorWithZeroMark) {
    testsupport::TempDir dir;
    // Entry 0: header at 0, three audio sectors; entry 1: header at 0x2000 whose next sector
    // already has 0 at bytes 48-49 (no audio); entry 2: header at 0x2800, one audio sector.
    std::vector<uint8_t> bytes(7 * 2048, 0);
    auto sector = [&](size_t n) { return &bytes[n * 2048]; };
    PutLe32(sector(0) + 4, 44100);
    // Here the mark is in byte 48 and for sector 6 in byte 49, so a non-zero value in either byte
    // must count as audio.
    for (size_t n : {1, 2, 3}) sector(n)[48] = 1;
    // A header sector has zeros at bytes 48-49, and that is what ends the audio of the entry
    // before it. Sector 4 closes entry 0 after three sectors, and sector 5 leaves entry 1 with
    // none.
    PutLe32(sector(4) + 4, 22050);
    PutLe32(sector(5) + 4, 32000);
    sector(6)[49] = 1;
    test::WriteBytes(dir.File("s.stz"), bytes);
    Scan s = Identify(dir.File("s.stz"), "s.stz");
    ASSERT_TRUE(s.ok);
    ASSERT_EQ(s.list->count(), 3);
    EXPECT_EQ(s.list->streams[0].dataOffset, 2048);
    EXPECT_EQ(s.list->streams[0].dataSize, 3 * 2048);
    EXPECT_EQ(s.list->streams[0].interleave, 0x800u);
    EXPECT_EQ(s.list->streams[1].frequency, 22050);
    // An entry without audio stays in the list, so the entries after it keep their numbers.
    EXPECT_EQ(s.list->streams[1].dataSize, 0);
    EXPECT_EQ(s.list->streams[2].frequency, 32000);
    EXPECT_EQ(s.list->streams[2].dataOffset, 6 * 2048);
    // The last entry has no zero mark after it; the end of the file closes it.
    EXPECT_EQ(s.list->streams[2].dataSize, 2048);
    EXPECT_EQ(s.input.format, FMT_STZ);
}

}  // namespace
}  // namespace quavern
