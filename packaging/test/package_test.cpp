// The release zips of the Windows programs, unpacked into a fresh folder, run there: Reelhound
// finds and starts its image plugin, Quavern converts a file from its command line.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "reelhound/win/test/gui_harness.h"
#include "tests/support/gui_driver.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The unpacked folder whose name starts with program + "-" (Quavern-1.1.0-win64).
fs::path UnpackedProgram(const std::string& program) {
    // Returns an empty path when the variable is unset or no folder matches, which the tests
    // assert against before using it. Should several folders match, the first one the iterator
    // yields is taken, in no guaranteed order.
    const char* root = std::getenv("PACKAGE_DIR");
    if (root == nullptr) return {};
    for (const auto& entry : fs::directory_iterator(root)) {
        if (entry.is_directory() && entry.path().filename().string().rfind(program + "-", 0) == 0) return entry.path();
    }
    return {};
}

std::vector<std::string> FileNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order. The sort goes by byte value, capitals before small
    // letters, so the expected lists must be written that way: README.txt before Reelhound.exe,
    // reader.dll after both.
    std::sort(names.begin(), names.end());
    return names;
}

// Writes a 44-byte header and 16-bit mono samples of a sine wave; frequency is the sample rate,
// not the pitch. The samples go out as they lie in memory, which matches the format on a
// little-endian machine such as Windows runs on.
void WriteMonoWav(const std::string& path, int frequency, int samples) {
    std::vector<int16_t> pcm(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) pcm[static_cast<size_t>(i)] = static_cast<int16_t>(8000 * std::sin(i * 0.0627));
    auto le = [](std::ofstream& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(value >> (8 * i)));
    };
    const uint32_t dataBytes = static_cast<uint32_t>(samples * 2);
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own eight leading bytes: 44 - 8 = 36 plus the samples, 44136
    // for 22050 of them.
    le(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    le(out, 16, 4);
    le(out, 1, 2);
    le(out, 1, 2);
    le(out, static_cast<uint32_t>(frequency), 4);
    le(out, static_cast<uint32_t>(frequency * 2), 4);
    le(out, 2, 2);
    le(out, 16, 2);
    out.write("data", 4);
    le(out, dataBytes, 4);
    out.write(reinterpret_cast<const char*>(pcm.data()), dataBytes);
}

TEST(ReleasePackage, ReelhoundStartsWithItsImagePlugin) {
    const fs::path unpacked = UnpackedProgram("Reelhound");
    ASSERT_FALSE(unpacked.empty()) << "no Reelhound folder under PACKAGE_DIR";
    const std::vector<std::string> expected = {"README.txt", "Reelhound.exe", "ReelhoundImage.dll", "reader.dll",
                                                "reelhound-cli.exe"};
    EXPECT_EQ(FileNames(unpacked), expected);

    // The program runs from a folder of its own, as a user unpacks it.
    rhwin::test::ProgramFolder folder;
    for (const auto& entry : fs::directory_iterator(unpacked)) {
        fs::copy_file(entry.path(), fs::path(folder.Path()) / entry.path().filename());
    }
    // Cleared before the start so that a plugin choice left by an earlier run cannot satisfy the
    // checks, and again at the end so that this run leaves none behind.
    rhwin::test::ClearSettings();
    rhwin::test::Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    // The list shows the plugin's name and version.
    const std::string plugin = testsupport::WindowText(app.Item(rhwin::cboPlugins));
    // Only the start of the text is compared, so a new plugin version does not break the test.
    EXPECT_EQ(plugin.rfind("Reelhound Disc Image v", 0), 0u) << plugin;
    EXPECT_EQ(rhwin::test::StoredSetting("Reader"), "ReelhoundImage.dll");
    EXPECT_TRUE(app.Close());
    rhwin::test::ClearSettings();
}

TEST(ReleasePackage, QuavernConvertsFromItsCommandLine) {
    const fs::path unpacked = UnpackedProgram("Quavern");
    ASSERT_FALSE(unpacked.empty()) << "no Quavern folder under PACKAGE_DIR";
    const std::vector<std::string> expected = {"Quavern.exe", "README.txt", "quavern-cli.exe"};
    EXPECT_EQ(FileNames(unpacked), expected);

    testsupport::TempDir work;
    const std::string input = work.File("tone.wav");
    const std::string output = work.File("tone.vag");
    // 22050 samples fill 787.5 blocks of 28, rounded up to 788, so the size check at the end asks
    // for at least 48 + 788 * 16 = 12656 bytes.
    WriteMonoWav(input, 22050, 22050);
    testsupport::RunningProgram quavern;
    ASSERT_TRUE(quavern.Start((unpacked / "Quavern.exe").string(),
                              "\"" + input + "\" \"" + output + "\" -OTvagc", work.path().string()));
    // Starts as a failure code, so success has to be reported by the program itself.
    DWORD code = 1;
    ASSERT_TRUE(quavern.WaitForExit(60000, &code));
    EXPECT_EQ(code, 0u);
    std::ifstream vag(output, std::ios::binary);
    // Zeroed so that a missing or short output file fails the comparison instead of leaving
    // undefined bytes in it.
    char magic[4] = {};
    vag.read(magic, 4);
    EXPECT_EQ(std::string(magic, 4), "VAGp");
    // 22050 samples of 28 per 16-byte block, the end block and the 48-byte header.
    EXPECT_GE(fs::file_size(output), 48u + (22050 + 27) / 28 * 16);
}

}  // namespace
