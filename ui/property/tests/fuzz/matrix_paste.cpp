// Clipboard text pasted into a matrix: the bytes are UTF-16LE text (the
// clipboard's Unicode format); the first byte picks the paste mode and the
// starting cell. Counting rows and columns, pasting and copying back must
// neither crash nor hang, and the matrix stays within the text's shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/property/matrix_ctrl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  std::u16string text;
  for (size_t i = 1; i + 1 < size && text.size() < 20000; i += 2)
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  int rows = 0, cols = 0;
  Kelo::CKeloMatrixCtrl::str_to_rowcol(text.c_str(), rows, cols);
  if (rows < 0 || cols < 0) std::abort();

  static Kelo::CKeloMatrixCtrl* matrix = new Kelo::CKeloMatrixCtrl;
  matrix->set_rowcol_max(6, 4);
  matrix->set_client_extent(200, 120);
  matrix->set_paste_mode(static_cast<Kelo::CKeloMatrixCtrl::paste_mode>(mode & 3));
  matrix->set_pos((mode >> 2) & 7, (mode >> 5) & 7);
  matrix->paste_text(text.c_str());
  if ((mode & 3) == Kelo::CKeloMatrixCtrl::paste_resize &&
      (matrix->get_row_max() != rows + 1 || matrix->get_col_max() != cols + 1) && !text.empty() && text[0] != 0)
    std::abort();
  std::u16string copied;
  matrix->get_range_text(1, 1, matrix->get_row_max(), matrix->get_col_max(), copied);
  return 0;
}
