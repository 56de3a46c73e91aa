// The program's registry settings across runs of the real Quavern.exe.

#include <gtest/gtest.h>

#include "quavern/ui/test/audio_fixtures.h"
#include "quavern/ui/test/quavern_driver.h"
#include "quavern/ui/test/registry_reset.h"
#include "tests/support/temp_dir.h"

namespace quavern::ui::test {
namespace {

using testsupport::TempDir;

// Any failure to open the key for reading counts as absent, not only a key that isn't there.
bool KeyExists(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// A null name reads the key's default value. A value that is absent, not a REG_SZ or too long for
// the buffer gives "<missing>", which no expectation here matches.
std::string ReadText(const char* name) {
    char text[512] = {};
    DWORD size = sizeof text, type = 0;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, kQuavernKey, name, RRF_RT_REG_SZ, &type, text, &size) != ERROR_SUCCESS) {
        return "<missing>";
    }
    return text;
}

uint32_t ReadNumber(const char* name) {
    // Stays in place when the value doesn't exist, so a missing number fails the comparison
    // instead of passing as 0.
    uint32_t value = 0xFFFFFFFF;
    DWORD size = sizeof value;
    RegGetValueA(HKEY_LOCAL_MACHINE, kQuavernKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

void PutText(HKEY key, const char* name, const char* text) {
    // The size counts the terminating zero: "True" is stored as 5 bytes.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(strlen(text) + 1));
}

void PutNumber(HKEY key, const char* name, uint32_t value) {
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

std::string Lower(std::string s) {
    // tolower is undefined for negative values, which a plain char above 0x7F may be, hence the
    // cast to unsigned char first.
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// The frequency a RAW file gets shows the RAW PCM default the program loaded.
std::string RawFrequencyShown(QuavernProcess& q, const std::string& raw) {
    if (!q.OpenInput(raw)) return "<not opened>";
    return q.Text("txtInputFreq");
}

TEST(QuavernSettings, AFirstRunUsesTheDefaultsAndSavesThemAtItsEnd) {
    ResetQuavernSettings();
    TempDir dir;
    const std::string raw = dir.File("sound.raw");
    WriteRawPcmFile(raw);
    QuavernProcess q;
    ASSERT_TRUE(q.Start());
    EXPECT_EQ(RawFrequencyShown(q, raw), "48000");
    EXPECT_FALSE(KeyExists(kQuavernKey));  // nothing is written before the end
    DWORD code = 99;
    // The settings are written as the program ends, so the registry can be checked only after this
    // succeeds.
    ASSERT_TRUE(q.Exit(&code));
    EXPECT_EQ(code, 0u);

    // The key's default value holds the path of the program. Both sides are lowered because
    // Windows paths may differ in case and still name the same file.
    EXPECT_EQ(Lower(ReadText(nullptr)), Lower(QuavernExe()));
    EXPECT_EQ(ReadText("Sony ADPCM extended flags"), "True");
    EXPECT_EQ(ReadNumber("VAG version"), 3u);
    EXPECT_EQ(ReadText("PSS full scan"), "False");
    EXPECT_EQ(ReadNumber("PSS scan size"), 0x800000u);
    EXPECT_EQ(ReadNumber("RAW PCM default frequency"), 48000u);
    EXPECT_EQ(ReadNumber("RAW ADPCM default frequency"), 44100u);
}

TEST(QuavernSettings, TheNextRunReadsThemAndTheOldKeyGoes) {
    ResetQuavernSettings();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kQuavernKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The stored values differ from the defaults (48000 for the PCM frequency, 3 for the VAG
    // version), so a run that ignored them would show.
    PutText(key, "Sony ADPCM extended flags", "true");  // lower case: off
    PutText(key, "PSS full scan", "True");
    PutNumber(key, "RAW PCM default frequency", 22050);
    PutNumber(key, "VAG version", 0x20);
    RegCloseKey(key);
    HKEY old = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(kQuavernKey) + "\\1.0").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &old, nullptr),
              ERROR_SUCCESS);
    PutNumber(old, "VAG version", 1);
    PutText(old, "Old", "value");
    RegCloseKey(old);

    TempDir dir;
    const std::string raw = dir.File("sound.raw");
    WriteRawPcmFile(raw);
    QuavernProcess q;
    ASSERT_TRUE(q.Start());
    // Checked while the program still runs: the old key goes during startup, not with the save at
    // the end.
    EXPECT_FALSE(KeyExists(std::string(kQuavernKey) + "\\1.0"));
    EXPECT_EQ(RawFrequencyShown(q, raw), "22050");
    PostMessageA(q.Main(), WM_SYSCOMMAND, SC_CLOSE, 0);  // the system close ends a run normally too
    DWORD code = 99;
    // Waits for the process to end, since the posted close returns at once and the values below
    // are written on the way out.
    ASSERT_TRUE(q.App().WaitForExit(15000, &code));
    EXPECT_EQ(code, 0u);

    // The "true" stored above was loaded as off, and the save writes it back in the program's own
    // spelling.
    EXPECT_EQ(ReadText("Sony ADPCM extended flags"), "False");
    EXPECT_EQ(ReadText("PSS full scan"), "True");
    EXPECT_EQ(ReadNumber("RAW PCM default frequency"), 22050u);
    // Neither the 1 from the old key nor the default 3: the current key's value survives the run.
    EXPECT_EQ(ReadNumber("VAG version"), 0x20u);
    // Never stored before the run, so the default was loaded and then saved with the rest.
    EXPECT_EQ(ReadNumber("RAW ADPCM default frequency"), 44100u);
}

TEST(QuavernSettings, ARunThatDoesNotEndNormallySavesNothing) {
    ResetQuavernSettings();
    QuavernProcess q;
    ASSERT_TRUE(q.Start());
    q.App().Kill();
    EXPECT_FALSE(KeyExists(kQuavernKey));
}

}  // namespace
}  // namespace quavern::ui::test
