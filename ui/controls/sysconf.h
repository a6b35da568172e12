#pragma once
// Kelo::KeloSysConf: the process-wide record of system metrics, the menu
// font and the palette owner-drawn controls paint their item states with,
// derived from the system colours.
#include "platform/ui/gdi_objects.h"
#include "platform/ui/system_metrics.h"
#include "ui/keloview_export.h"

namespace Kelo {

using kwin::COLORREF;

struct KELOVIEW_API KeloSysConf {
  kwin::LOGFONTW menu_logfont;
  kwin::CFont menu_font;
  int menu_height = 0;
  COLORREF btn_face = 0;
  COLORREF btn_shadow = 0;
  COLORREF face_shadow = 0;
  COLORREF window = 0;
  COLORREF face = 0;
  COLORREF back_normal = 0;
  COLORREF text = 0;
  COLORREF gray_text = 0;
  COLORREF highlight_text = 0;
  COLORREF highlight = 0;
  COLORREF face_highlight = 0;
  COLORREF back_selected = 0;
  COLORREF back_selected_grayed = 0;
  COLORREF back_checked = 0;
  COLORREF back_checked_selected = 0;
  COLORREF back_checked_grayed = 0;
  COLORREF back_checked_grayed_selected = 0;
  kwin::CBrush face_brush;

  KeloSysConf();
  ~KeloSysConf();
  KeloSysConf(const KeloSysConf&) = delete;
  KeloSysConf& operator=(const KeloSysConf&) = delete;

  void init();
  void init_metrics();
  void init_colors();
  COLORREF state_fore_color(int state) const;
  COLORREF state_back_color(int state) const;

  static COLORREF blend(COLORREF a, COLORREF b, int wa, int wb);
  static int brightness(COLORREF c);
};

KELOVIEW_API KeloSysConf& KeloGetSysConf();

}  // namespace Kelo
