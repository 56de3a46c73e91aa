#pragma once
// The animation frame's preview of the selected stream: while no job runs and a row of the stream
// list is selected, picAni shows the stream's first picture (letterboxed at its display aspect)
// over a line of its facts, or a short text when the stream gives no picture. Otherwise the area
// is the animation's.

#include <windows.h>
#undef Yield

#include <string>

#include "reelhound/core/cdvd.h"
#include "reelhound/core/stream_list.h"

namespace rhwin {

// Posted to the main window: bring the preview up to date with the selection.
inline constexpr UINT UM_PREVIEW = WM_APP + 40;
// Height of the line of facts under the picture, at 96 DPI.
inline constexpr int kPreviewTextBand = 18;

class PreviewPanel {
public:
    // area: picAni, of width x height client pixels; owner: the window UM_PREVIEW goes to.
    PreviewPanel(HWND area, HWND owner, HFONT font, int width, int height, int dpi);
    ~PreviewPanel();
    PreviewPanel(const PreviewPanel&) = delete;
    PreviewPanel& operator=(const PreviewPanel&) = delete;

    // The selection may have changed. The update waits for the messages queued now, so a burst
    // of changes (a click unselects one row and selects another) is decoded once, for its end.
    void Request();
    // The disc may be another one now (a plugin or image chosen): the selection is read again.
    void Reload();
    // UM_PREVIEW: the first selected row's preview, read through the plugin when it is another
    // stream than the one shown. pluginReady: a plugin is bound and initialized.
    void Update(const reelhound::StreamList& list, reelhound::Cdvd& cdvd, bool pluginReady);
    // A job holds the disc and the area shows the animation; after it the preview comes back,
    // read again (the job may have been run on another disc).
    void SetBusy(bool busy);
    // While the plugin shows a window of its own (Configure, About, Test), whose message loop may
    // deliver UM_PREVIEW, the disc is left alone; afterwards the selection is read again.
    void Hold(bool on);
    // True when the area shows the preview rather than the animation. The area's window text is
    // the preview's line (its facts, or why there is no picture) then, else empty.
    bool Showing() const { return showing_ && !busy_; }
    void Paint(HDC dc) const;
    // How long the last update took to read and decode, in milliseconds.
    double LastUpdateMs() const { return lastUpdateMs_; }

private:
    void Draw(reelhound::Cdvd& cdvd, const reelhound::StreamRow& row, bool pluginReady);
    void WriteText(const std::string& text, RECT area) const;

    HWND area_;
    HWND owner_;
    HFONT font_;
    int width_, height_, band_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    void* pixels_ = nullptr;  // the bitmap's top-down 32-bit pixels
    bool pending_ = false;
    bool busy_ = false;
    bool held_ = false;
    bool showing_ = false;
    std::string shownKey_;  // the row shown: segment, offset and length
    double lastUpdateMs_ = 0.0;
};

}  // namespace rhwin
