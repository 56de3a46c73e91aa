/*
 * Keeps an off-screen bitmap with the selected stream's first picture and a line of text, and
 * copies it to the window on paint. Request posts one message to the owner, whose handler is to
 * call Update; Update picks the row and lets Draw read the disc and fill the bitmap. The busy and
 * held flags keep Update off the disc, and the key of the last row drawn saves decoding the same
 * stream twice. Leaving either state clears that key, so the next Update draws afresh.
 */
#include "reelhound/win/preview_panel.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "reelhound/preview/disc_stream_reader.h"
#include "reelhound/preview/preview_messages.h"
#include "reelhound/preview/stream_preview.h"

namespace rhwin {

namespace {

namespace preview = reelhound::preview;

constexpr COLORREF kFactsColour = RGB(224, 224, 224);

double Milliseconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

}  // namespace

// Sizes are raised to at least 1, so the bitmap never has a zero side. The text band grows with
// the DPI: 18 at 96 becomes 27 at 144.
PreviewPanel::PreviewPanel(HWND area, HWND owner, HFONT font, int width, int height, int dpi)
    : area_(area), owner_(owner), font_(font), width_(std::max(1, width)), height_(std::max(1, height)),
      band_(MulDiv(kPreviewTextBand, dpi, 96)) {
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(area_);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &pixels_, nullptr, 0);
    ReleaseDC(area_, screen);
    if (dc_ && bitmap_) oldBitmap_ = SelectObject(dc_, bitmap_);
}

PreviewPanel::~PreviewPanel() {
    if (dc_) {
        // A bitmap still selected into a device context cannot be deleted, so the original goes
        // back first.
        if (oldBitmap_) SelectObject(dc_, oldBitmap_);
        DeleteDC(dc_);
    }
    if (bitmap_) DeleteObject(bitmap_);
}

void PreviewPanel::Request() {
    if (pending_) return;
    // If posting fails the flag stays false, so a later call tries again.
    pending_ = PostMessageA(owner_, UM_PREVIEW, 0, 0) != FALSE;
}

void PreviewPanel::Reload() {
    // No row's key is empty, as it holds two slashes, so the next Update cannot take the stream
    // for the one shown.
    shownKey_.clear();
    Request();
}

void PreviewPanel::Hold(bool on) {
    held_ = on;
    if (!on) Reload();
}

void PreviewPanel::SetBusy(bool busy) {
    busy_ = busy;
    if (busy) {
        SetWindowTextA(area_, "");
    } else {
        Reload();
    }
    InvalidateRect(area_, nullptr, FALSE);
}

void PreviewPanel::Update(const reelhound::StreamList& list, reelhound::Cdvd& cdvd, bool pluginReady) {
    // Cleared before the early return below; otherwise a message that arrives during a job would
    // block every later Request.
    pending_ = false;
    // During a job the disc is the job's; the job's end asks again.
    if (busy_ || held_ || !pixels_) return;
    const auto& rows = list.Rows();
    const auto selected = std::find_if(rows.begin(), rows.end(), [](const reelhound::StreamRow& r) { return r.selected; });
    if (selected == rows.end()) {
        if (showing_) InvalidateRect(area_, nullptr, FALSE);
        showing_ = false;
        shownKey_.clear();
        SetWindowTextA(area_, "");
        return;
    }
    const std::string key = selected->segment + "/" + selected->offset + "/" + selected->length;
    if (showing_ && key == shownKey_) return;
    const double start = Milliseconds();
    Draw(cdvd, *selected, pluginReady);
    lastUpdateMs_ = Milliseconds() - start;
    showing_ = true;
    shownKey_ = key;
    InvalidateRect(area_, nullptr, FALSE);
}

void PreviewPanel::Draw(reelhound::Cdvd& cdvd, const reelhound::StreamRow& row, bool pluginReady) {
    std::memset(pixels_, 0, static_cast<size_t>(width_) * height_ * 4);
    RECT whole {0, 0, width_, height_};
    const reelhound::StreamToCopy stream = reelhound::RowToCopy(row);
    if (stream.unreadable != reelhound::UnreadableCell::None || stream.length <= 0 || stream.sector < 0 ||
        stream.offset < 0 || stream.offset >= reelhound::kUserDataSectorSize) {
        // A length cell that starts with something other than a digit gets its own message; an
        // empty one counts as a bad row.
        const bool processing = stream.unreadable == reelhound::UnreadableCell::Length && !row.length.empty() &&
                                !std::isdigit(static_cast<unsigned char>(row.length.front()));
        WriteText(processing ? preview::msg::kLengthUnknown : preview::msg::kBadRow, whole);
        return;
    }
    if (!pluginReady) {
        WriteText(preview::msg::kNoPlugin, whole);
        return;
    }
    if (cdvd.Open() != 0) {
        // Close follows a failed Open as well.
        cdvd.Close();
        WriteText(preview::msg::kDiscNotOpen, whole);
        return;
    }
    preview::DiscStreamReader reader(cdvd, stream.sector, stream.offset, stream.length);
    const preview::StreamPreview made = preview::MakePreview(
        [&reader](int64_t offset, uint8_t* out, size_t size) { return reader.Read(offset, out, size); }, stream.length);
    // The reader fetches through the open disc while MakePreview runs, so the disc closes only
    // after it returns.
    cdvd.Close();
    if (!made.ok) {
        WriteText(made.problem, whole);
        return;
    }
    const int pictureHeight = std::max(1, height_ - band_);
    const preview::RgbImage shown =
        preview::Letterbox(preview::YuvToRgb(made.picture), made.picture.displayAspect, width_, pictureHeight);
    auto* out = static_cast<uint8_t*>(pixels_);
    // RGB becomes the bitmap's blue, green, red order; the fourth byte keeps the zero from the
    // memset. Rows line up because the picture is letterboxed to the bitmap's full width.
    for (size_t i = 0; i < shown.rgb.size() / 3; ++i) {
        out[i * 4 + 0] = shown.rgb[i * 3 + 2];
        out[i * 4 + 1] = shown.rgb[i * 3 + 1];
        out[i * 4 + 2] = shown.rgb[i * 3 + 0];
    }
    GdiFlush();
    WriteText(preview::FactsLine(made), RECT {0, pictureHeight, width_, height_});
}

void PreviewPanel::WriteText(const std::string& text, RECT area) const {
    // The area's own text is what it says, for screen readers (and tests) to read.
    SetWindowTextA(area_, text.c_str());
    HGDIOBJ oldFont = SelectObject(dc_, font_);
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, kFactsColour);
    // The facts get an area exactly band_ high when the window is taller than the band, so they
    // take one line.
    const bool oneLine = area.bottom - area.top <= band_;
    UINT format = DT_CENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (oneLine) {
        DrawTextA(dc_, text.c_str(), -1, &area, format | DT_SINGLELINE | DT_VCENTER);
    } else {
        // A longer text wraps, centred on the area as a block.
        RECT measured = area;
        InflateRect(&measured, -6, 0);
        RECT box = measured;
        DrawTextA(dc_, text.c_str(), -1, &box, DT_CENTER | DT_NOPREFIX | DT_WORDBREAK | DT_CALCRECT);
        const int height = box.bottom - box.top;
        // Text 40 high in an area of 200 starts 80 down; text taller than the area starts at its
        // top.
        measured.top = area.top + std::max(0, (static_cast<int>(area.bottom - area.top) - height) / 2);
        DrawTextA(dc_, text.c_str(), -1, &measured, DT_CENTER | DT_NOPREFIX | DT_WORDBREAK);
    }
    SelectObject(dc_, oldFont);
}

void PreviewPanel::Paint(HDC dc) const {
    if (dc_) BitBlt(dc, 0, 0, width_, height_, dc_, 0, 0, SRCCOPY);
}

}  // namespace rhwin
