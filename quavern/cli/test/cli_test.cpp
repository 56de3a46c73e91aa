/*
 * Checks the command line at two levels. The CliOptions tests call ParseCliArguments alone and
 * look at the request it fills, while the CliTest tests make small input files in a temporary
 * folder, run whole commands through Cli or RunCli, and compare the exit code, both output texts
 * and the files written. Output files are mostly read back through the program's own detection, so
 * format, channels and rate come from the contents and not from the file name. Parsing accepts
 * some values that a run later refuses, which is why limits are tested at both levels.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "quavern/cli/cli_messages.h"
#include "quavern/cli/cli_options.h"
#include "quavern/cli/cli_run.h"
#include "quavern/cli/test/cli_test_support.h"
#include "quavern/codec/adpcm_decoder.h"
#include "quavern/formats/byte_order.h"
#include "quavern/formats/detection.h"
#include "quavern/formats/messages.h"
#include "quavern/formats/test/format_test_util.h"
#include "quavern/formats/test/pss_builder.h"
#include "tests/support/signals.h"
#include "tests/support/temp_dir.h"

namespace quavern {
namespace {

using test::Cli;
using test::CliRun;

// The fixture builds the inputs and reads outputs back. GoogleTest makes a new object for each
// test, so neither the folder nor the samples carry over from one test to the next.
class CliTest : public testing::Test {
protected:
    // Writes a 16-bit tone as a WAV and returns its full path, so a call can stand directly in an
    // argument list. The samples stay in pcm for a later comparison. A second call replaces them,
    // and the same name replaces the file.
    std::string Wav(const std::string& name, int rate, uint16_t channels, double seconds = 0.5) {
        test::RecordingServices services;
        AudioStreamDesc out = test::Desc(FMT_WAV, rate, channels, 0, dir.File(name));
        pcm = testsupport::Tone(440, rate, seconds, channels);
        EXPECT_TRUE(test::WriteStream(out, test::AsBytes(pcm), 8000, services));
        return dir.File(name);
    }
    // Fills 40000 bytes with a fixed pattern, so that the file is taken as RAW and the input
    // options apply to it. The size matters to callers: a header skip of 16 must leave 39984
    // bytes.
    std::string Raw(const std::string& name) {
        std::vector<uint8_t> noise(40000);
        for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(0x91 + i * 37);
        test::WriteBytes(dir.File(name), noise);
        return dir.File(name);
    }
    // Each entry takes 2048 + 0x400 = 3072 bytes: a head with the audio size at 0 and the rate at
    // 4, then the audio. The second entry therefore starts at 3072 and its audio at 5120.
    std::string Vas(const std::string& name) {  // two entries of silent stereo ADPCM
        std::vector<uint8_t> v(2 * (2048 + 0x400), 0);
        for (size_t e = 0; e < 2; ++e) {
            PutLe32(&v[e * (2048 + 0x400)], 0x400);
            PutLe32(&v[e * (2048 + 0x400) + 4], 22050);
        }
        test::WriteBytes(dir.File(name), v);
        return dir.File(name);
    }
    // Identifies a file with default player settings. The check is EXPECT because ASSERT cannot be
    // used in a function that returns a value; after a failure the caller goes on with whatever
    // the descriptor then holds.
    AudioStreamDesc Detect(const std::string& path) {
        auto list = std::make_unique<StreamList>();
        AudioStreamDesc d{};
        test::RecordingServices services;
        PlayerSettings settings;
        EXPECT_TRUE(IdentifyInputFile(d, *list, path, std::filesystem::path(path).filename().string(), settings, services));
        return d;
    }
    testsupport::TempDir dir;
    // Samples of the latest Wav call, interleaved when it has two channels.
    std::vector<int16_t> pcm;
};

TEST(CliOptions, LettersAnyCaseEitherPrefixAndValueRules) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    // Only the form and the 32-bit width are judged here. -OF4294967295 parses although no run
    // would accept that rate. The interleave and header values are hexadecimal, so -OI100000010 is
    // 2^32 + 16 and is refused, while leading zeros do not count towards the width.
    const Case cases[] = {
        {{"/oTSs2C"}, true}, {{"-otss2c"}, true}, {{"/OTSS2C"}, true},
        {{"/OTwav"}, false},                     // not an output type word
        {{"-IF", "44100"}, false},               // a token of two letters is too short
        {{"-IF44k"}, false},                     {{"-IIxyz"}, false},
        {{"-ZZ12"}, false},                      {{"a", "b", "c"}, false},  // a third file name
        {{"/tmp/in.wav", "/tmp/out.vag"}, true}, // absolute paths are file names, not options
        {{"--stream", "1A", "in.pss"}, true},    {{"--stream"}, false},
        {{"--bogus"}, false},                    {{"-q", "-?"}, true},
        // Numbers beyond 32 bits are refused, not wrapped into range (4294978321 is 2^32 + 11025).
        {{"-OF4294978321"}, false},              {{"-OF4294967295"}, true},
        {{"-OI100000010"}, false},               {{"-OIffffffff"}, true},
        {{"-IH0000000000000010"}, true},
    };
    for (const Case& c : cases) {
        // A new request for each row keeps values set by an earlier row from showing up in a later
        // one.
        CliRequest r;
        std::string bad;
        EXPECT_EQ(ParseCliArguments(c.args, r, bad), c.ok) << c.args[0];
    }
    CliRequest r;
    std::string bad;
    // Mixes prefixes and letter case in one command and then checks each field. Frequencies and
    // channels are read as decimal, interleaves and the header skip as hexadecimal: a00 gives 2560
    // and 1F gives 31.
    ASSERT_TRUE(ParseCliArguments({"-IF22050", "/ic2", "-IIa00", "-ih1F", "-of11025", "-OC1", "-oi800", "-OTrawc",
                                   "/tmp/in.raw", "o.raw"}, r, bad));
    EXPECT_EQ(r.inputFrequency.value, 22050u);
    EXPECT_EQ(r.inputChannels.value, 2u);
    EXPECT_EQ(r.inputInterleave.value, 0xA00u);
    EXPECT_EQ(r.inputHeaderSkip.value, 0x1Fu);
    EXPECT_EQ(r.outputFrequency.value, 11025u);
    EXPECT_EQ(r.outputChannels.value, 1u);
    EXPECT_EQ(r.outputInterleave.value, 0x800u);
    EXPECT_EQ(r.outputType.value, static_cast<uint32_t>(FMT_RAW_ADPCM));
    EXPECT_EQ(r.input, "/tmp/in.raw");
    EXPECT_EQ(r.output, "o.raw");
}

TEST(CliOptions, QualityChoosesTheEncoder) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        AdpcmQuality quality;
    };
    // With no option the quality is High, the value is matched in any letter case, and the last of
    // two options wins.
    const Case cases[] = {
        {{}, true, AdpcmQuality::High},
        {{"--quality", "high"}, true, AdpcmQuality::High},
        {{"--quality=HIGH"}, true, AdpcmQuality::High},
        {{"--quality", "high", "--quality", "standard"}, true, AdpcmQuality::Standard},
        {{"--quality"}, false, AdpcmQuality::High},
        {{"--quality", "best"}, false, AdpcmQuality::Standard},
        {{"--quality="}, false, AdpcmQuality::Standard},
    };
    for (const Case& c : cases) {
        CliRequest r;
        std::string bad;
        EXPECT_EQ(ParseCliArguments(c.args, r, bad), c.ok) << testing::PrintToString(c.args);
        // After a refused command the quality is not looked at, so the third column of those rows
        // has no effect.
        if (c.ok) {
            EXPECT_EQ(r.quality, c.quality) << testing::PrintToString(c.args);
        }
    }
}

// On a terminal the progress line of an ADPCM encode names the encoder; other outputs do not.
TEST_F(CliTest, TheProgressLineNamesTheEncoder) {
    std::string in = Wav("in.wav", 22050, 1);
    struct Case {
        std::vector<std::string> options;
        const char* output;
        const char* named;  // nullptr: no encoder named
    };
    // What counts is the coding of the output, not its extension: c.out names an encoder because
    // -OTss2c makes it ADPCM, and d.wav names none because it stays PCM.
    const Case cases[] = {
        {{}, "a.vag", climsg::kEncoderHigh},
        {{"--quality", "standard", "-OTss2c"}, "b.ss2", climsg::kEncoderStandard},
        {{}, "e.ss2", nullptr},  // SS2 keeps the PCM input's coding: nothing encoded
        {{"-OTss2c"}, "c.out", climsg::kEncoderHigh},
        {{}, "d.wav", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::vector<std::string> args = c.options;
        args.push_back(in);
        args.push_back(dir.File(c.output));
        // RunCli writes to C streams, so temporary files stand in for the two outputs and are read
        // back afterwards.
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        // The last argument says that the error stream is a terminal. Without it no progress line
        // would be written and there would be nothing to search.
        int code = RunCli(args, out, err, true);
        test::Drain(out);
        std::string text = test::Drain(err);
        EXPECT_EQ(code, 0) << text;
        EXPECT_NE(text.find(msg::kConvertingFile), std::string::npos) << text;
        // Both names are searched for, so a line naming the wrong encoder fails too. The name must
        // follow the converting message directly. c.named == encoder compares pointers, so the
        // table has to use the climsg constants themselves and not literals with the same text.
        for (const char* encoder : {climsg::kEncoderHigh, climsg::kEncoderStandard})
            EXPECT_EQ(text.find(std::string(msg::kConvertingFile) + encoder) != std::string::npos,
                      c.named == encoder) << text;
    }
}

// The VAG's blocks after its 64-byte header, decoded with our decoder.
std::vector<int16_t> DecodeVag(const std::vector<uint8_t>& file) {
    // One decoder serves the whole file, because ADPCM predicts each block from the samples
    // decoded before it. A new one per block would lose that history.
    AdpcmDecoder decoder;
    std::vector<int16_t> pcm;
    int16_t block[28];
    // Steps through whole 16-byte blocks; a shorter remainder at the end of the file is left out.
    for (size_t at = 64; at + 16 <= file.size(); at += 16) {
        // A result of 0 ends the sound, and nothing from that block is added.
        if (DecodeMonoChunk(decoder, file.data() + at, block) == 0) break;
        pcm.insert(pcm.end(), block, block + 28);
    }
    return pcm;
}

TEST_F(CliTest, QualityHighWritesTheSameLayoutCloserToTheInput) {
    test::RecordingServices services;
    AudioStreamDesc source = test::Desc(FMT_WAV, 44100, 1, 0, dir.File("tone.wav"));
    // 44100 samples make exactly 1575 blocks of 28, so the last audio block needs no filling.
    auto tone = testsupport::Tone(440, 44100, 1.0, 1, 26000);
    ASSERT_TRUE(test::WriteStream(source, test::AsBytes(tone), 8000, services));
    ASSERT_EQ(Cli({dir.File("tone.wav"), dir.File("a.vag")}).code, 0);
    ASSERT_EQ(Cli({"--quality", "standard", dir.File("tone.wav"), dir.File("b.vag")}).code, 0);
    CliRun high = Cli({"--quality", "high", dir.File("tone.wav"), dir.File("c.vag")});
    ASSERT_EQ(high.code, 0) << high.err;
    // The header names the file: one letter each, so the three headers are alike.
    auto standardFile = test::ReadBytes(dir.File("b.vag"));
    auto highFile = test::ReadBytes(dir.File("c.vag"));
    auto defaultFile = test::ReadBytes(dir.File("a.vag"));
    // The command line's default is the high-quality encoder.
    ASSERT_EQ(defaultFile.size(), highFile.size());
    // The comparison starts at 64 because the headers carry different names, a and c.
    EXPECT_TRUE(std::equal(defaultFile.begin() + 64, defaultFile.end(), highFile.begin() + 64));
    // Same header, same number of blocks, same flag bytes; only the coding differs.
    ASSERT_EQ(highFile.size(), standardFile.size());
    // The header is compared in two parts that leave out the 16 bytes at 0x20 to 0x2F, where the
    // name is kept.
    EXPECT_TRUE(std::equal(highFile.begin(), highFile.begin() + 0x20, standardFile.begin()));
    EXPECT_TRUE(std::equal(highFile.begin() + 0x30, highFile.begin() + 64, standardFile.begin() + 0x30));
    // The second byte of each 16-byte block holds its flags. They must not depend on the encoder,
    // or the end of the sound could move with the quality.
    for (size_t at = 64; at < highFile.size(); at += 16) EXPECT_EQ(highFile[at + 1], standardFile[at + 1]) << at;
    // Guards against a quality option that is accepted but changes nothing.
    EXPECT_NE(highFile, standardFile);
    // Measured: standard 44.8 dB, high 58.5 dB.
    const double standardSnr = testsupport::SnrDb(tone, DecodeVag(standardFile));
    const double highSnr = testsupport::SnrDb(tone, DecodeVag(highFile));
    // The measured gap is 13.7 dB, so a margin of 10 leaves some room for small changes in either
    // encoder.
    EXPECT_GT(highSnr, standardSnr + 10.0) << standardSnr << " / " << highSnr;

    CliRun help = Cli({"--help"});
    EXPECT_NE(help.out.find("--quality"), std::string::npos);
}

TEST_F(CliTest, InvalidOptionsAndMissingFilesFailWithTheirMessage) {
    // The input exists and is readable, so the option alone causes the failure, and it must do so
    // before the output is created.
    CliRun bad = Cli({"/OTwav", Wav("a.wav", 22050, 1), dir.File("o.wav")});
    EXPECT_NE(bad.code, 0);
    EXPECT_NE(bad.err.find(climsg::kInvalidOption), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.File("o.wav")));

    CliRun missing = Cli({dir.File("nothing.wav"), dir.File("o.wav")});
    EXPECT_NE(missing.code, 0);
    EXPECT_EQ(missing.err, std::string(climsg::kInputNotFound) + "\n");
}

TEST_F(CliTest, FieldRulesApplyWithTheWindowsMessages) {
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    // Each row breaks one rule. 65537 is 2^16 + 1 and would pass as one channel if it were cut to
    // 16 bits. Interleaves and skips are hexadecimal: 11 is 17, an odd number; 18 is 24, not a
    // multiple of 16; and 100000 is 1048576, far beyond the 40000 bytes of the file.
    const Case cases[] = {
        {{"-IF8000"}, "Input Frequency: Value must be between 11025 and 48000.\n"},
        {{"-IC3"}, "Input Channels: Value must be between 1 and 2.\n"},
        {{"-IC65537"}, "Input Channels: Value must be between 1 and 2.\n"},
        {{"-II11"}, "Interleave must be a multiple of 2 bytes.\n"},
        {{"-IH100000"}, std::string(msg::kOffsetBeyondEnd) + "\n"},
        {{"-OTvagc", "-OC2"}, std::string(msg::kVagMonoOnly) + "\n"},
        {{"-OTss2c", "-OI18"}, std::string(msg::kAdpcmInterleaveMultiple) + "\n"},
        {{"-OF50000"}, "Output Frequency: Value must be between 11025 and 48000.\n"},
    };
    std::string raw = Raw("in.raw");
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(raw);
        args.push_back(dir.File("out.wav"));
        CliRun r = Cli(args);
        EXPECT_NE(r.code, 0) << c.options[0];
        // The whole text is compared, so a second message or a progress line would fail the row as
        // well.
        EXPECT_EQ(r.err, c.message);
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.wav")));
    }
}

TEST_F(CliTest, InputOptionsApplyToRawInputOnly) {
    // With no output named, the command prints what it found. The WAV keeps its own rate and its
    // data offset of 44, and the options are passed over without an error.
    CliRun vag = Cli({"-IF11025", "-IH10", Wav("a.wav", 22050, 1)});
    EXPECT_EQ(vag.code, 0);
    EXPECT_NE(vag.out.find("frequency: 22050\n"), std::string::npos);
    EXPECT_NE(vag.out.find("data offset: 44\n"), std::string::npos);

    // The skip is hexadecimal, so 10 moves the data to offset 16 and leaves 40000 - 16 = 39984
    // bytes.
    CliRun raw = Cli({"-if11025", "-ic1", "-ih10", Raw("in.raw")});
    EXPECT_EQ(raw.code, 0) << raw.err;
    EXPECT_NE(raw.out.find("frequency: 11025\n"), std::string::npos);
    EXPECT_NE(raw.out.find("channels: 1\n"), std::string::npos);
    EXPECT_NE(raw.out.find("data offset: 16\n"), std::string::npos);
    EXPECT_NE(raw.out.find("data size: 39984\n"), std::string::npos);
}

TEST_F(CliTest, InfoListsDetectionAndStreams) {
    std::string vas = Vas("two.vas");
    CliRun r = Cli({"--info", vas});
    EXPECT_EQ(r.code, 0);
    // The complete text is fixed, including the order of the lines. The size and rate come from
    // the first entry, which is selected when no stream is asked for.
    std::string expected = "file: " + vas + "\n"
                           "format: VAS - SS2 Archive - Compressed ADPCM\n"
                           "frequency: 22050\nchannels: 2\nbits: 16\ninterleave: 0x200\n"
                           "data offset: 2048\ndata size: 1024\nstreams: 00 01\nselected: 00\n";
    EXPECT_EQ(r.out, expected);
    CliRun second = Cli({"--stream", "01", vas});
    EXPECT_NE(second.out.find("data offset: 5120\n"), std::string::npos);  // entry at 2048 + 0x400, audio 2048 on
    EXPECT_NE(second.out.find("selected: 01\n"), std::string::npos);
    // The id is shown with two digits in the message, although it was typed with one.
    CliRun missing = Cli({"--stream", "7", vas});
    EXPECT_NE(missing.code, 0);
    EXPECT_EQ(missing.err, std::string(climsg::kStreamNotFound) + "07\n");
}

TEST_F(CliTest, OutputFormatFollowsTypeOrExtension) {
    struct Case {
        std::vector<std::string> options;
        const char* name;
        AudioFormatId format;
        uint16_t channels;
    };
    // The input is stereo PCM at 32000 Hz. An extension alone keeps that coding where the format
    // has a PCM form, while a type given with -OT decides both the format and the coding.
    const Case cases[] = {
        {{}, "o.vag", FMT_VAG, 1},         // mixed down, with a note
        {{}, "o.ads", FMT_SS2_PCM, 2},     // the input's coding: PCM
        {{}, "o.SS2", FMT_SS2_PCM, 2},
        {{}, "o.wav", FMT_WAV, 2},
        {{"-OTss2c"}, "o.out", FMT_SS2_ADPCM, 2},
        {{"-OTvagc"}, "o.ss2", FMT_VAG, 1},  // the type wins over the extension
        {{"-OC1"}, "o.wav", FMT_WAV, 1},
    };
    std::string in = Wav("in.wav", 32000, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.options;
        args.push_back(in);
        args.push_back(dir.File(c.name));
        CliRun r = Cli(args);
        ASSERT_EQ(r.code, 0) << r.err;
        // No terminal: no progress bar; a mix-down the options did not ask for is said.
        const bool asked = !c.options.empty() && c.options[0] == "-OC1";
        // Only -OC1 counts as asking for mono. Choosing VAG with -OTvagc still gives the note,
        // because the option names a format and not a channel count.
        EXPECT_EQ(r.err, c.channels == 1 && !asked ? std::string(climsg::kNoteDownmix) + "\n" : "");
        AudioStreamDesc d = Detect(dir.File(c.name));
        EXPECT_EQ(d.format, c.format);
        EXPECT_EQ(d.channels, c.channels);
        EXPECT_EQ(d.frequency, 32000);
        // Some names come up twice, and o.SS2 and o.ss2 are one file where case is ignored.
        // Removing the output keeps a later row from passing on an earlier result.
        std::filesystem::remove(dir.File(c.name));
    }
}

// Of a PCM/ADPCM pair an extension names, an ADPCM input picks the ADPCM one.
TEST_F(CliTest, ExtensionOfAPairFollowsAnAdpcmInput) {
    const std::string in = dir.File("in.ss2");
    ASSERT_EQ(Cli({"-OTss2c", Wav("in.wav", 32000, 2), in}).code, 0);
    struct Case {
        const char* name;
        AudioFormatId format;
    };
    // .ss2 and .ads can each stand for PCM or ADPCM, so the input decides. The other two
    // extensions are not affected by it.
    const Case cases[] = {{"o.ss2", FMT_SS2_ADPCM}, {"o.ADS", FMT_SS2_ADPCM}, {"o.wav", FMT_WAV}, {"o.vag", FMT_VAG}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun r = Cli({in, dir.File(c.name)});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(Detect(dir.File(c.name)).format, c.format);
        std::filesystem::remove(dir.File(c.name));
    }
}

TEST_F(CliTest, DashWritesThePcmToStandardOutput) {
    std::string in = Wav("in.wav", 22050, 2);
    CliRun r = Cli({in, "-"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Standard output carries the bare samples, two bytes each, with no header and no message
    // mixed in. Any text there would damage the sound for a program reading the pipe.
    EXPECT_EQ(r.out, std::string(reinterpret_cast<const char*>(pcm.data()), pcm.size() * 2));
}

TEST_F(CliTest, AllStreamsWritesOneFilePerStream) {
    std::string vas = Vas("two.vas");
    // The folder does not exist yet, so the command has to create it. File names join the input's
    // name without its extension and the stream id.
    CliRun r = Cli({"--all-streams", vas, dir.File("outdir")});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* name : {"two_00.ss2", "two_01.ss2"}) {
        AudioStreamDesc d = Detect(dir.File(std::string("outdir/") + name));
        EXPECT_EQ(d.format, FMT_SS2_ADPCM) << name;
        EXPECT_EQ(d.interleave, 0x200u);
    }
    // A WAV holds no list of streams, so the option is refused instead of writing a single file.
    CliRun notContainer = Cli({"--all-streams", Wav("a.wav", 22050, 1), dir.File("outdir")});
    EXPECT_NE(notContainer.code, 0);
}

// A destination that is a file, not a folder, is named as the problem and left alone.
TEST_F(CliTest, AllStreamsIntoAFileSaysAFolderIsNeeded) {
    std::string vas = Vas("two.vas");
    std::string file = Wav("taken.wav", 22050, 1);
    // The bytes are kept so that the last check can show the refused run did not touch the file.
    auto before = test::ReadBytes(file);
    CliRun r = Cli({"--all-streams", vas, file});
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(r.err, std::string(climsg::kAllStreamsNeedsFolder) + "\n");
    EXPECT_EQ(test::ReadBytes(file), before);
}

// What the output takes from the input unasked is said on standard error: a stereo input mixed
// down for VAG, a frequency outside -OF's range brought into it (the range -OF itself has).
TEST_F(CliTest, DownmixAndFrequencyOutsideTheOutputRangeAreSaid) {
    // The expected notes are built from the same patterns as the program's, with the input rate
    // first and the rate written second.
    char rateNote[256];
    std::snprintf(rateNote, sizeof rateNote, climsg::kNoteRate, 96000, 48000);
    char lowNote[256];
    std::snprintf(lowNote, sizeof lowNote, climsg::kNoteRate, 8000, 11025);
    const std::string downmix = std::string(climsg::kNoteDownmix) + "\n";
    struct Case {
        int rate;
        uint16_t channels;
        std::vector<std::string> options;
        const char* output;
        std::string err;
        int32_t outRate;
        uint16_t outChannels;
    };
    // A note is due only when the options leave the change open: -OC1 silences the one for the
    // mix-down, and -OF44100 the one for the rate. 96000 comes down to 48000 and 8000 goes up to
    // 11025, the two ends of the range.
    const Case cases[] = {
        {22050, 2, {}, "o.vag", downmix, 22050, 1},
        {22050, 2, {"-OC1"}, "o.vag", "", 22050, 1},
        {22050, 2, {}, "o.wav", "", 22050, 2},
        {96000, 1, {}, "o.vag", std::string(rateNote) + "\n", 48000, 1},
        {96000, 2, {"-OF44100"}, "o.ss2", "", 44100, 2},
        {8000, 1, {}, "o.wav", std::string(lowNote) + "\n", 11025, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " to " << c.output);
        std::vector<std::string> args = c.options;
        args.push_back(Wav("in.wav", c.rate, c.channels, 0.2));
        args.push_back(dir.File(c.output));
        CliRun r = Cli(args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, c.err);
        AudioStreamDesc out = Detect(dir.File(c.output));
        EXPECT_EQ(out.frequency, c.outRate);
        EXPECT_EQ(out.channels, c.outChannels);
    }
}

TEST_F(CliTest, ConvertingAFileOntoItselfIsRefused) {
    std::string in = Wav("self.wav", 22050, 1);
    // Opening the output for writing would empty the input before it was read, so the refusal has
    // to come first. The bytes are compared to show that it did.
    auto before = test::ReadBytes(in);
    CliRun r = Cli({in, in});
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(r.err, std::string(msg::kOutputIsInput) + "\n");
    EXPECT_EQ(test::ReadBytes(in), before);
}

TEST_F(CliTest, PathsTooLongForTheDescriptorAreRefusedNotCut) {
    std::string in = Wav("in.wav", 22050, 1);
    // The name has 254 characters, within the usual limit of 255 for one name, so the refusal
    // comes from the program's own limit on the full path.
    std::string longName = dir.File(std::string(250, 'x') + ".wav");
    CliRun r = Cli({in, longName});
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(r.err, std::string(climsg::kPathTooLong) + "\n");
    // Only in.wav may be in the folder. A second entry would mean that a file had been written
    // under a shortened name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST_F(CliTest, HelpListsEveryOption) {
    CliRun r = Cli({"--help"});
    EXPECT_EQ(r.code, 0);
    for (const char* item : {"-IF", "-IC", "-II", "-IH", "-OT", "-OF", "-OC", "-OI", "WAVU", "RAWC", "--info", "--stream",
                             "--all-streams", "-q", "OUTPUT '-'"})
        EXPECT_NE(r.out.find(item), std::string::npos) << item;
}

TEST(CliOptions, ReencodeAndScanLimit) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        bool limitGiven;
        uint32_t limit;
    };
    // The number must be plain decimal digits, with no unit or sign. 1234567890 would fit in 32
    // bits and is still refused, so this option has a tighter limit. An explicit 0 differs from no
    // option only in the given flag.
    const Case cases[] = {
        {{"--scan-limit", "12", "in.pss"}, true, true, 12}, {{"--scan-limit=0", "in.pss"}, true, true, 0},
        {{"--scan-limit"}, false, false, 0},                {{"--scan-limit=", "in.pss"}, false, false, 0},
        {{"--scan-limit", "8M", "in.pss"}, false, false, 0}, {{"--scan-limit", "-1", "in.pss"}, false, false, 0},
        {{"--scan-limit", "1234567890", "in.pss"}, false, false, 0},
        {{"--reencode", "in.ss2"}, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : std::string()));
        CliRequest r;
        std::string bad;
        ASSERT_EQ(ParseCliArguments(c.args, r, bad), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(r.scanLimitMib.given, c.limitGiven);
        EXPECT_EQ(r.scanLimitMib.value, c.limit);
        EXPECT_EQ(r.reencode, c.args[0] == "--reencode");
    }
}

// SS2 ADPCM to SS2 ADPCM: the blocks are copied (bit for bit) unless --reencode asks otherwise.
TEST_F(CliTest, AdpcmToAdpcmCopiesBlocksUnlessReencodeIsAsked) {
    std::string wav = Wav("in.wav", 32000, 2, 1.0);
    // The input is written with interleave 0x800 and the outputs below with 0x10, so a copy has to
    // arrange the blocks anew and cannot pass the file through byte for byte.
    ASSERT_EQ(Cli({"-OTss2c", "-OI800", wav, dir.File("in.ss2")}).code, 0);
    AudioStreamDesc in = Detect(dir.File("in.ss2"));
    test::RecordingServices services;
    // The reference is the decoded input and not the WAV, because the first encoding has already
    // changed the samples.
    auto reference = test::ReadStream(in, 9000, services);
    for (bool reencode : {false, true}) {
        SCOPED_TRACE(reencode ? "reencode" : "copy");
        std::vector<std::string> args = {"-OI10", dir.File("in.ss2"), dir.File("out.ss2")};
        if (reencode) args.insert(args.begin(), "--reencode");
        CliRun r = Cli(args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        AudioStreamDesc out = Detect(dir.File("out.ss2"));
        EXPECT_EQ(out.interleave, 0x10u);
        auto decoded = test::ReadStream(out, 9000, services);
        if (!reencode) {
            // Equal samples show that no block was encoded again, lost or put in the wrong
            // channel.
            EXPECT_EQ(decoded, reference);
        } else {
            // A second trip through the encoder changes the samples, but keeps the sound.
            EXPECT_NE(decoded, reference);
            EXPECT_GT(testsupport::SnrDb(test::AsSamples(reference), test::AsSamples(decoded)), 15.0);
        }
    }
    // The one services object was used for the reads of the input and both outputs, so this covers
    // errors reported in any of them.
    EXPECT_TRUE(services.errors.empty());
}

// A PSS movie whose only audio packet lies past 1 MiB of video packets.
TEST_F(CliTest, ScanLimitReachesAudioPastTheDefaultScanOrStopsShortOfIt) {
    test::PssBuilder pss;
    pss.Pack();
    pss.Packet(0xBB, 12);
    // The filling ends at 0x180000, or 1.5 MiB. That puts the audio beyond a scan of 1 MiB and
    // within one of 2 MiB, which the rows below rely on.
    while (pss.bytes.size() < 0x180000) {
        pss.Pack();
        pss.Packet(0xE0, 0x7E0);
    }
    std::vector<uint8_t> audio(0x400, 0);
    auto payload = test::Ss2Head(1, 22050, 1, 0, static_cast<uint32_t>(audio.size()));
    // The sound's header and its audio travel together in one packet, so finding that packet is
    // enough to identify the stream.
    payload.insert(payload.end(), audio.begin(), audio.end());
    pss.Pack();
    pss.Audio(0xA0, 0, payload);
    pss.End();
    test::WriteBytes(dir.File("late.pss"), pss.bytes);
    struct Case {
        std::vector<std::string> options;
        bool found;
    };
    // A limit of 0 still finds the audio, so it cannot mean a scan of nothing.
    const Case cases[] = {
        {{}, true},  // the default, 8 MiB, covers it
        {{"--scan-limit", "1"}, false},
        {{"--scan-limit=2"}, true},
        {{"--scan-limit", "0"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "default" : c.options.back());
        std::vector<std::string> args = c.options;
        args.push_back(dir.File("late.pss"));
        CliRun r = Cli(args);
        EXPECT_EQ(r.code == 0, c.found) << r.err;
        if (c.found) {
            EXPECT_NE(r.out.find("streams: 00\n"), std::string::npos);
        } else {
            EXPECT_EQ(r.err, std::string(msg::kPssNoAudio) + "\n");
        }
    }
}

// Fills in a message pattern with two numbers. Both are passed as long long, so the pattern must
// use conversions of that width. Text beyond 511 characters would be cut.
std::string Printf(const char* pattern, long long a, long long b) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

TEST_F(CliTest, EmptyAndCutInputsConvertWithAWarning) {
    std::string whole = Wav("whole.wav", 22050, 2, 0.2);  // 17640 audio bytes
    auto bytes = test::ReadBytes(whole);
    // Keeps the 44-byte header, which still declares 17640 bytes, and 10000 bytes of audio, so
    // 7640 are missing.
    std::vector<uint8_t> cutWav(bytes.begin(), bytes.begin() + 44 + 10000);
    test::WriteBytes(dir.File("cut.wav"), cutWav);
    test::WriteBytes(dir.File("empty.raw"), {});
    std::string ss2 = dir.File("whole.ss2");
    ASSERT_EQ(Cli({"-OTss2c", whole, ss2}).code, 0);
    auto ss2Bytes = test::ReadBytes(ss2);
    // Drops 0x30 bytes, or three ADPCM blocks, from the end while the header keeps the full
    // length.
    std::vector<uint8_t> cutSs2(ss2Bytes.begin(), ss2Bytes.end() - 0x30);
    test::WriteBytes(dir.File("cut.ss2"), cutSs2);
    auto noData = test::Ss2Head(16, 22050, 2, 0x10, 0x1000);  // declares audio, holds none
    test::WriteBytes(dir.File("nodata.ss2"), noData);

    struct Case {
        std::string input, output;
        std::string warning;  // "" when none is due
        int64_t outputAudio;  // audio bytes of the output file (WAV outputs)
    };
    // The first number in the cut warning is what is missing, the second what was declared. For
    // SS2 the declared length is the file size less the 40-byte header. The empty RAW file
    // declares no length, so it gets only the warning about no audio, while a header with nothing
    // behind it gets both, in this order. An outputAudio of -1 leaves the size unchecked.
    const Case cases[] = {
        {whole, "a.wav", "", 17640},
        {dir.File("cut.wav"), "b.wav", Printf(climsg::kWarnCutAudio, 7640, 17640), 10000},
        {dir.File("empty.raw"), "c.wav", climsg::kWarnNoAudio, 0},
        {dir.File("cut.ss2"), "d.ss2", Printf(climsg::kWarnCutAudio, 0x30, static_cast<long long>(ss2Bytes.size() - 40)), -1},
        {dir.File("nodata.ss2"), "e.ss2",
         Printf(climsg::kWarnCutAudio, 0x1000, 0x1000) + "\n" + climsg::kWarnNoAudio, -1},
        {dir.File("nodata.ss2"), "f.wav",
         Printf(climsg::kWarnCutAudio, 0x1000, 0x1000) + "\n" + climsg::kWarnNoAudio, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        CliRun r = Cli({c.input, dir.File(c.output)});
        // These inputs give warnings and not failures: the code stays 0 and the output is written
        // even when it holds no audio.
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, c.warning.empty() ? "" : c.warning + "\n");
        ASSERT_TRUE(std::filesystem::exists(dir.File(c.output)));
        if (c.outputAudio >= 0) {
            EXPECT_EQ(Detect(dir.File(c.output)).dataSize, c.outputAudio);
        }
    }
    // Standard output gets the same warning on standard error.
    CliRun piped = Cli({dir.File("cut.wav"), "-"});
    EXPECT_EQ(piped.code, 0);
    // The byte count shows that the warning did not end up among the samples.
    EXPECT_EQ(piped.out.size(), 10000u);
    EXPECT_EQ(piped.err, Printf(climsg::kWarnCutAudio, 7640, 17640) + "\n");
}

// A float WAV (tag 3) built byte by byte: every output gets 16-bit samples by the rounding rule.
TEST_F(CliTest, FloatWavConvertsAs16BitSamples) {
    // Values are scaled by 32768 and held to the 16-bit range: 0.5 gives 16384, and 0.0001 gives
    // 3.2768, stored as 3. 1.0 would give 32768, one too many, and becomes 32767, as does 1.5,
    // while -3.0 stops at -32768.
    const float values[] = {1.0f, -1.0f, 0.5f, -0.25f, 1.5f, -3.0f, 0.0f, 0.0001f};
    const std::vector<int16_t> expected = {32767, -32768, 16384, -8192, 32767, -32768, 0, 3};
    std::vector<uint8_t> f(44 + sizeof values, 0);
    PutTag(&f[0], "RIFF");
    PutLe32(&f[4], static_cast<uint32_t>(f.size() - 8));
    PutTag(&f[8], "WAVE");
    PutTag(&f[12], "fmt ");
    PutLe32(&f[16], 16);
    PutLe16(&f[20], 3);
    PutLe16(&f[22], 2);
    PutLe32(&f[24], 22050);
    // A frame is two channels of four bytes, so the block size is 8 and the byte rate 22050 x 8.
    PutLe32(&f[28], 22050 * 8);
    PutLe16(&f[32], 8);
    PutLe16(&f[34], 32);
    PutTag(&f[36], "data");
    PutLe32(&f[40], sizeof values);
    std::memcpy(&f[44], values, sizeof values);
    test::WriteBytes(dir.File("float.wav"), f);

    CliRun info = Cli({dir.File("float.wav")});
    // The first figure is the width of the samples handed on, the second the width in the file.
    EXPECT_NE(info.out.find("bits: 16\nstored bits: 32 float\n"), std::string::npos) << info.out;
    CliRun r = Cli({dir.File("float.wav"), dir.File("o.wav")});
    ASSERT_EQ(r.code, 0) << r.err;
    auto out = test::ReadBytes(dir.File("o.wav"));
    // Stops the test before the reads below could go past the end of a short file.
    ASSERT_GE(out.size(), 44 + expected.size() * 2);
    EXPECT_EQ(GetLe16(&out[34]), 16);
    EXPECT_EQ(GetLe32(&out[40]), expected.size() * 2);
    EXPECT_EQ(test::AsSamples(std::vector<uint8_t>(out.begin() + 44, out.begin() + 44 + 16)), expected);
    // The pipe must give the same eight samples as the file, so the conversion does not depend on
    // where the sound goes.
    CliRun piped = Cli({dir.File("float.wav"), "-"});
    EXPECT_EQ(test::AsSamples(std::vector<uint8_t>(piped.out.begin(), piped.out.end())), expected);
}

}  // namespace
}  // namespace quavern
