// Replacing a file inside the image itself, on a disc made by xorriso (ISO, and raw MODE1 and
// MODE2 form 1 BIN made here): the result equals the copy replace writes; a write that fails part
// way through (a memory image that refuses writes past a byte, as a full disk does) leaves the
// old sectors beside the image, and the undo gives the original image back byte for byte.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/memory_files.h"
#include "reelhound/replace/replace_job.h"
#include "reelhound/replace/test/raw_sector_encoder.h"
#include "reelhound/replace/undo_journal.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace reelhound;
using testsupport::ReadWholeFile;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using Bytes = std::vector<unsigned char>;

Bytes Pattern(size_t size, unsigned seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 29 + seed * 13 + i / 509) & 0xFF);
    return bytes;
}

void Write(const std::string& path, const Bytes& bytes) {
    testsupport::WriteWholeFile(path, bytes.data(), bytes.size());
}

struct Form {
    const char* name;
    const char* extension;
    int sectorBytes;
    Bytes (*image)(const Bytes& iso);
};

const Form kForms[] = {
    {"iso", ".iso", 2048, [](const Bytes& iso) { return iso; }},
    {"mode1", ".bin", 2352, [](const Bytes& iso) { return replacetest::RawImage(replacetest::RawMode::Mode1, iso); }},
    {"mode2", ".bin", 2352,
     [](const Bytes& iso) { return replacetest::RawImage(replacetest::RawMode::Mode2Form1, iso); }},
};

class InPlace : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::ToolAvailable("xorriso")) GTEST_SKIP() << "xorriso is needed";
        const auto root = dir_.path() / "root";
        std::filesystem::create_directories(root / "MOVIE");
        Write((root / "MOVIE" / "OPENING.PSS").string(), Pattern(3000000, 1));
        Write((root / "README.TXT").string(), Pattern(700, 2));
        RunCommand("xorriso -as mkisofs -quiet -J -o " + ShellQuote(dir_.File("disc.iso")) + " " +
                   ShellQuote(root.string()) + " 2>&1");
        iso_ = ReadWholeFile(dir_.File("disc.iso"));
        ASSERT_GT(iso_.size(), 1460u * 2048) << "xorriso made no disc";
        newFile_ = dir_.File("new.pss");
        Write(newFile_, Pattern(2500000, 7));
    }
    void TearDown() override {
        for (const Form& form : kForms) {
            const std::string image = std::string("mem:") + form.name + form.extension;
            platform::MemoryFiles::Remove(image);
            platform::MemoryFiles::Remove(replace::JournalPath(image));
        }
    }
    testsupport::TempDir dir_;
    Bytes iso_;
    std::string newFile_;
};

TEST_F(InPlace, TheImageBecomesWhatTheCopyHolds) {
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        const std::string image = dir_.File(std::string(form.name) + form.extension);
        Write(image, form.image(iso_));
        replace::ReplaceResult copy = replace::ReplaceFile({image, "/MOVIE/OPENING.PSS", newFile_, dir_.File("copy")});
        ASSERT_TRUE(copy.ok) << copy.error;
        replace::ReplaceRequest request{image, "/MOVIE/OPENING.PSS", newFile_, "", true};
        replace::ReplaceResult result = replace::ReplaceFile(request);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.outImage, image);
        EXPECT_TRUE(ReadWholeFile(image) == ReadWholeFile(dir_.File("copy")));
        EXPECT_FALSE(std::filesystem::exists(replace::JournalPath(image)));
        EXPECT_FALSE(std::filesystem::exists(replace::JournalPath(image) + ".part"));
    }
}

// Through a cue sheet the .bin it names is written; its old sectors wait beside the .bin, and
// --undo finds them from the cue sheet.
TEST_F(InPlace, ACueSheetsBinIsWritten) {
    const Bytes raw = replacetest::RawImage(replacetest::RawMode::Mode2Form1, iso_);
    Write(dir_.File("game.bin"), raw);
    const std::string cue = "FILE \"game.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n";
    testsupport::WriteWholeFile(dir_.File("game.cue"), cue.data(), cue.size());
    replace::ReplaceResult copy =
        replace::ReplaceFile({dir_.File("game.cue"), "/README.TXT", newFile_, dir_.File("copy.bin")});
    ASSERT_FALSE(copy.ok) << "the new file is larger than README.TXT";
    Write(dir_.File("short.txt"), Pattern(100, 3));
    copy = replace::ReplaceFile({dir_.File("game.cue"), "/README.TXT", dir_.File("short.txt"), dir_.File("copy.bin")});
    ASSERT_TRUE(copy.ok) << copy.error;
    replace::ReplaceResult result =
        replace::ReplaceFile({dir_.File("game.cue"), "/README.TXT", dir_.File("short.txt"), "", true});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.outImage, dir_.File("game.bin"));
    EXPECT_TRUE(ReadWholeFile(dir_.File("game.bin")) == ReadWholeFile(dir_.File("copy.bin")));
    EXPECT_TRUE(ReadWholeFile(dir_.File("game.cue")) == Bytes(cue.begin(), cue.end()));
    EXPECT_FALSE(std::filesystem::exists(dir_.File("game.bin.replace-undo")));

    // An interruption left the old sectors beside the .bin: the undo through the cue sheet.
    std::string error;
    ASSERT_TRUE(replace::WriteJournal(dir_.File("game.bin"), {{0, 2352 * 30}}, error)) << error;
    Write(dir_.File("game.bin"), Bytes(raw.size(), 0));
    replace::UndoResult undone = replace::UndoInPlaceReplacement(dir_.File("game.cue"));
    ASSERT_TRUE(undone.ok) << undone.error;
    EXPECT_EQ(undone.dataPath, dir_.File("game.bin"));
    const Bytes back = ReadWholeFile(dir_.File("game.bin"));
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 2352 * 30, ReadWholeFile(dir_.File("copy.bin")).begin()));
}

// The image refuses writes past the file's 1100th sector: the first block of 1024 sectors is
// written, the next fails with the system's reason, putting the old bytes back fails the same
// way, so they stay beside the image and a new replacement is refused until the undo has run.
TEST_F(InPlace, AnInterruptedWriteIsUndoneByteForByte) {
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        const std::string image = std::string("mem:") + form.name + form.extension;
        const Bytes original = form.image(iso_);
        auto stored = platform::MemoryFiles::Put(image, original);
        replace::ReplaceRequest request{image, "/MOVIE/OPENING.PSS", newFile_, "", true};

        // Where the extent lies, from a replacement that is refused for being too long.
        Write(dir_.File("huge.pss"), Bytes(3100000));
        replace::ReplaceResult tooLong =
            replace::ReplaceFile({image, "/MOVIE/OPENING.PSS", dir_.File("huge.pss"), "", true});
        ASSERT_FALSE(tooLong.ok);
        ASSERT_TRUE(stored->bytes == original) << "a refusal wrote";
        replace::ReplaceResult dry =
            replace::ReplaceFile({image, "/MOVIE/OPENING.PSS", newFile_, dir_.File("dry"), false});
        ASSERT_TRUE(dry.ok) << dry.error;
        ASSERT_GT(dry.plan.sectorCount, 1100u);
        stored->capacity = (dry.plan.firstSector + 1100) * static_cast<int64_t>(form.sectorBytes);

        replace::ReplaceResult cut = replace::ReplaceFile(request);
        ASSERT_FALSE(cut.ok);
        EXPECT_NE(cut.error.find("the image could not be written at sector "), std::string::npos) << cut.error;
        EXPECT_NE(cut.error.find("(No space left on device)"), std::string::npos) << cut.error;
        EXPECT_NE(cut.error.find("run replace --undo"), std::string::npos) << cut.error;
        ASSERT_TRUE(platform::MemoryFiles::Find(replace::JournalPath(image)) != nullptr);
        EXPECT_FALSE(stored->bytes == original) << "the write changed nothing: no interruption was shown";

        stored->capacity = -1;
        replace::ReplaceResult again = replace::ReplaceFile(request);
        EXPECT_FALSE(again.ok);
        EXPECT_NE(again.error.find("undo it first with replace --undo"), std::string::npos) << again.error;

        replace::UndoResult undone = replace::UndoInPlaceReplacement(image);
        ASSERT_TRUE(undone.ok) << undone.error;
        EXPECT_TRUE(stored->bytes == original);
        EXPECT_GE(undone.restoredBytes, static_cast<int64_t>(dry.plan.sectorCount) * form.sectorBytes);
        EXPECT_TRUE(platform::MemoryFiles::Find(replace::JournalPath(image)) == nullptr);
        EXPECT_FALSE(replace::UndoInPlaceReplacement(image).ok) << "undone twice";
    }
}

// A sector of the file's second block of 1024 that is no 2048-byte data sector (its mode byte
// says mode 2 form 2) stops the write after the first block: the old bytes go back at once, so
// the image is as it was and nothing is left beside it.
TEST_F(InPlace, AFailedWriteIsPutBackAtOnce) {
    const std::string image = dir_.File("odd.bin");
    replace::ReplaceResult dry =
        replace::ReplaceFile({dir_.File("disc.iso"), "/MOVIE/OPENING.PSS", newFile_, dir_.File("dry"), false});
    ASSERT_TRUE(dry.ok) << dry.error;
    ASSERT_GT(dry.plan.sectorCount, 1100u);
    Bytes raw = replacetest::RawImage(replacetest::RawMode::Mode2Form1, iso_);
    const size_t odd = (dry.plan.firstSector + 1100) * size_t{2352};
    raw[odd + 18] |= 0x20;
    raw[odd + 22] |= 0x20;
    Write(image, raw);
    replace::ReplaceResult cut = replace::ReplaceFile({image, "/MOVIE/OPENING.PSS", newFile_, "", true});
    ASSERT_FALSE(cut.ok);
    EXPECT_EQ(cut.error,
              "sector " + std::to_string(dry.plan.firstSector + 1100) +
                  " is not a 2048-byte data sector; nothing is written; the image's old sectors were put back");
    EXPECT_TRUE(ReadWholeFile(image) == raw);
    EXPECT_FALSE(std::filesystem::exists(replace::JournalPath(image)));
}

// A journal cut short or made for another image is refused before a byte of the image changes.
TEST_F(InPlace, ADamagedOrForeignCopyIsNotPutBack) {
    const std::string image = "mem:iso.iso";
    auto stored = platform::MemoryFiles::Put(image, iso_);
    std::string error;
    ASSERT_TRUE(replace::WriteJournal(image, {{0, 4096}, {20 * 2048, 2048}}, error)) << error;
    auto journal = platform::MemoryFiles::Find(replace::JournalPath(image));
    ASSERT_TRUE(journal != nullptr);
    const Bytes whole = journal->bytes;
    ASSERT_EQ(whole.size(), 20u + 16 + 4096 + 16 + 2048);
    std::fill(stored->bytes.begin(), stored->bytes.begin() + 4096, 0xAB);
    const Bytes changed = stored->bytes;

    journal->bytes.resize(whole.size() - 1);
    replace::UndoResult cutShort = replace::UndoInPlaceReplacement(image);
    EXPECT_FALSE(cutShort.ok);
    EXPECT_EQ(cutShort.error, "mem:iso.iso.replace-undo is damaged; nothing is written");
    EXPECT_TRUE(stored->bytes == changed);

    journal->bytes = whole;
    stored->bytes.push_back(0);
    replace::UndoResult foreign = replace::UndoInPlaceReplacement(image);
    EXPECT_FALSE(foreign.ok);
    EXPECT_NE(foreign.error.find("belongs to an image of " + std::to_string(iso_.size()) + " bytes"), std::string::npos)
        << foreign.error;
    stored->bytes.pop_back();
    EXPECT_TRUE(stored->bytes == changed);

    replace::UndoResult undone = replace::UndoInPlaceReplacement(image);
    ASSERT_TRUE(undone.ok) << undone.error;
    EXPECT_EQ(undone.restoredBytes, 4096 + 2048);
    EXPECT_TRUE(stored->bytes == iso_);
}

}  // namespace
