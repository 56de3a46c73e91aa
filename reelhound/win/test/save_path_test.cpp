// The save path box's rules for Browse, Open folder and the image name beside the plugin list.

#include <gtest/gtest.h>

#include <string>

#include "reelhound/win/save_path.h"

namespace rhwin {
namespace {

#ifdef _WIN32
constexpr char kSep = '\\';
#else
constexpr char kSep = '/';
#endif

// '|' in a case stands for the platform's path separator.
std::string Native(std::string text) {
    for (char& c : text) {
        if (c == '|') c = kSep;
    }
    return text;
}

TEST(SavePath, BrowseReplacesTheFolderAndKeepsThePrefix) {
    struct Case {
        const char* typed;
        const char* folder;
        const char* expected;
    } cases[] = {
        {"|old|", "|new|place", "|new|place|"},           // no prefix: the default one stays in use
        {"|old|mygame", "|new", "|new|mygame"},           // the prefix goes along
        {"|old|deep|mygame", "|x|y", "|x|y|mygame"},
        {"mygame", "|new", "|new|mygame"},                 // no folder typed: all of it is the prefix
        {"", "|new", "|new|"},
        {"|old|mygame", "|", "|mygame"},                  // a root keeps its one separator
        {"|old|my game.v2", "|a b|c", "|a b|c|my game.v2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathInFolder(Native(c.typed), Native(c.folder)), Native(c.expected)) << c.typed << " + " << c.folder;
    }
}

TEST(SavePath, FolderOfADestination) {
    struct Case {
        const char* base;
        const char* expected;
    } cases[] = {
        {"|fmv|stream", "|fmv|"},
        {"|fmv|sub|mygame", "|fmv|sub|"},
        {"|stream", "|"},
        {"relative|range", "relative|"},
        {"noseparator", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderOfDestination(Native(c.base)), Native(c.expected)) << c.base;
    }
}

TEST(SavePath, FileNameOfAnImagePath) {
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"C:\\discs\\disc one.iso", "disc one.iso"},
        {"/home/user/game.chd", "game.chd"},
        {"Z:\\mixed/sep\\last.bin", "last.bin"},
        {"plain.cso", "plain.cso"},
        {"", ""},
        {"C:\\folder\\", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FileNameOf(c.path), c.expected) << c.path;
}

}  // namespace
}  // namespace rhwin
