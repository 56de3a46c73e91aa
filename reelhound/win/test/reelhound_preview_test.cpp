// Reelhound.exe from outside: the animation frame previews the selected stream. Its picture is
// compared with ffmpeg's first picture scaled by ffmpeg's area scaler (made natively with the disc
// fixture), its line of facts with what the fixture streams were made as; the animation takes the
// area back during a job and when no row is selected; damaged rows say why they show no picture.

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

#include "reelhound/win/preview_panel.h"
#include "reelhound/win/test/gui_harness.h"
#include "tests/support/temp_dir.h"

using namespace rhwin;
using namespace rhwin::test;
using testsupport::WaitUntil;
using testsupport::WindowText;

namespace {

class Preview : public ::testing::Test {
protected:
    void SetUp() override {
        ClearSettings();
        StoreSetting("Animation", "TRUE");
    }
    void TearDown() override { ClearSettings(); }
};

std::string ScreenFolder() {
    const std::string folder = BinFolder() + "..\\rhwin_screens\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

testsupport::ScreenPicture CaptureArea(Reelhound& app) {
    HWND area = app.Item(picAni);
    BringToTop(area);
    RECT client;
    GetClientRect(area, &client);
    MapWindowPoints(area, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return testsupport::CaptureScreen(client);
}

std::vector<ListRow> SearchDisc(Reelhound& app, size_t streams) {
    app.Click(cmdStart);
    EXPECT_TRUE(app.WaitForLog("Done searching. Streams Found: " + std::to_string(streams), 60000)) << app.Log();
    EXPECT_TRUE(app.WaitIdle());
    return app.Rows();
}

// Selects row index alone, as a click on it does.
void SelectOnly(Reelhound& app, int index) {
    for (int i = 0; i < app.RowCount(); ++i) {
        if (i != index) app.SelectRow(i, false);
    }
    app.SelectRow(index, true);
}

// ffmpeg's picture of the fixture stream placed in the picture part of the area as the preview
// places it: centred, black around.
struct Expected {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
};

Expected ExpectedPicture(const std::string& name, int areaWidth, int areaHeight) {
    Expected e;
    e.width = areaWidth;
    e.height = areaHeight;
    e.pixels.assign(static_cast<size_t>(areaWidth) * areaHeight, 0);
    std::ifstream size(FixtureFolder() + "streams\\" + name + ".preview.txt");
    int w = 0, h = 0;
    size >> w >> h;
    const std::string rgb = ReadBytes(FixtureFolder() + "streams\\" + name + ".preview.rgb");
    if (w <= 0 || h <= 0 || rgb.size() != static_cast<size_t>(w) * h * 3) return Expected {};
    const int x0 = (areaWidth - w) / 2, y0 = (areaHeight - h) / 2;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const auto* p = reinterpret_cast<const uint8_t*>(&rgb[(static_cast<size_t>(y) * w + x) * 3]);
            e.pixels[static_cast<size_t>(y0 + y) * areaWidth + x0 + x] = (p[0] << 16) | (p[1] << 8) | p[2];
        }
    }
    return e;
}

// PSNR in dB of the top e.height rows of the captured area against e.
double Psnr(const testsupport::ScreenPicture& shot, const Expected& e) {
    double squares = 0;
    size_t count = 0;
    for (int y = 0; y < e.height; ++y) {
        for (int x = 0; x < e.width; ++x) {
            const uint32_t a = shot.pixels[static_cast<size_t>(y) * shot.width + x];
            const uint32_t b = e.pixels[static_cast<size_t>(y) * e.width + x];
            for (int shift : {0, 8, 16}) {
                const double d = static_cast<double>((a >> shift) & 0xFF) - static_cast<double>((b >> shift) & 0xFF);
                squares += d * d;
                ++count;
            }
        }
    }
    if (squares == 0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 / (squares / static_cast<double>(count)));
}

bool SamePixels(const testsupport::ScreenPicture& a, const testsupport::ScreenPicture& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

TEST_F(Preview, TheSelectedStreamShowsItsFirstPictureAndFacts) {
    const auto streams = ReadManifest("disc.txt");
    ASSERT_EQ(streams.size(), 3u) << "fixture missing: run the rhwin_disc_fixture test first";
    ProgramFolder folder;
    PrepareImageFolder(folder, FixtureFolder() + "disc.iso");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.Text(picAni), "");
    ASSERT_EQ(SearchDisc(app, 3).size(), 3u);
    EXPECT_EQ(app.Text(picAni), "");  // nothing selected: the animation's

    // The fixture's pictures were scaled for a 370x104 area (at 96 DPI) less the line of facts.
    RECT client;
    GetClientRect(app.Item(picAni), &client);
    ASSERT_EQ(client.right, 370);
    ASSERT_EQ(client.bottom, 104);
    const int pictureHeight = client.bottom - kPreviewTextBand;

    // What make_disc_fixture.sh made: testsrc at 25 pictures a second, no audio.
    const std::map<std::string, std::string> facts = {{"a.mpg", "0:01.0  160x120  no audio"},
                                                      {"b.mpg", "0:02.0  176x144  no audio"},
                                                      {"c.mpg", "0:01.0  128x96  no audio"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(streams[static_cast<size_t>(i)].name);
        const DWORD start = GetTickCount();
        SelectOnly(app, i);
        const std::string wanted = facts.at(streams[static_cast<size_t>(i)].name);
        ASSERT_TRUE(WaitUntil([&] { return app.Text(picAni) == wanted; }, 10000)) << app.Text(picAni);
        std::printf("preview of %s shown %lu ms after the selection\n", streams[static_cast<size_t>(i)].name.c_str(),
                    static_cast<unsigned long>(GetTickCount() - start));
        const std::string stem = streams[static_cast<size_t>(i)].name.substr(0, 1);
        const Expected expected = ExpectedPicture(stem, client.right, pictureHeight);
        ASSERT_EQ(expected.width, client.right);
        testsupport::ScreenPicture shot;
        // The area is painted once the message is handled; read it when it stops changing.
        ASSERT_TRUE(WaitUntil([&] { shot = CaptureArea(app); return Psnr(shot, expected) > 30.0; }, 5000))
            << "PSNR " << Psnr(shot, expected);
        std::printf("PSNR against ffmpeg's area-scaled first picture: %.1f dB\n", Psnr(shot, expected));
        if (i == 1) testsupport::SaveWindowPicture(app.Window(), ScreenFolder() + "main_preview.bmp");
    }

    // A burst of selection changes shows the last one, not a stale picture.
    SelectOnly(app, 0);
    SelectOnly(app, 2);
    SelectOnly(app, 1);
    ASSERT_TRUE(WaitUntil([&] { return app.Text(picAni) == facts.at(streams[1].name); }, 10000));
    Sleep(300);
    EXPECT_EQ(app.Text(picAni), facts.at(streams[1].name));
    EXPECT_GT(Psnr(CaptureArea(app), ExpectedPicture("b", client.right, pictureHeight)), 30.0);

    // "Enable Animation" off leaves the preview; no row selected gives the area back.
    app.Click(chkAnimation);
    ASSERT_TRUE(WaitUntil([&] { return !app.Checked(chkAnimation); }));
    Sleep(200);
    EXPECT_EQ(app.Text(picAni), facts.at(streams[1].name));
    app.SelectRow(1, false);
    ASSERT_TRUE(WaitUntil([&] { return app.Text(picAni).empty(); }, 10000));
    const auto frozen = CaptureArea(app);
    EXPECT_LT(Psnr(frozen, ExpectedPicture("b", client.right, pictureHeight)), 20.0);
    Sleep(300);
    EXPECT_TRUE(SamePixels(frozen, CaptureArea(app)));  // the stopped animation's picture, unchanged
    ASSERT_TRUE(app.Close());
}

// A stream of the size games use, with the opening packet of a Sony audio stream: its facts name
// the audio, and the time from the selection to the picture is printed.
TEST_F(Preview, ALargerStreamWithSonyAudio) {
    const auto streams = ReadManifest("pss.txt");
    ASSERT_EQ(streams.size(), 1u) << "fixture missing: run the rhwin_disc_fixture test first";
    ProgramFolder folder;
    PrepareImageFolder(folder, FixtureFolder() + "pss.iso");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    ASSERT_EQ(SearchDisc(app, 1).size(), 1u);
    RECT client;
    GetClientRect(app.Item(picAni), &client);
    ASSERT_EQ(client.right, 370);
    const DWORD start = GetTickCount();
    app.SelectRow(0, true);
    const std::string wanted = "0:05.0  640x448  Sony ADPCM stereo 48 kHz";
    ASSERT_TRUE(WaitUntil([&] { return app.Text(picAni) == wanted; }, 10000)) << app.Text(picAni);
    std::printf("preview of a 640x448 stream shown %lu ms after the selection\n",
                static_cast<unsigned long>(GetTickCount() - start));
    const Expected expected = ExpectedPicture("d", client.right, client.bottom - kPreviewTextBand);
    ASSERT_EQ(expected.width, client.right);
    testsupport::ScreenPicture shot;
    EXPECT_TRUE(WaitUntil([&] { shot = CaptureArea(app); return Psnr(shot, expected) > 30.0; }, 5000))
        << "PSNR " << Psnr(shot, expected);
    std::printf("PSNR against ffmpeg's area-scaled first picture: %.1f dB\n", Psnr(shot, expected));
    ASSERT_TRUE(app.Close());
}

TEST_F(Preview, TheAnimationRunsDuringAJobAndThePreviewComesBackAfter) {
    ProgramFolder folder;
    folder.AddProgram();
    folder.AddTestPlugin("rhtest_slow.dll", "slow.dll");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    // The slow disc's first stream is found early in a search of a million sectors; stop there.
    app.Click(cmdStart);
    ASSERT_TRUE(WaitUntil([&] { auto rows = app.Rows(); return !rows.empty() && rows[0].length != "Processing..."; }, 60000));
    app.Click(cmdStop);
    ASSERT_TRUE(app.WaitIdle());
    app.SelectRow(0, true);
    ASSERT_TRUE(WaitUntil([&] { return !app.Text(picAni).empty(); }, 10000));
    const std::string line = app.Text(picAni);
    Sleep(200);
    const auto before = CaptureArea(app);
    Sleep(300);
    EXPECT_TRUE(SamePixels(before, CaptureArea(app)));  // a still picture or text, no animation

    app.Click(cmdStart);
    ASSERT_TRUE(WaitUntil([&] { return app.Enabled(cmdStop); }, 10000));
    EXPECT_TRUE(WaitUntil([&] { return app.Text(picAni).empty(); }, 5000));
    // The lines move: two pictures of the area a moment apart differ.
    const auto first = CaptureArea(app);
    bool moved = WaitUntil([&] { return !SamePixels(first, CaptureArea(app)); }, 5000);
    EXPECT_TRUE(moved);
    EXPECT_FALSE(SamePixels(before, CaptureArea(app)));
    app.Click(cmdStop);
    ASSERT_TRUE(app.WaitIdle());
    ASSERT_TRUE(WaitUntil([&] { return app.Text(picAni) == line; }, 10000)) << app.Text(picAni);
    EXPECT_TRUE(WaitUntil([&] { return SamePixels(before, CaptureArea(app)); }, 5000));
    ASSERT_TRUE(app.Close());
}

TEST_F(Preview, RowsWithoutAPictureSayWhy) {
    const auto streams = ReadManifest("disc.txt");
    ASSERT_EQ(streams.size(), 3u);
    ProgramFolder folder;
    PrepareImageFolder(folder, FixtureFolder() + "disc.iso");
    Reelhound app(folder);
    ASSERT_TRUE(app.Start());
    // a.mpg cut inside its first picture; the sector after a.mpg (the next file's text or
    // padding); past the end of the disc.
    const FixtureStream& a = streams[0];
    const std::string image = ReadBytes(FixtureFolder() + "disc.iso");
    const int64_t sectors = static_cast<int64_t>(image.size()) / 2048;
    testsupport::TempDir dir;
    const std::string list = dir.File("damaged.fls");
    std::ofstream(list, std::ios::binary)
        << "\"A\"," << a.sector << ",0,3000\r\n"
        << "\"B\"," << sectors - 1 << ",0,2048\r\n"
        << "\"C\"," << sectors + 10 << ",0,50000\r\n";
    app.Click(cmdImport);
    ASSERT_TRUE(app.AnswerFileDialog(list));
    ASSERT_TRUE(WaitUntil([&] { return app.RowCount() == 3; }));
    const char* texts[] = {"No picture: the stream ends before its first picture",
                           "No picture: the stream holds no MPEG video",
                           "No picture: the disc could not be read there"};
    for (int i = 0; i < 3; ++i) {
        SelectOnly(app, i);
        EXPECT_TRUE(WaitUntil([&] { return app.Text(picAni) == texts[i]; }, 10000)) << i << ": " << app.Text(picAni);
        // The text is drawn: the area is not all black.
        EXPECT_GT(LitPixels(app.Item(picAni)), 20) << i;
    }
    ASSERT_TRUE(app.Close());
}

}  // namespace
