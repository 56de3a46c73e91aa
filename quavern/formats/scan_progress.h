#pragma once
// Progress of a container scan: only rising whole percentages reach the observer.

#include <algorithm>
#include <cstdint>

#include "quavern/formats/read_status.h"

namespace quavern {

class ScanProgress {
public:
    ScanProgress(const ScanObserver& observer, int64_t total) : observer_(observer), total_(total) {}
    void Report(int64_t position) {
        if (total_ <= 0 || !observer_.progress) return;
        int percent = static_cast<int>(std::min(100.0, static_cast<double>(position) / static_cast<double>(total_) * 100.0));
        if (percent > last_) {
            observer_.progress(percent);
            last_ = percent;
        }
    }

private:
    const ScanObserver& observer_;
    int64_t total_;
    int last_ = 0;
};

}  // namespace quavern
