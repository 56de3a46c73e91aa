/*
 * Checks the rules that decide what the main window shows, by calling them directly with no window
 * open. One group of tests covers which input and output fields are locked, shown or off for a
 * format and channel count; another covers the short texts for channels, streams, file summary and
 * progress; the last covers how output names and formats follow each other. The larger tests loop
 * over a table of cases, so a new format or name needs a new row. The tests share no state and can
 * run in any order.
 */
#include "quavern/ui/input_state.h"
#include "quavern/ui/progress_window.h"

#include <gtest/gtest.h>

namespace quavern::ui {
namespace {

constexpr auto Off = FieldState::Off;
constexpr auto Locked = FieldState::Locked;
constexpr auto Editable = FieldState::Editable;

// Format, frequency and channels are open for the two RAW formats and locked in the other rows,
// while the sample size stays locked even for RAW. The interleave depends on the format as well as
// the channel count: stereo WAV has it Off, stereo SS2 PCM has it Locked, and stereo RAW PCM has
// it Editable.
TEST(InputState, LockTableFollowsTheDetectedFormat) {
    struct Case {
        AudioFormatId format;
        uint16_t channels;
        bool formatLocked, freqLocked, samplesLocked, channelsLocked;
        FieldState interleave, offset;
        bool stream;
    } cases[] = {
        {FMT_WAV, 2, true, true, true, true, Off, Off, false},
        {FMT_WAV, 1, true, true, true, true, Off, Off, false},
        {FMT_SS2_PCM, 2, true, true, true, true, Locked, Off, false},
        {FMT_SS2_ADPCM, 1, true, true, true, true, Off, Off, false},
        {FMT_VAG, 1, true, true, true, true, Off, Off, false},
        {FMT_VAGI, 2, true, true, true, true, Locked, Off, false},  // read from its header, like SS2
        {FMT_PSS_PCM, 2, true, true, true, true, Locked, Off, true},
        {FMT_PSS_ADPCM, 1, true, true, true, true, Off, Off, true},
        {FMT_VAS, 2, true, true, true, true, Locked, Off, true},
        {FMT_STZ, 1, true, true, true, true, Off, Off, true},
        {FMT_RAW_PCM, 2, false, false, true, false, Editable, Editable, false},
        {FMT_RAW_ADPCM, 1, false, false, true, false, Off, Editable, false},
    };
    for (const Case& c : cases) {
        const InputLayout layout = InputLayoutFor(c.format, c.channels);
        SCOPED_TRACE(testing::Message() << "format " << c.format << " channels " << c.channels);
        EXPECT_EQ(layout.formatLocked, c.formatLocked);
        EXPECT_EQ(layout.frequencyLocked, c.freqLocked);
        EXPECT_EQ(layout.samplesLocked, c.samplesLocked);
        EXPECT_EQ(layout.channelsLocked, c.channelsLocked);
        EXPECT_EQ(layout.interleave, c.interleave);
        EXPECT_EQ(layout.offset, c.offset);
        EXPECT_EQ(layout.streamOn, c.stream);
    }
}

// The answer is a change rather than a state: Keep leaves the lock as it was, which is what VAS
// and STZ inputs expect after a channel commit.
TEST(InputState, ChannelCommitsChangeTheInterleaveLockByFormat) {
    EXPECT_EQ(InputInterleaveLockAfterChannels(FMT_WAV), LockChange::Lock);
    EXPECT_EQ(InputInterleaveLockAfterChannels(FMT_PSS_ADPCM), LockChange::Lock);
    EXPECT_EQ(InputInterleaveLockAfterChannels(FMT_VAG), LockChange::Lock);
    EXPECT_EQ(InputInterleaveLockAfterChannels(FMT_RAW_PCM), LockChange::Unlock);
    EXPECT_EQ(InputInterleaveLockAfterChannels(FMT_VAS), LockChange::Keep);
    EXPECT_EQ(InputInterleaveLockAfterChannels(FMT_STZ), LockChange::Keep);
    EXPECT_EQ(OutputInterleaveLockAfterChannels(FMT_SS2_ADPCM), LockChange::Lock);
    EXPECT_EQ(OutputInterleaveLockAfterChannels(FMT_WAV), LockChange::Lock);
    EXPECT_EQ(OutputInterleaveLockAfterChannels(FMT_RAW_ADPCM), LockChange::Unlock);
}

// Both conditions must hold: stereo WAV fails on the format and mono SS2 fails on the channel
// count.
TEST(InputState, OutputInterleaveShowsOnlyForStereoNonWav) {
    EXPECT_FALSE(OutputInterleaveShown(FMT_WAV, 2));
    EXPECT_FALSE(OutputInterleaveShown(FMT_SS2_ADPCM, 1));
    EXPECT_TRUE(OutputInterleaveShown(FMT_SS2_ADPCM, 2));
    EXPECT_TRUE(OutputInterleaveShown(FMT_RAW_PCM, 2));
}

// 65537 is 0x10001, whose low 16 bits are 1, so a count cut to 16 bits would wrongly read
// "(Mono)". Stream ids are two upper-case hex digits, padded with a zero.
TEST(InputState, SmallTexts) {
    EXPECT_STREQ(ChannelsLabelText(1), "(Mono)");
    EXPECT_STREQ(ChannelsLabelText(2), "(Stereo)");
    EXPECT_STREQ(ChannelsLabelText(0), "");
    EXPECT_STREQ(ChannelsLabelText(65537), "");
    EXPECT_EQ(StreamIdText(0xE0), "E0");
    EXPECT_EQ(StreamIdText(1), "01");
    EXPECT_EQ(StreamIdText(0xab), "AB");
}

// Durations and sizes worked out by hand from the stored bytes.
TEST(InputState, SummaryGivesDurationAndFileSize) {
    // The duration comes from dataSize and the shown size from fileBytes, two independent inputs:
    // the second row holds 2057152 audio bytes yet shows 900 bytes.
    struct Case {
        AudioFormatId format;
        StoredSample stored;
        uint16_t channels;
        int32_t frequency;
        int64_t dataSize, fileBytes;
        const char* text;
    };
    // Minutes run past 59 without turning into hours, as in 61:02.3. The size unit must suit the
    // rounded figure: 1048575 bytes would otherwise read 1024.0 KB.
    const Case cases[] = {
        // 12.5 s of 16-bit stereo; 1258291 bytes are 1.19999 MB.
        {FMT_WAV, SAMPLE_S16, 2, 44100, 2205000, 1258291, "0:12.5, 1.2 MB"},
        // 128572 mono blocks of 28 samples: 75.0003 s.
        {FMT_SS2_ADPCM, SAMPLE_S16, 1, 48000, 128572 * 16, 900, "1:15.0, 900 bytes"},
        // 1575 blocks a channel, 44100 samples each side.
        {FMT_SS2_ADPCM, SAMPLE_S16, 2, 44100, 2 * 1575 * 16, 2048, "0:01.0, 2.0 KB"},
        // 21829 samples are 0.99 s: tenths are cut, not rounded; 1048575 bytes round up to 1.0 MB.
        {FMT_RAW_PCM, SAMPLE_S16, 1, 22050, 21829 * 2, 1048575, "0:00.9, 1.0 MB"},
        // An hour's 24-bit stereo: 3662.3 s; 1054742444 bytes are 1005.88 MB.
        {FMT_WAV, SAMPLE_S24, 2, 48000, 175790400LL * 6, 1054742444, "61:02.3, 1005.9 MB"},
        {FMT_VAG, SAMPLE_S16, 1, 22050, 0, 1536, "0:00.0, 1.5 KB"},
        {FMT_WAV, SAMPLE_S16, 2, 0, 1000, 1044, ""},   // no frequency: nothing loaded
        {FMT_WAV, SAMPLE_S16, 0, 44100, 1000, 1044, ""},
    };
    for (const Case& c : cases) {
        AudioStreamDesc in {};
        in.format = c.format;
        in.storedSample = c.stored;
        in.channels = c.channels;
        in.frequency = c.frequency;
        // This stays 16 for the 24-bit row too, so the length must come from storedSample: 6 bytes
        // a frame give 3662.3 s, where 4 bytes would give 5493.4 s.
        in.bitsPerSample = 16;
        in.dataSize = c.dataSize;
        EXPECT_EQ(InputSummaryText(in, c.fileBytes), c.text) << c.format << " " << c.dataSize;
    }
}

// The limit counts the name alone, not the percentage. A longer name keeps its head and tail
// around three dots, with the odd character going to the tail: a limit of 10 leaves 7, split 3 and
// 4, and a limit of 7 leaves 4, split 2 and 2.
TEST(ProgressLine, NamesTheFileWithItsPercentage) {
    struct Case {
        const char* name;
        int percent;
        size_t maxName;
        const char* line;
    };
    const Case cases[] = {
        {"sound.raw", 37, 48, "sound.raw - 37%"},
        {"sound.raw", 0, 48, "sound.raw - 0%"},
        {"abcdefghij", 100, 10, "abcdefghij - 100%"},
        {"abcdefghijk", 5, 10, "abc...hijk - 5%"},
        {"abcdefghij", 100, 7, "ab...ij - 100%"},
    };
    for (const Case& c : cases) EXPECT_EQ(ProgressLine(c.name, c.percent, c.maxName), c.line) << c.name;
}

// The PCM and ADPCM variants of SS2 and of RAW share one filter entry. PSS has no extension to
// offer, so its pointer must be null, not an empty string.
TEST(InputState, SaveDialogFollowsTheOutputFormat) {
    struct Case {
        AudioFormatId format;
        unsigned filter;
        const char* extension;
    } cases[] = {
        {FMT_WAV, 1, "wav"}, {FMT_SS2_PCM, 2, "ss2"}, {FMT_SS2_ADPCM, 2, "ss2"},
        {FMT_VAG, 3, "vag"}, {FMT_RAW_PCM, 4, "raw"}, {FMT_RAW_ADPCM, 4, "raw"},
        {FMT_PSS_PCM, 5, nullptr},
    };
    for (const Case& c : cases) {
        const SaveChoice choice = SaveChoiceFor(c.format);
        EXPECT_EQ(choice.filterIndex, c.filter) << c.format;
        if (c.extension) {
            EXPECT_STREQ(choice.extension, c.extension);
        } else {
            EXPECT_EQ(choice.extension, nullptr);
        }
    }
}

// The extension is compared without regard to case, and a name that already fits keeps its
// spelling.
TEST(OutputName, FollowsTheFormatOnlyOverOutputExtensions) {
    struct Case {
        const char* path;
        AudioFormatId format;
        const char* want;
    } cases[] = {
        {"C:\\out\\song.vag", FMT_WAV, "C:\\out\\song.wav"},  // never a .vag holding WAV data
        {"C:\\out\\song.WAV", FMT_SS2_ADPCM, "C:\\out\\song.ss2"},
        {"C:\\out\\song.wav", FMT_SS2_PCM, "C:\\out\\song.ss2"},
        {"C:\\out\\song.ss2", FMT_RAW_ADPCM, "C:\\out\\song.raw"},
        {"C:\\out\\song.Vag", FMT_VAG, "C:\\out\\song.Vag"},  // fits already: kept as typed
        {"C:\\out\\song", FMT_VAG, "C:\\out\\song.vag"},
        {"C:\\out.d\\song", FMT_WAV, "C:\\out.d\\song.wav"},  // a dot in a folder is no extension
        {"C:\\out\\song.bin", FMT_WAV, "C:\\out\\song.bin"},  // the user's own extension stays
        {"", FMT_WAV, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(NameFollowingFormat(c.path, c.format), c.want) << c.path;
}

// One extension can stand for two formats, so the current format breaks the tie: a.ss2 stays SS2
// PCM if that was chosen, and otherwise becomes SS2 ADPCM. For a.raw the default is RAW PCM. An
// unknown or absent extension changes nothing.
TEST(OutputName, TypedExtensionChoosesTheFormat) {
    struct Case {
        const char* path;
        AudioFormatId current, want;
    } cases[] = {
        {"a.wav", FMT_VAG, FMT_WAV},        {"a.VAG", FMT_WAV, FMT_VAG},
        {"a.ss2", FMT_WAV, FMT_SS2_ADPCM},  {"a.ss2", FMT_SS2_PCM, FMT_SS2_PCM},
        {"a.raw", FMT_WAV, FMT_RAW_PCM},    {"a.raw", FMT_RAW_ADPCM, FMT_RAW_ADPCM},
        {"a.bin", FMT_VAG, FMT_VAG},        {"a", FMT_SS2_PCM, FMT_SS2_PCM},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatForName(c.path, c.current), c.want) << c.path;
}

// Here even an extension that is no output type, such as .pss, is replaced, and the stem keeps its
// case.
TEST(OutputName, SaveAsSuggestsTheInputNameWithTheFormatsExtension) {
    EXPECT_EQ(SuggestedOutputName("MUSIC.VAG", FMT_WAV), "MUSIC.wav");
    EXPECT_EQ(SuggestedOutputName("movie.pss", FMT_SS2_PCM), "movie.ss2");
    EXPECT_EQ(SuggestedOutputName("noext", FMT_VAG), "noext.vag");
    EXPECT_EQ(SuggestedOutputName("", FMT_VAG), "");
}

}  // namespace
}  // namespace quavern::ui
