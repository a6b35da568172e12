#pragma once
// The geometry of a printed page: the printable area of a device in device
// pixels, the page rectangle inside the requested margins, millimetres and
// points turned into pixels, and fonts sized for the device (one squeezed to
// fit a width).
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/value_types.h"
#include "platform/ui/canvas.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloPrintDC;

// What a print device reports of itself, in device pixels: the printable
// area, the resolution, the whole paper and the printable area's offset on it.
struct print_device_caps {
  int horzres = 0;
  int vertres = 0;
  int logpixelsx = 0;
  int logpixelsy = 0;
  int physical_width = 0;
  int physical_height = 0;
  int physical_offset_x = 0;
  int physical_offset_y = 0;
};

class KELOVIEW_API CKeloPrintLayout {
 public:
  // A printer's page inside margins given in millimetres.
  CKeloPrintLayout(const CKeloPrintDC& dc, const rect2i& margins_mm);
  CKeloPrintLayout(const print_device_caps& caps, const rect2i& margins_mm);
  // A target that is not a printer: the size is the page and the paper, both
  // resolutions take the given one; a print DC gives its offsets, any other
  // context none.
  CKeloPrintLayout(const kwin::canvas& dc, const size2i& page_size, int resolution, const rect2i& margins_mm);

  int xmm2px(double mm) const { return int(horz_res * mm / 25.4 + 0.5); }
  int ymm2px(double mm) const { return int(vert_res * mm / 25.4 + 0.5); }
  int pt2px(double points) const { return int(vert_res * points / 72 + 0.5); }

  // A font `height` pixels high (character height), bold or regular, with an
  // average character width (0: natural), of the kernel's sans-serif or serif
  // face (it needs no page: a picture's text takes it too).
  static bool CreatePixelFont(kwin::CFont& font, int height, bool sans_serif, bool bold, int width = 0);
  bool CreatePointFont(kwin::CFont& font, double points, bool sans_serif, bool bold) const;
  // A font of the point height whose text is at most max_width pixels wide:
  // the character width is narrowed by halving until it fits (at least 1).
  bool CreatePointFitFont(kwin::canvas& dc, kwin::CFont& font, double points, const char16_t* text, int length,
                          int max_width, bool sans_serif, bool bold) const;
  bool CreatePointFitFont(kwin::canvas& dc, kwin::CFont& font, double points, const CKeloString& text,
                          int max_width, bool sans_serif, bool bold) const {
    return CreatePointFitFont(dc, font, points, text.GetString(), text.GetLength(), max_width, sans_serif, bold);
  }

  int page_width = 0;
  int page_height = 0;
  rect2i initial_page_rect{0, 0, 0, 0};
  // Callers shrink it as they place things.
  rect2i page_rect{0, 0, 0, 0};
  int horz_res = 0;
  int vert_res = 0;

 private:
  void init(const print_device_caps& caps, const rect2i& margins_mm);
};

}  // namespace Kelo
