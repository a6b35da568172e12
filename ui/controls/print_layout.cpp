/*
 * Works out where on a page one may draw and makes fonts sized in device pixels. The constructors
 * gather device figures and pass them to init, which turns the millimetre margins into page_rect,
 * measured from the printable area's top left. The font methods build on CreatePixelFont; the
 * point sizes use the vertical resolution that init stored.
 */
#include "ui/controls/print_layout.h"

#include <algorithm>

#include "kernel/foundation/fonts.h"
#include "ui/controls/print_dc.h"

namespace Kelo {

CKeloPrintLayout::CKeloPrintLayout(const CKeloPrintDC& dc, const rect2i& margins_mm) {
  init(dc.device_caps(), margins_mm);
}

CKeloPrintLayout::CKeloPrintLayout(const print_device_caps& caps, const rect2i& margins_mm) {
  init(caps, margins_mm);
}

CKeloPrintLayout::CKeloPrintLayout(const kwin::canvas& dc, const size2i& page_size, int resolution,
                                   const rect2i& margins_mm) {
  print_device_caps caps;
  if (const auto* printer = dynamic_cast<const CKeloPrintDC*>(&dc)) caps = printer->device_caps();
  // With the paper as wide as the page, a printer's offset makes the right unprintable strip
  // negative: at width 3000, offset 100 and no margins, page_rect ends at 2900.
  caps.horzres = caps.physical_width = page_size.cx;
  caps.vertres = caps.physical_height = page_size.cy;
  caps.logpixelsx = caps.logpixelsy = resolution;
  init(caps, margins_mm);
}

void CKeloPrintLayout::init(const print_device_caps& caps, const rect2i& margins_mm) {
  page_width = caps.horzres;
  page_height = caps.vertres;
  horz_res = caps.logpixelsx;
  vert_res = caps.logpixelsy;
  int offset_x = 0, offset_y = 0, unprintable_right = 0, unprintable_bottom = 0;
  // A device that reports no paper size counts as printable to the paper's edge.
  if (caps.physical_width >= 1 && caps.physical_height >= 1) {
    offset_x = caps.physical_offset_x;
    offset_y = caps.physical_offset_y;
    unprintable_right = caps.physical_width - page_width - offset_x;
    unprintable_bottom = caps.physical_height - page_height - offset_y;
  }
  auto px = [](int mm, int resolution) { return int(mm * double(resolution) / 25.4 + 0.5); };
  // The larger of what the device cannot print and what was asked, but at
  // most a third of the page.
  auto used = [](int unprintable, int requested, int extent) {
    // Two opposite margins together take at most two thirds, so a third of the page remains for
    // drawing.
    return std::min(std::max(unprintable, requested), extent / 3);
  };
  const int left = used(offset_x, px(margins_mm.left, horz_res), page_width);
  const int right = used(unprintable_right, px(margins_mm.right, horz_res), page_width);
  const int top = used(offset_y, px(margins_mm.top, vert_res), page_height);
  const int bottom = used(unprintable_bottom, px(margins_mm.bottom, vert_res), page_height);
  // Margins count from the paper's edge, coordinates from the printable area. With paper 5000,
  // printable width 4800, offset 100 and margins of 236, the rectangle runs from 136 to 4664,
  // which is 236 from either paper edge.
  page_rect = {left - offset_x, top - offset_y, page_width + unprintable_right - right,
               page_height + unprintable_bottom - bottom};
  initial_page_rect = page_rect;
}

bool CKeloPrintLayout::CreatePixelFont(kwin::CFont& font, int height, bool sans_serif, bool bold, int width) {
  kwin::LOGFONTW lf;
  // A negative height asks for the character height, a positive one for the cell height.
  lf.lfHeight = -height;
  lf.lfWidth = width;
  lf.lfWeight = bold ? 700 : 400;
  lf.lfCharSet = sans_serif ? KeloGetSansSerifFontCharSet() : KeloGetSerifFontCharSet();
  const char16_t* face = sans_serif ? KeloGetSansSerifFontFaceName() : KeloGetSerifFontFaceName();
  // Stops at 31 characters to leave room for the terminator.
  for (int i = 0; face && face[i] && i < 31; ++i) lf.lfFaceName[i] = face[i];
  font.DeleteObject();
  return font.CreateFontIndirect(lf);
}

bool CKeloPrintLayout::CreatePointFont(kwin::CFont& font, double points, bool sans_serif, bool bold) const {
  return CreatePixelFont(font, pt2px(points), sans_serif, bold, 0);
}

bool CKeloPrintLayout::CreatePointFitFont(kwin::canvas& dc, kwin::CFont& font, double points, const char16_t* text,
                                          int length, int max_width, bool sans_serif, bool bold) const {
  const int height = pt2px(points);
  if (!CreatePixelFont(font, height, sans_serif, bold, 0)) return false;
  const std::u16string s = text ? std::u16string(text, size_t(std::max(length, 0))) : std::u16string();
  kwin::CFont* previous = dc.SelectObject(&font);
  auto measure = [&] {
    // Selected anew each time, because CreatePixelFont replaces the font behind the object.
    dc.SelectObject(&font);
    return dc.GetTextExtent(s).cx;
  };
  kwin::TEXTMETRICW tm;
  dc.GetTextMetrics(&tm);
  bool ok = true;
  if (measure() > max_width) {
    // Halves between 1 and the natural average width. From 20 it tries 10; if that is too wide, 5,
    // and if 5 fits, 7.
    int low = 1, high = tm.tmAveCharWidth, middle = (high + 1) / 2;
    for (;;) {
      if (!CreatePixelFont(font, height, sans_serif, bold, middle)) {
        ok = false;
        break;
      }
      // Tested after the font is made, so the font left behind has the final width: the largest
      // found to fit, or 1 if none did.
      if (middle == low || middle == high) break;
      const int w = measure();
      if (w == max_width) break;
      if (w < max_width) low = middle;
      else high = middle;
      middle = (low + high) / 2;
    }
  }
  if (previous) dc.SelectObject(previous);
  return ok;
}

}  // namespace Kelo
