/*
 * Draws a 32-bit picture into a child window with black bars around it, and packs the same kind of
 * picture into a BMP for an image_buffer. The window keeps no picture of its own: a paint asks the
 * paint callback for the current one and a timer beat calls tick, so the owner decides what is
 * shown and when to repaint. The free functions look the window up from its handle at each call
 * and do nothing when the lookup fails.
 */
#include "ui/map/video_picture_window.h"

#include <wx/dcclient.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <algorithm>
#include <vector>

#include "platform/ui/bitmap.h"
#include "platform/ui/dc.h"
#include "platform/ui/window.h"

namespace Kelo {

namespace {

// Both callbacks run from the window's event handlers, so whatever they capture must live until
// the window is destroyed.
class picture_window final : public wxWindow {
 public:
  picture_window(wxWindow* parent, const kwin::RECT& r, std::function<picture_view()> paint,
                 std::function<void()> tick)
      : wxWindow(parent, wxID_ANY, wxPoint(r.left, r.top), wxSize(std::max(r.width(), 1), std::max(r.height(), 1)),
                 wxCLIP_SIBLINGS),
        m_paint(std::move(paint)),
        m_tick(std::move(tick)) {
    SetBackgroundColour(*wxBLACK);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { on_paint(); });
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_tick(); });
  }
  // Stopped before the members go, so that no beat can call m_tick during destruction.
  ~picture_window() override { m_timer.Stop(); }
  void run_timer(int intervalMs) {
    if (intervalMs > 0)
      m_timer.Start(std::max(10, intervalMs));
    else
      m_timer.Stop();
  }

 private:
  void on_paint() {
    wxPaintDC target(this);
    kwin::window_dc dc(target);
    if (!dc.ok()) return;
    const picture_view p = m_paint();
    const wxSize client = GetClientSize();
    const kwin::RECT d = fit_picture({client.x, client.y}, {p.width, p.height});
    // The bars around the picture (all of it without one).
    const kwin::COLORREF black = kwin::RGB(0, 0, 0);
    // A side can also truncate to 0: a 1000 x 10 video in a 50 x 50 area scales by 0.05, and its
    // height of 0.5 becomes 0.
    if (!p.bits || d.width() <= 0 || d.height() <= 0) {
      dc.FillSolidRect(0, 0, client.x, client.y, black);
      return;
    }
    // The bars above and below take the full width, those at the sides just the picture's height,
    // so together with the picture they cover the client area without overlap.
    dc.FillSolidRect(0, 0, client.x, d.top, black);
    dc.FillSolidRect(0, d.bottom, client.x, client.y - d.bottom, black);
    dc.FillSolidRect(0, d.top, d.left, d.height(), black);
    dc.FillSolidRect(d.right, d.top, client.x - d.right, d.height(), black);
    kwin::BITMAPINFO info;
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = p.width;
    info.bmiHeader.biHeight = -p.height;  // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = kwin::BI_RGB;
    dc.SetStretchBltMode(kwin::HALFTONE);
    dc.StretchDIBits(d.left, d.top, d.width(), d.height(), 0, 0, p.width, p.height, p.bits, &info,
                     kwin::DIB_RGB_COLORS, kwin::SRCCOPY);
  }

  std::function<picture_view()> m_paint;
  std::function<void()> m_tick;
  wxTimer m_timer;
};

// Null for a window of another class, which is why callers test the result.
picture_window* picture_window_of(kwin::HWND window) {
  return dynamic_cast<picture_window*>(kwin::window_of(window));
}

}  // namespace

kwin::RECT fit_picture(const kwin::SIZE& area, const kwin::SIZE& video) {
  if (video.cx <= 0 || video.cy <= 0 || area.cx <= 0 || area.cy <= 0) return {};
  // The smaller ratio makes both sides fit. A 1920 x 1080 video in 960 x 600 gives min(0.5,
  // 0.556), so 960 x 540 with top at 30.
  const double scale = std::min(double(area.cx) / double(video.cx), double(area.cy) / double(video.cy));
  const int w = int(double(video.cx) * scale), h = int(double(video.cy) * scale);
  const int left = (area.cx - w) / 2, top = (area.cy - h) / 2;
  return {left, top, left + w, top + h};
}

kwin::HWND create_picture_window(kwin::HWND parent, const kwin::RECT& rect, std::function<picture_view()> paint,
                                 std::function<void()> tick) {
  wxWindow* owner = kwin::window_of(parent);
  if (!owner) return {};
  // The parent window owns its children in wxWidgets, so no owner is kept here.
  auto* w = new picture_window(owner, rect, std::move(paint), std::move(tick));
  w->Show();
  return kwin::handle_of(w);
}

void run_picture_timer(kwin::HWND window, int intervalMs) {
  if (picture_window* w = picture_window_of(window)) w->run_timer(intervalMs);
}

void destroy_picture_window(kwin::HWND window) {
  if (picture_window* w = picture_window_of(window)) {
    w->run_timer(0);
    w->Destroy();
  }
}

void repaint_picture_window(kwin::HWND window) {
  // False skips erasing the background; on_paint fills the whole area itself, and an erase would
  // flicker.
  if (picture_window* w = picture_window_of(window)) w->Refresh(false);
}

void place_picture_window(kwin::HWND window, const kwin::RECT& rect) {
  if (picture_window* w = picture_window_of(window))
    w->SetSize(rect.left, rect.top, std::max(rect.width(), 1), std::max(rect.height(), 1));
}

void show_picture_window(kwin::HWND window, bool visible) {
  if (picture_window* w = picture_window_of(window)) w->Show(visible);
}

bool still_image_of(const picture_view& picture, image_buffer& image) {
  if (!picture.bits || picture.width <= 0 || picture.height <= 0) return false;
  const int w = picture.width, h = picture.height;
  // BMP rows are padded to 4 bytes: 5 pixels take 15 bytes, stored as 16.
  const std::uint32_t row = (std::uint32_t(w) * 3 + 3) & ~3u;
  const std::uint64_t data = std::uint64_t(row) * std::uint64_t(h);
  // The bound also keeps 54 + data within the 32-bit size field of the header.
  if (data > 0x7FFFFFFF) return false;
  std::vector<std::uint8_t> file(54 + std::size_t(data), 0);
  // BMP fields are little-endian, so the low byte goes first whatever the machine's order.
  auto put16 = [&file](std::size_t at, std::uint32_t v) {
    file[at] = std::uint8_t(v);
    file[at + 1] = std::uint8_t(v >> 8);
  };
  auto put32 = [&put16](std::size_t at, std::uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, std::uint32_t(54 + data));
  put32(10, 54);
  put32(14, 40);
  put32(18, std::uint32_t(w));
  put32(22, std::uint32_t(h));
  put16(26, 1);
  put16(28, 24);
  put32(34, std::uint32_t(data));
  for (int y = 0; y < h; ++y) {
    // A positive height in the header means rows from the bottom, so the last picture row is
    // stored first. The fourth byte of each pixel is dropped.
    const std::uint8_t* src = picture.bits + std::size_t(h - 1 - y) * std::size_t(w) * 4;
    std::uint8_t* dst = file.data() + 54 + std::size_t(y) * row;
    for (int x = 0; x < w; ++x) {
      dst[3 * x] = src[4 * x];
      dst[3 * x + 1] = src[4 * x + 1];
      dst[3 * x + 2] = src[4 * x + 2];
    }
  }
  return image.load(file.data(), file.size(), 0);
}

}  // namespace Kelo
