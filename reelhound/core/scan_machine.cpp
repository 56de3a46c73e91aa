#include "reelhound/core/scan_machine.h"

#include <cstring>

#include "reelhound/core/cdvd.h"

namespace reelhound {

namespace {

constexpr int32_t kSize = kUserDataSectorSize;

enum class StepResult { Continue, PreviousSector };

// One byte by the state tables. pos moves on, or back to just after the mark.
inline StepResult Step(SearchMethod method, ScanState& st, const uint8_t* data, int32_t sectorNumber,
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
        if (method == SearchMethod::Method1 || s < 4) {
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
        if (method == SearchMethod::Method1) {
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
        st.streamLength += method == SearchMethod::Method1 ? 7 : 3;
        listener.OnScanEvent(ScanEvent{ScanEventKind::StreamEnd, st.mark, st.streamLength});
        st.state = 0;
    } else {
        st.state = s + 1;
    }
    ++pos;
    return StepResult::Continue;
}

// In state 0 nothing happens until the pack start code 00 00 01 BA begins, or until a prefix of
// it runs to the end of the sector; every byte before that leaves state 0 with no event.
int32_t SkipInState0(const uint8_t* data, int32_t pos) {
    int32_t from = pos + 2;
    while (from < kSize) {
        const void* hit = std::memchr(data + from, 0x01, static_cast<size_t>(kSize - from));
        if (hit == nullptr) break;
        int32_t q = static_cast<int32_t>(static_cast<const uint8_t*>(hit) - data);
        int32_t p = q - 2;
        if (data[p] == 0x00 && data[p + 1] == 0x00 && (q + 1 == kSize || data[q + 1] == 0xBA)) return p;
        from = q + 1;
    }
    int32_t tail = pos > kSize - 2 ? pos : kSize - 2;
    if (tail == kSize - 2 && data[kSize - 2] == 0x00 && data[kSize - 1] == 0x00) return kSize - 2;
    if (tail <= kSize - 1 && data[kSize - 1] == 0x00) return kSize - 1;
    return kSize;
}

}  // namespace

ScanOutcome ScanSectorReference(SearchMethod method, ScanState& state, const uint8_t* sector,
                                int32_t sectorNumber, int32_t start, ScanListener& listener) {
    int32_t pos = start;
    while (pos < kSize) {
        if (Step(method, state, sector, sectorNumber, pos, listener) == StepResult::PreviousSector) {
            return ScanOutcome{true, state.mark.offset + 1};
        }
    }
    return ScanOutcome{};
}

ScanOutcome ScanSectorFast(SearchMethod method, ScanState& state, const uint8_t* sector,
                           int32_t sectorNumber, int32_t start, ScanListener& listener) {
    const uint8_t endByte = method == SearchMethod::Method1 ? kEndPattern[0] : kEndPattern[4];
    int32_t pos = start;
    while (pos < kSize) {
        if (state.state == 0) {
            pos = SkipInState0(sector, pos);
            if (pos >= kSize) break;
        } else if (state.state == 8) {
            // Every byte before the first end-pattern byte only counts towards the length.
            const void* hit = std::memchr(sector + pos, endByte, static_cast<size_t>(kSize - pos));
            int32_t next = hit == nullptr ? kSize : static_cast<int32_t>(static_cast<const uint8_t*>(hit) - sector);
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
