// The wrapper and the plugin probing, with the real reader.dll and the test plugins.

#include "reelhound/win/plugin_enumeration.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "reelhound/win/reader_binding.h"
#include "reelhound/win/test/test_folder.h"

using rhwin::ReaderDll;
using rhwin::test::ProgramFolder;

namespace {

// Sorted, so that the comparison does not depend on the order in which the folder lists its files.
std::vector<std::string> Files(const std::vector<rhwin::PluginEntry>& plugins) {
    std::vector<std::string> files;
    for (const auto& p : plugins) files.push_back(p.file);
    std::sort(files.begin(), files.end());
    return files;
}

TEST(PluginDisplayText, NameThenMajorAndMinorInDecimal) {
    // The low two bytes are the version: 0x01 and 0x05 give 1.5. The 3 in the upper half is the
    // interface and is not shown.
    EXPECT_EQ(rhwin::PluginDisplayText("Foo", 0x00030105), "Foo v1.5");
    // 0x0A must come out as 10, not A, and a minor version of 0 is still written.
    EXPECT_EQ(rhwin::PluginDisplayText("Bar", 0x00030A00), "Bar v10.0");
    // An empty name leaves the separating blank in place.
    EXPECT_EQ(rhwin::PluginDisplayText("", 0x0003FFFF), " v255.255");
}

TEST(PluginInterface, OnlyVersionThreeIsSpoken) {
    EXPECT_TRUE(rhwin::IsSupportedInterface(0x00030000));
    // The plugin's own version in the lower half has no say, even at its largest value.
    EXPECT_TRUE(rhwin::IsSupportedInterface(0x0003FFFF));
    EXPECT_FALSE(rhwin::IsSupportedInterface(0x00050105));
    EXPECT_FALSE(rhwin::IsSupportedInterface(0x00020105));
    EXPECT_FALSE(rhwin::IsSupportedInterface(0xFFFD0000));  // -3 as a signed number
}

TEST(EnumeratePlugins, OffersOnlyCdvdPluginsOfInterfaceThreeAndNeverTheWrapper) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.Add("reader.dll"));
    ASSERT_TRUE(folder.Add("reader.dll", "READER.DLL.bak"));  // not a *.dll name
    ASSERT_TRUE(folder.Add("reader.dll", "Reader2.dll"));     // the wrapper under another name
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "disc.dll"));
    // A plugin whose Init fails is still offered, so a failing Init must not keep a plugin off the
    // list.
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_failinit.dll", "failinit.dll"));
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_gsplugin.dll", "gs.dll"));
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_v5.dll", "v5.dll"));
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_notplugin.dll", "other.dll"));
    // The hidden attribute set below is what should keep this one out.
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_second.dll", "hidden.dll"));
    SetFileAttributesA(folder.File("hidden.dll").c_str(), FILE_ATTRIBUTE_HIDDEN);
    // A folder can match *.dll as well and must not be taken for a plugin.
    CreateDirectoryA(folder.File("folder.dll").c_str(), nullptr);

    ReaderDll reader;
    std::string problem;
    ASSERT_TRUE(reader.Load(folder.Path(), problem)) << problem;
    const auto plugins = rhwin::EnumeratePlugins(reader, folder.Path());
    // The whole list is compared, so one wrongly offered file fails the test as surely as a
    // missing one.
    EXPECT_EQ(Files(plugins), (std::vector<std::string> {"disc.dll", "failinit.dll"}));
    for (const auto& p : plugins) {
        EXPECT_EQ(p.display, p.file == "disc.dll" ? "Test Disc v1.5" : "Failing Init v1.5");
    }
}

TEST(EnumeratePlugins, WrapperAloneGivesNoPlugin) {
    ProgramFolder folder;
    // The different letter case checks that the wrapper is left out however its name is spelled.
    ASSERT_TRUE(folder.Add("reader.dll", "Reader.DLL"));
    ReaderDll reader;
    std::string problem;
    ASSERT_TRUE(reader.Load(folder.Path(), problem)) << problem;
    EXPECT_TRUE(rhwin::EnumeratePlugins(reader, folder.Path()).empty());
}

TEST(FindPlugin, IgnoresLetterCaseAndTakesTheFirstMatch) {
    const std::vector<rhwin::PluginEntry> plugins = {{"Disc.dll", "a"}, {"other.dll", "b"}};
    EXPECT_EQ(rhwin::FindPlugin(plugins, "disc.DLL"), 0);
    EXPECT_EQ(rhwin::FindPlugin(plugins, "OTHER.dll"), 1);
    EXPECT_EQ(rhwin::FindPlugin(plugins, "gone.dll"), -1);
    // An empty name, as when no plugin has been chosen, matches no entry.
    EXPECT_EQ(rhwin::FindPlugin(plugins, ""), -1);
}

TEST(ReaderDll, MissingOrIncompleteWrapperIsReported) {
    ProgramFolder empty;
    ReaderDll none;
    std::string problem;
    EXPECT_FALSE(none.Load(empty.Path(), problem));
    // The message has to name the file, since the user is to learn what is absent.
    EXPECT_NE(problem.find("reader.dll"), std::string::npos) << problem;

    // A DLL without the wrapper's entry points in reader.dll's place.
    ProgramFolder wrong;
    ASSERT_TRUE(wrong.AddTestPlugin("rhtest_disc.dll", "reader.dll"));
    ReaderDll incomplete;
    EXPECT_FALSE(incomplete.Load(wrong.Path(), problem));
    // Here the DLL exists, so the message must name the entry point that was not found. Looking
    // for WrapLoad tells this failure from the one above, whose text was in the same string.
    EXPECT_NE(problem.find("WrapLoad"), std::string::npos) << problem;
}

TEST(Wrapper, LoadsOnlyBareNamesFromItsOwnFolder) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.Add("reader.dll"));
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "disc.dll"));
    ReaderDll reader;
    std::string problem;
    ASSERT_TRUE(reader.Load(folder.Path(), problem)) << problem;
    // A full path to a plugin outside the wrapper's folder.
    const std::string elsewhere = rhwin::test::BinFolder() + "testplugins\\rhtest_disc.dll";
    // Both kinds of slash are tried, along with an empty name and a bare name that has no file.
    const char* const refused[] = {"", "..\\disc.dll", "sub/disc.dll", elsewhere.c_str(), "missing.dll"};
    for (const char* name : refused) EXPECT_EQ(reader.WrapLoad(name), 0) << name;
    // The same plugin is accepted by its bare name, so the refusals above come from the form of
    // the name.
    EXPECT_NE(reader.WrapLoad("disc.dll"), 0);
    EXPECT_NE(reader.WrapLoad("DISC.DLL"), 0);
}

TEST(Wrapper, ForwardsToTheBoundPluginAndFillsFourTrackBytes) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.Add("reader.dll"));
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_disc.dll", "disc.dll"));
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_failopen.dll", "failopen.dll"));
    ReaderDll reader;
    std::string problem;
    ASSERT_TRUE(reader.Load(folder.Path(), problem)) << problem;

    // WrapLoad reports success with a nonzero value, whereas Init, Open and GetTD report it with
    // 0.
    ASSERT_NE(reader.WrapLoad("disc.dll"), 0);
    EXPECT_EQ(reader.GetLibName(), "Test Disc");
    EXPECT_EQ(reader.GetLibVersion2(), 0x00030105u);
    EXPECT_EQ(reader.Init(), 0);
    EXPECT_EQ(reader.Open(), 0);
    EXPECT_EQ(reader.GetType(), 0x14);
    reelhound::CdvdTrackCount count;
    reader.GetTN(count);
    EXPECT_EQ(count.first, 1);
    EXPECT_EQ(count.last, 1);
    reelhound::CdvdTrackRecord record;
    // The filler makes writes visible: a byte that still reads 0xCC afterwards was most likely not
    // touched.
    std::memset(record.bytes, 0xCC, sizeof record.bytes);
    EXPECT_EQ(reader.GetTD(1, record), 0);
    // Track 1 starts at sector 0: 00:02:00 after the lead-in, data mode 2; bytes 4 and 5 untouched.
    const uint8_t expected[6] = {0, 2, 0, 0x61, 0xCC, 0xCC};
    EXPECT_EQ(std::memcmp(record.bytes, expected, 6), 0);

    // The plugin's sector 16 holds the volume descriptor with its 64 sectors.
    reader.ReadTrack(16, 3);
    const uint8_t* user = reader.GetBuffer();
    // The literal is split because a hex escape takes in all hex digits that follow; in one piece,
    // C, D, 0, 0 and 1 would become part of the escape.
    EXPECT_EQ(std::memcmp(user, "\x01" "CD001", 6), 0);
    // Offset 80 is the low byte of the volume's size in sectors, which is enough for 64.
    EXPECT_EQ(user[80], 64);
    reader.ReadTrack(16, 0);
    // Mode 0 returns the raw sector, where the user data follows 12 bytes of sync, 4 of header and
    // 8 of subheader, 24 in all. In mode 3 above, the buffer began with the user data.
    EXPECT_EQ(std::memcmp(reader.GetBuffer() + 24, "\x01" "CD001", 6), 0);
    reader.Close();
    reader.Shutdown();

    // A later WrapLoad replaces the binding.
    ASSERT_NE(reader.WrapLoad("failopen.dll"), 0);
    EXPECT_EQ(reader.GetLibName(), "Failing Open");
    // The name above shows the new binding; this failure shows that calls reach the new plugin
    // too, as the first one opened with 0.
    EXPECT_NE(reader.Open(), 0);
    EXPECT_EQ(reader.Test(), -1);
}

// Interface-3 plugins write minute, second, frame, type (and may write 2 bytes more): the wrapper
// hands on those four bytes and never writes past them into the caller's record.
TEST(Wrapper, TrackRecordsOfInterfaceThreePluginsKeepTheirTimeAndType) {
    ProgramFolder folder;
    ASSERT_TRUE(folder.Add("reader.dll"));
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_tracks.dll", "tracks.dll"));
    ASSERT_TRUE(folder.AddTestPlugin("rhtest_tracks6.dll", "tracks6.dll"));
    ReaderDll reader;
    std::string problem;
    ASSERT_TRUE(reader.Load(folder.Path(), problem)) << problem;
    // As the test plugins write them; track 0 is the end of the 64-sector disc: 214 frames = 00:02:64.
    const uint8_t tracks[5][4] = {{0, 2, 64, 0}, {0, 2, 0, 0x41}, {3, 25, 17, 0x61}, {71, 59, 74, 0x01}, {12, 0, 5, 0}};
    // Both plugins must give the same records, whether they write four bytes or six. The second
    // round also shows that the wrapper can be bound again after Close and Shutdown.
    for (const char* plugin : {"tracks.dll", "tracks6.dll"}) {
        ASSERT_NE(reader.WrapLoad(plugin), 0) << plugin;
        ASSERT_EQ(reader.Init(), 0);
        ASSERT_EQ(reader.Open(), 0);
        reelhound::CdvdTrackCount count;
        reader.GetTN(count);
        EXPECT_EQ(count.first, 1);
        EXPECT_EQ(count.last, 4);
        // Starts at 0 although the first track is 1, because number 0 asks for the end of the
        // disc.
        for (uint8_t n = 0; n <= 4; ++n) {
            reelhound::CdvdTrackRecord record;
            // Filled anew for each track, so bytes from the previous record cannot pass for this
            // one's.
            std::memset(record.bytes, 0xCC, sizeof record.bytes);
            EXPECT_EQ(reader.GetTD(n, record), 0);
            // The last two bytes must keep the filler: a plugin that writes six bytes must not
            // reach the caller's record with the extra two.
            const uint8_t expected[6] = {tracks[n][0], tracks[n][1], tracks[n][2], tracks[n][3], 0xCC, 0xCC};
            // The braces turn the number into an int; a uint8_t would be printed as a character.
            EXPECT_EQ(std::memcmp(record.bytes, expected, 6), 0) << plugin << " track " << int {n};
        }
        reader.Close();
        reader.Shutdown();
    }
}

}  // namespace
