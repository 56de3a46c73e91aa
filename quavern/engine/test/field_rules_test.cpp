/*
 * Pins down how field text becomes numbers, which values and formats are accepted, and which
 * message the user gets otherwise. Tables of cases drive the parsing, range, validator and
 * derivation checks. Text goes through a parse step first, and its number reaches the range check
 * if parsing succeeded. The later tests work on stream descriptors: the output is derived from the
 * input, adapted to a chosen format, and a header skip is turned into an offset and a size using a
 * real temporary file.
 */
#include "quavern/engine/command_options.h"
#include "quavern/engine/field_rules.h"

#include <gtest/gtest.h>

#include "quavern/formats/messages.h"
#include "quavern/formats/test/format_test_util.h"
#include "tests/support/temp_dir.h"

namespace quavern {
namespace {

TEST(FieldRules, ParsingAndRangesGiveTheFieldMessages) {
    struct Case {
        const FieldRule* rule;
        const char* text;
        const char* parseMessage;  // "" when the text parses
        uint32_t value;
        const char* rangeMessage;  // "" when in range
    };
    // Values are held in 32 bits: 4294967297 is 2^32 + 1, so it parses as 1 and then fails the
    // 11025 minimum. 65537 has to stay whole for the range check, because cut to 16 bits it would
    // become 1 and pass as mono.
    const Case cases[] = {
        {&kInputInterleaveRule, "0x20", msg::kHexOnly, 0, ""},
        {&kInputInterleaveRule, "1a0", "", 0x1A0, ""},
        {&kInputInterleaveRule, " 1 A 0 ", "", 0x1A0, ""},
        {&kInputFreqRule, "", "", 0, "Value must be between 11025 and 48000."},
        {&kInputFreqRule, "44100", "", 44100, ""},
        {&kInputFreqRule, "44.1", msg::kDecimalOnly, 0, ""},
        {&kOutputSamplesRule, "17", "", 17, "Value can only be 16."},
        {&kOutputChannelsRule, "3", "", 3, "Value must be between 1 and 2."},
        {&kInputChannelsRule, "65537", "", 65537, "Value must be between 1 and 2."},
        {&kInputFreqRule, "4294967297", "", 1, "Value must be between 11025 and 48000."},  // wraps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The start value appears in no row, so a parse that reports success without storing a
        // number fails below. This matters for empty text, which must store 0.
        uint32_t value = 12345;
        EXPECT_EQ(ParseFieldText(*c.rule, c.text, value), c.parseMessage);
        // Rows that expect a parse message end here, so their value and rangeMessage entries are
        // not compared.
        if (*c.parseMessage) continue;
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(CheckFieldRange(*c.rule, value), c.rangeMessage);
    }
    EXPECT_STREQ(kOutputChannelsRule.errorCaption, "Output Channels");
}

TEST(FieldRules, ValidatorsFollowTheFormat) {
    struct Case {
        AudioFormatId format;
        uint16_t channels;
        uint32_t interleave;
        std::string channelsProblem, interleaveProblem;
    };
    // ADPCM interleave counts whole 16-byte blocks, so 0x18 (24) is refused, while PCM needs whole
    // 2-byte samples, so 0x11 (17) is refused. Zero is a problem for raw ADPCM but not for raw
    // PCM.
    const Case cases[] = {
        {FMT_VAG, 2, 16, msg::kVagMonoOnly, ""},
        {FMT_VAG, 1, 16, "", ""},
        {FMT_SS2_ADPCM, 2, 0x18, "", msg::kAdpcmInterleaveMultiple},
        {FMT_RAW_ADPCM, 2, 0, "", msg::kAdpcmInterleaveMinimum},
        {FMT_SS2_PCM, 2, 0x11, "", "Interleave must be a multiple of 2 bytes."},
        {FMT_RAW_PCM, 2, 0, "", ""},
        {FMT_WAV, 6, 0, "", ""},
    };
    for (const Case& c : cases) {
        AudioStreamDesc d = test::Desc(c.format, 44100, c.channels, c.interleave);
        EXPECT_EQ(ChannelsProblem(d), c.channelsProblem);
        EXPECT_EQ(InterleaveProblem(d), c.interleaveProblem);
        // A new recorder per row makes an empty LastError mean that this row reported nothing.
        test::RecordingServices services;
        EXPECT_EQ(ValidateInterleave(d, services), c.interleaveProblem.empty());
        EXPECT_EQ(services.LastError(), c.interleaveProblem);
    }
}

TEST(FieldRules, CommandLineValues) {
    uint32_t v = 0;
    EXPECT_TRUE(ParseDecimalOption("44100", v));
    EXPECT_EQ(v, 44100u);
    EXPECT_FALSE(ParseDecimalOption("44k", v));
    EXPECT_TRUE(ParseHexOption("1a0", v));
    EXPECT_EQ(v, 0x1A0u);
    EXPECT_FALSE(ParseHexOption("0x10", v));
    AudioFormatId f = FMT_WAV;
    EXPECT_TRUE(OutputTypeFromWord("ss2c", f));
    EXPECT_EQ(f, FMT_SS2_ADPCM);
    EXPECT_TRUE(OutputTypeFromWord("rawu", f));
    EXPECT_EQ(f, FMT_RAW_PCM);
    EXPECT_FALSE(OutputTypeFromWord("wav", f));
    EXPECT_FALSE(OutputTypeFromWord("WAVU", f));  // words arrive lower-cased
}

TEST(FieldRules, OutputFollowsTheInput) {
    struct Case {
        AudioFormatId input;
        AudioFormatId output;
    };
    const Case cases[] = {{FMT_PSS_PCM, FMT_SS2_PCM}, {FMT_PSS_ADPCM, FMT_SS2_ADPCM}, {FMT_VAS, FMT_SS2_ADPCM},
                          {FMT_STZ, FMT_SS2_ADPCM}, {FMT_VAG, FMT_VAG},           {FMT_RAW_PCM, FMT_RAW_PCM}};
    for (const Case& c : cases) {
        AudioStreamDesc in = test::Desc(c.input, 22050, 2, 0x800, "/in/file.pss");
        // The output starts with a different format, rate and interleave, so matching values
        // afterwards must have come from the derivation. Path and title must survive it.
        AudioStreamDesc out = test::Desc(FMT_WAV, 1, 1, 0, "/out/chosen.wav");
        DeriveOutputFromInput(in, out);
        EXPECT_EQ(out.format, c.output);
        EXPECT_EQ(out.frequency, 22050);
        EXPECT_EQ(out.interleave, 0x800u);
        EXPECT_EQ(out.path, "/out/chosen.wav");
        EXPECT_EQ(out.fileTitle, "chosen.wav");
    }
    // VAG forces mono; leaving VAG gives a stereo input its two channels back; ADPCM gets 0x10.
    AudioStreamDesc in = test::Desc(FMT_RAW_PCM, 48000, 2, 0);
    // One descriptor passes through the three calls in turn, so the mono left by VAG is what the
    // WAV step has to undo, using the channel count of the input.
    AudioStreamDesc out = in;
    ApplyOutputFormat(FMT_VAG, in, out);
    EXPECT_EQ(out.channels, 1);
    ApplyOutputFormat(FMT_WAV, in, out);
    EXPECT_EQ(out.channels, 2);
    ApplyOutputFormat(FMT_RAW_ADPCM, in, out);
    EXPECT_EQ(out.interleave, 0x10u);
}

TEST(FieldRules, HeaderSkipSetsOffsetAndSizeAndRefusesOffsetsPastTheEnd) {
    testsupport::TempDir dir;
    test::WriteBytes(dir.File("a.raw"), std::vector<uint8_t>(1000, 0));
    AudioStreamDesc in = test::Desc(FMT_RAW_PCM, 48000, 2, 0, dir.File("a.raw"));
    test::RecordingServices services;
    in.headerSkip = 0x100;
    ASSERT_TRUE(ApplyHeaderSkip(in, services));
    EXPECT_EQ(in.dataOffset, 0x100);
    EXPECT_EQ(in.dataSize, 1000 - 0x100);
    // One byte past the 1000-byte file. Subtracting would give -1, so the refusal has to leave the
    // earlier size of 744 in place.
    in.headerSkip = 1001;
    EXPECT_FALSE(ApplyHeaderSkip(in, services));
    EXPECT_EQ(services.LastError(), msg::kOffsetBeyondEnd);
    EXPECT_EQ(in.dataSize, 1000 - 0x100);  // the size is not made negative
}

}  // namespace
}  // namespace quavern
