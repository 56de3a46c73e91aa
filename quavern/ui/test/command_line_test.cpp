// The command-line grammar: items, option tokens and the two number parsers.

#include "quavern/ui/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quavern::ui {
namespace {

// Flattens a whole command line into one list, so a table row can compare kinds, texts and order
// at once: options get the prefix "opt:", other arguments "arg:". pos carries the scan position
// from one NextCommandLineItem call to the next and must start at 0.
std::vector<std::string> Items(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    // The bound ends the test even if a call stops moving pos forward. The list then returned is
    // far longer than any row expects, so the comparison fails instead of hanging.
    for (int guard = 0; guard < 100; ++guard) {
        CommandLineItem item = NextCommandLineItem(text, pos);
        switch (item.kind) {
            case CommandLineItem::End: return out;
            case CommandLineItem::Option: out.push_back("opt:" + item.text); break;
            case CommandLineItem::Quoted: out.push_back("arg:" + item.text); break;
            // Scanning stops at the first invalid item, so a row with a valid "/oc1" after an
            // overlong path still expects "invalid" alone.
            case CommandLineItem::Invalid: out.push_back("invalid"); return out;
        }
    }
    return out;
}

TEST(CommandLineItems, SpacesSeparateQuotesNeedNoSpaceAndTokensAreLowerCased) {
    struct Case {
        std::string text;
        std::vector<std::string> items;
    };
    // Both length limits are tested from each side: 259 characters pass between quotes and 260 do
    // not, while an option token may have 263 after its slash but not 264.
    const std::string longPath(259, 'p'), tooLongPath(260, 'p');
    // The accepted token is in capitals, so its row also shows that lower-casing reaches the last
    // character.
    const std::string longToken(263, 'A'), tooLongToken(264, 'a');
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"/OTSs2C -IF22050", {"opt:otss2c", "opt:if22050"}},
        {"\"C:\\a b\\In.VAG\"\"out.wav\"", {"arg:C:\\a b\\In.VAG", "arg:out.wav"}},
        {"  \"x\"   /oc1", {"arg:x", "opt:oc1"}},
        {"/IF\"x\"", {"opt:if\"x\""}},          // the token runs to the next space
        {"\t/if1", {"invalid"}},                 // a tab starts an item of its own
        {"C:\\in.vag", {"arg:C:\\in.vag"}},       // a name without quotes, as Windows passes it
        {"C:\\in.vag D:\\out.wav /oc1", {"arg:C:\\in.vag", "arg:D:\\out.wav", "opt:oc1"}},
        {"in.vag\"out.wav\"", {"arg:in.vag", "arg:out.wav"}},
        {std::string(260, 'p'), {"invalid"}},
        {"\"in.vag", {"invalid"}},               // no closing quote
        {"/ÄB", {"opt:Äb"}},                     // only ASCII capitals change
        {"\"\"", {"arg:"}},
        {"\"" + longPath + "\"", {"arg:" + longPath}},
        {"\"" + tooLongPath + "\" /oc1", {"invalid"}},
        {"/" + longToken, {"opt:" + std::string(263, 'a')}},
        {"/" + tooLongToken + " \"x\"", {"invalid"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Items(c.text), c.items) << c.text;
}

TEST(CommandLineOptions, TokensSetTheirOptionAndALaterValueWins) {
    CommandLineRequest r;
    // All tokens go into the same request. The frequency comes first as 22050 and last as 44100,
    // so the check for 44100 below proves that the later value replaces the earlier one.
    // Interleaves and the header skip are read as hexadecimal, so "oi10" means 16; frequencies and
    // channels are decimal.
    for (const char* token : {"if22050", "ic2", "ii1f0", "ihabc", "otss2c", "of8000", "oc1", "oi10", "if44100"}) {
        EXPECT_EQ(ApplyOptionToken(token, r), OptionResult::Applied) << token;
    }
    EXPECT_EQ(r.inputFrequency.value, 44100u);
    EXPECT_EQ(r.inputChannels.value, 2u);
    EXPECT_EQ(r.inputInterleave.value, 0x1F0u);
    EXPECT_EQ(r.inputHeaderSkip.value, 0xABCu);
    EXPECT_EQ(r.outputType.value, static_cast<uint32_t>(FMT_SS2_ADPCM));
    EXPECT_EQ(r.outputFrequency.value, 8000u);  // ranges are the fields' business
    EXPECT_EQ(r.outputChannels.value, 1u);
    EXPECT_EQ(r.outputInterleave.value, 0x10u);
    // The given flag is separate from the value, so it is checked for each option as well.
    for (const OptionValue* v : {&r.inputFrequency, &r.inputChannels, &r.inputInterleave, &r.inputHeaderSkip,
                                 &r.outputType, &r.outputFrequency, &r.outputChannels, &r.outputInterleave}) {
        EXPECT_TRUE(v->given);
    }
}

TEST(CommandLineOptions, OutputWordsHelpAndInvalidTokens) {
    struct Case {
        const char* token;
        OptionResult result;
        // The default only fills rows that are not Applied; their type is never compared.
        AudioFormatId type = FMT_WAV;
    };
    // An output word must match whole, including its last letter: "otrawu" selects PCM and
    // "otrawc" ADPCM, while "otwav" and "otwavuu" are refused. A number option needs digits, so a
    // bare "if" is invalid.
    const Case cases[] = {
        {"otwavu", OptionResult::Applied, FMT_WAV},     {"otss2u", OptionResult::Applied, FMT_SS2_PCM},
        {"otss2c", OptionResult::Applied, FMT_SS2_ADPCM}, {"otvagc", OptionResult::Applied, FMT_VAG},
        {"otrawu", OptionResult::Applied, FMT_RAW_PCM}, {"otrawc", OptionResult::Applied, FMT_RAW_ADPCM},
        {"?", OptionResult::Help},   {"h", OptionResult::Help},   {"help", OptionResult::Help},
        {"otwav", OptionResult::Invalid},   {"otwavuu", OptionResult::Invalid}, {"if", OptionResult::Invalid},
        {"", OptionResult::Invalid},        {"xx1", OptionResult::Invalid},     {"if44.1", OptionResult::Invalid},
        {"ii1g", OptionResult::Invalid},    {"helpme", OptionResult::Invalid},  {"if-1", OptionResult::Invalid},
        {"ot", OptionResult::Invalid},
    };
    for (const Case& c : cases) {
        // A fresh request for each row keeps an output type set by an earlier token from
        // satisfying this one.
        CommandLineRequest r;
        EXPECT_EQ(ApplyOptionToken(c.token, r), c.result) << c.token;
        if (c.result == OptionResult::Applied) {
            EXPECT_EQ(r.outputType.value, static_cast<uint32_t>(c.type)) << c.token;
        }
    }
}

TEST(CommandLineNumbers, DigitsOfTheBaseOnlyWrappingIn32Bits) {
    struct Case {
        const char* text;
        bool hex;
        bool ok;
        uint32_t value;
    };
    // Overflow is accepted and keeps the low 32 bits. In hexadecimal each digit shifts the value
    // by four bits, so "123456789" loses its leading 1 and leaves 0x23456789.
    const Case cases[] = {
        {"0", false, true, 0},
        {"4294967295", false, true, 0xFFFFFFFFu},
        {"4294967296", false, true, 0},          // 2^32 wraps to 0
        {"4294967297", false, true, 1},
        {"00000000000000000000044100", false, true, 44100},
        {"12a", false, false, 0},
        {" 1", false, false, 0},
        {"ffffffff", true, true, 0xFFFFFFFFu},
        {"100000000", true, true, 0},            // the ninth digit shifts out
        {"123456789", true, true, 0x23456789u},
        {"0010", true, true, 0x10},
        {"F", true, false, 0},                   // capitals arrive lower-cased; others are no digit
        {"g", true, false, 0},
        {"", true, true, 0},
    };
    for (const Case& c : cases) {
        // No row expects 77, so a parser that reports success without storing a result is caught
        // too.
        uint32_t value = 77;
        const bool ok = c.hex ? ParseHexOption(c.text, value) : ParseDecimalOption(c.text, value);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 77u) << c.text;  // untouched on failure
    }
}

}  // namespace
}  // namespace quavern::ui
