/*
 * Converts planar pictures to packed RGB and fits RGB pictures into an area with black borders.
 * Letterbox ties the scaling together: FitInArea picks the rectangle, ScaleArea fills it using the
 * weights Spans works out for each axis, and the result is copied into the black image. Nothing is
 * kept between calls. The fitting and scaling functions answer sizes of zero or less with an empty
 * result, not an error.
 */
#include "reelhound/preview/picture_fit.h"

#include <algorithm>
#include <cmath>

namespace reelhound::preview {

namespace {

// Valid studio-range input can still leave the range: Y 235 with Cr 240 gives a red of 434, which
// must become 255 and not wrap round.
uint8_t Clamp8(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

RgbImage YuvToRgb(const YuvPicture& picture) {
    RgbImage out;
    out.width = picture.width;
    out.height = picture.height;
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    const int chromaWidth = picture.ChromaWidth();
    // 16.16 fixed point of the BT.601 studio-range matrix (255/219 for luma, 255/224 for chroma).
    constexpr int kY = 76309, kRv = 104597, kGu = 25675, kGv = 53279, kBu = 132201;
    for (int row = 0; row < picture.height; ++row) {
        const uint8_t* luma = &picture.y[static_cast<size_t>(row) * picture.width];
        // Shifting the position finds the chroma sample that covers a pixel. In a 4:2:0 picture
        // 720 wide, row 3 and column 5 use chroma row 1 and column 2, index 362.
        const size_t chromaRow = static_cast<size_t>(row >> picture.chromaShiftY) * chromaWidth;
        uint8_t* dst = &out.rgb[static_cast<size_t>(row) * picture.width * 3];
        for (int col = 0; col < picture.width; ++col) {
            const size_t c = chromaRow + static_cast<size_t>(col >> picture.chromaShiftX);
            const int y = (luma[col] - 16) * kY;
            const int u = picture.cb[c] - 128, v = picture.cr[c] - 128;
            // Adding 32768, half of 65536, makes the shift round to the nearest value. White, Y
            // 235 with neutral chroma, gives 16711671, which would otherwise come out as 254
            // instead of 255.
            dst[0] = Clamp8((y + kRv * v + 32768) >> 16);
            dst[1] = Clamp8((y - kGu * u - kGv * v + 32768) >> 16);
            dst[2] = Clamp8((y + kBu * u + 32768) >> 16);
            dst += 3;
        }
    }
    return out;
}

FitRect FitInArea(double aspect, int areaWidth, int areaHeight) {
    FitRect fit;
    // Written as a negation so that a NaN aspect is turned away too.
    if (areaWidth <= 0 || areaHeight <= 0 || !(aspect > 0.0)) return fit;
    // The height limits the picture if its width at full height fits. In 320x200, 4:3 gives
    // 267x200 at x 26; 16:9 would need 356 columns, so it becomes 320x180 at y 10.
    if (aspect * areaHeight <= areaWidth) {
        fit.height = areaHeight;
        // The lower bound keeps an extremely narrow picture from rounding to no columns at all.
        fit.width = std::clamp(static_cast<int>(std::lround(aspect * areaHeight)), 1, areaWidth);
    } else {
        fit.width = areaWidth;
        fit.height = std::clamp(static_cast<int>(std::lround(areaWidth / aspect)), 1, areaHeight);
    }
    fit.x = (areaWidth - fit.width) / 2;
    fit.y = (areaHeight - fit.height) / 2;
    return fit;
}

namespace {

// For one axis: the source pixels each target pixel covers, with the share of each.
struct Span {
    int first = 0;
    std::vector<double> weights;
};

// The weights of a span add up to 1, apart from rounding, so brightness is kept. From 5 pixels to
// 2 the step is 2.5: the first span starts at 0 with 0.4, 0.4, 0.2, the second at 2 with 0.2, 0.4,
// 0.4. Pixel 2 is shared by both. When enlarging, a span may lie within a single source pixel.
std::vector<Span> Spans(int source, int target) {
    std::vector<Span> spans(static_cast<size_t>(target));
    const double step = static_cast<double>(source) / target;
    for (int t = 0; t < target; ++t) {
        const double from = t * step, to = (t + 1) * step;
        Span& span = spans[static_cast<size_t>(t)];
        span.first = static_cast<int>(std::floor(from));
        // Rounding can put the last end slightly above source, and ceil would then name a pixel
        // past the edge. ScaleArea relies on this bound when it indexes.
        const int last = std::min(source - 1, static_cast<int>(std::ceil(to)) - 1);
        for (int s = span.first; s <= last; ++s) {
            const double cover = std::min<double>(to, s + 1) - std::max<double>(from, s);
            span.weights.push_back(std::max(0.0, cover) / step);
        }
    }
    return spans;
}

}  // namespace

RgbImage ScaleArea(const RgbImage& source, int width, int height) {
    RgbImage out;
    if (width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0) return out;
    out.width = width;
    out.height = height;
    out.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    const std::vector<Span> across = Spans(source.width, width);
    const std::vector<Span> down = Spans(source.height, height);
    // Rows first into a buffer of target width, then columns: the filter is separable.
    std::vector<double> narrowed(static_cast<size_t>(source.height) * width * 3);
    for (int row = 0; row < source.height; ++row) {
        const uint8_t* src = &source.rgb[static_cast<size_t>(row) * source.width * 3];
        double* dst = &narrowed[static_cast<size_t>(row) * width * 3];
        for (int t = 0; t < width; ++t) {
            const Span& span = across[static_cast<size_t>(t)];
            double sum[3] = {0, 0, 0};
            for (size_t k = 0; k < span.weights.size(); ++k) {
                const uint8_t* p = src + (static_cast<size_t>(span.first) + k) * 3;
                for (int c = 0; c < 3; ++c) sum[c] += span.weights[k] * p[c];
            }
            // Kept as doubles, so that values are rounded once, after the second pass.
            for (int c = 0; c < 3; ++c) dst[t * 3 + c] = sum[c];
        }
    }
    for (int t = 0; t < height; ++t) {
        const Span& span = down[static_cast<size_t>(t)];
        uint8_t* dst = &out.rgb[static_cast<size_t>(t) * width * 3];
        // The three channels share the same weights, so a row is treated as width * 3 separate
        // values; a step of width * 3 in narrowed reaches the same value one row down.
        for (int col = 0; col < width * 3; ++col) {
            double sum = 0;
            for (size_t k = 0; k < span.weights.size(); ++k) {
                sum += span.weights[k] * narrowed[(static_cast<size_t>(span.first) + k) * width * 3 + col];
            }
            dst[col] = Clamp8(static_cast<int>(std::lround(sum)));
        }
    }
    return out;
}

RgbImage Letterbox(const RgbImage& picture, double displayAspect, int areaWidth, int areaHeight) {
    RgbImage out;
    if (areaWidth <= 0 || areaHeight <= 0) return out;
    out.width = areaWidth;
    out.height = areaHeight;
    // The zeros are the black border: the copy below overwrites only the fitted rectangle, and an
    // empty picture leaves the whole area black.
    out.rgb.assign(static_cast<size_t>(areaWidth) * areaHeight * 3, 0);
    if (picture.width <= 0 || picture.height <= 0) return out;
    // This decides the shape: 720x576 shown at 4:3 fills 320x240, while its own ratio of 1.25
    // gives 300x240 with 10 black columns on each side.
    const double aspect = displayAspect > 0.0 ? displayAspect : static_cast<double>(picture.width) / picture.height;
    const FitRect fit = FitInArea(aspect, areaWidth, areaHeight);
    const RgbImage scaled = ScaleArea(picture, fit.width, fit.height);
    for (int row = 0; row < scaled.height; ++row) {
        std::copy_n(&scaled.rgb[static_cast<size_t>(row) * scaled.width * 3], static_cast<size_t>(scaled.width) * 3,
                    &out.rgb[(static_cast<size_t>(fit.y + row) * areaWidth + fit.x) * 3]);
    }
    return out;
}

}  // namespace reelhound::preview
