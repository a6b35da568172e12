/*
 * Builds the UI font on construction and keeps one process-wide configuration, made on first use
 * and never deleted.
 */
#include "ui/framework/ui_config.h"

#include "kernel/foundation/fonts.h"

namespace Kelo {

CKeloConfig::CKeloConfig() { InitFonts(); }

void CKeloConfig::InitFonts() {
  m_uiFont.DeleteObject();
  m_uiFont.CreateFontIndirect(kwin::MakeLogFont(KeloGetUIFontFaceName(), 9, 400, KeloGetUIFontCharSet()));
}

CKeloConfig& uiConfig() {
  static CKeloConfig* config = new CKeloConfig;
  return *config;
}

}  // namespace Kelo
