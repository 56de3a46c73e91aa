// ReelhoundImage.dll as a plugin host sees it, on the xorriso disc of the Windows tests written
// as each image format: the plugin opens them by content and serves the disc's sectors.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "reelhound/image/ciso_image.h"
#include "reelhound/image/test/image_fixtures.h"
#include "reelhound/ps2e/ps2e_cdvd.h"
#include "tests/support/temp_dir.h"

namespace {

using reelhound::fixtures::Bytes;
namespace fx = reelhound::fixtures;

// A null module handle asks for the running executable, so the DLL and the disc fixture are looked
// up beside the test program.
std::filesystem::path BinFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::filesystem::path(std::string(path, n)).parent_path();
}

// A file that cannot be opened gives empty bytes, which the size check on the disc fixture then
// catches.
Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Loads a copy of the DLL from the test's own folder. The plugin derives its settings file from
// its module path, so the copy keeps each test's image choice in that folder. Declare it after the
// TempDir: locals are destroyed in reverse order, so the DLL is unloaded first.
class Plugin {
public:
    explicit Plugin(const std::filesystem::path& folder) : folder_(folder) {
        std::filesystem::copy_file(BinFolder() / "ReelhoundImage.dll", folder / "ReelhoundImage.dll");
        module_ = LoadLibraryA((folder / "ReelhoundImage.dll").string().c_str());
    }
    ~Plugin() {
        if (module_) FreeLibrary(module_);
    }
    bool Loaded() const { return module_ != nullptr; }
    template <typename Fn>
    Fn Get(const char* name) {
        // Needs a loaded module; a name that is not exported comes back as null.
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }
    // Section, key and file name must match what the plugin reads. It reads them again on every
    // open and test, so a new choice needs no reload.
    void Choose(const std::string& image) {
        WritePrivateProfileStringA("Image", "File", image.c_str(), (folder_ / "ReelhoundImage.ini").string().c_str());
    }

private:
    std::filesystem::path folder_;
    HMODULE module_ = nullptr;
};

TEST(ImagePlugin, ServesEveryImageFormat) {
    const Bytes iso = ReadAll(BinFolder() / "rhwin_fixture" / "disc.iso");
    // Sector 16 is read below, so the disc must reach well past it.
    ASSERT_GE(iso.size(), 20u * 2048) << "the disc fixture (rhwin_disc_fixture) is missing";
    const size_t sectors = iso.size() / 2048;
    testsupport::TempDir dir;
    Plugin plugin(dir.path());
    ASSERT_TRUE(plugin.Loaded());
    auto init = plugin.Get<ps2e::CDVDinitFn>("CDVDinit");
    auto open = plugin.Get<ps2e::CDVDopenFn>("CDVDopen");
    auto close = plugin.Get<ps2e::CDVDcloseFn>("CDVDclose");
    auto test = plugin.Get<ps2e::CDVDtestFn>("CDVDtest");
    auto type = plugin.Get<ps2e::CDVDgetTypeFn>("CDVDgetType");
    auto tn = plugin.Get<ps2e::CDVDgetTNFn>("CDVDgetTN");
    auto read = plugin.Get<ps2e::CDVDreadTrackFn>("CDVDreadTrack");
    auto buffer = plugin.Get<ps2e::CDVDgetBufferFn>("CDVDgetBuffer");
    ASSERT_TRUE(init && open && close && test && type && tn && read && buffer);
    ASSERT_EQ(init(), 0);

    struct Case {
        const char* file;
        Bytes bytes;
        int rawDataOffset;  // where a raw read holds the user data
        uint8_t lastTrack;
    };
    // Thirty raw sectors of 2352 bytes, which lengthen the cue disc by 30 sectors after its data
    // track.
    Bytes audio(30 * 2352, 0x33);
    fx::WriteFile((dir.path() / "audio.bin").string(), audio);
    fx::WriteFile((dir.path() / "data.bin").string(), fx::RawFromUserData(iso, 2));
    const std::string cue = "FILE data.bin BINARY\r\nTRACK 01 MODE2/2352\r\nINDEX 01 00:00:00\r\n"
                            "FILE audio.bin BINARY\r\nTRACK 02 AUDIO\r\nINDEX 01 00:00:00\r\n";
    // In a raw sector, 12 sync bytes and a 4-byte header put the user data at 16; the 8-byte
    // subheader of the cue's mode 2 track moves it to 24.
    const Case cases[] = {
        {"disc.iso", iso, 16, 1},
        {"disc.cso", fx::WriteCiso(iso, {}), 16, 1},
        {"disc2.cso", fx::WriteCiso(iso, {"CISO", 2, 2048, 0, fx::BlockChoice::Deflate}), 16, 1},
        {"disc.cue", Bytes(cue.begin(), cue.end()), 24, 2},
    };
    for (const Case& c : cases) {
        const std::string path = (dir.path() / c.file).string();
        fx::WriteFile(path, c.bytes);
        plugin.Choose(path);
        // The test call opens a probe of its own and leaves no disc behind, so open must still
        // follow.
        EXPECT_EQ(test(), 0) << c.file;
        ASSERT_EQ(open(), 0) << c.file;
        EXPECT_EQ(type(), c.lastTrack == 2 ? 0x13 : 0x12) << c.file;
        ps2e::TrackNumbers numbers{};
        EXPECT_EQ(tn(&numbers), 0);
        EXPECT_EQ(numbers.first, 1);
        EXPECT_EQ(numbers.last, c.lastTrack) << c.file;
        for (size_t s = 0; s < sectors; ++s) {
            // Mode 3 puts the 2048 bytes of user data at the start of the buffer.
            ASSERT_EQ(read(static_cast<uint32_t>(s), 3), 0) << c.file << " " << s;
            ASSERT_EQ(std::memcmp(buffer(), iso.data() + s * 2048, 2048), 0) << c.file << " sector " << s;
        }
        // Mode 0 gives the raw sector instead, so the same data, from byte 32768 of the iso, sits
        // at rawDataOffset.
        ASSERT_EQ(read(16, 0), 0);
        EXPECT_EQ(std::memcmp(buffer() + c.rawDataOffset, iso.data() + 16 * 2048, 2048), 0) << c.file;
        // The first sector past the end must fail: the iso's sector count for one-track images, 30
        // more for the cue.
        EXPECT_EQ(read(static_cast<uint32_t>(sectors + (c.lastTrack == 2 ? 30 : 0)), 3), -1) << c.file;
        close();
    }
}

TEST(ImagePlugin, RefusesWhatItCannotRead) {
    testsupport::TempDir dir;
    Plugin plugin(dir.path());
    ASSERT_TRUE(plugin.Loaded());
    auto open = plugin.Get<ps2e::CDVDopenFn>("CDVDopen");
    auto test = plugin.Get<ps2e::CDVDtestFn>("CDVDtest");
    auto read = plugin.Get<ps2e::CDVDreadTrackFn>("CDVDreadTrack");
    auto buffer = plugin.Get<ps2e::CDVDgetBufferFn>("CDVDgetBuffer");
    auto close = plugin.Get<ps2e::CDVDcloseFn>("CDVDclose");
    Bytes payload(64 * 2048, 0);
    Bytes cso = fx::WriteCiso(payload, {});
    // Offset 20 comes after the magic (4), header size (4), image size (8) and block size (4).
    cso[20] = 9;  // a version no reader knows
    Bytes zso = fx::WriteCiso(payload, {"ZISO", 1, 2048, 0, fx::BlockChoice::Lz4});
    const std::string lostCue = "FILE gone.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n";
    struct Case {
        const char* file;
        Bytes bytes;
        bool opens;
    };
    // The cue names a data file that is never written, the zso opens only in builds with LZ4, and
    // 100 bytes are less than one sector.
    const Case cases[] = {
        {"bad.cso", cso, false},
        {"lost.cue", Bytes(lostCue.begin(), lostCue.end()), false},
        {"disc.zso", zso, reelhound::Lz4Available()},
        {"tiny.iso", Bytes(100, 1), false},
    };
    for (const Case& c : cases) {
        const std::string path = (dir.path() / c.file).string();
        fx::WriteFile(path, c.bytes);
        plugin.Choose(path);
        EXPECT_EQ(test(), c.opens ? 0 : -1) << c.file;
        EXPECT_EQ(open(), c.opens ? 0 : -1) << c.file;
        if (!c.opens) {
            EXPECT_EQ(read(0, 3), -1) << c.file;
            // With no disc open the plugin still hands out a buffer, so a host that copies without
            // checking the read does not follow a null pointer.
            ASSERT_NE(buffer(), nullptr);
        } else {
            // A failed open keeps the disc opened before it. Without this close the zso would
            // still be open in the tiny.iso round, and its sector 0 would answer the read expected
            // to fail.
            close();
        }
    }
}

}  // namespace
