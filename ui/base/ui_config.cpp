/*
 * Builds the interface fonts from the kernel's current faces and keeps their descriptions, metrics
 * and the panel colours in one shared object. Building the fonts only marks the metrics as stale;
 * the first metrics getter called afterwards measures both fonts together.
 */
#include "ui/base/ui_config.h"

#include <wx/app.h>
#include <wx/gdicmn.h>

#include "kernel/foundation/fonts.h"
#include "kernel/foundation/text_utils.h"
#include "kernel/xml/configuration.h"
#include "platform/ui/system_metrics.h"

namespace Kelo {

namespace {

kwin::LOGFONTW describe(const char16_t* face, unsigned char charSet, int height) {
  kwin::LOGFONTW f;
  f.lfHeight = height;
  f.lfCharSet = charSet;
  Kelo::wcslcpy(f.lfFaceName, face ? face : u"", 32);
  return f;
}

// Measures through a throwaway 1 x 1 canvas, so no window is needed.
kwin::TEXTMETRICW metrics_of(const kwin::LOGFONTW& font) {
  kwin::image_canvas dc(1, 1);
  dc.SelectFont(font);
  kwin::TEXTMETRICW m;
  dc.GetTextMetrics(&m);
  return m;
}

}  // namespace

CKeloConfig::CKeloConfig() { init_font(); }

int CKeloConfig::screen_dpi() { return kwin::ScreenDpi(); }

int CKeloConfig::display_dpi() {
  const int dpi = wxGetDisplayPPI().GetHeight();
  // Falls back to the platform's value when the display reports no usable height.
  return dpi > 0 ? dpi : kwin::ScreenDpi();
}

void CKeloConfig::init_font() { init_font(screen_dpi()); }

void CKeloConfig::init_font(int dpi) {
  m_uiFont.DeleteObject();
  m_boldFont.DeleteObject();
  // A negative height asks for character height rather than cell height. 96 dpi gives -12, 120
  // gives -15, and 100 truncates from -12.5 to -12.
  const int height = dpi * 9 / -72;
  m_uiLogFont = describe(KeloGetUIFontFaceName(), KeloGetUIFontCharSet(), height);
  m_uiFont.CreateFontIndirect(m_uiLogFont);
  m_boldLogFont = m_uiLogFont;
  m_boldLogFont.lfWeight = 700;
  m_boldFont.CreateFontIndirect(m_boldLogFont);
  m_menuLogFont = describe(KeloGetMenuFontFaceName(), KeloGetMenuFontCharSet(), height);
  // Without this reset the getters would keep returning metrics of the previous fonts.
  m_measured = false;
}

void CKeloConfig::measure() const {
  if (m_measured) return;
  m_uiMetrics = metrics_of(m_uiLogFont);
  m_boldMetrics = metrics_of(m_boldLogFont);
  m_measured = true;
}

const kwin::TEXTMETRICW& CKeloConfig::UIMetrics() const {
  measure();
  return m_uiMetrics;
}

const kwin::TEXTMETRICW& CKeloConfig::BoldMetrics() const {
  measure();
  return m_boldMetrics;
}

void CKeloConfig::load(const xml::CConfiguration& user) {
  m_panelColor = user.getColor4ub(u"colors", u"panel", default_panel_color);
  m_panelTextColor = user.getColor4ub(u"colors", u"panelText", default_panel_text_color);
}

// Created on first call and never deleted, so references to it stay valid until the process ends.
CKeloConfig& uiConfig() {
  static CKeloConfig* config = new CKeloConfig;
  return *config;
}

}  // namespace Kelo
