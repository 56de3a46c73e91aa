/*
 * Builds small MPEG program streams in memory, walks them with ProgramStreamWalker and compares
 * each unit's kind, place, size, payload and time stamps with values worked out by hand. The
 * builder functions append to one byte vector, so the order of their calls is the order of units
 * in the stream, and the expected offsets are running sums of their lengths. Walk then turns the
 * finished vector into a list of units, which the tests check. Separate cases cover garbage
 * between units, streams cut short, a header length that contradicts its packet, and a reader that
 * fails.
 */
#include "media/program_stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace media::mpeg {
namespace {

using Bytes = std::vector<uint8_t>;

// Units built byte by byte after the MPEG-1 (ISO/IEC 11172-1) and MPEG-2 (ISO/IEC 13818-1)
// systems layer.
void Append(Bytes& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }

// Spreads the 33 bits of t over five bytes as 3, 8, 7, 8 and 7 bits, with a marker bit of 1 ending
// the first, third and fifth byte; prefix fills the upper four bits of the first. For prefix 3 and
// t = 48600 the bytes are 31 00 03 7B B1: 48600 >> 14 is 2, which with the marker gives 03, and
// the low seven bits, 88, doubled plus the marker give B1.
void TimeStamp(Bytes& out, uint8_t prefix, int64_t t) {
    Append(out, {static_cast<uint8_t>(prefix << 4 | ((t >> 29) & 0x0E) | 1), static_cast<uint8_t>(t >> 22),
                 static_cast<uint8_t>(((t >> 14) & 0xFE) | 1), static_cast<uint8_t>(t >> 7),
                 static_cast<uint8_t>(((t << 1) & 0xFE) | 1)});
}

// The low three bits of the 14th byte carry the stuffing count, so stuffing must be 0 to 7; a
// larger value would alter the byte without matching the bytes that follow. The pack is 14 +
// stuffing bytes long.
void Mpeg2Pack(Bytes& out, int stuffing) {
    Append(out, {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, static_cast<uint8_t>(0xF8 | stuffing)});
    for (int i = 0; i < stuffing; ++i) out.push_back(0xFF);
}

void Mpeg1Pack(Bytes& out) { Append(out, {0, 0, 1, 0xBA, 0x21, 0, 1, 0, 1, 0x80, 0x1B, 0x83}); }

// The length field of 6 counts only what follows it, so the whole header takes 6 + 6 = 12 bytes.
void SystemHeader(Bytes& out) { Append(out, {0, 0, 1, 0xBB, 0, 6, 0x80, 0x1B, 0x83, 0x04, 0xE1, 0xFF}); }

// An MPEG-2 PES packet; extra stuffing bytes lengthen the header past its time stamps.
void Mpeg2Packet(Bytes& out, uint8_t id, int64_t pts, int64_t dts, int extra, const Bytes& payload) {
    // The optional fields are built first, because both the packet length and the header length
    // byte depend on their size. A negative pts or dts means the field is absent, and a dts is
    // given only together with a pts, since the flags have no form here for a DTS alone.
    Bytes header;
    if (pts >= 0) TimeStamp(header, dts >= 0 ? 3 : 2, pts);
    if (dts >= 0) TimeStamp(header, 1, dts);
    for (int i = 0; i < extra; ++i) header.push_back(0xFF);
    // The 3 counts the two flag bytes and the header length byte. With a PTS and 100 payload bytes
    // the length is 3 + 5 + 100 = 108, and the packet with its six leading bytes takes 114.
    const size_t length = 3 + header.size() + payload.size();
    const uint8_t flags = pts < 0 ? 0 : dts < 0 ? 0x80 : 0xC0;
    Append(out, {0, 0, 1, id, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0x81, flags,
                 static_cast<uint8_t>(header.size())});
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), payload.begin(), payload.end());
}

// An MPEG-1 packet: stuffing, an optional buffer size, then PTS, PTS and DTS, or 0x0F.
void Mpeg1Packet(Bytes& out, uint8_t id, int stuffing, bool buffer, int64_t pts, int64_t dts, const Bytes& payload) {
    // This form has no header length byte, so a reader finds the payload only by stepping over the
    // stuffing and the optional fields in turn. Five stuffing bytes, the buffer size and both time
    // stamps put the payload at 6 + 5 + 2 + 10 = 23.
    Bytes header(static_cast<size_t>(stuffing), 0xFF);
    if (buffer) Append(header, {0x60, 0x2E});
    if (pts < 0) header.push_back(0x0F);
    if (pts >= 0) TimeStamp(header, dts >= 0 ? 3 : 2, pts);
    if (dts >= 0) TimeStamp(header, 1, dts);
    const size_t length = header.size() + payload.size();
    Append(out, {0, 0, 1, id, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), payload.begin(), payload.end());
}

// Collects units until Next returns false and expects that no read failed, so a test that uses it
// also checks for a clean end. The bytes behind head are copied while their unit is current, and
// the pointer is then cleared: the walker is local, and the returned units must not carry a
// pointer that may outlive its buffer.
std::vector<Unit> Walk(const Bytes& stream, std::vector<Bytes>* heads = nullptr) {
    ProgramStreamWalker walker(stream.data(), stream.size());
    std::vector<Unit> units;
    Unit unit;
    while (walker.Next(unit)) {
        if (heads) heads->emplace_back(unit.head, unit.head + unit.headSize);
        unit.head = nullptr;
        units.push_back(unit);
    }
    EXPECT_FALSE(walker.ReadFailed());
    return units;
}

TEST(ProgramStream, TimeStampsFromTheirFields) {
    // Bytes of a stream ffmpeg wrote, read by hand: PTS 0x31 00 03 7B B1 is 2*16384 + 0x7B*128 +
    // 0xB1/2 = 48600, DTS 0x11 00 03 5F 91 = 32768 + 12160 + 72 = 45000.
    const uint8_t pts[5] = {0x31, 0x00, 0x03, 0x7B, 0xB1};
    const uint8_t dts[5] = {0x11, 0x00, 0x03, 0x5F, 0x91};
    EXPECT_EQ(ReadTimeStamp(pts), 48600);
    EXPECT_EQ(ReadTimeStamp(dts), 45000);
    // All 33 bits: the top three sit in bits 1..3 of the first byte.
    const uint8_t largest[5] = {0x2F, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(ReadTimeStamp(largest), (int64_t{1} << 33) - 1);
}

TEST(ProgramStream, PackStartTestAndSearchPattern) {
    struct Case {
        Bytes bytes;
        bool pack;
    };
    // After the start code the fifth byte decides: top bits 01 mark an MPEG-2 pack (0x44 to 0x7F
    // here), a high nibble of 2 an MPEG-1 pack. 0x84 and 0x31 fit neither. Each array ends at that
    // byte, so the test must not read beyond it.
    const Case cases[] = {
        {{0, 0, 1, 0xBA, 0x44}, true},  {{0, 0, 1, 0xBA, 0x7F}, true},  {{0, 0, 1, 0xBA, 0x21}, true},
        {{0, 0, 1, 0xBA, 0x2F}, true},  {{0, 0, 1, 0xBA, 0x84}, false}, {{0, 0, 1, 0xBA, 0x31}, false},
        {{0, 0, 1, 0xBB, 0x44}, false}, {{0, 1, 1, 0xBA, 0x44}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPackStart(c.bytes.data()), c.pack) << int(c.bytes[3]) << " " << int(c.bytes[4]);
    EXPECT_TRUE(IsPackStart(kStreamStartPattern));
    const Bytes pattern(kStreamStartPattern, kStreamStartPattern + 8);
    EXPECT_EQ(pattern, (Bytes{0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00}));
}

TEST(ProgramStream, PacksOfBothFormsWithTheirStuffing) {
    Bytes s;
    Mpeg2Pack(s, 0);
    Mpeg2Pack(s, 7);
    Mpeg2Pack(s, 3);
    Mpeg1Pack(s);
    SystemHeader(s);
    Append(s, {0, 0, 1, 0xB9});
    struct Expected {
        UnitKind kind;
        int64_t offset, size;
        bool mpeg2;
    };
    // Stuffing belongs to its pack's size and is not counted as skipped, so each offset is the
    // previous offset plus size: 0 + 14, 14 + 21, 35 + 17, 52 + 12, 64 + 12.
    const Expected expected[] = {
        {UnitKind::Pack, 0, 14, true},          {UnitKind::Pack, 14, 21, true}, {UnitKind::Pack, 35, 17, true},
        {UnitKind::Pack, 52, 12, false},        {UnitKind::SystemHeader, 64, 12, false},
        {UnitKind::ProgramEnd, 76, 4, false},
    };
    auto units = Walk(s);
    ASSERT_EQ(units.size(), std::size(expected));
    for (size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(units[i].kind, expected[i].kind) << i;
        EXPECT_EQ(units[i].offset, expected[i].offset) << i;
        EXPECT_EQ(units[i].size, expected[i].size) << i;
        EXPECT_EQ(units[i].mpeg2, expected[i].mpeg2) << i;
        EXPECT_EQ(units[i].skipped, 0) << i;
        EXPECT_FALSE(units[i].truncated) << i;
    }
}

TEST(ProgramStream, PacketHeadersOfBothForms) {
    const Bytes payload = {0xA0, 0x11, 0x22, 0x33, 0x44};
    struct Case {
        const char* name;
        void (*build)(Bytes&, const Bytes&);
        // Counted from the start of the packet, not of the stream. The -1 of an absent time is
        // compared directly with the unit's fields.
        int64_t payloadAt, pts, dts;
        bool mpeg2;
    };
    const Case cases[] = {
        {"mpeg2 no times", [](Bytes& s, const Bytes& p) { Mpeg2Packet(s, 0xBD, -1, -1, 0, p); }, 9, -1, -1, true},
        {"mpeg2 pts", [](Bytes& s, const Bytes& p) { Mpeg2Packet(s, 0xBD, 90000, -1, 0, p); }, 14, 90000, -1, true},
        {"mpeg2 pts dts", [](Bytes& s, const Bytes& p) { Mpeg2Packet(s, 0xE0, 93003, 90000, 0, p); }, 19, 93003, 90000, true},
        {"mpeg2 stuffed header", [](Bytes& s, const Bytes& p) { Mpeg2Packet(s, 0xBD, 1234567, -1, 9, p); }, 23, 1234567, -1, true},
        {"mpeg2 33-bit pts", [](Bytes& s, const Bytes& p) { Mpeg2Packet(s, 0xC0, 0x1FFFFFFFF, -1, 0, p); }, 14, 0x1FFFFFFFF, -1, true},
        {"mpeg1 plain", [](Bytes& s, const Bytes& p) { Mpeg1Packet(s, 0xC0, 0, false, -1, -1, p); }, 7, -1, -1, false},
        {"mpeg1 pts", [](Bytes& s, const Bytes& p) { Mpeg1Packet(s, 0xC0, 0, false, 4500, -1, p); }, 11, 4500, -1, false},
        {"mpeg1 stuffing buffer pts dts",
         [](Bytes& s, const Bytes& p) { Mpeg1Packet(s, 0xE0, 5, true, 7200, 3600, p); }, 23, 7200, 3600, false},
        {"mpeg1 most stuffing", [](Bytes& s, const Bytes& p) { Mpeg1Packet(s, 0xBD, 16, true, 1, -1, p); }, 29, 1, -1, false},
        {"padding", [](Bytes& s, const Bytes& p) {
             Append(s, {0, 0, 1, 0xBE, 0, static_cast<uint8_t>(p.size())});
             s.insert(s.end(), p.begin(), p.end());
         }, 6, -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes s;
        // This pack takes 16 bytes, hence the offsets below. It is MPEG-2 even before the MPEG-1
        // packets, so their form has to come from their own headers.
        Mpeg2Pack(s, 2);
        c.build(s, payload);
        auto units = Walk(s);
        ASSERT_EQ(units.size(), 2u);
        const Unit& u = units[1];
        EXPECT_EQ(u.kind, UnitKind::Packet);
        EXPECT_EQ(u.offset, 16);
        EXPECT_EQ(u.size, static_cast<int64_t>(s.size()) - 16);
        EXPECT_EQ(u.payloadOffset, 16 + c.payloadAt);
        EXPECT_EQ(u.payloadSize, 5);
        EXPECT_EQ(s[static_cast<size_t>(u.payloadOffset)], 0xA0);
        EXPECT_EQ(u.pts, c.pts);
        EXPECT_EQ(u.dts, c.dts);
        EXPECT_EQ(u.mpeg2, c.mpeg2);
    }
}

TEST(ProgramStream, GarbageIsSkippedToTheNextStartCode) {
    // The first pack ends at 14 and seven bytes of garbage put the packet at 21. That garbage ends
    // in zeros that run into the packet's own 00 00 01, so the search must settle on the last two
    // zeros before the 1. The 5000 zeros do the same before the final pack.
    Bytes s;
    Mpeg2Pack(s, 0);
    Append(s, {0x12, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00});  // a picture start code is no unit
    Mpeg2Packet(s, 0xE0, 900, -1, 0, {1, 2, 3});
    Append(s, {0, 0, 1, 0xBA, 0x80, 0, 0});  // a pack start code with no pack header behind it
    Bytes filler(5000, 0x00);                // longer than one search chunk
    s.insert(s.end(), filler.begin(), filler.end());
    Mpeg1Pack(s);
    auto units = Walk(s);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[1].offset, 21);
    EXPECT_EQ(units[1].skipped, 7);
    EXPECT_EQ(units[1].pts, 900);
    EXPECT_EQ(units[2].kind, UnitKind::Pack);
    EXPECT_FALSE(units[2].mpeg2);
    EXPECT_EQ(units[2].offset, static_cast<int64_t>(s.size()) - 12);
    EXPECT_EQ(units[2].skipped, 7 + 5000);
}

TEST(ProgramStream, TruncationEndsTheWalkWithTheUnitMarked) {
    Bytes whole;
    Mpeg2Pack(whole, 0);
    Mpeg2Packet(whole, 0xBD, 3000, -1, 0, Bytes(100, 0xA0));
    // Every cut inside the packet gives the pack, then the packet marked truncated, then nothing.
    for (size_t cut = 14 + 4; cut < whole.size(); ++cut) {
        Bytes part(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut));
        auto units = Walk(part);
        ASSERT_EQ(units.size(), 2u) << cut;
        EXPECT_TRUE(units[1].truncated) << cut;
        // The PTS ends 9 + 5 = 14 bytes into the packet, at 28 in the stream. A cut at 27 leaves
        // four of its five bytes, and no time may be reported from them.
        EXPECT_EQ(units[1].pts, cut >= 14 + 14 ? 3000 : kNoTimeStamp) << cut;
    }
    // Fewer than four bytes after the pack start no unit.
    Bytes tail(whole.begin(), whole.begin() + 17);
    EXPECT_EQ(Walk(tail).size(), 1u);
    EXPECT_TRUE(Walk(Bytes{}).empty());
}

TEST(ProgramStream, AHeaderLongerThanItsPacketGivesNoPayload) {
    Bytes s;
    // Length 8, header length byte 40: the header would run past the packet.
    Append(s, {0, 0, 1, 0xBD, 0, 8, 0x81, 0x80, 40});
    TimeStamp(s, 2, 5);
    Mpeg2Pack(s, 0);
    auto units = Walk(s);
    ASSERT_EQ(units.size(), 2u);
    // The size still follows the length field, 6 + 8 = 14, which lets the walk land exactly on the
    // next pack. The PTS bytes are present, but the header is rejected as a whole, so no time is
    // taken from them.
    EXPECT_EQ(units[0].size, 14);
    EXPECT_EQ(units[0].payloadSize, 0);
    EXPECT_EQ(units[0].pts, kNoTimeStamp);
    EXPECT_EQ(units[1].kind, UnitKind::Pack);
}

TEST(ProgramStream, HeadHoldsTheUnitsFirstBytes) {
    Bytes s;
    Mpeg2Packet(s, 0xBD, 3000, -1, 0, Bytes(100, 0x5A));
    std::vector<Bytes> heads;
    auto units = Walk(s, &heads);
    ASSERT_EQ(units.size(), 1u);
    // The packet's 114 bytes are more than the head can hold, so the head must be filled
    // completely.
    ASSERT_EQ(heads[0].size(), ProgramStreamWalker::kHeadBytes);
    EXPECT_TRUE(std::equal(heads[0].begin(), heads[0].end(), s.begin()));
}

TEST(ProgramStream, AFailedReadEndsTheWalk) {
    // The reader fails at once although 1000 bytes are announced, so ReadFailed must tell this
    // apart from an ordinary end.
    ProgramStreamWalker walker([](int64_t, uint8_t*, size_t) -> int64_t { return -1; }, 1000);
    Unit unit;
    EXPECT_FALSE(walker.Next(unit));
    EXPECT_TRUE(walker.ReadFailed());
}

}  // namespace
}  // namespace media::mpeg
