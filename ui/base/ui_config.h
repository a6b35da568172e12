#pragma once
// Kelo::CKeloConfig: the process-wide UI configuration: the user-interface
// font (9 points at the screen's resolution), its bold form, the menu font's
// description, their metrics, and the panel colours (with alpha) that plates
// and panels are drawn in.
#include "kernel/foundation/value_types.h"
#include "platform/ui/canvas.h"
#include "platform/ui/gdi_objects.h"
#include "ui/keloview_export.h"

namespace Kelo {

namespace xml {
class CConfiguration;
}

class KELOVIEW_API CKeloConfig {
 public:
  static constexpr color_4<unsigned char> default_panel_color{0, 128, 128, 178};
  static constexpr color_4<unsigned char> default_panel_text_color{240, 255, 255, 240};

  CKeloConfig();
  CKeloConfig(const CKeloConfig&) = delete;
  CKeloConfig& operator=(const CKeloConfig&) = delete;

  const kwin::CFont& UIFont() const { return m_uiFont; }
  const kwin::CFont& BoldFont() const { return m_boldFont; }
  const kwin::LOGFONTW& UILogFont() const { return m_uiLogFont; }
  const kwin::LOGFONTW& BoldLogFont() const { return m_boldLogFont; }
  // The menu bars' font; no font object is made for it.
  const kwin::LOGFONTW& MenuLogFont() const { return m_menuLogFont; }
  // Measured on first use after the fonts were built (measuring starts the
  // font machinery, which the library's load should not pay for).
  const kwin::TEXTMETRICW& UIMetrics() const;
  const kwin::TEXTMETRICW& BoldMetrics() const;

  // Rebuilds the fonts from the kernel's current UI and menu faces, at the
  // screen's resolution or the one given: height dpi * 9 / -72, truncated.
  void init_font();
  void init_font(int dpi);
  // Reads "colors"/"panel" and "colors"/"panelText" of the user configuration.
  void load(const xml::CConfiguration& user);

  const color_4<unsigned char>& panel_color() const { return m_panelColor; }
  const color_4<unsigned char>& panel_text_color() const { return m_panelTextColor; }
  void set_panel_color(const color_4<unsigned char>& c) { m_panelColor = c; }
  void set_panel_text_color(const color_4<unsigned char>& c) { m_panelTextColor = c; }

  // The platform's screen resolution (usable before the toolkit starts),
  // and the one the display reports (once the toolkit has started).
  static int screen_dpi();
  static int display_dpi();

 private:
  kwin::LOGFONTW m_uiLogFont;
  kwin::CFont m_uiFont;
  kwin::LOGFONTW m_boldLogFont;
  kwin::CFont m_boldFont;
  void measure() const;
  mutable bool m_measured = false;
  mutable kwin::TEXTMETRICW m_uiMetrics;
  mutable kwin::TEXTMETRICW m_boldMetrics;
  kwin::LOGFONTW m_menuLogFont;
  color_4<unsigned char> m_panelColor = default_panel_color;
  color_4<unsigned char> m_panelTextColor = default_panel_text_color;
};

KELOVIEW_API CKeloConfig& uiConfig();

}  // namespace Kelo
