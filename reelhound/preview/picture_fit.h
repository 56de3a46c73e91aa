#pragma once
// A decoded picture made ready for a small drawing area: its planes turned into RGB, and the RGB
// scaled by area averaging into the largest rectangle of the picture's display aspect that fits
// the area, centred, with black around it. Pure: bytes in, bytes out.

#include <cstdint>
#include <vector>

namespace reelhound::preview {

// The decoder's picture: 8-bit Y, Cb, Cr planes, each packed without row padding; the chroma
// planes are subsampled by 2^chromaShiftX across and 2^chromaShiftY down.
struct YuvPicture {
    int width = 0, height = 0;
    int chromaShiftX = 1, chromaShiftY = 1;
    std::vector<uint8_t> y, cb, cr;
    double displayAspect = 0.0;  // display width / height; 0 when the stream gives none
    int ChromaWidth() const { return (width + (1 << chromaShiftX) - 1) >> chromaShiftX; }
    int ChromaHeight() const { return (height + (1 << chromaShiftY) - 1) >> chromaShiftY; }
};

// Packed 8-bit R, G, B, row after row.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

struct FitRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Studio-range BT.601 (what MPEG-2 video carries) to full-range RGB; each chroma sample serves
// the pixels it covers.
RgbImage YuvToRgb(const YuvPicture& picture);

// The largest rectangle of aspect (width / height) inside areaWidth x areaHeight, centred.
FitRect FitInArea(double aspect, int areaWidth, int areaHeight);

// Area averaging: each target pixel is the mean of the source area it covers, fractions weighed.
RgbImage ScaleArea(const RgbImage& source, int width, int height);

// The picture at its display aspect (its own width / height when it gives none) scaled into the
// area, black around it.
RgbImage Letterbox(const RgbImage& picture, double displayAspect, int areaWidth, int areaHeight);

}  // namespace reelhound::preview
