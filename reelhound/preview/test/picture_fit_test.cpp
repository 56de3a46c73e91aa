// The scaler and the letterbox on pictures whose right answer is worked out by hand.

#include <gtest/gtest.h>

#include "reelhound/preview/picture_fit.h"

namespace {

using reelhound::preview::FitInArea;
using reelhound::preview::FitRect;
using reelhound::preview::Letterbox;
using reelhound::preview::RgbImage;
using reelhound::preview::ScaleArea;
using reelhound::preview::YuvPicture;
using reelhound::preview::YuvToRgb;

RgbImage Grey(int width, int height, std::initializer_list<uint8_t> values) {
    RgbImage image{width, height, {}};
    for (uint8_t v : values) image.rgb.insert(image.rgb.end(), {v, v, v});
    return image;
}

TEST(FitInArea, TheLargestRectangleOfTheAspectIsCentred) {
    struct Case {
        double aspect;
        int areaWidth, areaHeight;
        FitRect expected;
    } cases[] = {
        {4.0 / 3.0, 370, 88, {126, 0, 117, 88}},   // 88 * 4/3 = 117.3
        {16.0 / 9.0, 370, 88, {107, 0, 156, 88}},  // 88 * 16/9 = 156.4
        {4.0 / 3.0, 120, 200, {0, 55, 120, 90}},   // taller area: full width, 120 * 3/4 = 90
        {2.0, 100, 50, {0, 0, 100, 50}},           // exact fit
        {4.0 / 3.0, 0, 50, {0, 0, 0, 0}},          // no area
    };
    for (const Case& c : cases) {
        const FitRect fit = FitInArea(c.aspect, c.areaWidth, c.areaHeight);
        EXPECT_EQ(fit.x, c.expected.x) << c.aspect << " in " << c.areaWidth << "x" << c.areaHeight;
        EXPECT_EQ(fit.y, c.expected.y);
        EXPECT_EQ(fit.width, c.expected.width);
        EXPECT_EQ(fit.height, c.expected.height);
    }
}

TEST(ScaleArea, EachPixelIsTheMeanOfTheAreaItCovers) {
    struct Case {
        const char* name;
        RgbImage source;
        int width, height;
        std::vector<uint8_t> expected;  // grey values
    } cases[] = {
        // 2x2 blocks averaged whole.
        {"halve", Grey(4, 2, {0, 100, 200, 50, 10, 30, 90, 70}), 2, 1, {35, 103}},
        // 3 -> 2: the middle pixel is shared, half to each side: (90 + 30 * 0.5) / 1.5 = 70.
        {"three to two", Grey(3, 1, {90, 30, 240}), 2, 1, {70, 170}},
        // Enlarging repeats the pixel each target pixel falls in.
        {"double", Grey(2, 1, {10, 200}), 4, 1, {10, 10, 200, 200}},
        {"down", Grey(1, 3, {0, 60, 255}), 1, 1, {105}},
    };
    for (const Case& c : cases) {
        const RgbImage out = ScaleArea(c.source, c.width, c.height);
        ASSERT_EQ(out.rgb.size(), c.expected.size() * 3) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            for (int k = 0; k < 3; ++k) EXPECT_EQ(out.rgb[i * 3 + k], c.expected[i]) << c.name << " pixel " << i;
        }
    }
}

TEST(Letterbox, ThePictureKeepsItsDisplayAspectWithBlackAround) {
    // A 4x2 picture of pixels twice as tall as wide (display 1:1) into 40x20: 20x20 in the middle.
    RgbImage picture{4, 2, {}};
    for (int i = 0; i < 8; ++i) picture.rgb.insert(picture.rgb.end(), {200, 100, 50});
    const RgbImage out = Letterbox(picture, 1.0, 40, 20);
    ASSERT_EQ(out.width, 40);
    ASSERT_EQ(out.height, 20);
    for (int row = 0; row < 20; ++row) {
        for (int col = 0; col < 40; ++col) {
            const uint8_t* p = &out.rgb[(static_cast<size_t>(row) * 40 + col) * 3];
            const bool inside = col >= 10 && col < 30;
            EXPECT_EQ(p[0], inside ? 200 : 0) << row << "," << col;
            EXPECT_EQ(p[1], inside ? 100 : 0);
            EXPECT_EQ(p[2], inside ? 50 : 0);
        }
    }
}

TEST(YuvToRgb, StudioRangeColoursBecomeFullRange) {
    // Black, white and the primaries as BT.601 studio-range Y, Cb, Cr.
    struct Case {
        uint8_t y, cb, cr;
        uint8_t r, g, b;
    } cases[] = {
        {16, 128, 128, 0, 0, 0},
        {235, 128, 128, 255, 255, 255},
        {126, 128, 128, 128, 128, 128},
        {81, 90, 240, 255, 0, 0},
        {145, 54, 34, 0, 255, 0},
        {41, 240, 110, 0, 0, 255},
    };
    for (const Case& c : cases) {
        YuvPicture picture;
        picture.width = 2;
        picture.height = 2;
        picture.y.assign(4, c.y);
        picture.cb.assign(1, c.cb);
        picture.cr.assign(1, c.cr);
        const RgbImage rgb = YuvToRgb(picture);
        ASSERT_EQ(rgb.rgb.size(), 12u);
        // The primaries' table values are rounded to whole numbers: within 2.
        EXPECT_NEAR(rgb.rgb[9], c.r, 2) << int(c.y) << "," << int(c.cb) << "," << int(c.cr);
        EXPECT_NEAR(rgb.rgb[10], c.g, 2);
        EXPECT_NEAR(rgb.rgb[11], c.b, 2);
    }
}

}  // namespace
