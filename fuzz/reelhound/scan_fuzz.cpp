// Arbitrary sectors through both scan machines, driven as the search job drives them (the
// previous sector read again when a failed match began there): events, reads and the final
// state must be the same. Discs come either from the input repeated, or from the input read as
// tokens that lay down what MPEG data is made of (start codes, pattern pieces, runs of 00 and FF)
// at chosen distances from the sector boundaries. seed_scan_corpus.sh seeds a corpus with slices
// of real program streams.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "reelhound/core/scan_machine.h"

namespace {

struct Recorder : reelhound::ScanListener {
    void OnScanEvent(const reelhound::ScanEvent& e) override {
        trace.push_back(static_cast<int64_t>(e.kind));
        trace.push_back(e.mark.sector);
        trace.push_back(e.mark.offset);
        trace.push_back(e.streamLength);
    }
    std::vector<int64_t> trace;
};

using ScanFunction = reelhound::ScanOutcome (*)(reelhound::SearchKind, reelhound::ScanState&, const uint8_t*, int32_t,
                                                int32_t, reelhound::ScanListener&);

std::vector<int64_t> Drive(ScanFunction scan, reelhound::SearchKind method, const std::vector<uint8_t>& disc,
                           int32_t sectors, reelhound::ScanState& state) {
    Recorder recorder;
    std::vector<uint8_t> buffer(2048);
    for (int32_t current = 0; current < sectors; ++current) {
        std::memcpy(buffer.data(), disc.data() + static_cast<size_t>(current) * 2048, 2048);
        recorder.trace.push_back(-1 - current);  // the read
        int32_t start = 0;
        for (;;) {
            reelhound::ScanOutcome outcome = scan(method, state, buffer.data(), current, start, recorder);
            if (!outcome.resumeInPreviousSector) break;
            if (current == 0 || outcome.resumeOffset < 1 || outcome.resumeOffset > 2048) std::abort();
            --current;
            std::memcpy(buffer.data(), disc.data() + static_cast<size_t>(current) * 2048, 2048);
            recorder.trace.push_back(-1 - current);
            start = outcome.resumeOffset;
        }
    }
    recorder.trace.push_back(state.state);
    recorder.trace.push_back(state.streamLength);
    return recorder.trace;
}

// Token discs stop growing here: enough sectors for streams that span several boundaries and
// re-reads, while each input stays quick for the byte-at-a-time reference machine.
constexpr size_t kMaxTokenSectors = 16;

// Token mode: each byte is one token (low 3 bits the kind, the rest its argument).
std::vector<uint8_t> TokenDisc(const uint8_t* data, size_t size, uint8_t fill) {
    std::vector<uint8_t> disc;
    auto next = [&](size_t& i) -> uint8_t { return i + 1 < size ? data[++i] : 0x00; };
    for (size_t i = 0; i < size && disc.size() < kMaxTokenSectors * 2048; ++i) {
        const uint8_t arg = data[i] >> 3;
        switch (data[i] & 7) {
            case 0: {  // a start code: 00 00 01 and any id (BA pack, B9 end, E0 video, ...)
                const uint8_t id = next(i);
                disc.insert(disc.end(), {0x00, 0x00, 0x01, id});
                break;
            }
            case 1:  // the start pattern up to some byte
                disc.insert(disc.end(), reelhound::kStartPattern, reelhound::kStartPattern + 1 + arg % 8);
                break;
            case 2:  // the end pattern from some byte
                disc.insert(disc.end(), reelhound::kEndPattern + arg % 8, reelhound::kEndPattern + 8);
                break;
            case 3: disc.insert(disc.end(), arg + 1u, uint8_t{0x00}); break;
            case 4: disc.insert(disc.end(), arg + 1u, uint8_t{0xFF}); break;
            case 5: disc.push_back(next(i)); break;
            case 6: {  // filler up to a few bytes before the next sector boundary
                const uint8_t byte = next(i);
                const size_t boundary = (disc.size() / 2048 + 1) * 2048 - arg % 16;
                if (boundary > disc.size()) disc.resize(boundary, byte);
                break;
            }
            case 7: {  // a run of one byte, as payload
                const uint8_t byte = next(i);
                disc.insert(disc.end(), arg + 1u, byte);
                break;
            }
        }
    }
    size_t sectors = disc.size() / 2048 + 1;
    if (sectors < 3) sectors = 3;
    disc.resize(sectors * 2048, fill);
    return disc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    reelhound::SearchKind method = (data[0] & 1) ? reelhound::SearchKind::AnyPackStartCode : reelhound::SearchKind::WholeStartPattern;
    std::vector<uint8_t> disc;
    if (data[0] & 2) {
        disc = TokenDisc(data + 1, size - 1, (data[0] & 4) ? 0x00 : 0xFF);
    } else {
        // Short inputs are spread over whole sectors by repeating them, so patterns meet the boundaries.
        size_t count = 1 + (size - 1) / 2048;
        if (count < 3) count = 3;
        disc.resize(count * 2048);
        for (size_t i = 0; i < disc.size(); ++i) disc[i] = data[1 + (i + data[0]) % (size - 1)];
    }
    const size_t sectors = disc.size() / 2048;
    reelhound::ScanState reference, fast;
    std::vector<int64_t> a = Drive(reelhound::ScanSectorReference, method, disc, static_cast<int32_t>(sectors), reference);
    std::vector<int64_t> b = Drive(reelhound::ScanSectorFast, method, disc, static_cast<int32_t>(sectors), fast);
    if (a != b) std::abort();
    return 0;
}
