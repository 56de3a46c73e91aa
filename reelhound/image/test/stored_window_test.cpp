// A decoder's window onto the stored bytes: consecutive reads come from one file read, anything
// outside the window is read again, and nothing past the file's end or from a failed read is
// handed out.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "reelhound/image/stored_window.h"

namespace reelhound {
namespace {

struct CountingFile {
    std::vector<uint8_t> bytes;
    std::vector<std::pair<uint64_t, size_t>> reads;
    bool failing = false;

    explicit CountingFile(size_t size) : bytes(size) {
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + i / 256);
    }
    StoredWindow::ReadFunction Reader() {
        return [this](uint64_t offset, uint8_t* out, size_t size) {
            reads.emplace_back(offset, size);
            if (failing || offset + size > bytes.size()) return false;
            std::memcpy(out, bytes.data() + offset, size);
            return true;
        };
    }
    bool Holds(const uint8_t* got, uint64_t offset, size_t size) const {
        return got && std::memcmp(got, bytes.data() + offset, size) == 0;
    }
};

TEST(StoredWindow, ReadsAheadOnceAndAgainOnlyOutsideTheWindow) {
    CountingFile file(10000);
    StoredWindow window(file.Reader(), file.bytes.size(), 1000);
    struct Step {
        uint64_t offset;
        size_t size;
        size_t readsAfter;  // file reads made so far
    };
    const Step steps[] = {
        {100, 300, 1},    // reads 100-1099
        {400, 500, 1},    // inside
        {900, 200, 1},    // ends exactly at the window's end
        {1000, 200, 2},   // runs past it: 1000-1999
        {50, 10, 3},      // back before the window
        {60, 2500, 4},    // larger than the window: read whole
        {9500, 500, 5},   // the last bytes: the read stops at the file's end
        {9990, 10, 5},
    };
    for (const Step& step : steps) {
        const uint8_t* got = window.Bytes(step.offset, step.size);
        EXPECT_TRUE(file.Holds(got, step.offset, step.size)) << step.offset;
        EXPECT_EQ(file.reads.size(), step.readsAfter) << step.offset;
    }
    for (const auto& [offset, size] : file.reads) EXPECT_LE(offset + size, file.bytes.size());
    EXPECT_EQ(file.reads[0], std::make_pair(uint64_t{100}, size_t{1000}));
    EXPECT_EQ(file.reads[3], std::make_pair(uint64_t{60}, size_t{2500}));
}

TEST(StoredWindow, NothingPastTheEndOrFromAFailedRead) {
    CountingFile file(4000);
    StoredWindow window(file.Reader(), file.bytes.size(), 1000);
    EXPECT_EQ(window.Bytes(3990, 20), nullptr);
    EXPECT_EQ(window.Bytes(5000, 1), nullptr);
    EXPECT_EQ(window.Bytes(UINT64_MAX - 2, 8), nullptr);
    EXPECT_TRUE(file.reads.empty());

    ASSERT_TRUE(window.Bytes(0, 10));
    file.failing = true;
    EXPECT_EQ(window.Bytes(2000, 10), nullptr);
    // The failed read left no window behind: what was read before is read again.
    EXPECT_EQ(window.Bytes(0, 10), nullptr);
    file.failing = false;
    EXPECT_TRUE(file.Holds(window.Bytes(2000, 10), 2000, 10));
}

}  // namespace
}  // namespace reelhound
