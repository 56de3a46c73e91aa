// The in-memory store behind the file layer, and the byte sources over files and memory.

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/byte_source.h"
#include "platform/file.h"
#include "platform/memory_files.h"
#include "platform/system.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::File;
using platform::MemoryFiles;
using platform::OpenMode;

// The pattern i * 7 modulo 256 repeats only every 256 bytes, so a read from a slightly wrong
// offset shows up as wrong values.
std::vector<uint8_t> Counting(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    return bytes;
}

TEST(MemoryFile, ReadsSeeksAndWritesLikeADiskFile) {
    // 200000 bytes are more than three buffers of 65536, so the seeks below land well outside the
    // first one.
    auto stored = MemoryFiles::Put("mem:in", Counting(200000));
    File file;
    ASSERT_TRUE(file.Open("mem:in", OpenMode::Read));
    EXPECT_EQ(file.Size(), 200000);
    uint8_t chunk[16];
    ASSERT_TRUE(file.Seek(150000));
    ASSERT_EQ(file.Read(chunk, sizeof chunk), 16);
    // chunk[3] lies at 150000 + 3, and 150003 * 7 modulo 256 is 165.
    EXPECT_EQ(chunk[3], static_cast<uint8_t>(150003 * 7));
    ASSERT_TRUE(file.Seek(199990));
    // Only 200000 - 199990 = 10 bytes are left for a request of 16; the next read finds the end
    // and gives 0.
    EXPECT_EQ(file.Read(chunk, sizeof chunk), 10);
    EXPECT_EQ(file.Read(chunk, sizeof chunk), 0);
    EXPECT_FALSE(file.Seek(-1));
    EXPECT_EQ(file.LastError(), static_cast<uint32_t>(EINVAL));
    file.Close();

    File out;
    ASSERT_TRUE(out.Open("mem:out", OpenMode::CreateWrite));
    ASSERT_TRUE(out.Write("abc", 3));
    // The seek sends "abc" to the store first, so the X then overwrites the b and the length stays
    // 3.
    ASSERT_TRUE(out.Seek(1));
    ASSERT_TRUE(out.Write("X", 1));
    // Close() carries the buffered X to the store; before it the stored bytes would still be
    // "abc".
    ASSERT_TRUE(out.Close());
    auto written = MemoryFiles::Find("mem:out");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(std::string(written->bytes.begin(), written->bytes.end()), "aXc");
    // The store lives as long as the process, so each test takes its own names out again.
    MemoryFiles::Remove("mem:in");
    MemoryFiles::Remove("mem:out");
}

TEST(MemoryFile, MissingFileAndFullDiskFailWithTheSystemsCodes) {
    File file;
    EXPECT_FALSE(file.Open("mem:nothing", OpenMode::Read));
    EXPECT_EQ(file.LastError(), static_cast<uint32_t>(ENOENT));

    auto small = MemoryFiles::Put("mem:small");
    // Put leaves a file unlimited, so the capacity is set through the returned pointer.
    small->capacity = 100000;
    ASSERT_TRUE(file.Open("mem:small", OpenMode::ReadWrite));
    // A block of 70000 is larger than the file's buffer and goes straight to the store: the first
    // fits under 100000, the second would end at 140000.
    std::vector<uint8_t> block(70000, 1);
    EXPECT_TRUE(file.Write(block.data(), block.size()));
    // The second block overflows: the buffered write fails when it reaches the store at the latest.
    bool ok = file.Write(block.data(), block.size()) && file.Close();
    EXPECT_FALSE(ok);
    EXPECT_EQ(file.LastError(), static_cast<uint32_t>(ENOSPC));
    EXPECT_LE(small->bytes.size(), 100000u);
    MemoryFiles::Remove("mem:small");
}

TEST(MemoryFile, AFileThatShrinksWhileOpenEndsEarlyInsteadOfReadingStaleBytes) {
    auto stored = MemoryFiles::Put("mem:shrinks", Counting(300000));
    File file;
    ASSERT_TRUE(file.Open("mem:shrinks", OpenMode::Read));
    std::vector<uint8_t> buffer(100000);
    // A request this large bypasses the buffer, so no bytes from before the shrinking are kept,
    // and the file stands at 100000.
    ASSERT_EQ(file.Read(buffer.data(), buffer.size()), 100000);
    stored->bytes.resize(120000);
    // 120000 - 100000 = 20000 bytes remain; the read then meets the new end and returns what it
    // has.
    EXPECT_EQ(file.Read(buffer.data(), buffer.size()), 20000);
    EXPECT_EQ(file.Read(buffer.data(), buffer.size()), 0);
    MemoryFiles::Remove("mem:shrinks");
}

TEST(ByteSource, FileAndMemoryAnswerTheSameReads) {
    testsupport::TempDir dir;
    const auto bytes = Counting(5000);
    // The temporary stream is closed at the end of this statement, so the data is complete before
    // the file is opened.
    std::ofstream(dir.File("data.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    uint32_t error = 0;
    auto onDisk = platform::FileByteSource::Open(dir.File("data.bin"), error);
    ASSERT_NE(onDisk, nullptr);
    platform::MemoryByteSource inMemory(bytes);
    for (platform::ByteSource* source : {static_cast<platform::ByteSource*>(onDisk.get()),
                                         static_cast<platform::ByteSource*>(&inMemory)}) {
        EXPECT_EQ(source->Size(), 5000);
        uint8_t out[8];
        // This leaves the file at 4008, so the reads below have to seek.
        ASSERT_TRUE(source->ReadExact(4000, out, 8));
        EXPECT_EQ(out[0], bytes[4000]);
        EXPECT_EQ(source->ReadAt(4996, out, 8), 4);   // short only at the end
        // Starting past the end is no failure: both sources answer 0, while a negative offset
        // gives -1.
        EXPECT_EQ(source->ReadAt(6000, out, 8), 0);
        EXPECT_EQ(source->ReadAt(-1, out, 8), -1);
        // Only 4 of the 8 bytes exist here, which ReadAt accepts and ReadExact does not.
        EXPECT_FALSE(source->ReadExact(4996, out, 8));
    }
    EXPECT_EQ(platform::FileByteSource::Open(dir.File("missing"), error), nullptr);
    EXPECT_EQ(error, static_cast<uint32_t>(ENOENT));
}

// A file written beside its final name takes that name whole, on disk and in memory alike.
TEST(RenameFile, ReplacesTheTargetOnDiskAndInMemory) {
    testsupport::TempDir dir;
    std::ofstream(dir.File("out.part")) << "new";
    // The old contents are longer than the new, so leftovers would show if the target were
    // overwritten in place.
    std::ofstream(dir.File("out")) << "old contents";
    ASSERT_TRUE(platform::RenameFile(dir.File("out.part"), dir.File("out")));
    EXPECT_FALSE(platform::FileExists(dir.File("out.part")));
    std::ifstream in(dir.File("out"));
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "new");
    EXPECT_FALSE(platform::RenameFile(dir.File("missing"), dir.File("out")));
    // Checked straight after the failed rename, before another call can change errno.
    EXPECT_EQ(platform::LastSystemError(), static_cast<uint32_t>(ENOENT));

    MemoryFiles::Put("mem:r.part", {1, 2});
    MemoryFiles::Put("mem:r", {9, 9, 9});
    ASSERT_TRUE(platform::RenameFile("mem:r.part", "mem:r"));
    EXPECT_EQ(MemoryFiles::Find("mem:r.part"), nullptr);
    // The target held three bytes; it must now be the source's two.
    EXPECT_EQ(MemoryFiles::Find("mem:r")->bytes, (std::vector<uint8_t>{1, 2}));
    // The store refuses a disk target before touching its entry, so mem:r is still there to be
    // removed below.
    EXPECT_FALSE(platform::RenameFile("mem:r", dir.File("real")));  // the store and the disk do not mix
    EXPECT_TRUE(platform::RemoveFile("mem:r"));
    EXPECT_EQ(MemoryFiles::Find("mem:r"), nullptr);
    // The name is already gone, so a second removal reports false.
    EXPECT_FALSE(platform::RemoveFile("mem:r"));
}

TEST(SameFile, MemoryPathsMatchOnlyThemselves) {
    MemoryFiles::Put("mem:s", {1});
    EXPECT_TRUE(platform::SameFile("mem:s", "mem:s"));
    EXPECT_FALSE(platform::SameFile("mem:s", "mem:t"));
    // Equal spelling is not enough when no such file is in the store.
    EXPECT_FALSE(platform::SameFile("mem:gone", "mem:gone"));
    MemoryFiles::Remove("mem:s");
}

}  // namespace
