#pragma once
// Kelo::CKeloMultiLegendPrintContext: the metrics and fonts of one print job
// of legends, and the text output that squeezes a text into its rectangle.
#include <cstdint>

#include "platform/ui/canvas.h"
#include "ui/keloview_export.h"
#include "ui/property/property_value.h"

namespace Kelo {

class CKeloPrintLayout;

class KELOVIEW_API CKeloMultiLegendPrintContext {
 public:
  explicit CKeloMultiLegendPrintContext(const CKeloPrintLayout& layout);

  // Sizes not in the label table fall back to 10.5 points.
  static void SetFontSize(double points);
  static double FontSize();
  // Values are tenths of a point.
  static const KeloPropertyLabelTable& FontSizeLabels();

  // A length in 96-dpi screen pixels in printer pixels.
  int ToPixel(int v) const;
  int vert_dpi() const;
  // The printed swatch width in printer pixels.
  int swatch_width() const;

  kwin::SIZE GetTextExtent(kwin::CFont& font, const char16_t* text, int length) const;
  kwin::SIZE GetTextExtent(kwin::CFont& font, const CKeloString& text) const {
    return GetTextExtent(font, text.GetString(), text.GetLength());
  }
  // align: 0 left, 1 centred, 2 right. A text larger than the rectangle is
  // squeezed into it, starting at its left or top edge.
  void DrawTextW(kwin::CFont& font, const char16_t* text, int length, const kwin::RECT& rect, int align);
  void DrawTextW(kwin::CFont& font, const CKeloString& text, const kwin::RECT& rect, int align) {
    DrawTextW(font, text.GetString(), text.GetLength(), rect, align);
  }

  kwin::canvas* m_pDC = nullptr;
  const CKeloPrintLayout* m_layout;
  kwin::CFont m_sansSerif;
  kwin::CFont m_serif;
  int m_2mmX;
  int m_2mmY;
  int m_1mmX;
  int m_halfMmY;
  int m_swatchPoints = 30;
};

// The legend text size in points (10.5 at first); the std module reads and
// writes it.
KELOVIEW_API extern double g_fontSize;

}  // namespace Kelo
