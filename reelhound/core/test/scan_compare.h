#pragma once
// One search job run with the byte-at-a-time machine and with the skipping one over the same disc:
// what the job did (log, reads, rows) must not tell them apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "reelhound/core/jobs.h"
#include "reelhound/core/scan_machine.h"
#include "reelhound/core/stream_list.h"
#include "reelhound/core/test/fakes.h"

namespace reelhound::test {

struct JobTrace {
    std::vector<std::string> log;
    std::vector<uint32_t> reads;
    std::vector<std::string> rows;  // key and length
};

// The search of the given kind over sectors 0 to last, as any front end asks for it.
inline SearchResult SearchSectors(Rig& rig, SearchKind method, int32_t last) {
    SectorBounds bounds;
    bounds.first = 0;
    bounds.lastFromVolume = false;
    bounds.last = last;
    return method == SearchKind::WholeStartPattern ? SearchForStartPattern(rig.session, bounds, rig.events)
                                                   : SearchForPackStartCodes(rig.session, bounds, rig.events);
}

// bytes from user-data byte 0 on; the rest of the sectors hold fill.
inline JobTrace RunSearchJob(const std::vector<uint8_t>& bytes, uint32_t sectors, uint8_t fill, SearchKind method,
                             bool reference) {
    Rig rig(sectors, fill);
    rig.cdvd.Put(0, bytes);
    rig.session.referenceScan = reference;
    const SearchResult result = SearchSectors(rig, method, static_cast<int32_t>(sectors));
    JobTrace trace{rig.log.Messages(), rig.cdvd.reads, {}};
    for (const FoundStream& stream : result.streams) {
        trace.rows.push_back(StreamRowKey(stream.sector, stream.offset) + "," +
                             (stream.length ? std::to_string(*stream.length) : std::string("open")));
    }
    return trace;
}

// The reference's trace, after checking that the skipping machine leaves the same one.
inline JobTrace ExpectSameJobs(const std::vector<uint8_t>& bytes, uint32_t sectors, uint8_t fill,
                               SearchKind method) {
    JobTrace reference = RunSearchJob(bytes, sectors, fill, method, true);
    JobTrace fast = RunSearchJob(bytes, sectors, fill, method, false);
    EXPECT_EQ(fast.log, reference.log);
    EXPECT_EQ(fast.reads, reference.reads);
    EXPECT_EQ(fast.rows, reference.rows);
    return reference;
}

// The rows the state tables give, found another way: a plain search of the whole disc as one byte
// string, blind to sectors. Each stream starts at the first start pattern (method 2: a pack start
// code followed by an MPEG-1 or MPEG-2 pack byte) and ends at the first end pattern after its 8
// start bytes. A stream left open counts up to the first byte of an end pattern cut off by the
// disc's end, that byte included.
inline std::vector<std::string> ModelRows(const std::vector<uint8_t>& disc, SearchKind method) {
    const bool one = method == SearchKind::WholeStartPattern;
    const std::vector<uint8_t> start = one ? kStart : std::vector<uint8_t>(kStart.begin(), kStart.begin() + 4);
    const std::vector<uint8_t> end = one ? kEnd : std::vector<uint8_t>(kEnd.begin() + 4, kEnd.end());
    const auto size = static_cast<int64_t>(disc.size());
    std::vector<std::string> rows;
    int64_t from = 0;
    for (;;) {
        int64_t a = from;
        for (;; ++a) {
            a = std::search(disc.begin() + a, disc.end(), start.begin(), start.end()) - disc.begin();
            if (a + 8 > size) return rows;
            if (one) break;
            const uint8_t pack = disc[static_cast<size_t>(a + 4)];
            if ((pack & 0xC0) == 0x40 || (pack & 0xF0) == 0x20) break;
        }
        const std::string key = "S" + std::to_string(a / 2048) + "_" + std::to_string(a % 2048);
        const int64_t e = std::search(disc.begin() + a + 8, disc.end(), end.begin(), end.end()) - disc.begin();
        if (e < size) {
            rows.push_back(key + "," + std::to_string(e + static_cast<int64_t>(end.size()) - a));
            from = e + static_cast<int64_t>(end.size());
            continue;
        }
        int64_t length = size - a;
        for (int64_t p = std::max(a + 8, size - static_cast<int64_t>(end.size()) + 1); p < size; ++p) {
            if (std::equal(disc.begin() + p, disc.end(), end.begin())) {
                length = p - a + 1;
                break;
            }
        }
        rows.push_back(key + "," + std::to_string(length));
        return rows;
    }
}

// The whole disc as the fakes hold it: bytes, then fill up to the last sector.
inline std::vector<uint8_t> WholeDisc(std::vector<uint8_t> bytes, uint32_t sectors, uint8_t fill) {
    bytes.resize(static_cast<size_t>(sectors) * 2048, fill);
    return bytes;
}

}  // namespace reelhound::test
