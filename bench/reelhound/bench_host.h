#pragma once
// Job events for the benchmarks: no window, every message answered Ok; and the bounds they search.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "reelhound/core/job_events.h"
#include "reelhound/core/job_requests.h"

namespace reelhound::bench {

class QuietHost : public JobEvents {
public:
    void SetCaption(const std::string& text) override { benchmark::DoNotOptimize(text.data()); }
    void SetBusy(bool) override {}
    void Yield() override { ++yields; }
    MessageAnswer ShowMessage(const std::string&, const std::string&, MessageButtons, MessageIcon) override {
        return MessageAnswer::Ok;
    }
    int64_t yields = 0;
};

// Sectors 0 up to last.
inline SectorBounds BenchBounds(int64_t last) {
    SectorBounds bounds;
    bounds.first = 0;
    bounds.lastFromVolume = false;
    bounds.last = static_cast<int32_t>(last);
    return bounds;
}

}  // namespace reelhound::bench
