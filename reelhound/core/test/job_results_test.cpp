// The engine's jobs called with typed requests: what they return and which events they raise.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "reelhound/core/jobs.h"
#include "reelhound/core/test/fakes.h"
#include "tests/support/temp_dir.h"

namespace reelhound::test {
namespace {

// Job events that keep the live events in order as text.
class RecordingEvents : public FakeEvents {
public:
    // Found and length events go into one list, so a test can check that a stream's length arrives
    // before the next stream is found.
    void StreamFound(int32_t sector, int32_t offset) override {
        events.push_back("found " + std::to_string(sector) + ":" + std::to_string(offset));
    }
    void StreamLengthKnown(int64_t length) override { events.push_back("length " + std::to_string(length)); }
    void LastSectorSettled(int32_t sector) override { events.push_back("last " + std::to_string(sector)); }
    std::vector<std::string> events;
};

// With lastFromVolume off the job uses last as given, and no LastSectorSettled event is raised.
SectorBounds Sectors(int32_t first, int32_t last) {
    SectorBounds bounds;
    bounds.first = first;
    bounds.lastFromVolume = false;
    bounds.last = last;
    return bounds;
}

TEST(SearchResults, StreamsWithTheirLengthsAndTheLiveEventsInOrder) {
    Rig rig(16);
    // A whole start pattern at 2:100 ending with the end pattern at 3:10 (2048 - 100 + 10 + 8 bytes),
    // and one at 5:0 that the bound cuts (sectors 5 and 6 scanned: 4096 bytes).
    rig.cdvd.Put(2 * 2048 + 100, kStart);
    // The stream runs over a sector boundary: 1948 bytes remain in sector 2 from offset 100, 10
    // lie before the end pattern in sector 3, and the pattern adds 8, which makes 1966.
    rig.cdvd.Put(3 * 2048 + 10, kEnd);
    rig.cdvd.Put(5 * 2048, kStart);
    RecordingEvents events;
    // A search leaves its last sector unscanned: with 7 as the bound, the stream at 5:0 ends after
    // sector 6. This differs from ExtractRange, which copies the last sector too.
    SearchResult result = SearchForStartPattern(rig.session, Sectors(0, 7), events);
    EXPECT_EQ(result.status, JobStatus::Done);
    EXPECT_TRUE(result.error.empty());
    ASSERT_EQ(result.streams.size(), 2u);
    EXPECT_EQ(result.streams[0].sector, 2);
    EXPECT_EQ(result.streams[0].offset, 100);
    EXPECT_EQ(result.streams[0].length, std::optional<int64_t>(2048 - 100 + 10 + 8));
    EXPECT_EQ(result.streams[1].sector, 5);
    // A stream without an end pattern still gets a length, counted up to where the scan ended.
    EXPECT_EQ(result.streams[1].length, std::optional<int64_t>(2 * 2048));
    EXPECT_EQ(events.events, (std::vector<std::string>{"found 2:100", "length 1966", "found 5:0", "length 4096"}));
    // The engine keeps off the front end's list.
    EXPECT_EQ(rig.session.streams.Count(), 0u);
}

TEST(SearchResults, PackStartCodesFindWhatTheWholePatternMisses) {
    Rig rig(16);
    // An MPEG-2 pack header whose clock is not zero, then the end code 20 bytes on.
    rig.cdvd.Put(2048, Bytes({0, 0, 1, 0xBA, 0x44, 0x12, 0x34, 0x56}));
    // The end code starts at byte 20 and is four bytes long, and the length counts it, so 24 is
    // expected below.
    rig.cdvd.Put(2048 + 20, Bytes({0, 0, 1, 0xB9}));
    RecordingEvents events;
    // kStart wants 00 04 00 after the 0x44, and this header has 12 34 56 there, so the whole
    // pattern cannot match although its first five bytes do.
    EXPECT_TRUE(SearchForStartPattern(rig.session, Sectors(0, 4), events).streams.empty());
    SearchResult result = SearchForPackStartCodes(rig.session, Sectors(0, 4), events);
    ASSERT_EQ(result.streams.size(), 1u);
    EXPECT_EQ(result.streams[0].sector, 1);
    EXPECT_EQ(result.streams[0].offset, 0);
    EXPECT_EQ(result.streams[0].length, std::optional<int64_t>(24));
}

// Each block uses a rig of its own and brings a search to a different end. Status and error are
// separate answers: a job can be Done and still carry an error line.
TEST(SearchResults, StatusAndFirstErrorOfEachEnding) {
    {
        Rig rig(16);
        rig.session.PluginInitialized = false;
        RecordingEvents events;
        EXPECT_EQ(SearchForStartPattern(rig.session, Sectors(0, 4), events).status, JobStatus::NotRun);
        // The plugin check comes before any logging, so a job that is not run leaves the log
        // empty.
        EXPECT_TRUE(rig.log.lines.empty());
    }
    {
        Rig rig(16);
        rig.cdvd.openResult = -1;
        RecordingEvents events;
        SearchResult result = SearchForStartPattern(rig.session, Sectors(0, 4), events);
        EXPECT_EQ(result.status, JobStatus::DiscNotOpened);
        // The job keeps a line that begins with "FATAL ERROR" as its error just like one that
        // begins with "ERROR".
        EXPECT_EQ(result.error, "FATAL ERROR: Failed to Open the disc.");
    }
    {
        Rig rig(16);
        RecordingEvents events;
        SectorBounds bounds = Sectors(0, 4);
        // An empty first bound is how an unreadable entry reaches the job. It is logged as an
        // error, yet the job goes through to Done.
        bounds.first.reset();
        SearchResult result = SearchForPackStartCodes(rig.session, bounds, events);
        EXPECT_EQ(result.status, JobStatus::Done);
        EXPECT_EQ(result.error, "ERROR: The first sector is not a whole number.");
        // The next job starts without the last one's error.
        EXPECT_TRUE(SearchForPackStartCodes(rig.session, Sectors(0, 4), events).error.empty());
    }
    {
        Rig rig(16);
        RecordingEvents events;
        // The flag is cleared from within the job because the job raises it on its own: a new
        // session holds false and the other searches run all the same. The first yield comes after
        // sector 0 is read, so sector 1 is never asked for.
        events.onYield = [&] { rig.session.KeepRunning = false; };
        SearchResult result = SearchForStartPattern(rig.session, Sectors(0, 10), events);
        EXPECT_EQ(result.status, JobStatus::Stopped);
        EXPECT_EQ(rig.cdvd.reads, (std::vector<uint32_t>{0}));
    }
    {
        // The volume size settles the last sector: the front end hears of it.
        Rig rig(64);
        rig.cdvd.PutVolumeSize(40);
        RecordingEvents events;
        // Default bounds take the last sector from the volume size: 40 sectors counted from 0 end
        // at 39. No pattern is on this disc, so that is the only event.
        SearchResult result = SearchForStartPattern(rig.session, SectorBounds{}, events);
        EXPECT_EQ(result.status, JobStatus::Done);
        EXPECT_EQ(events.events, (std::vector<std::string>{"last 39"}));
    }
}

TEST(ExtractResults, OneOutcomePerStreamAndTheCounts) {
    testsupport::TempDir dir;
    Rig rig(16);
    ExtractRequest request;
    request.destination = dir.path().string() + NativePathSeparator();
    // The second stream is refused for its unreadable mark, whatever its numbers say, and the
    // third for its negative sector. The fourth brings its own path, and the others are named from
    // the base.
    request.streams = {
        StreamToCopy{2, 0, 100, UnreadableCell::None, ""},
        StreamToCopy{0, 0, 0, UnreadableCell::Offset, ""},
        StreamToCopy{-1, 0, 10, UnreadableCell::None, ""},
        StreamToCopy{3, 5, 10, UnreadableCell::None, (dir.path() / "named.mpg").string()},
        StreamToCopy{10, 0, 3000, UnreadableCell::None, ""},  // its second sector gives no data
    };
    // The last stream needs 3000 bytes: sector 10 supplies 2048, and the remaining 952 would come
    // from sector 11, which leaves no buffer.
    rig.cdvd.noBufferFrom = 11;
    RecordingEvents events;
    ExtractResult result = ExtractStreams(rig.session, request, events);
    EXPECT_EQ(result.status, JobStatus::Done);
    EXPECT_EQ(result.outcomes, (std::vector<CopyOutcome>{CopyOutcome::Copied, CopyOutcome::Refused,
                                                          CopyOutcome::Refused, CopyOutcome::Copied,
                                                          CopyOutcome::NoData}));
    EXPECT_EQ(result.copied, 2);
    EXPECT_EQ(result.refused, 2);
    EXPECT_EQ(result.failed, 1);
    // The error is the first one logged, from the second stream, while failedFile belongs to the
    // fifth. The two fields can therefore speak of different streams.
    EXPECT_EQ(result.error, "ERROR: Incorrect Offset.");
    EXPECT_EQ(result.failedFile, (dir.path() / "stream_10_0.mpg").string());
    // The bytes already taken from sector 10 are not kept as a shortened file.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "stream_10_0.mpg"));
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "stream_2_0.mpg"), 100u);
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "named.mpg"), 10u);
}

TEST(ExtractResults, TheFrontEndTakesStreamsBackInTheirTurn) {
    testsupport::TempDir dir;
    Rig rig(16);
    ExtractRequest request;
    request.destination = dir.path().string() + NativePathSeparator();
    request.streams.assign(3, StreamToCopy{1, 0, 10, UnreadableCell::None, ""});
    // The third stream gets another sector so that its file would have a name of its own; the
    // missing stream_2_0.mpg then proves it was not copied. The first two would share one name.
    request.streams[2].sector = 2;
    struct SkipFirstEndAtLast : RecordingEvents {
        // The job asks for each stream when its turn comes. Skip passes over that one stream,
        // EndWalk stops before copying the one asked about, and both leave it as NotReached.
        StreamTurn TurnOf(size_t index) override {
            return index == 0 ? StreamTurn::Skip : index == 2 ? StreamTurn::EndWalk : StreamTurn::Copy;
        }
    } events;
    ExtractResult result = ExtractStreams(rig.session, request, events);
    EXPECT_EQ(result.outcomes, (std::vector<CopyOutcome>{CopyOutcome::NotReached, CopyOutcome::Copied,
                                                          CopyOutcome::NotReached}));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "stream_2_0.mpg"));
}

TEST(ExtractResults, RefusedDestinationCancelsBeforeTheDisc) {
    Rig rig(16);
    ExtractRequest request;
    // Without a separator there is no folder part to split off, so the path is refused with one
    // message. The check comes before the disc is opened, and the outcomes still hold one entry
    // for each requested stream.
    request.destination = "no separator";
    request.streams = {StreamToCopy{2, 0, 100, UnreadableCell::None, ""}};
    RecordingEvents events;
    ExtractResult result = ExtractStreams(rig.session, request, events);
    EXPECT_EQ(result.status, JobStatus::Cancelled);
    EXPECT_EQ(result.outcomes, (std::vector<CopyOutcome>{CopyOutcome::NotReached}));
    EXPECT_EQ(rig.cdvd.opens, 0);
    ASSERT_EQ(events.messages.size(), 1u);
    EXPECT_EQ(events.messages[0].text, "Invalid Path.");
}

TEST(RangeResults, TheFileTheSectorsAndTheSettledLastSectorInItsName) {
    testsupport::TempDir dir;
    Rig rig(64);
    // A volume of 20 sectors puts the last one at 19, so starting at 17 the range holds three
    // sectors: 17, 18 and 19.
    rig.cdvd.PutVolumeSize(20);
    RangeRequest request;
    request.bounds.first = 17;
    request.mode = ReadMode::Raw;
    request.destination = dir.path().string() + NativePathSeparator() + "r";
    request.firstName = "17";
    // This text must not reach the file name: once the last sector is settled from the volume, its
    // number takes the place of the given name and the file becomes r_17_19.bin.
    request.lastName = "typed";
    RecordingEvents events;
    RangeResult result = ExtractRange(rig.session, request, events);
    const std::string name = (dir.path() / "r_17_19.bin").string();
    EXPECT_EQ(result.status, JobStatus::Done);
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.fileName, name);
    EXPECT_EQ(result.sectorsCopied, 3);
    // Raw mode keeps the whole 2352 bytes of each sector instead of the 2048 of user data.
    EXPECT_EQ(std::filesystem::file_size(name), 3u * 2352u);
    EXPECT_EQ(rig.cdvd.modes.back(), kCdvdModeRaw);

    // A file that cannot be created: named in the result with the first error.
    std::filesystem::remove(name);
    // A directory standing under the file's name keeps the job from putting a file there, which
    // brings on the failure on any platform.
    std::filesystem::create_directory(name);
    result = ExtractRange(rig.session, request, events);
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.failedFile, name);
    EXPECT_EQ(result.error, "ERROR: Cannot Open file.");
}

}  // namespace
}  // namespace reelhound::test
