// The settings in a registry key of their own, so the program's real key is left to the program.

#include "quavern/ui/settings_registry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quavern::ui {
namespace {

const SettingsKey kKey {HKEY_LOCAL_MACHINE, "SOFTWARE\\Kelbrook\\QuavernSettingsTest"};

// Removes the subkeys too, such as the "1.0" one a test makes. The result is ignored, so a key
// that doesn't exist is no error.
void DeleteTree(const std::string& path) { RegDeleteTreeA(HKEY_LOCAL_MACHINE, path.c_str()); }

// Opens the key if it already exists and keeps its values, so tests also use it to read back what
// was saved. The caller closes the handle.
HKEY CreateKey(const std::string& path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    return key;
}

// The caller gives the size in bytes, terminating zero included, because the length of a stored
// text is itself under test.
void PutText(HKEY key, const char* name, const char* text, DWORD size) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size);
}

void PutNumber(HKEY key, const char* name, uint32_t value) {
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

class SettingsRegistryTest : public testing::Test {
protected:
    // Cleared before each test as well as after, so that values left by a run that was cut short
    // can't reach the next one.
    void SetUp() override { DeleteTree(kKey.path); }
    void TearDown() override { DeleteTree(kKey.path); }
};

void ExpectDefaults(const PlayerSettings& s) {
    EXPECT_EQ(s.ExtendedFlags, 1u);
    EXPECT_EQ(s.VagVersion, 3u);
    EXPECT_EQ(s.PssFullScan, 0u);
    EXPECT_EQ(s.PssScanSize, 0x800000u);
    EXPECT_EQ(s.RawPcmFrequency, 48000u);
    EXPECT_EQ(s.RawAdpcmFrequency, 44100u);
}

TEST_F(SettingsRegistryTest, WithoutTheKeyEverySettingHasItsDefault) {
    // 7 is no field's default, so a field that LoadSettings left untouched would fail the check.
    PlayerSettings settings {7, 7, 7, 7, 7, 7};
    std::string programPath;
    LoadSettings(settings, programPath, kKey);
    ExpectDefaults(settings);
    // With no path stored, LoadSettings still supplies one, and it has to contain this name.
    EXPECT_NE(programPath.find("quavern_ui_test"), std::string::npos) << programPath;
}

TEST_F(SettingsRegistryTest, WhatOneRunSavesTheNextReads) {
    // Every value differs from its default (9u << 20 is 9437184 against 0x800000, or 8388608), so
    // a setting that was not saved or not read can't pass by falling back.
    const PlayerSettings saved {0x20, 9u << 20, 22050, 32000, 0, 1};
    SaveSettings(saved, "C:\\Programs\\Quavern.exe", kKey);
    PlayerSettings loaded;
    std::string programPath;
    LoadSettings(loaded, programPath, kKey);
    EXPECT_EQ(loaded.VagVersion, 0x20u);
    EXPECT_EQ(loaded.PssScanSize, 9u << 20);
    EXPECT_EQ(loaded.RawPcmFrequency, 22050u);
    EXPECT_EQ(loaded.RawAdpcmFrequency, 32000u);
    EXPECT_EQ(loaded.ExtendedFlags, 0u);
    EXPECT_EQ(loaded.PssFullScan, 1u);

    // Stored as the types other tools see: texts with their zero, 4-byte numbers.
    HKEY key = CreateKey(kKey.path);
    char text[32] = {};
    DWORD type = 0, size = sizeof text;
    ASSERT_EQ(RegQueryValueExA(key, "Sony ADPCM extended flags", nullptr, &type, reinterpret_cast<BYTE*>(text),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // Five letters and the terminating zero.
    EXPECT_EQ(size, 6u);
    EXPECT_STREQ(text, "False");
    // The query overwrites size with the bytes it stored. Left at 6, it would make the next read
    // fail, as the path needs 24 bytes.
    size = sizeof text;
    ASSERT_EQ(RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "C:\\Programs\\Quavern.exe");
    size = sizeof text;
    ASSERT_EQ(RegQueryValueExA(key, "RAW PCM default frequency", nullptr, &type, reinterpret_cast<BYTE*>(text),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(size, 4u);
    RegCloseKey(key);
}

TEST_F(SettingsRegistryTest, FlagTextsCountOnlyWhenExactlyTrueOrFalse) {
    struct Case {
        const char* text;
        DWORD size;  // bytes stored
        uint32_t extendedFlags, fullScan;
    } cases[] = {
        {"True", 5, 1, 1},
        {"False", 6, 0, 0},
        {"true", 5, 0, 0},        // case matters
        {"TRUE", 5, 0, 0},
        {"Yes", 4, 1, 0},         // not 5 or 6 bytes: the default text
        {"Truely", 7, 1, 0},      // seven bytes and more count as the default
        {"True and more", 14, 1, 0},
    };
    // The two flags have opposite defaults, which tells "off" from "default": "TRUE" at 5 bytes
    // gives 0 and 0, while "Yes" at 4 bytes gives 1 and 0. Each turn overwrites both values of the
    // same key.
    for (const Case& c : cases) {
        HKEY key = CreateKey(kKey.path);
        PutText(key, "Sony ADPCM extended flags", c.text, c.size);
        PutText(key, "PSS full scan", c.text, c.size);
        RegCloseKey(key);
        PlayerSettings loaded;
        std::string programPath;
        LoadSettings(loaded, programPath, kKey);
        EXPECT_EQ(loaded.ExtendedFlags, c.extendedFlags) << c.text << " " << c.size;
        EXPECT_EQ(loaded.PssFullScan, c.fullScan) << c.text << " " << c.size;
    }
}

TEST_F(SettingsRegistryTest, NumbersOfTheWrongSizeTakeTheirDefaults) {
    HKEY key = CreateKey(kKey.path);
    // A text of 2 bytes where a 4-byte number belongs: the result must be the default 3, not a 7
    // parsed from the text.
    PutText(key, "VAG version", "7", 2);
    PutNumber(key, "RAW PCM default frequency", 8000);  // read as it is: no range test
    RegCloseKey(key);
    PlayerSettings loaded;
    std::string programPath;
    LoadSettings(loaded, programPath, kKey);
    EXPECT_EQ(loaded.VagVersion, 3u);
    EXPECT_EQ(loaded.RawPcmFrequency, 8000u);
    // This one was never stored; a missing value takes its default even though the key exists.
    EXPECT_EQ(loaded.RawAdpcmFrequency, 44100u);
}

TEST_F(SettingsRegistryTest, TheKeyOfEarlierVersionsIsRemoved) {
    // Creating the subkey creates its parent as well. The old key gets 0x20 and the current one
    // 0x10, so the loaded version tells which of them was read.
    HKEY old = CreateKey(kKey.path + "\\1.0");
    PutNumber(old, "VAG version", 0x20);
    // Nine characters and the terminating zero. The extra values make sure that the old key is
    // removed even when it isn't empty.
    PutText(old, "Something", "left over", 10);
    PutNumber(old, "More", 1);
    RegCloseKey(old);
    HKEY key = CreateKey(kKey.path);
    PutNumber(key, "VAG version", 0x10);
    RegCloseKey(key);

    PlayerSettings loaded;
    std::string programPath;
    // Loading alone has to remove the old key; nothing is saved in this test.
    LoadSettings(loaded, programPath, kKey);
    HKEY probe = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kKey.path + "\\1.0").c_str(), 0, KEY_READ, &probe), ERROR_SUCCESS);
    EXPECT_EQ(loaded.VagVersion, 0x10u);  // the current key is read, not the old one
}

}  // namespace
}  // namespace quavern::ui
