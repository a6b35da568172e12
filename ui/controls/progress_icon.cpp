/*
 * Cuts a horizontal PNG strip into square icons and plays them in a small window. The frames live
 * in one map keyed by the first frame's handle, so callers hold a plain icon handle that stands
 * for the whole strip. LoadProgressIcon fills the map, SetProgressIcon swaps a control for a
 * window that looks its frames up there on each tick and paint, and DestroyProgressIcon removes
 * them.
 */
#include "ui/controls/progress_icon.h"

#include <wx/dcclient.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <algorithm>
#include <map>
#include <vector>

#include "kernel/imaging/image_buffer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/dc.h"
#include "platform/ui/window.h"
#include "ui/base/keloview_resources.h"

namespace Kelo {

namespace {

// The map has no lock, so the functions that use it have to stay on one thread.
std::map<const void*, std::vector<kwin::HICON>>& strips() {
  static std::map<const void*, std::vector<kwin::HICON>> s;
  return s;
}

const std::vector<kwin::HICON>* frames_of(kwin::HICON icon) {
  const auto it = strips().find(icon);
  return it == strips().end() ? nullptr : &it->second;
}

// Paints the current frame and moves to the next every 100 ms.
class animated_icon : public wxWindow {
 public:
  animated_icon(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, kwin::HICON icon)
      : wxWindow(parent, id, pos, size, wxBORDER_NONE), m_icon(icon) {
    // Tells wx that on_paint covers the whole area, so nothing is erased first and the picture
    // does not flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &animated_icon::on_paint, this);
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      // Looked up afresh instead of kept as a pointer, since the strip may be destroyed while this
      // window is still there.
      const auto* frames = frames_of(m_icon);
      if (!frames || frames->empty()) return;
      m_frame = (m_frame + 1) % static_cast<int>(frames->size());
      Refresh(false);
    });
    m_timer.Start(100);
  }

 private:
  void on_paint(wxPaintEvent&) {
    wxPaintDC paint(this);
    kwin::window_dc dc(paint);
    const wxSize size = GetClientSize();
    const wxColour back = GetParent()->GetBackgroundColour();
    dc.FillSolidRect(0, 0, size.x, size.y, kwin::RGB(back.Red(), back.Green(), back.Blue()));
    const auto* frames = frames_of(m_icon);
    if (!frames || frames->empty()) return;
    const kwin::HICON frame = (*frames)[static_cast<std::size_t>(m_frame) % frames->size()];
    const kwin::SIZE s = kwin::IconSize(frame);
    dc.DrawIconEx((size.x - s.cx) / 2, (size.y - s.cy) / 2, frame, s.cx, s.cy);
  }

  kwin::HICON m_icon;
  int m_frame = 0;
  wxTimer m_timer;
};

}  // namespace

kwin::HICON LoadProgressIcon(unsigned id, int size) {
  image_buffer strip;
  if (!strip.load(keloview_module(), id, "PNG", 0) || strip.bit_count() != 32) return nullptr;
  const int w = strip.width(), hfield = strip.height();
  const int h = hfield < 0 ? -hfield : hfield;
  // Accepts whole square frames only: 256 by 32 gives 8 frames, 250 by 32 is refused.
  if (h <= 0 || w < h || w % h != 0) return nullptr;
  (void)size;  // the frames are drawn at their own size
  const std::int64_t stride = strip.scanline_bytes();
  // Rows from the top of the strip, whichever way they are stored.
  const unsigned char* top = hfield < 0 ? strip.pixels() : strip.pixels() + stride * (h - 1);
  // With a positive height of 32, top points at stored row 31 and the step is negative, so y = 1
  // reads stored row 30.
  const std::int64_t step = hfield < 0 ? stride : -stride;
  std::vector<kwin::HICON> frames;
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(h) * h * 4);
  for (int x = 0; x + h <= w; x += h) {
    // One frame's rows from the top, side by side in the strip.
    for (int y = 0; y < h; ++y)
      std::copy_n(top + step * y + 4 * x, 4 * h, frame.data() + static_cast<std::size_t>(y) * h * 4);
    const kwin::HICON icon = kwin::CreateIconFromBGRA(h, h, frame.data(), std::int64_t(h) * 4);
    // A failure here ends the cutting but keeps the frames made so far.
    if (!icon) break;
    frames.push_back(icon);
  }
  if (frames.empty()) return nullptr;
  const kwin::HICON first = frames.front();
  strips()[first] = std::move(frames);
  return first;
}

int ProgressIconFrames(kwin::HICON icon) {
  const auto* frames = frames_of(icon);
  return frames ? static_cast<int>(frames->size()) : 0;
}

void DestroyProgressIcon(kwin::HICON icon) {
  const auto it = strips().find(icon);
  if (it == strips().end()) return;
  // The first frame is the key itself, so the caller's handle is freed along with the others.
  for (kwin::HICON frame : it->second) kwin::DestroyIcon(frame);
  strips().erase(it);
}

bool SetProgressIcon(kwin::HWND control, kwin::HICON icon) {
  wxWindow* old = kwin::window_of(control);
  if (!old || !frames_of(icon)) return false;
  auto* picture = new animated_icon(old->GetParent(), old->GetId(), old->GetPosition(), old->GetSize(), icon);
  if (!kwin::ReplaceWindow(control, picture)) {
    // When the swap fails the new window goes and the old control stays in use.
    picture->Destroy();
    return false;
  }
  old->Destroy();
  return true;
}

}  // namespace Kelo
