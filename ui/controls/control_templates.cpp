/*
 * Supplies the system-dependent colours for the colour control templates and puts a control's
 * chosen colours on its toolkit window.
 */
#include "ui/controls/control_templates.h"

#include <wx/window.h>

#include "ui/controls/sysconf.h"

namespace Kelo {

COLORREF get_half_gray_color(int p) {
  const COLORREF w = kwin::GetSysColor(kwin::COLOR_WINDOW), f = kwin::GetSysColor(kwin::COLOR_BTNFACE);
  // The percentage is not clamped here; callers keep it within 0 to 100. Window 255 and face 240
  // at 50 give 247, rounded down.
  const auto mix = [p](unsigned a, unsigned b) { return static_cast<unsigned>((int(a) * (100 - p) + int(b) * p) / 100); };
  return kwin::RGB(mix(kwin::GetRValue(w), kwin::GetRValue(f)), mix(kwin::GetGValue(w), kwin::GetGValue(f)),
                   mix(kwin::GetBValue(w), kwin::GetBValue(f)));
}

COLORREF get_iconbar_color() { return KeloGetSysConf().back_normal; }

void apply_window_colors(kwin::HWND hwnd, COLORREF text, COLORREF back) {
  wxWindow* w = kwin::window_of(hwnd);
  if (!w) return;
  const auto colour = [](COLORREF c) { return wxColour(kwin::GetRValue(c), kwin::GetGValue(c), kwin::GetBValue(c)); };
  // 0xFFFFFFFF stands for the system's colour; the null colour drops one set earlier.
  w->SetForegroundColour(text == 0xFFFFFFFF ? wxNullColour : colour(text));
  w->SetBackgroundColour(back == 0xFFFFFFFF ? wxNullColour : colour(back));
  w->Refresh();
}

}  // namespace Kelo
