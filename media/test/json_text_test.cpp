#include "media/json_text.h"

#include <gtest/gtest.h>

namespace media {
namespace {

TEST(JsonText, EscapesAndKeepsUtf8ButNeverWritesInvalidUtf8) {
    struct Case {
        const char* text;
        const char* json;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"MOVIE/OPENING.PSS", "\"MOVIE/OPENING.PSS\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"tab\there\nnew\x7F", "\"tab\\u0009here\\u000anew\\u007f\""},
        // UTF-8 names pass unchanged: two-, three- and four-byte characters.
        {"MOVIE/\xC3\x89T\xC3\x89.PSS", "\"MOVIE/\xC3\x89T\xC3\x89.PSS\""},
        {"\xE5\x90\x8D\xE5\x89\x8D \xF0\x9F\x8E\xAC", "\"\xE5\x90\x8D\xE5\x89\x8D \xF0\x9F\x8E\xAC\""},
        // Bytes of an 8-bit code page: the Latin-1 characters they would be.
        {"\xC9T\xC9", "\"\xC3\x89T\xC3\x89\""},
        // A lead byte without its continuation, an overlong form, a surrogate, past U+10FFFF.
        {"\xC3", "\"\xC3\x83\""},
        {"\xC0\xAF", "\"\xC3\x80\xC2\xAF\""},
        {"\xED\xA0\x80", "\"\xC3\xAD\xC2\xA0\xC2\x80\""},
        {"\xF4\x90\x80\x80", "\"\xC3\xB4\xC2\x90\xC2\x80\xC2\x80\""},
    };
    for (const Case& c : cases) EXPECT_EQ(JsonQuoted(c.text), c.json) << c.text;
}

}  // namespace
}  // namespace media
