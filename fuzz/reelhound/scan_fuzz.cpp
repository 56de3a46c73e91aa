// Arbitrary sectors through both scan machines, driven as the search job drives them (the
// previous sector read again when a failed match began there): events, reads and the final
// state must be the same.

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

using ScanFunction = reelhound::ScanOutcome (*)(reelhound::SearchMethod, reelhound::ScanState&, const uint8_t*, int32_t,
                                                int32_t, reelhound::ScanListener&);

std::vector<int64_t> Drive(ScanFunction scan, reelhound::SearchMethod method, const std::vector<uint8_t>& disc,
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    reelhound::SearchMethod method = (data[0] & 1) ? reelhound::SearchMethod::Method2 : reelhound::SearchMethod::Method1;
    // Short inputs are spread over whole sectors by repeating them, so patterns meet the boundaries.
    size_t sectors = 1 + (size - 1) / 2048;
    if (sectors < 3) sectors = 3;
    std::vector<uint8_t> disc(sectors * 2048);
    for (size_t i = 0; i < disc.size(); ++i) disc[i] = data[1 + (i + data[0]) % (size - 1)];
    reelhound::ScanState reference, fast;
    std::vector<int64_t> a = Drive(reelhound::ScanSectorReference, method, disc, static_cast<int32_t>(sectors), reference);
    std::vector<int64_t> b = Drive(reelhound::ScanSectorFast, method, disc, static_cast<int32_t>(sectors), fast);
    if (a != b) std::abort();
    return 0;
}
