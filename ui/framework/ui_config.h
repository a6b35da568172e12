#pragma once
// Kelo::CKeloConfig: the process-wide UI configuration: its UI font, the
// user-interface face at 9 points at the screen's resolution, and the panel
// colours (with alpha) that plates and panels are drawn in.
#include "kernel/foundation/value_types.h"
#include "platform/ui/gdi_objects.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloConfig {
 public:
  CKeloConfig();
  CKeloConfig(const CKeloConfig&) = delete;
  CKeloConfig& operator=(const CKeloConfig&) = delete;

  // The normal UI font: height -(dpi * 9 / 72) pixels.
  const kwin::CFont& UIFont() const { return m_uiFont; }
  // Rebuilds the font after the UI face role changed.
  void InitFonts();

  // The panel colour and the panel text colour; the user configuration may
  // replace the defaults (0, 128, 128, 178) and (240, 255, 255, 240).
  const color_4<unsigned char>& panel_color() const { return m_panelColor; }
  const color_4<unsigned char>& panel_text_color() const { return m_panelTextColor; }
  void set_panel_color(const color_4<unsigned char>& c) { m_panelColor = c; }
  void set_panel_text_color(const color_4<unsigned char>& c) { m_panelTextColor = c; }

 private:
  kwin::CFont m_uiFont;
  color_4<unsigned char> m_panelColor{0, 128, 128, 178};
  color_4<unsigned char> m_panelTextColor{240, 255, 255, 240};
};

KELOVIEW_API CKeloConfig& uiConfig();

}  // namespace Kelo
