/*
 * Checks the cue sheet parser on text held in string literals, so no disc image has to exist on
 * disk. ParseCueSheet fills a CueSheet with file names and tracks; a track points into the file
 * list by position and counts its times in frames, 75 to the second. One test reads a full sheet
 * field by field, and tables of small sheets cover the track modes and the refusals.
 * LooksLikeCueSheet is tried on bytes with a length, since a zero byte may be among them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "reelhound/image/cue_sheet.h"

namespace reelhound {
namespace {

using media::cd::TrackMode;

// One sheet mixes many spellings: a byte order mark, CRLF and LF line ends, upper and lower case,
// quoted and bare file names. The REM, CATALOG, FLAGS and INDEX 02 lines have no field checked
// here, but they must not make the parse fail.
TEST(CueSheet, SeveralFilesTracksAndIndexes) {
    const std::string text =
        "\xEF\xBB\xBFREM made by hand\r\n"
        "CATALOG 0000000000000\r\n"
        "FILE \"My Game (Track 1).bin\" BINARY\r\n"
        "  TRACK 01 MODE2/2352\r\n"
        "    INDEX 01 00:00:00\r\n"
        "file audio.bin binary\n"
        "  track 02 audio\n"
        "    FLAGS DCP\n"
        "    INDEX 00 00:00:00\n"
        "    INDEX 01 00:02:00\n"
        "    INDEX 02 00:03:10\n"
        "  TRACK 03 AUDIO\n"
        "    PREGAP 00:01:05\n"
        "    INDEX 01 01:02:03\n"
        "    POSTGAP 00:00:10\n";
    CueSheet sheet;
    std::string error;
    ASSERT_TRUE(ParseCueSheet(text, sheet, error)) << error;
    ASSERT_EQ(sheet.files.size(), 2u);
    EXPECT_EQ(sheet.files[0], "My Game (Track 1).bin");
    EXPECT_EQ(sheet.files[1], "audio.bin");
    ASSERT_EQ(sheet.tracks.size(), 3u);
    EXPECT_EQ(sheet.tracks[0].number, 1);
    EXPECT_EQ(sheet.tracks[0].mode, TrackMode::Mode2Raw);
    EXPECT_EQ(sheet.tracks[0].file, 0u);
    // -1 marks a track without INDEX 00. 0 could not do so, because it is a real position, as the
    // next track shows.
    EXPECT_EQ(sheet.tracks[0].index0, -1);
    EXPECT_EQ(sheet.tracks[0].index1, 0);
    EXPECT_EQ(sheet.tracks[1].mode, TrackMode::Audio);
    EXPECT_EQ(sheet.tracks[1].file, 1u);
    EXPECT_EQ(sheet.tracks[1].index0, 0);
    // 2 seconds * 75 frames = 150. The pregap below is 1 * 75 + 5 = 80.
    EXPECT_EQ(sheet.tracks[1].index1, 150);
    EXPECT_EQ(sheet.tracks[2].pregap, 80);
    EXPECT_EQ(sheet.tracks[2].index1, (62 * 75) + 3);  // 1 min 2 s 3 frames
    EXPECT_EQ(sheet.tracks[2].postgap, 10);
    EXPECT_TRUE(LooksLikeCueSheet(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

TEST(CueSheet, ModesAndTheirSectorSizes) {
    struct Case {
        const char* mode;
        TrackMode expected;
        int stored;
    };
    const Case cases[] = {{"MODE1/2352", TrackMode::Mode1Raw, 2352},
                          {"mode2/2352", TrackMode::Mode2Raw, 2352},
                          {"MODE1/2048", TrackMode::Mode1Cooked, 2048},
                          {"AUDIO", TrackMode::Audio, 2352}};
    for (const Case& c : cases) {
        CueSheet sheet;
        std::string error;
        // TRACK 1 and INDEX 1 without a leading zero must parse like the two-digit forms.
        ASSERT_TRUE(ParseCueSheet(std::string("FILE a.bin BINARY\nTRACK 1 ") + c.mode + "\nINDEX 1 00:00:00\n", sheet, error))
            << c.mode << ": " << error;
        EXPECT_EQ(sheet.tracks[0].mode, c.expected) << c.mode;
        EXPECT_EQ(media::cd::StoredSectorBytes(sheet.tracks[0].mode), c.stored) << c.mode;
    }
}

TEST(CueSheet, SheetsThatCannotBeUsedSayWhy) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // Seconds run to 59 and frames to 74, so 00:60:00 and 00:00:75 are the first values refused.
    // In the case where track 2 starts too early, both tracks share a.bin, and 5 s = frame 375
    // lies before 10 s = frame 750.
    const Case cases[] = {
        {"TRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", "line 1: TRACK before any FILE"},
        {"FILE a.bin BINARY\nTRACK 01 MODE2/2336\nINDEX 01 00:00:00\n", "line 2: track mode MODE2/2336 is not supported"},
        {"FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "line 1: file type WAVE is not supported"},
        {"FILE \"a.bin BINARY\nTRACK 01 AUDIO\n", "line 1: a quote is not closed"},
        {"FILE a.bin BINARY\nTRACK 01 MODE1/2352\n", "track 1 has no INDEX 01"},
        {"FILE a.bin BINARY\nTRACK 01 MODE1/2352\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n", "track 1 has no INDEX 01"},
        {"FILE a.bin BINARY\nTRACK 02 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n", "line 4: track numbers must increase"},
        {"FILE a.bin BINARY\nTRACK 00 MODE1/2352\n", "line 2: TRACK needs a number from 1 to 99"},
        {"FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:60:00\n", "line 3: INDEX needs a number and a time"},
        {"FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:75\n", "line 3: INDEX needs a number and a time"},
        {"FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 00 00:02:00\nINDEX 01 00:01:00\n", "line 4: INDEX 01 before INDEX 00"},
        {"FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:10:00\nTRACK 02 AUDIO\nINDEX 01 00:05:00\n",
         "track 2 starts before track 1"},
        {"REM nothing here\n", "the sheet has no TRACK"},
        {"", "the sheet has no TRACK"},
    };
    for (const Case& c : cases) {
        CueSheet sheet;
        std::string error;
        EXPECT_FALSE(ParseCueSheet(c.text, sheet, error)) << c.text;
        // Matched as a substring: the parser may put words around the reason, but the line number
        // in it has to be right.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(CueSheet, TextDetection) {
    struct Case {
        std::string bytes;
        bool cue;
    };
    // The case with the zero byte passes its length, 14 + 14 + 1 = 29. Built from the bare
    // literal, the string would stop at the zero and be a valid sheet.
    const Case cases[] = {
        {"FILE \"x.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n", true},
        {"  file x.bin binary\n\ttrack 1 audio\n", true},
        {"FILE x.bin BINARY\n", false},                             // no track
        {"TRACK 01 AUDIO\n", false},                                // no file
        {std::string("FILE x BINARY\nTRACK 1 AUDIO\n\0", 29), false},  // a zero byte: binary
        {"PROFILE x\nSIDETRACK 1\n", false},                       // words must start the line
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LooksLikeCueSheet(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.cue) << c.bytes;
    }
}

}  // namespace
}  // namespace reelhound
