/*
 * Reads the system colours, menu height and menu font, then mixes the shades for item states from
 * them. The constructor loads everything and init reloads it in place. KeloGetSysConf builds the
 * shared instance on first use, and the state functions only look up what the last load stored.
 */
#include "ui/controls/sysconf.h"

#include <cstdlib>

namespace Kelo {

using namespace kwin;

COLORREF KeloSysConf::blend(COLORREF a, COLORREF b, int wa, int wb) {
  const int w = wa + wb;
  // The weights are parts of their sum: channels 240 and 0 mixed 2 to 3 give 480 / 5 = 96.
  if (w == 0) return a;
  const auto mix = [&](unsigned x, unsigned y) { return static_cast<unsigned>((int(x) * wa + int(y) * wb) / w); };
  return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

int KeloSysConf::brightness(COLORREF c) {
  return static_cast<int>((GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000);
}

KeloSysConf::KeloSysConf() {
  menu_logfont = LOGFONTW{};
  init_metrics();
  init_colors();
}

KeloSysConf::~KeloSysConf() {
  face_brush.DeleteObject();
  menu_font.DeleteObject();
}

void KeloSysConf::init() {
  init_metrics();
  init_colors();
}

void KeloSysConf::init_metrics() {
  menu_height = GetSystemMetrics(SM_CYMENU);
  const NONCLIENTMETRICSW metrics = GetNonClientMetrics();
  // An unchanged font keeps its handle, so a reload does not destroy one that is still selected
  // somewhere.
  if (menu_font.GetSafeHandle() && menu_logfont == metrics.lfMenuFont) return;
  menu_font.DeleteObject();
  menu_logfont = metrics.lfMenuFont;
  menu_font.CreateFontIndirect(menu_logfont);
}

void KeloSysConf::init_colors() {
  btn_face = GetSysColor(COLOR_BTNFACE);
  btn_shadow = GetSysColor(COLOR_BTNSHADOW);
  window = GetSysColor(COLOR_WINDOW);
  gray_text = GetSysColor(COLOR_GRAYTEXT);
  highlight_text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  const COLORREF h = GetSysColor(COLOR_HIGHLIGHT);
  face = GetSysColor(COLOR_BTNFACE);
  text = GetSysColor(COLOR_BTNTEXT);

  highlight = blend(face, h, 1, 2);
  face_shadow = blend(face, btn_shadow, 2, 3);
  face_highlight = blend(face, highlight, 2, 3);

  const COLORREF t = highlight_text;
  COLORREF l = 0, o = 0;
  // The selection is mixed mostly from the highlight text's own colour, so that text would fade
  // into it; the normal text colour replaces it, while t keeps the system value for the mixes.
  if (brightness(t) >= 20) {
    highlight_text = text;
    back_selected = blend(highlight, t, 2, 5);
    // Text less than 80 levels from its background is hard to read, so the selection becomes an
    // even mix of face and highlight.
    if (std::abs(brightness(text) - brightness(back_selected)) < 80) {
      back_selected = blend(face, highlight, 1, 1);
      l = face;
    } else {
      l = t;
    }
    o = t;
  } else {
    back_selected = blend(highlight, 0xFFFFFF, 2, 5);
    l = t;
    o = 0xFFFFFF;
  }
  back_selected_grayed = blend(highlight, l, 1, 10);
  back_normal = blend(face, o, 5, 1);
  back_checked = blend(back_normal, back_selected, 1, 1);
  back_checked_selected = blend(highlight, back_normal, 1, 2);
  back_checked_grayed = blend(highlight, l, 1, 15);
  back_checked_grayed_selected = blend(highlight, l, 1, 12);

  face_brush.DeleteObject();
  face_brush.CreateSolidBrush(face);
}

COLORREF KeloSysConf::state_fore_color(int state) const {
  if (state & 2) return gray_text;
  if (state & 1) return highlight_text;
  return text;
}

COLORREF KeloSysConf::state_back_color(int state) const {
  // The mask drops the 4 bit, so 13 paints as 9; 2 alone gets the normal background.
  switch (state & 0xB) {
    case 1: return back_selected;
    case 3: return back_selected_grayed;
    case 8: return back_checked;
    case 9: return back_checked_selected;
    case 10: return back_checked_grayed;
    case 11: return back_checked_grayed_selected;
    default: return back_normal;
  }
}

KeloSysConf& KeloGetSysConf() {
  static KeloSysConf instance;
  return instance;
}

}  // namespace Kelo
