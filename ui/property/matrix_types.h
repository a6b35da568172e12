#pragma once
// The records of the matrix control: one cell, one row or column header
// entry, a font description with its cached font, and a hit-test answer.
#include <cstdint>
#include <string>

#include "platform/ui/gdi_objects.h"
#include "platform/ui/system_metrics.h"
#include "ui/keloview_export.h"

namespace Kelo {

struct KELOVIEW_API matrix_cell {
  std::int32_t type = 2;   // cell_text
  std::int32_t align = 2;  // align_left
  bool readonly = false;
  bool editable = true;
  kwin::COLORREF text_color = kwin::GetSysColor(kwin::COLOR_WINDOWTEXT);
  kwin::COLORREF back_color = kwin::GetSysColor(kwin::COLOR_WINDOW);
  std::u16string text;
  std::int32_t limit = -1;
  std::int32_t edit_flags = 0;
};

struct KELOVIEW_API matrix_header {
  // Read only for cells that follow this header; set before that happens.
  std::int32_t cell_align = 2;
  std::int32_t cell_type = 2;
  std::int32_t header_align = 3;
  std::int32_t size = 0;
  std::u16string text;

  static matrix_header row_default() { return make(18); }
  static matrix_header col_default() { return make(50); }

 private:
  static matrix_header make(int size) {
    matrix_header h;
    h.size = size;
    return h;
  }
};

// A font by size (tenths of a point), face and escapement; the logical font
// is made again only when one of them or the resolution changes.
struct KELOVIEW_API matrix_font {
  std::int32_t size = 90;
  std::u16string face;
  std::int32_t escapement = 0;
  kwin::CFont font;
  std::int32_t made_size = 0;
  std::u16string made_face;
  std::int32_t made_escapement = 0;
  std::int32_t made_dpi = 0;

  matrix_font();
  // True when the font was made anew.
  bool ensure_font();
};

enum : std::int32_t {
  hit_none = 0,
  hit_row_header = 1,
  hit_col_header = 2,
  hit_cell = 3,
  hit_fill_handle = 4,
  hit_check = 5,
  hit_col_border = 7,
  hit_corner = 8,
  hit_row_header_border = 9,
};

struct matrix_hittest_info {
  std::int32_t kind = hit_none;
  std::int32_t row = 0;
  std::int32_t col = 0;
};

}  // namespace Kelo
