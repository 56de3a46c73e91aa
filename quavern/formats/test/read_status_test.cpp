/*
 * Checks how a failed read and a refusal of what was read stay distinguishable on their way to the
 * user. A source that fails from a chosen offset feeds the parsers and scanners, which return a
 * ReadStatus with the kind of error, the message and, where a reason is shown, the system's code.
 * ShowStatus turns such a status into a recorded error, while a scan reports skipped streams to
 * its observer and still succeeds. The input stream returns only byte counts from a read, so it
 * keeps the failure in its own status.
 */
#include "quavern/formats/read_status.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "quavern/formats/containers.h"
#include "quavern/formats/detection.h"
#include "quavern/formats/header_formats.h"
#include "quavern/formats/input_stream.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/show_status.h"
#include "quavern/formats/test/pss_builder.h"
#include "quavern/formats/test/recording_services.h"

namespace quavern {
namespace {

// Nonzero, so that it can be told from the 0 expected in a status without a reason.
constexpr uint32_t kDiskError = 23;

// Serves bytes up to failAt and fails every read that reaches past it, as a bad sector would.
class FailingSource : public platform::ByteSource {
public:
    FailingSource(std::vector<uint8_t> bytes, int64_t failAt) : bytes_(std::move(bytes)), failAt_(failAt) {}
    // The full size is reported whatever failAt is, so readers learn of the failure only from the
    // read itself.
    int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
    int64_t ReadAt(int64_t offset, void* dest, size_t size) override {
        // A read that crosses failAt fails as a whole and is not shortened: with failAt 20,
        // reading 16 bytes at offset 8 gives -1 although 12 of them lie before the limit.
        if (offset + static_cast<int64_t>(size) > failAt_) return -1;
        return platform::MemoryByteSource(bytes_).ReadAt(offset, dest, size);
    }
    // Returned whether or not a read has failed. That is why the PSS refusal for a missing start
    // code, which is shown with a reason, also expects this code.
    uint32_t LastError() const override { return kDiskError; }

private:
    std::vector<uint8_t> bytes_;
    int64_t failAt_;
};

// The tag is copied without its terminating zero and the rest stays zero. The size must be at
// least the tag's length, as nothing checks it.
std::vector<uint8_t> Tagged(const char* tag, size_t size) {
    std::vector<uint8_t> b(size, 0);
    for (size_t i = 0; tag[i]; ++i) b[i] = static_cast<uint8_t>(tag[i]);
    return b;
}

// The pack takes 14 bytes and the system header packet 6 + 12, so the valid part is 32 bytes. A
// size of 32 gives just these two, and a larger one adds zeros that are no packet.
std::vector<uint8_t> PssStart(size_t size) {
    test::PssBuilder pss;
    pss.Pack();
    pss.Packet(0xBB, 12);
    pss.bytes.resize(size, 0);
    return pss.bytes;
}

// Every reader tells a failed read (with the system's code) from a refusal of what it read.
TEST(ReadStatus, ReadersTellAFailedReadFromARefusal) {
    using Reader = std::function<ReadStatus(platform::ByteSource&)>;
    PlayerSettings settings;
    auto list = std::make_unique<StreamList>();
    AudioStreamDesc desc{};
    // The wrappers give readers with different parameters one signature, so a single table can
    // drive them. They share desc and the list by reference.
    const Reader wav = [&](platform::ByteSource& s) { return ParseWavFile(desc, s); };
    const Reader pss = [&](platform::ByteSource& s) { return ScanPssFile(*list, "p", "p.pss", s, settings); };
    const Reader vas = [&](platform::ByteSource& s) { return ScanVasFile(*list, "v", "v.vas", s); };
    const Reader stz = [&](platform::ByteSource& s) { return ScanStzFile(*list, "s", "s.stz", s); };
    const Reader raw = [&](platform::ByteSource& s) { return DetectRawAudio(desc, s, settings); };
    // With empty content only the name i.vas can lead to the VAS scan, whose message the empty
    // archive case expects.
    const Reader identify = [&](platform::ByteSource& s) { return IdentifyInput(desc, *list, s, "i", "i.vas", settings); };
    struct Case {
        const char* name;
        Reader read;
        std::vector<uint8_t> bytes;
        int64_t failAt;  // beyond the size: nothing fails
        ReadError error;
        const char* message;
        bool withReason;
    };
    // The two WAV cases use the same bytes and differ only in failAt, so the read alone decides
    // the outcome. A failAt of 12 leaves the RIFF header readable and fails the first chunk after
    // it; for the PSS case, 20 lies just behind the 6-byte header of the second packet.
    const Case cases[] = {
        {"wav, failed chunk read", wav, Tagged("RIFF", 64), 12, ReadError::ReadFailed, msg::kUnableReadInput, true},
        {"wav, no chunks", wav, Tagged("RIFF", 64), 1 << 20, ReadError::Refused, msg::kInvalidWav, false},
        {"pss, failed packet read", pss, PssStart(64), 20, ReadError::ReadFailed, msg::kUnableReadInput, true},
        {"pss, no start code", pss, Tagged("junk", 64), 1 << 20, ReadError::Refused, msg::kInvalidPss, true},
        {"pss, no audio", pss, PssStart(32), 1 << 20, ReadError::Refused, msg::kPssNoAudio, false},
        {"vas, failed entry read", vas, std::vector<uint8_t>(64, 1), 0, ReadError::ReadFailed, msg::kUnableReadInput, true},
        {"vas, empty", vas, {}, 1 << 20, ReadError::Refused, msg::kVasNoAudio, false},
        {"stz, failed sector read", stz, std::vector<uint8_t>(4096, 1), 2048, ReadError::ReadFailed, msg::kUnableReadInput, true},
        {"raw, failed probe", raw, std::vector<uint8_t>(20000, 0), 100, ReadError::ReadFailed, msg::kUnableReadInput, true},
        {"identify, failed head read", identify, std::vector<uint8_t>(64, 0), 10, ReadError::ReadFailed, msg::kUnableReadInput, true},
        {"identify, empty archive", identify, {}, 1 << 20, ReadError::Refused, msg::kVasNoAudio, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is shared by all cases, so entries from an earlier scan must not remain.
        list->Clear();
        FailingSource source(c.bytes, c.failAt);
        ReadStatus status = c.read(source);
        EXPECT_EQ(status.error, c.error);
        EXPECT_EQ(status.message, c.message);
        EXPECT_EQ(status.withReason, c.withReason);
        EXPECT_EQ(status.systemError, c.withReason ? kDiskError : 0u);
    }
}

TEST(ReadStatus, ShowStatusPicksTheBoxAndSaysNothingWhenOk) {
    test::RecordingServices services;
    EXPECT_TRUE(ShowStatus(ReadStatus::Ok(), services));
    EXPECT_FALSE(ShowStatus(ReadStatus::Refused(msg::kInvalidWav), services));
    EXPECT_FALSE(ShowStatus(ReadStatus::ReadFailed(msg::kUnableReadInput, kDiskError), services));
    // Three calls but two errors: the Ok status records nothing.
    ASSERT_EQ(services.errors.size(), 2u);
    EXPECT_EQ(services.errors[0].message, msg::kInvalidWav);
    EXPECT_FALSE(services.errors[0].withReason);
    EXPECT_EQ(services.errors[1].message, msg::kUnableReadInput);
    EXPECT_TRUE(services.errors[1].withReason);
    EXPECT_EQ(services.errors[1].code, kDiskError);
}

// A scan reports through its observer only: start, skipped streams as met, rising progress.
TEST(ReadStatus, ScanObserverHearsStartRefusedStreamsAndProgress) {
    test::PssBuilder pss;
    pss.Pack();
    pss.Packet(0xBB, 12);
    // The header is well formed except for its type 5, so the stream is refused for the type, as
    // the caption list below expects.
    auto refused = test::Ss2Head(5, 22050, 1, 0, 64);
    refused.resize(200, 1);
    auto fine = test::Ss2Head(1, 22050, 1, 0, 64);
    // 40 header bytes plus the declared 64 bytes of data, so this stream is complete within its
    // packet.
    fine.resize(104, 2);
    pss.Audio(0xA0, 0, refused);
    pss.Audio(0xA0, 1, fine);
    pss.End();
    std::vector<std::string> heard;
    std::vector<int> percents;
    // Captions and refusals go into the same vector, so the comparison below also checks their
    // order.
    ScanObserver observer{[&](const char* caption) { heard.push_back(caption); },
                          [&](int percent) { percents.push_back(percent); },
                          [&](const ReadStatus& r) { heard.push_back(r.message); }};
    auto list = std::make_unique<StreamList>();
    list->Clear();
    PlayerSettings settings;
    settings.PssFullScan = 1;
    platform::MemoryByteSource source(pss.bytes);
    ReadStatus status = ScanPssFile(*list, "p", "p.pss", source, settings, observer);
    // A refused stream does not fail the scan as long as another one is usable.
    ASSERT_TRUE(status.ok()) << status.message;
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(heard, (std::vector<std::string>{msg::kScanningPss, msg::kSs2UnknownType}));
    ASSERT_FALSE(percents.empty());
    // Strictly greater: a percentage may not be reported twice in a row.
    for (size_t i = 1; i < percents.size(); ++i) EXPECT_GT(percents[i], percents[i - 1]);
}

// A read that fails in the middle of a stream ends it with the failure kept for the caller.
TEST(ReadStatus, InputStreamKeepsAFailedReadForItsCaller) {
    AudioStreamDesc in{};
    in.format = FMT_RAW_PCM;
    in.frequency = 22050;
    in.bitsPerSample = 16;
    in.channels = 1;
    in.dataSize = 4096;
    InputStream reader;
    // This overload takes ownership of the source, so the description needs no path.
    ASSERT_TRUE(OpenInputStream(reader, in, std::make_unique<FailingSource>(std::vector<uint8_t>(4096, 7), 1024)).ok());
    std::vector<uint8_t> buffer(1024);
    // This read ends exactly at failAt, 0 + 1024, which the source still serves. The next one
    // starts there and fails.
    EXPECT_EQ(ReadInputStream(reader, buffer.data(), buffer.size()), 1024u);
    EXPECT_FALSE(reader.failed);
    EXPECT_EQ(ReadInputStream(reader, buffer.data(), buffer.size()), 0u);
    // A count of 0 can also mean a normal end, so the caller needs this flag to tell the two
    // apart.
    EXPECT_TRUE(reader.failed);
    EXPECT_TRUE(InputStreamFinished(reader));
    EXPECT_EQ(reader.status.error, ReadError::ReadFailed);
    EXPECT_EQ(reader.status.message, msg::kUnableReadInput);
    EXPECT_EQ(reader.status.systemError, kDiskError);
    CloseInputStream(reader);
}

}  // namespace
}  // namespace quavern
