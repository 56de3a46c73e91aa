#pragma once
// A job host for the benchmarks: no window, the sector range fixed, every message answered Ok.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>

#include "reelhound/core/job_host.h"

namespace reelhound::bench {

class QuietHost : public JobHost {
public:
    explicit QuietHost(std::string last) : last_(std::move(last)) {}
    std::string FirstSectorText() override { return "0"; }
    std::string LastSectorText() override { return last_; }
    void SetLastSectorText(const std::string& text) override { last_ = text; }
    std::string DestinationPathText() override { return ""; }
    bool DetectSectorsChecked() override { return false; }
    bool FullSectorsSelected() override { return false; }
    void SetCaption(const std::string& text) override { benchmark::DoNotOptimize(text.data()); }
    void SetBusy(bool) override {}
    void Yield() override { ++yields; }
    MessageAnswer ShowMessage(const std::string&, const std::string&, MessageButtons, MessageIcon) override {
        return MessageAnswer::Ok;
    }
    int64_t yields = 0;

private:
    std::string last_;
};

}  // namespace reelhound::bench
