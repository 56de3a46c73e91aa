#include "quavern/formats/format_table.h"

#include <gtest/gtest.h>

#include <string>

namespace quavern {
namespace {

// The rows keep the ids' order and agree with themselves: a writer for every word and
// extension, a reader for every recogniser, and outputs taken over as writable formats.
TEST(FormatTable, RowsAreCompleteAndConsistent) {
    int rows = 0;
    while (FormatTable[rows].displayName != nullptr) ++rows;
    EXPECT_EQ(rows, kFormatCount);
    for (int id = 0; id < kFormatCount; ++id) {
        const FormatRow& row = FormatTable[id];
        SCOPED_TRACE(row.displayName);
        EXPECT_TRUE(row.input);
        EXPECT_EQ(row.output, row.commandLineType != nullptr);
        EXPECT_EQ(row.output, row.fileExtension != nullptr);
        EXPECT_TRUE(FormatTable[row.writableAs].output);
        if (row.output) {
            EXPECT_EQ(row.writableAs, static_cast<AudioFormatId>(id));
        }
        if (row.probe || row.probeExtension) {
            EXPECT_NE(row.parse == nullptr, row.scan == nullptr);
        }
        if (row.scan) {
            EXPECT_EQ(row.kind, InputKind::Container);
        }
        if (row.parse) {
            EXPECT_TRUE(row.kind == InputKind::Wav || row.kind == InputKind::Headed);
        }
    }
}

// The words the table gives are the ones quavern-cli's help and the window's help list.
TEST(FormatTable, CommandLineWordsAreTheDocumentedOnes) {
    std::string words;
    for (int id = 0; id < kFormatCount; ++id) {
        if (FormatTable[id].commandLineType == nullptr) continue;
        words += (words.empty() ? "" : ", ") + std::string(FormatTable[id].commandLineType);
    }
    EXPECT_EQ(words, "WAVU, SS2U, SS2C, VAGC, RAWU, RAWC");
}

TEST(FormatTable, WritableFormatsAnInputTurnInto) {
    struct Case {
        AudioFormatId input, output;
    };
    const Case cases[] = {
        {FMT_WAV, FMT_WAV},           {FMT_PSS_PCM, FMT_SS2_PCM},     {FMT_PSS_ADPCM, FMT_SS2_ADPCM},
        {FMT_SS2_PCM, FMT_SS2_PCM},   {FMT_SS2_ADPCM, FMT_SS2_ADPCM}, {FMT_VAS, FMT_SS2_ADPCM},
        {FMT_STZ, FMT_SS2_ADPCM},     {FMT_VAG, FMT_VAG},             {FMT_RAW_PCM, FMT_RAW_PCM},
        {FMT_RAW_ADPCM, FMT_RAW_ADPCM}, {FMT_VAGI, FMT_SS2_ADPCM},
    };
    for (const Case& c : cases) EXPECT_EQ(WritableFormatFor(c.input), c.output) << c.input;
}

}  // namespace
}  // namespace quavern
