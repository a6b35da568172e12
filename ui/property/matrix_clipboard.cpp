// Copy and paste of the matrix as tab-separated text: fields in double
// quotes (inner quotes doubled), TAB between fields, CR LF after each row.
#include <algorithm>

#include "kernel/foundation/clipboard.h"
#include "ui/property/matrix_impl.h"

namespace Kelo {

// A null text gives just the two quotes. The text a"b becomes "a""b".
void CKeloMatrixCtrl::strdq_surround(const char16_t* text, std::u16string& out) {
  out.clear();
  out.push_back(u'"');
  for (const char16_t* p = text; p && *p; ++p) {
    if (*p == u'"') out.push_back(u'"');
    out.push_back(*p);
  }
  out.push_back(u'"');
}

// Bounds are inclusive. A cell whose text is null leaves its field bare, while an empty text is
// written as two quotes; the TAB is written either way, so the columns stay aligned.
void CKeloMatrixCtrl::get_range_text(int row1, int col1, int row2, int col2, std::u16string& out) const {
  out.clear();
  std::u16string field;
  for (int r = row1; r <= row2; ++r) {
    for (int c = col1; c <= col2; ++c) {
      if (c > col1) out.push_back(u'\t');
      if (const char16_t* t = get_text(r, c)) {
        strdq_surround(t, field);
        out += field;
      }
    }
    out += u"\r\n";
  }
}

namespace {

// Counts a field's characters without keeping them (for shape counting).
struct field_counter {
  // divide() asks a field only whether it is empty, so one flag is enough here.
  bool any = false;
  void clear() { any = false; }
  bool empty() const { return !any; }
  void push_back(char16_t) { any = true; }
};

// Reads one field and returns 9, 10 or 0 for TAB, line feed or end of text. next is set past the
// separator, at the terminator on 0, or to null for a null text. For "a""b" the quote count runs 1
// (opens), 2 (skipped), 3 (follows a quote and is odd, so one quote is kept), 4 (closes), giving
// a"b.
template <class Field>
int divide(const char16_t* text, Field& field, const char16_t** next) {
  field.clear();
  if (!text) {
    if (next) *next = nullptr;
    return 0;
  }
  int quotes = 0;
  bool quoted = false;
  char16_t previous = 0;
  const char16_t* p = text;
  for (; *p; previous = *p, ++p) {
    const char16_t c = *p;
    // An odd count means a quote is still open, so TABs and line breaks belong to the field.
    const bool inside = quoted && (quotes & 1);
    switch (c) {
      case u'\t':
      case u'\n':
        if (!inside) {
          if (next) *next = p + 1;
          return c == u'\t' ? 9 : 10;
        }
        field.push_back(c);
        break;
      case u'\r':
        // Dropped outside quotes, so CR LF acts as a single line feed.
        if (inside) field.push_back(c);
        break;
      case u'"':
        ++quotes;
        if (field.empty() && !quoted) {
          quoted = true;  // the opening quote is not part of the field
        } else if (quoted) {
          if (previous == u'"' && (quotes & 1)) field.push_back(c);
        } else {
          // A quote inside a field that did not start with one is ordinary text, as in 5"x.
          field.push_back(c);
        }
        break;
      default: field.push_back(c); break;
    }
  }
  if (next) *next = p;
  return 0;
}

}  // namespace

int CKeloMatrixCtrl::strdiv(const char16_t* text, std::u16string& field, const char16_t** next) {
  return divide(text, field, next);
}

// Both results are one less than the real counts. For a TAB b CR LF c CR LF, the widest row has
// one TAB and only the first line break has text after it, so rows and cols are both 1, meaning a
// 2 by 2 block.
void CKeloMatrixCtrl::str_to_rowcol(const char16_t* text, int& rows, int& cols) {
  rows = cols = 0;
  if (!text) return;
  field_counter field;
  int tabs = 0;
  const char16_t* p = text;
  for (;;) {
    const char16_t* next = nullptr;
    const int sep = divide(p, field, &next);
    if (sep == 9) {
      ++tabs;
    } else {
      cols = std::max(cols, tabs);
      tabs = 0;
      if (sep == 10 && next && *next) ++rows;
    }
    if (sep == 0) break;
    p = next;
  }
}

// Starts at (1, 1), so the header row and header column are not copied.
bool CKeloMatrixCtrl::copy() {
  std::u16string text;
  get_range_text(1, 1, m_impl->row_count, m_impl->col_count, text);
  CKeloClipboard clipboard(GetWxWindow());
  return clipboard.SetString(CKeloString(text.c_str(), static_cast<int>(text.size())));
}

bool CKeloMatrixCtrl::paste() {
  CKeloClipboard clipboard(GetWxWindow());
  CKeloString text;
  if (!clipboard.GetString(text) || text.IsEmpty()) return false;
  return paste_text(text.GetString());
}

bool CKeloMatrixCtrl::paste_text(const char16_t* text) {
  if (!text || !*text) return false;
  const bool wasOn = m_impl->redraw;
  if (wasOn) SetRedraw(false);
  int startRow = m_impl->cur_row, startCol = m_impl->cur_col;
  if (m_pasteMode != paste_at_cursor) {
    int rows = 0, cols = 0;
    str_to_rowcol(text, rows, cols);
    const int R = rows + 1, C = cols + 1;
    switch (m_pasteMode) {
      case paste_resize: set_rowcol_max(R, C); break;
      case paste_resize_rows: set_rowcol_max(R, m_impl->col_count); break;
      case paste_resize_cols: set_rowcol_max(m_impl->row_count, C); break;
      default:
        SetRedraw(true);
        repaint();
        return false;
    }
    set_pos(1, 1);
    startRow = startCol = 1;
  }
  std::u16string spare;
  int r = startRow, c = startCol;
  int previous = -1;
  const char16_t* p = text;
  // Read after any resize above, so the limits match the new size.
  const int rowMax = m_impl->row_count, colMax = m_impl->col_count;
  for (;;) {
    // The empty field after a final line break is not written.
    if (previous == 10 && *p == 0) break;
    // A cell's field is read straight into the cell; header, corner and
    // outside fields into a spare string first.
    const bool inCell = r >= 1 && c >= 1 && r <= rowMax && c <= colMax;
    // The reference points into the cell's own storage, and strdiv clears it first, so the old
    // text is replaced without going through set_text.
    std::u16string& field = inCell ? m_impl->rows[std::size_t(r - 1)][std::size_t(c - 1)].text : spare;
    const char16_t* next = nullptr;
    const int sep = strdiv(p, field, &next);
    // Only header and corner fields reach set_text; fields beyond the last row or column are
    // parsed to keep the position right and then dropped.
    if (!inCell && r >= 0 && c >= 0 && r <= rowMax && c <= colMax) set_text(r, c, field.c_str());
    if (sep == 0) break;
    if (sep == 9) {
      ++c;
    } else {
      ++r;
      c = startCol;
    }
    previous = sep;
    p = next;
  }
  SetRedraw(true);
  repaint();
  return true;
}

}  // namespace Kelo
