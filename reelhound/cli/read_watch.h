#pragma once
// The jobs do not look at a read's result (a plugin's reads never said much); the command line
// counts the failed ones so an image that shrank or broke during a job does not pass for a good copy.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "reelhound/core/cdvd.h"

namespace reelhound::cli {

class ReadWatch : public Cdvd {
public:
    explicit ReadWatch(Cdvd& inner) : inner_(inner) {}
    // reason: the image's own words for a failed read, asked right after the first one.
    ReadWatch(Cdvd& inner, std::function<std::string()> reason) : inner_(inner), reason_(std::move(reason)) {}
    int32_t Open() override { return inner_.Open(); }
    void Close() override { inner_.Close(); }
    int32_t GetType() override { return inner_.GetType(); }
    int32_t GetTrackCount(CdvdTrackCount& count) override { return inner_.GetTrackCount(count); }
    int32_t GetTrack(uint8_t track, CdvdTrackRecord& record) override { return inner_.GetTrack(track, record); }
    int32_t ReadTrack(uint32_t sector, int32_t mode) override {
        int32_t result = inner_.ReadTrack(sector, mode);
        if (result != 0) {
            if (failedReads_ == 0) {
                firstFailedSector_ = sector;
                if (reason_) firstReason_ = reason_();
            }
            ++failedReads_;
        }
        return result;
    }
    const uint8_t* GetBuffer() override { return inner_.GetBuffer(); }
    bool BufferGiven() override { return inner_.BufferGiven(); }
    int64_t KnownSectorCount() override { return inner_.KnownSectorCount(); }

    int64_t FailedReads() const { return failedReads_; }
    uint32_t FirstFailedSector() const { return firstFailedSector_; }
    // " (the image's reason)", or empty when it gave none.
    std::string FirstFailureReason() const { return firstReason_.empty() ? std::string() : " (" + firstReason_ + ")"; }

private:
    Cdvd& inner_;
    int64_t failedReads_ = 0;
    uint32_t firstFailedSector_ = 0;
    std::function<std::string()> reason_;
    std::string firstReason_;
};

}  // namespace reelhound::cli
