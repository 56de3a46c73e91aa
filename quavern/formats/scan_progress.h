#pragma once
// Progress of a container scan: only rising whole percentages reach the progress window.

#include <algorithm>
#include <cstdint>

#include "quavern/formats/user_services.h"

namespace quavern {

class ScanProgress {
public:
    ScanProgress(UserServices& services, int64_t total) : services_(services), total_(total) {}
    void Report(int64_t position) {
        if (total_ <= 0) return;
        int percent = static_cast<int>(std::min(100.0, static_cast<double>(position) / static_cast<double>(total_) * 100.0));
        if (percent > last_) {
            services_.SetProgress(percent);
            last_ = percent;
        }
    }

private:
    UserServices& services_;
    int64_t total_;
    int last_ = 0;
};

}  // namespace quavern
