#pragma once
// Kelo::CKeloConfig: the process-wide UI configuration; for now its UI font,
// the user-interface face at 9 points at the screen's resolution.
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

 private:
  kwin::CFont m_uiFont;
};

KELOVIEW_API CKeloConfig& uiConfig();

}  // namespace Kelo
