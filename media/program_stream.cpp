/*
 * Walks a program stream unit by unit through a caller's read function or a memory block. Next
 * reads up to kHeadBytes at pos_, lets FindStartCode move on when no unit starts there, sizes the
 * unit from its header and leaves pos_ just behind it. ParsePacketHeader then finds a packet's
 * payload and time stamps in the same bytes. Once done_ is set, by the end, a failed read or a
 * truncated unit, the walk stays over.
 */
#include "media/program_stream.h"

#include <algorithm>
#include <cstring>

namespace media::mpeg {

namespace {

constexpr size_t kScanChunk = 4096;
constexpr int kMpeg1MaxStuffing = 16;

// Codes below 0xB9 belong to the video data inside packets, so they start no unit here.
bool StartsUnit(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] >= kProgramEnd; }

// Streams whose packets carry no PES header extension: the payload follows the length.
bool HasPlainHeader(uint8_t id) {
    return id == 0xBC || id == kPaddingStream || id == kPrivateStream2 || id == 0xF0 || id == 0xF1 || id == 0xF2 ||
           id == 0xF8 || id == 0xFF;
}

}  // namespace

int64_t ReadTimeStamp(const uint8_t* p) {
    // The 33 bits lie as 3, 8, 7, 8 and 7 bits over the five bytes. For example, 21 00 05 BF 21
    // gives 65536 + 24448 + 16 = 90000, one second.
    return (static_cast<int64_t>(p[0] & 0x0E) << 29) | (static_cast<int64_t>(p[1]) << 22) |
           (static_cast<int64_t>(p[2] & 0xFE) << 14) | (static_cast<int64_t>(p[3]) << 7) | (p[4] >> 1);
}

ProgramStreamWalker::ProgramStreamWalker(ReadAt read, int64_t streamSize)
    : read_(std::move(read)), size_(std::max<int64_t>(streamSize, 0)) {}

ProgramStreamWalker::ProgramStreamWalker(const uint8_t* data, size_t size)
    : ProgramStreamWalker(
          [data, size](int64_t offset, uint8_t* out, size_t want) -> int64_t {
              // Read passes only offsets below size_, so the subtraction cannot wrap. Only the
              // pointer is captured: the data must outlive the walker.
              size_t n = std::min(want, size - static_cast<size_t>(offset));
              std::memcpy(out, data + offset, n);
              return static_cast<int64_t>(n);
          },
          static_cast<int64_t>(size)) {}

bool ProgramStreamWalker::Read(int64_t offset, uint8_t* out, size_t size, size_t& got) {
    got = 0;
    // Reading at or past the end succeeds with got 0; false is kept for a failed read.
    if (offset >= size_) return true;
    size = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), size_ - offset));
    int64_t n = read_(offset, out, size);
    if (n < 0) {
        readFailed_ = true;
        return false;
    }
    got = static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(size)));
    return true;
}

bool ProgramStreamWalker::FindStartCode(int64_t& found) {
    scan_.resize(kScanChunk);
    for (int64_t at = pos_; at + 4 <= size_;) {
        size_t got = 0;
        // At least 4 bytes per chunk make the step of got - 3 at least 1, so the loop always
        // advances.
        if (!Read(at, scan_.data(), kScanChunk, got) || got < 4) return false;
        for (size_t i = 0; i + 4 <= got; ++i) {
            if (StartsUnit(scan_.data() + i)) {
                found = at + static_cast<int64_t>(i);
                return true;
            }
        }
        // The last three bytes may begin a start code that the next chunk completes.
        at += static_cast<int64_t>(got) - 3;
    }
    return false;
}

void ProgramStreamWalker::ParsePacketHeader(Unit& unit) const {
    const uint8_t* h = unit.head;
    const size_t n = unit.headSize;
    size_t at = 6;
    bool parsed = true;
    if (HasPlainHeader(unit.code)) {
        // Nothing between the length and the payload.
    } else if (n > 6 && (h[6] & 0xC0) == 0x80) {
        unit.mpeg2 = true;
        if (n < 9) {
            parsed = false;
        } else {
            const int flags = h[7] >> 6;
            // Flag bit 2 announces a PTS at bytes 9 to 13, and both bits a DTS at 14 to 18. A
            // stamp not wholly read stays kNoTimeStamp.
            if ((flags & 2) && n >= 14) unit.pts = ReadTimeStamp(h + 9);
            if (flags == 3 && n >= 19) unit.dts = ReadTimeStamp(h + 14);
            at = 9 + h[8];
        }
    } else {
        // MPEG-1: stuffing bytes, an optional buffer size, then the time stamps or 0x0F.
        while (at < n && h[at] == 0xFF && at < 6 + kMpeg1MaxStuffing) ++at;
        if (at < n && (h[at] & 0xC0) == 0x40) at += 2;
        if (at >= n) {
            parsed = false;
        } else if ((h[at] & 0xF0) == 0x20 && at + 5 <= n) {
            unit.pts = ReadTimeStamp(h + at);
            at += 5;
        } else if ((h[at] & 0xF0) == 0x30 && at + 10 <= n) {
            unit.pts = ReadTimeStamp(h + at);
            unit.dts = ReadTimeStamp(h + at + 5);
            at += 10;
        } else if (h[at] == 0x0F) {
            at += 1;
        } else {
            parsed = false;
        }
    }
    // The head may already hold bytes of the next unit, so the header is measured against the
    // packet's own size as well.
    if (!parsed || static_cast<int64_t>(at) > unit.size) {
        // A header that does not fit its packet gives neither times nor payload.
        unit.pts = unit.dts = kNoTimeStamp;
        unit.payloadOffset = unit.offset + std::min<int64_t>(static_cast<int64_t>(at), unit.size);
        unit.payloadSize = 0;
        return;
    }
    unit.payloadOffset = unit.offset + static_cast<int64_t>(at);
    unit.payloadSize = unit.size - static_cast<int64_t>(at);
}

bool ProgramStreamWalker::Next(Unit& unit) {
    if (done_) return false;
    const int64_t from = pos_;
    for (;;) {
        size_t got = 0;
        if (!Read(pos_, head_, kHeadBytes, got)) break;
        if (got < 4) break;
        if (!StartsUnit(head_)) {
            int64_t found = 0;
            if (!FindStartCode(found)) break;
            pos_ = found;
            if (!Read(pos_, head_, kHeadBytes, got)) break;
        }
        unit = Unit{};
        unit.code = head_[3];
        unit.offset = pos_;
        // This points into the walker's own buffer, so the next call to Next overwrites it.
        unit.head = head_;
        unit.headSize = got;
        unit.skipped = pos_ - from;
        if (unit.code == kProgramEnd) {
            unit.kind = UnitKind::ProgramEnd;
            unit.size = 4;
        } else if (unit.code == kPackHeader) {
            unit.kind = UnitKind::Pack;
            if (got >= 5 && (head_[4] & 0xC0) == 0x40) {
                unit.mpeg2 = true;
                // The low three bits of byte 13 count the stuffing bytes: 0xFA gives 2, a pack of
                // 16 bytes.
                unit.size = 14 + (got >= 14 ? (head_[13] & 7) : 0);
            } else if (got >= 5 && (head_[4] & 0xF0) == 0x20) {
                unit.size = 12;
            } else if (got >= 5) {
                // A pack start code without a pack header behind it: garbage.
                ++pos_;
                continue;
            } else {
                unit.size = 14;
            }
        } else {
            unit.kind = unit.code == kSystemHeader ? UnitKind::SystemHeader : UnitKind::Packet;
            // Length bytes 07 EC mean 2028 bytes after the first six, a unit of 2034.
            unit.size = got >= 6 ? 6 + (head_[4] << 8 | head_[5]) : 6;
            if (unit.kind == UnitKind::Packet) ParsePacketHeader(unit);
        }
        unit.truncated = unit.offset + unit.size > size_;
        pos_ = unit.offset + unit.size;
        if (unit.truncated) done_ = true;
        return true;
    }
    done_ = true;
    return false;
}

}  // namespace media::mpeg
