/*
 * Keeps the data behind one matrix control, along with two helpers that mix colours. The control's
 * methods reach the record through m_impl: input code changes the current cell and scroll origin,
 * and layout code turns them into rectangles and hit results. Body rows and columns count from 1,
 * and index 0 stands for the headers.
 */
#pragma once
// The state record of the matrix control (private to its sources).
#include <map>
#include <vector>

#include "ui/property/matrix_ctrl.h"

namespace Kelo {

struct matrix_ctrl_impl {
  std::vector<std::vector<matrix_cell>> rows;
  std::map<int, matrix_header> row_headers;
  std::map<int, matrix_header> col_headers;
  int row_count = 0;
  int col_count = 0;
  int cur_row = 0;
  int cur_col = 0;
  int top_row = 1;
  int left_col = 1;
  int row_header_width = 50;
  int col_header_height = 16;
  matrix_cell corner;
  bool end_ellipsis = false;
  CKeloMatrixCtrl* owner = nullptr;
  bool redraw = true;
  kwin::COLORREF header_face = 0;
  kwin::COLORREF header_light = 0;
  kwin::COLORREF header_shadow = 0;
  kwin::COLORREF focus_color = 0;
  mutable matrix_font header_font;
  mutable matrix_font cell_font;
  int visible_rows = 0;
  int visible_cols = 0;
  // -1 in both fields means that no column header is under the mouse.
  int tooltip_row = -1;
  int tooltip_col = -1;
};

// Per channel ((a + b) / 2 + 255) / 2 and (a + b) / 2.
inline kwin::COLORREF matrix_light_blend(kwin::COLORREF a, kwin::COLORREF b) {
  // Mixing 0 and 255 gives 127, then (127 + 255) / 2 = 191; each division rounds down.
  auto ch = [](unsigned x, unsigned y) { return ((x + y) / 2 + 255) / 2; };
  return kwin::RGB(ch(kwin::GetRValue(a), kwin::GetRValue(b)), ch(kwin::GetGValue(a), kwin::GetGValue(b)),
                   ch(kwin::GetBValue(a), kwin::GetBValue(b)));
}
inline kwin::COLORREF matrix_half_blend(kwin::COLORREF a, kwin::COLORREF b) {
  return kwin::RGB((kwin::GetRValue(a) + kwin::GetRValue(b)) / 2, (kwin::GetGValue(a) + kwin::GetGValue(b)) / 2,
                   (kwin::GetBValue(a) + kwin::GetBValue(b)) / 2);
}

}  // namespace Kelo
