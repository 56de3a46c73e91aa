#include "reelhound/core/scan_machine.h"

#include <cstring>
#include <type_traits>

#include "reelhound/core/cdvd.h"

namespace reelhound {

namespace {

constexpr int32_t kSize = kUserDataSectorSize;

enum class StepResult { Continue, PreviousSector };

// One byte by the state tables. pos moves on, or back to just after the mark.
inline StepResult Step(SearchKind method, ScanState& st, const uint8_t* data, int32_t sectorNumber,
                       int32_t& pos, ScanListener& listener) {
    const uint8_t b = data[pos];
    const int32_t s = st.state;
    auto resume = [&](int32_t state) {
        st.state = state;
        if (st.mark.sector == sectorNumber) {
            pos = st.mark.offset + 1;
            return StepResult::Continue;
        }
        return StepResult::PreviousSector;
    };
    auto found = [&]() {
        listener.OnScanEvent(ScanEvent{ScanEventKind::StreamFound, st.mark, 0});
        st.streamLength = 8;
        st.state = 8;
        ++pos;
    };

    if (s == 0) {
        if (b == kStartPattern[0]) {
            st.mark = ScanMark{sectorNumber, pos};
            st.state = 1;
        }
        ++pos;
        return StepResult::Continue;
    }
    if (s < 8) {
        if (method == SearchKind::WholeStartPattern || s < 4) {
            if (b != kStartPattern[s]) return resume(0);
            if (s == 7) {
                found();
            } else {
                st.state = s + 1;
                ++pos;
            }
            return StepResult::Continue;
        }
        if (s == 4) {
            // The first bits of the pack header: 01 for MPEG-2, 0010 for MPEG-1.
            if ((b & 0xC0) == 0x40) {
                listener.OnScanEvent(ScanEvent{ScanEventKind::PossibleMpeg2, st.mark, 0});
            } else if ((b & 0xF0) == 0x20) {
                listener.OnScanEvent(ScanEvent{ScanEventKind::PossibleMpeg1, st.mark, 0});
            } else {
                listener.OnScanEvent(ScanEvent{ScanEventKind::InvalidMpeg1, st.mark, 0});
                return resume(0);
            }
            st.state = 5;
            ++pos;
            return StepResult::Continue;
        }
        if (s == 7) {
            found();
        } else {
            st.state = s + 1;
            ++pos;
        }
        return StepResult::Continue;
    }
    if (s == 8) {
        ++st.streamLength;
        if (method == SearchKind::WholeStartPattern) {
            if (b == kEndPattern[0]) {
                st.mark = ScanMark{sectorNumber, pos};
                st.state = 9;
            }
        } else if (b == kEndPattern[4]) {
            st.mark = ScanMark{sectorNumber, pos};
            st.state = 13;
        }
        ++pos;
        return StepResult::Continue;
    }
    if (b != kEndPattern[s - 8]) return resume(8);
    if (s == 15) {
        st.streamLength += method == SearchKind::WholeStartPattern ? 7 : 3;
        listener.OnScanEvent(ScanEvent{ScanEventKind::StreamEnd, st.mark, st.streamLength});
        st.state = 0;
    } else {
        st.state = s + 1;
    }
    ++pos;
    return StepResult::Continue;
}

template <int Length>
bool WholePatternAt(const uint8_t* at, const uint8_t* pattern) {
    using Word = std::conditional_t<Length == 8, uint64_t, uint32_t>;
    static_assert(sizeof(Word) == Length);
    Word a, b;
    std::memcpy(&a, at, Length);
    std::memcpy(&b, pattern, Length);
    return a == b;
}

// What a state that only waits for a pattern (0 and 8) can skip to. Until a pattern begins, such
// a state meets no event and, in state 8, only counts bytes; the resume after a failed match makes
// the byte-at-a-time machine a naive search, so the first byte it stops at for good is the first
// position where the whole pattern lies in the sector or a prefix of it runs to the sector's end.
// Anchor: the pattern byte memchr looks for, a rare one in MPEG data (BA, B9) so stops are few.
template <int Length, int Anchor>
int32_t SkipTo(const uint8_t* pattern, const uint8_t* data, int32_t pos) {
    // Whole patterns first: they all start before any prefix that is cut by the sector's end.
    constexpr int32_t lastAnchor = kSize - Length + Anchor;
    int32_t q = pos + Anchor;
    while (q <= lastAnchor) {
        const void* hit = std::memchr(data + q, pattern[Anchor], static_cast<size_t>(lastAnchor + 1 - q));
        if (hit == nullptr) break;
        q = static_cast<int32_t>(static_cast<const uint8_t*>(hit) - data);
        if (WholePatternAt<Length>(data + q - Anchor, pattern)) return q - Anchor;
        ++q;
    }
    int32_t p = kSize - Length + 1;
    if (p < pos) p = pos;
    for (; p < kSize; ++p) {
        if (data[p] == pattern[0] && std::memcmp(data + p, pattern, static_cast<size_t>(kSize - p)) == 0) return p;
    }
    return kSize;
}

// Method 1 waits for the whole start pattern; method 2 only for the pack start code (the byte after
// it is judged by the state tables, with its events).
int32_t SkipToStart(SearchKind method, const uint8_t* data, int32_t pos) {
    return method == SearchKind::WholeStartPattern ? SkipTo<8, 3>(kStartPattern, data, pos)
                                           : SkipTo<4, 3>(kStartPattern, data, pos);
}

int32_t SkipToEnd(SearchKind method, const uint8_t* data, int32_t pos) {
    return method == SearchKind::WholeStartPattern ? SkipTo<8, 7>(kEndPattern, data, pos)
                                           : SkipTo<4, 3>(kEndPattern + 4, data, pos);
}

}  // namespace

ScanOutcome ScanSectorReference(SearchKind method, ScanState& state, const uint8_t* sector,
                                int32_t sectorNumber, int32_t start, ScanListener& listener) {
    int32_t pos = start;
    while (pos < kSize) {
        if (Step(method, state, sector, sectorNumber, pos, listener) == StepResult::PreviousSector) {
            return ScanOutcome{true, state.mark.offset + 1};
        }
    }
    return ScanOutcome{};
}

ScanOutcome ScanSectorFast(SearchKind method, ScanState& state, const uint8_t* sector,
                           int32_t sectorNumber, int32_t start, ScanListener& listener) {
    int32_t pos = start;
    while (pos < kSize) {
        if (state.state == 0) {
            pos = SkipToStart(method, sector, pos);
            if (pos >= kSize) break;
        } else if (state.state == 8) {
            // The skipped bytes are each examined once in state 8: they only count.
            const int32_t next = SkipToEnd(method, sector, pos);
            state.streamLength += next - pos;
            pos = next;
            if (pos >= kSize) break;
        }
        if (Step(method, state, sector, sectorNumber, pos, listener) == StepResult::PreviousSector) {
            return ScanOutcome{true, state.mark.offset + 1};
        }
    }
    return ScanOutcome{};
}

}  // namespace reelhound
