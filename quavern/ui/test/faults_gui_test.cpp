// The real Quavern.exe with faults in the way of what it writes: a folder or a read-only file
// where the output goes, and a registry that refuses the settings. The window says what the
// rules say, loses nothing, and goes on working.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "quavern/formats/audio_stream_desc.h"
#include "quavern/formats/test/format_test_util.h"
#include "quavern/ui/test/audio_fixtures.h"
#include "quavern/ui/test/quavern_driver.h"
#include "quavern/ui/test/registry_reset.h"
#include "quavern/ui/ui_strings.h"
#include "tests/support/temp_dir.h"

namespace quavern::ui::test {
namespace {

using testsupport::TempDir;
using testsupport::WaitUntil;

// Two seconds of 22050 Hz mono in 16-byte blocks of 28 samples, without the header.
constexpr size_t kLeastAudioBytes = 2 * 22050 / 28 * 16;

// Opens raw and sets Process! up to write a mono 22050 Hz SS2 ADPCM file to out.
bool PrepareConversion(QuavernProcess& q, const std::string& raw, const std::string& out) {
    if (!q.OpenInput(raw)) return false;
    q.ChooseInList("cboOutputFormat", q.ListIndexOf("cboOutputFormat", FMT_SS2_ADPCM));
    if (!q.CommitField("txtOutputFreq", "22050").text.empty()) return false;
    if (!q.CommitField("txtOutputChannels", "1").text.empty()) return false;
    return q.SaveThroughDialog(out) && WaitUntil([&] { return q.Enabled("cmdProcess"); });
}

// Clicks Process! and returns the box that ends it; with replace, "Replace the existing file?"
// is expected first and answered Yes.
Box Process(QuavernProcess& q, bool replace = false) {
    testsupport::PostClick(q["cmdProcess"]);
    if (replace) {
        HWND ask = testsupport::WaitForDialog(q.ProcessId(), 10000);
        if (ask == nullptr || testsupport::MessageBoxText(ask).rfind("Replace the existing file?", 0) != 0) {
            return {"<none>", "<no replace question>"};
        }
        testsupport::AnswerDialog(ask, IDYES);
    }
    Box box;
    if (!q.NextBox(box, 60000)) box = {"<none>", "<no box>"};
    return box;
}

bool KeyExists(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// What lies where the output goes decides the outcome: a folder cannot be replaced, so the
// conversion stops with the system's reason and the folder keeps what is in it; a read-only
// file is replaced once the user agrees, as the output is always written anew. After either, the
// next Process! runs.
TEST(QuavernFaults, WhatLiesWhereTheOutputGoesIsKeptOrReplacedAsTheRulesSay) {
    ResetQuavernSettings();
    TempDir dir;
    const std::string raw = dir.File("sound.raw"), out = dir.File("out.ss2");
    WriteRawPcmFile(raw);
    const std::vector<uint8_t> input = quavern::test::ReadBytes(raw);

    QuavernProcess q;
    ASSERT_TRUE(q.Start());
    ASSERT_TRUE(PrepareConversion(q, raw, out));

    struct Case {
        const char* what;
        bool folder;  // else a read-only file
        bool refused;
    };
    for (const Case& c : {Case {"folder", true, true}, Case {"read-only file", false, false}}) {
        SCOPED_TRACE(c.what);
        if (c.folder) {
            std::filesystem::create_directory(out);
            std::ofstream(out + "\\keep.txt") << "kept";
        } else {
            std::ofstream(out, std::ios::binary) << "older";
            ASSERT_TRUE(SetFileAttributesA(out.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        const Box box = Process(q, !c.folder);
        if (c.refused) {
            EXPECT_EQ(box.caption, kErrorCaption);
            const std::string start = std::string(msg::kUnableOpenOutput) + "\n\nReason:\n";
            EXPECT_EQ(box.text.rfind(start, 0), 0u) << box.text;
            EXPECT_GT(box.text.size(), start.size()) << "no reason given";
            Box more;
            EXPECT_FALSE(q.NextBox(more, 2000)) << more.text;  // no completion after the refusal
            EXPECT_TRUE(std::filesystem::is_directory(out));
            EXPECT_EQ(quavern::test::ReadBytes(out + "\\keep.txt"), std::vector<uint8_t>({'k', 'e', 'p', 't'}));
            std::filesystem::remove_all(out);
            EXPECT_TRUE(WaitUntil([&] { return q.Enabled("cmdProcess"); }));
            EXPECT_EQ(Process(q).text, msg::kConversionComplete);  // the window works on
        } else {
            EXPECT_EQ(box.text, msg::kConversionComplete);
            EXPECT_EQ(GetFileAttributesA(out.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
        }
        const std::vector<uint8_t> written = quavern::test::ReadBytes(out);
        EXPECT_GT(written.size(), kLeastAudioBytes);
        ASSERT_GE(written.size(), 4u);
        EXPECT_EQ(std::string(written.begin(), written.begin() + 4), "SShd");
        EXPECT_TRUE(quavern::test::ReadBytes(raw) == input);
        std::filesystem::remove(out);
    }
    DWORD code = 99;
    ASSERT_TRUE(q.Exit(&code));
    EXPECT_EQ(code, 0u);
}

// Settings that cannot be written at the end of a run are lost without a word, and the run ends
// normally: a volatile key where the program's key belongs takes no lasting key below it.
TEST(QuavernFaults, SettingsTheRegistryRefusesEndTheRunQuietly) {
    ResetQuavernSettings();
    const std::string parent = "SOFTWARE\\Kelbrook";
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, parent.c_str());
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, parent.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY)) << "another run made the key meanwhile";

    TempDir dir;
    const std::string raw = dir.File("sound.raw");
    WriteRawPcmFile(raw);
    QuavernProcess q;
    ASSERT_TRUE(q.Start());
    ASSERT_TRUE(q.OpenInput(raw));
    EXPECT_EQ(q.Text("txtInputFreq"), "48000");  // the defaults
    DWORD code = 99;
    ASSERT_TRUE(q.Exit(&code));  // a box would hold the program: it must end by itself
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(KeyExists(kQuavernKey));
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, parent.c_str());  // later runs make it as a lasting key again
}

}  // namespace
}  // namespace quavern::ui::test
