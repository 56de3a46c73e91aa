/*
 * Checks the ASCII case helpers on single characters, whole strings and file name endings.
 */
#include "media/ascii.h"

#include <gtest/gtest.h>

namespace media {
namespace {

// The characters @ [ ` { are the direct neighbours of the letter ranges, so a bound that is off by
// one shows here.
TEST(Ascii, LowersOnlyAsciiLetters) {
    EXPECT_EQ(LowerAscii("OPENING.PSS;1 [A-Z] @`"), "opening.pss;1 [a-z] @`");
    // Bytes above 0x7F stay as they are whatever the locale says.
    EXPECT_EQ(LowerAscii("\xC9T\xC9"), "\xC9t\xC9");
    EXPECT_EQ(ToLowerAscii('Z'), 'z');
    EXPECT_EQ(ToLowerAscii('['), '[');
    EXPECT_EQ(UpperAscii("mode1/2048 Audio \xE9{"), "MODE1/2048 AUDIO \xE9{");
    EXPECT_EQ(ToUpperAscii('`'), '`');
}

TEST(Ascii, EndingsCompareWithoutCase) {
    struct Case {
        const char* name;
        const char* ending;
        bool ends;
    };
    // Covers a name shorter than its ending, and the empty ending, which fits every name.
    const Case cases[] = {
        {"disc.BIN", ".bin", true}, {"disc.bin", ".bin", true}, {"disc.Bin", ".bin", true},
        {"disc.bins", ".bin", false}, {"bin", ".bin", false},    {"", ".bin", false},
        {"x.cue", "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(EndsWithLowerAscii(c.name, c.ending), c.ends) << c.name << " " << c.ending;
}

}  // namespace
}  // namespace media
