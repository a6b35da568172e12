// The matrix control's data: cells, headers, attributes, colours, sizes.
#include <algorithm>
#include <cmath>

#include "kernel/foundation/fonts.h"
#include "platform/ui/dc.h"
#include "ui/controls/wnd_class.h"
#include "ui/property/matrix_impl.h"

namespace Kelo {

using namespace kwin;

namespace {

// Holds the grid behind the matrix control and the calls that read and change it. Cells are
// addressed from 1; row 0 stands for the column headers, column 0 for the row headers, and (0, 0)
// for the corner. Setters write into the shared matrix_ctrl_impl and then call repaint, which does
// nothing while redraw is off, so bulk changes can be grouped. A cell's type and alignment may say
// "follow the row" or "follow the column", and the resolved_ methods look the real value up in
// that header. Column fitting measures header and cell text with their own fonts and ends in
// set_width.
bool same_face(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Writes c - 1 in base 26 with A as the zero digit: 1 gives A, 26 gives Z, and 100 gives 99 = 3 *
// 26 + 21, so DV.
std::u16string column_label(int c) {
  std::u16string label;
  int n = c - 1;
  // The test comes last so that n = 0, the first column, still yields one letter.
  do {
    label.insert(label.begin(), char16_t(u'A' + n % 26));
    n /= 26;
  } while (n != 0);
  return label;
}

// The digits and minus sign are plain ASCII, so widening each char on its own gives valid UTF-16.
std::u16string decimal(int n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

// A null face name becomes an empty string, because a std::u16string must not be built from null.
matrix_font::matrix_font() {
  const char16_t* f = KeloGetUIFontFaceName();
  face = f ? f : u"";
}

// Builds the font only when size, escapement, face or dpi differ from the values it was last made
// with, and returns true if it did. Code that selects the font calls this first, since changing
// the fields alone does not touch the built font.
bool matrix_font::ensure_font() {
  constexpr int dpi = 96;
  if (font.GetSafeHandle() && made_size == size && made_escapement == escapement && same_face(made_face, face) &&
      made_dpi == dpi)
    return false;
  LOGFONTW lf;
  // The size is in tenths of a point and 4/3 turns points into pixels at 96 dpi: 100 gives 13.33,
  // cut to 13. The minus sign asks for character height rather than cell height.
  lf.lfHeight = -static_cast<int>(size / 10.0 * 1.3333333333333333);
  lf.lfEscapement = escapement;
  lf.lfCharSet = KeloGetUIFontCharSet();
  // A LOGFONT face name has room for 32 units, so at most 31 are copied to leave space for the
  // terminator.
  const std::size_t n = std::min<std::size_t>(face.size(), 31);
  std::copy_n(face.begin(), n, lf.lfFaceName);
  lf.lfFaceName[n] = 0;
  font.CreateFontIndirect(lf);
  made_size = size;
  // Keeps the full name, not the shortened copy; otherwise a face longer than 31 units would never
  // match and the font would be rebuilt on each call.
  made_face = face;
  made_escapement = escapement;
  made_dpi = dpi;
  return true;
}

CKeloMatrixCtrl::CKeloMatrixCtrl(CKeloMemDC* shared)
    : CKeloControlBase(shared), m_impl(std::make_unique<matrix_ctrl_impl>()) {
  m_impl->owner = this;
  init_default_labels();
  KeloRegisterWndClass(class_name(), nullptr, IDC_ARROW, CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
}

// An editor still open is let go here. The m_edit member is destroyed after this body, and its
// destructor would otherwise destroy the window itself.
CKeloMatrixCtrl::~CKeloMatrixCtrl() {
  if (m_edit.GetWxWindow()) m_edit.Detach();
}

// Starts with a 100 by 100 grid labelled 1 to 100 and A to DV. The labels are set only here; a
// later resize_matrix puts the headers back to their defaults.
void CKeloMatrixCtrl::init_default_labels() {
  resize_matrix(100, 100);
  for (int r = 1; r <= 100; ++r) m_impl->row_headers[r].text = decimal(r);
  for (int c = 1; c <= 100; ++c) m_impl->col_headers[c].text = column_label(c);
}

// Clears the grid and gives it a new size; negative counts become zero. Afterwards rows, both
// header maps and the two counts agree, which the range checks elsewhere depend on because they
// look only at the counts.
void CKeloMatrixCtrl::resize_matrix(int rows, int cols) {
  matrix_ctrl_impl& m = *m_impl;
  rows = std::max(rows, 0);
  cols = std::max(cols, 0);
  // Every cell and header goes back to its defaults; the memory of rows and
  // header entries already there is reused.
  const matrix_cell blank;
  m.rows.resize(static_cast<std::size_t>(rows));
  for (auto& row : m.rows) row.assign(static_cast<std::size_t>(cols), blank);
  auto reset = [](std::map<int, matrix_header>& map, int count, const matrix_header& blank_header) {
    // Keys are unique and start at 1, so a map with count entries whose largest key is count holds
    // exactly 1 to count. It can then be overwritten in place.
    const bool same = static_cast<int>(map.size()) == count && (count == 0 || map.rbegin()->first == count);
    if (same) {
      for (auto& entry : map) entry.second = blank_header;
      return;
    }
    map.clear();
    // Keys arrive in rising order, so the end hint is right each time and no search is needed.
    for (int i = 1; i <= count; ++i) map.emplace_hint(map.end(), i, blank_header);
  };
  reset(m.row_headers, rows, matrix_header::row_default());
  reset(m.col_headers, cols, matrix_header::col_default());
  m.row_count = rows;
  m.col_count = cols;
}

// True only for real cells: headers and the corner, which use index 0, are refused.
bool CKeloMatrixCtrl::is_cell(int row, int col) const {
  return row >= 1 && col >= 1 && row <= m_impl->row_count && col <= m_impl->col_count;
}

// Returns null outside the grid. The pointer leads into the row vectors, so it must not be kept
// across resize_matrix or delete_row.
matrix_cell* CKeloMatrixCtrl::cell(int row, int col) {
  return is_cell(row, col) ? &m_impl->rows[std::size_t(row - 1)][std::size_t(col - 1)] : nullptr;
}
const matrix_cell* CKeloMatrixCtrl::cell(int row, int col) const {
  return is_cell(row, col) ? &m_impl->rows[std::size_t(row - 1)][std::size_t(col - 1)] : nullptr;
}

// Gives null when the map has no entry for the index; callers then supply their own fallback.
const matrix_header* CKeloMatrixCtrl::find_header(bool rowHeader, int index) const {
  const auto& map = rowHeader ? m_impl->row_headers : m_impl->col_headers;
  const auto it = map.find(index);
  return it == map.end() ? nullptr : &it->second;
}

// Uses the defaults only if the column has no entry yet; an existing one comes back unchanged.
// There is no range check here, so callers test the index first, as a stray key would upset the
// key check in resize_matrix.
matrix_header& CKeloMatrixCtrl::column_info(int col, const matrix_header& defaults) {
  return m_impl->col_headers.try_emplace(col, defaults).first->second;
}

matrix_header& CKeloMatrixCtrl::row_info(int row, const matrix_header& defaults) {
  return m_impl->row_headers.try_emplace(row, defaults).first->second;
}

void CKeloMatrixCtrl::repaint() {
  if (m_impl->redraw) refresh();
}

void CKeloMatrixCtrl::repaint_now() {
  if (m_impl->redraw) refresh(true);
}

// Discards all contents, then puts the current cell and the scroll position back to 1. The resize
// has to come first because the scroll ranges are taken from the new counts; an empty grid still
// gets a range of 1 to 1.
bool CKeloMatrixCtrl::set_rowcol_max(int rows, int cols) {
  resize_matrix(rows, cols);
  m_impl->cur_row = m_impl->cur_col = 1;
  m_impl->top_row = m_impl->left_col = 1;
  set_scroll(true, {1, std::max(m_impl->row_count, 1), count_page(true, 1), 1});
  set_scroll(false, {1, std::max(m_impl->col_count, 1), count_page(false, 1), 1});
  repaint();
  return true;
}

// The new row takes type and alignment from the row above, column by column, while text, colours
// and flags start at their defaults. A copied "follow the row" value then refers to the new row's
// own default header, not to the one above.
void CKeloMatrixCtrl::append_row() {
  matrix_ctrl_impl& m = *m_impl;
  std::vector<matrix_cell> row(static_cast<std::size_t>(m.col_count));
  if (!m.rows.empty()) {
    const auto& above = m.rows.back();
    for (std::size_t c = 0; c < row.size(); ++c) {
      row[c].type = above[c].type;
      row[c].align = above[c].align;
    }
  }
  m.rows.push_back(std::move(row));
  ++m.row_count;
  // The count has already gone up, so it is the 1-based key of the new row.
  m.row_headers[m.row_count] = matrix_header::row_default();
  repaint();
}

void CKeloMatrixCtrl::delete_row(int row) {
  matrix_ctrl_impl& m = *m_impl;
  if (row < 1 || row > m.row_count) return;
  const int oldRow = m.cur_row, oldCol = m.cur_col;
  m.rows.erase(m.rows.begin() + (row - 1));
  // Headers move up with their rows. Deleting row 2 of 4 copies header 3 to 2 and 4 to 3, and the
  // leftover entry 4 is then erased.
  for (int r = row; r < m.row_count; ++r) m.row_headers[r] = m.row_headers[r + 1];
  m.row_headers.erase(m.row_count);
  --m.row_count;
  // Deleting the only row leaves the current row at 0, which is_cell refuses.
  if (m.cur_row > m.row_count) m.cur_row = m.row_count;
  // Called even when the numbers have not changed, since another row may now stand at the same
  // position.
  on_selchanged(m.cur_row, m.cur_col, oldRow, oldCol);
  repaint();
}

int CKeloMatrixCtrl::get_row_max() const { return m_impl->row_count; }
int CKeloMatrixCtrl::get_col_max() const { return m_impl->col_count; }

// Index 0 selects a header or the corner as described above, and null text is stored as empty.
// Returns false, with nothing changed, when the position is outside the grid.
bool CKeloMatrixCtrl::set_text(int row, int col, const char16_t* text) {
  const char16_t* t = text ? text : u"";
  if (row == 0 && col == 0) {
    m_impl->corner.text = t;
  } else if (row == 0) {
    if (col < 1 || col > m_impl->col_count) return false;
    column_info(col, matrix_header::col_default()).text = t;
  } else if (col == 0) {
    if (row < 1 || row > m_impl->row_count) return false;
    row_info(row, matrix_header::row_default()).text = t;
  } else if (matrix_cell* c = cell(row, col)) {
    c->text = t;
  } else {
    return false;
  }
  repaint();
  return true;
}

// Null means the position is outside the grid, while a header without an entry reads as empty
// text. The pointer belongs to the stored string and lasts only until that text is changed or
// removed.
const char16_t* CKeloMatrixCtrl::get_text(int row, int col) const {
  if (row == 0 && col == 0) return m_impl->corner.text.c_str();
  if (row == 0 || col == 0) {
    if (row < 0 || col < 0) return nullptr;
    if (row == 0 && col > m_impl->col_count) return nullptr;
    if (col == 0 && row > m_impl->row_count) return nullptr;
    const matrix_header* h = find_header(col == 0, col == 0 ? row : col);
    return h ? h->text.c_str() : u"";
  }
  const matrix_cell* c = cell(row, col);
  return c ? c->text.c_str() : nullptr;
}

// A boolean is kept as the text "true" or "false", so get_text sees it as well.
bool CKeloMatrixCtrl::set_value(int row, int col, bool value) {
  matrix_cell* c = cell(row, col);
  if (!c) return false;
  c->text = value ? u"true" : u"false";
  repaint();
  return true;
}

// Only the exact text "true" counts; "TRUE", "1" or an empty cell reads as false.
bool CKeloMatrixCtrl::get_value_bool(int row, int col) const {
  const matrix_cell* c = cell(row, col);
  return c && c->text == u"true";
}

// Generates a setter and getter pair for one cell field. Both accept real cells only: for a header
// or a position outside the grid the setter returns false and the getter gives false or 0.
#define KELO_MATRIX_CELL_FIELD(setter, getter, type, field)   \
  bool CKeloMatrixCtrl::setter(int row, int col, type value) { \
    matrix_cell* c = cell(row, col);                           \
    if (!c) return false;                                      \
    c->field = value;                                          \
    repaint();                                                 \
    return true;                                               \
  }                                                            \
  type CKeloMatrixCtrl::getter(int row, int col) const {       \
    const matrix_cell* c = cell(row, col);                     \
    return c ? c->field : type{};                              \
  }
KELO_MATRIX_CELL_FIELD(set_readonly, get_readonly, bool, readonly)
KELO_MATRIX_CELL_FIELD(set_editable, get_editable, bool, editable)
KELO_MATRIX_CELL_FIELD(set_limit, get_limit, int, limit)
KELO_MATRIX_CELL_FIELD(set_edit_flags, get_edit_flags, int, edit_flags)
#undef KELO_MATRIX_CELL_FIELD

namespace {

// Applies f to one cell, to a whole column when row is 0, or to a whole row when col is 0. The
// corner and positions outside the grid return false before f has run.
template <class F>
bool for_cells(CKeloMatrixCtrl& m, std::vector<std::vector<matrix_cell>>& rows, int row, int col, F f) {
  const int nr = m.get_row_max(), nc = m.get_col_max();
  // With the corner excluded, the index that is not 0 is at least 1, so the subtractions below
  // cannot go under zero.
  if (row < 0 || col < 0 || row > nr || col > nc || (row == 0 && col == 0)) return false;
  if (row == 0) {
    for (auto& r : rows) f(r[std::size_t(col - 1)]);
  } else if (col == 0) {
    for (auto& c : rows[std::size_t(row - 1)]) f(c);
  } else {
    f(rows[std::size_t(row - 1)][std::size_t(col - 1)]);
  }
  return true;
}

}  // namespace

// Colouring a row or column writes into the cells that exist now and leaves no mark on the header,
// so a row added later by append_row starts with the default colour.
bool CKeloMatrixCtrl::set_back_color(int row, int col, COLORREF color) {
  if (!for_cells(*this, m_impl->rows, row, col, [&](matrix_cell& c) { c.back_color = color; })) return false;
  repaint();
  return true;
}

bool CKeloMatrixCtrl::set_text_color(int row, int col, COLORREF color) {
  if (!for_cells(*this, m_impl->rows, row, col, [&](matrix_cell& c) { c.text_color = color; })) return false;
  repaint();
  return true;
}

// Headers have no colour of their own here: index 0 gives the system window colour, just like a
// position outside the grid.
COLORREF CKeloMatrixCtrl::get_back_color(int row, int col) const {
  const matrix_cell* c = cell(row, col);
  return c ? c->back_color : GetSysColor(COLOR_WINDOW);
}

COLORREF CKeloMatrixCtrl::get_text_color(int row, int col) const {
  const matrix_cell* c = cell(row, col);
  return c ? c->text_color : GetSysColor(COLOR_WINDOWTEXT);
}

// With blend set, the focus colour is mixed into the cell's background; start_edit gives its
// editor this colour.
COLORREF CKeloMatrixCtrl::current_cell_color(bool blend) const {
  const matrix_cell* c = cell(m_impl->cur_row, m_impl->cur_col);
  const COLORREF back = c ? c->back_color : GetSysColor(COLOR_WINDOW);
  return blend ? matrix_light_blend(back, m_impl->focus_color) : back;
}

// On a header this sets the alignment of the header text and the one its cells inherit. Unless
// keepCells is set, the cells are switched to follow that header, so the last call wins where a
// row and a column cross: after column 2 and then row 3, cell (3, 2) follows the row.
bool CKeloMatrixCtrl::set_text_align(int row, int col, align a, bool keepCells) {
  matrix_ctrl_impl& m = *m_impl;
  if (row == 0 && col == 0) {
    m.corner.align = a;
  } else if (row == 0) {
    if (col < 1 || col > m.col_count) return false;
    matrix_header& h = column_info(col, matrix_header::col_default());
    h.header_align = h.cell_align = a;
    // With keepCells, cells holding their own alignment stay as they are, but those already
    // following this column still pick up the new value.
    if (!keepCells)
      for (auto& r : m.rows) r[std::size_t(col - 1)].align = align_follow_col;
  } else if (col == 0) {
    if (row < 1 || row > m.row_count) return false;
    matrix_header& h = row_info(row, matrix_header::row_default());
    h.header_align = h.cell_align = a;
    if (!keepCells)
      for (auto& c : m.rows[std::size_t(row - 1)]) c.align = align_follow_row;
  } else if (matrix_cell* c = cell(row, col)) {
    c->align = a;
  } else {
    return false;
  }
  repaint();
  return true;
}

// Returns the stored value, which for a cell may be one of the follow values; resolved_align gives
// the one to draw with.
CKeloMatrixCtrl::align CKeloMatrixCtrl::get_text_align(int row, int col) const {
  if (row == 0 && col == 0) return static_cast<align>(m_impl->corner.align);
  if (row == 0 || col == 0) {
    if (row < 0 || col < 0 || row > m_impl->row_count || col > m_impl->col_count) return align_left;
    const matrix_header* h = find_header(col == 0, col == 0 ? row : col);
    return static_cast<align>(h ? h->header_align : 3);
  }
  const matrix_cell* c = cell(row, col);
  return static_cast<align>(c ? c->align : align_left);
}

// Goes one step from the cell to its row or column header and takes cell_align there, not the
// alignment of the header's own text.
int CKeloMatrixCtrl::resolved_align(int row, int col) const {
  const matrix_cell* c = cell(row, col);
  if (!c) return align_left;
  if (c->align == align_follow_row || c->align == align_follow_col) {
    const matrix_header* h = c->align == align_follow_row ? find_header(true, row) : find_header(false, col);
    return h ? h->cell_align : align_left;
  }
  return c->align;
}

// Setting the type of a row or column turns its cells into followers and overwrites any type they
// had. The corner is refused, as it has no cells to pass a type on to.
bool CKeloMatrixCtrl::set_cell_type(int row, int col, cell_type t) {
  matrix_ctrl_impl& m = *m_impl;
  if (row == 0 && col == 0) return false;
  if (row == 0) {
    if (col < 1 || col > m.col_count) return false;
    column_info(col, matrix_header::col_default()).cell_type = t;
    for (auto& r : m.rows) r[std::size_t(col - 1)].type = cell_follow_col;
  } else if (col == 0) {
    if (row < 1 || row > m.row_count) return false;
    row_info(row, matrix_header::row_default()).cell_type = t;
    for (auto& c : m.rows[std::size_t(row - 1)]) c.type = cell_follow_row;
  } else if (matrix_cell* c = cell(row, col)) {
    c->type = t;
  } else {
    return false;
  }
  repaint();
  return true;
}

CKeloMatrixCtrl::cell_type CKeloMatrixCtrl::get_cell_type(int row, int col) const {
  const matrix_cell* c = cell(row, col);
  return static_cast<cell_type>(c ? c->type : cell_text);
}

// Resolves follow values like resolved_align, falling back to cell_text. Behaviour that depends on
// the type should ask here, because get_cell_type may return a follow value.
int CKeloMatrixCtrl::resolved_cell_type(int row, int col) const {
  const matrix_cell* c = cell(row, col);
  if (!c) return cell_text;
  if (c->type == cell_follow_row || c->type == cell_follow_col) {
    const matrix_header* h = c->type == cell_follow_row ? find_header(true, row) : find_header(false, col);
    return h ? h->cell_type : cell_text;
  }
  return c->type;
}

// Column 0 is the strip of row headers, whose width is kept apart from the header map. The width
// itself is stored as given.
bool CKeloMatrixCtrl::set_width(int col, int width) {
  if (col < 0 || col > m_impl->col_count) return false;
  if (col == 0)
    m_impl->row_header_width = width;
  else
    column_info(col, matrix_header::col_default()).size = width;
  repaint();
  return true;
}

// Returns 0 for a column outside the grid and 50 for a valid one without an entry.
int CKeloMatrixCtrl::get_width(int col) const {
  if (col == 0) return m_impl->row_header_width;
  if (col < 0 || col > m_impl->col_count) return 0;
  const matrix_header* h = find_header(false, col);
  return h ? h->size : 50;
}

// Row 0 is the strip of column headers, mirroring column 0 in set_width.
bool CKeloMatrixCtrl::set_height(int row, int height) {
  if (row < 0 || row > m_impl->row_count) return false;
  if (row == 0)
    m_impl->col_header_height = height;
  else
    row_info(row, matrix_header::row_default()).size = height;
  repaint();
  return true;
}

int CKeloMatrixCtrl::get_height(int row) const {
  if (row == 0) return m_impl->col_header_height;
  if (row < 0 || row > m_impl->row_count) return 0;
  const matrix_header* h = find_header(true, row);
  return h ? h->size : 18;
}

// Measures in the header font, so the result does not fit text drawn in the cell font.
SIZE CKeloMatrixCtrl::get_text_extent(const char16_t* text) const {
  CDC dc;
  m_impl->header_font.ensure_font();
  dc.SelectFont(m_impl->header_font.font.LogFont());
  return dc.GetTextExtent(std::u16string(text ? text : u""));
}

void CKeloMatrixCtrl::set_end_ellipsis(bool on) {
  m_impl->end_ellipsis = on;
  repaint();
}
bool CKeloMatrixCtrl::end_ellipsis() const { return m_impl->end_ellipsis; }

// --- column widths ---------------------------------------------------------

int CKeloMatrixCtrl::get_header_text_width(canvas& dc, int col) const {
  // An empty header measures 0, so -1 is what tells callers that the column does not exist. Column
  // 0 measures the corner text.
  if (col < 0 || col > m_impl->col_count) return -1;
  m_impl->header_font.ensure_font();
  const LOGFONTW old = dc.SelectFont(m_impl->header_font.font.LogFont());
  const char16_t* t = get_text(0, col);
  const int w = dc.GetTextExtent(std::u16string(t ? t : u"")).cx;
  // The old font goes back because callers reuse one canvas for several measurements.
  dc.SelectFont(old);
  return w;
}

int CKeloMatrixCtrl::get_max_width(canvas& dc, int col) const {
  if (col < 0 || col > m_impl->col_count) return 0;
  m_impl->cell_font.ensure_font();
  const LOGFONTW old = dc.SelectFont(m_impl->cell_font.font.LogFont());
  // The callback index starts at 0 and rows at 1, hence the + 1. For column 0 the row labels are
  // measured, in the cell font.
  const int widest = dc.GetWidestText(std::size_t(m_impl->row_count),
                                      [&](std::size_t n) { return get_text(int(n) + 1, col); });
  dc.SelectFont(old);
  return widest;
}

// The room in the client area, less the row headers for a normal column, but never below the
// column's present width. With a client width of 300 and row headers of 40 that is 258, while a
// column already 280 wide keeps 280.
int CKeloMatrixCtrl::get_max_column_width(int col) const {
  int avail = m_clientW - 2;
  if (col != 0) avail -= m_impl->row_header_width;
  if (col < 0 || col > m_impl->col_count) return std::max(avail, 0);
  return std::max(avail, get_width(col));
}

// Fits the header text alone plus 8 pixels. No upper limit applies, unlike in adjust_column_width.
bool CKeloMatrixCtrl::adjust_header_width(int col, int minWidth) {
  CDC dc;
  const int w = get_header_text_width(dc, col);
  if (w == -1) return false;
  return set_width(col, std::max(w + 8, minWidth));
}

bool CKeloMatrixCtrl::adjust_column_width(int col, int minWidth, double ratio) {
  CDC dc;
  return adjust_column_width(dc, col, minWidth, ratio);
}

bool CKeloMatrixCtrl::adjust_column_width(canvas& dc, int col, int minWidth, double ratio) {
  const int h = get_header_text_width(dc, col);
  if (h == -1) return false;
  int m = get_max_width(dc, col);
  // A positive ratio caps the cell text at a multiple of the header width. With a header of 40,
  // cells of 300 and a ratio of 2, m becomes 80 and the width 88. Zero or less turns the cap off.
  if (ratio > 0) m = std::min(m, static_cast<int>(h * ratio));
  // The upper limit is applied last, so it also overrides minWidth.
  const int width = std::min(std::max(std::max(m, h) + 8, minWidth), get_max_column_width(col));
  return set_width(col, width);
}

bool CKeloMatrixCtrl::adjust_all_header_widths(int minWidth) {
  // With redraw off, the repaint inside each set_width does nothing, and the whole grid is
  // refreshed once at the end.
  if (m_impl->redraw) SetRedraw(false);
  bool ok = true;
  // The call stands before "&& ok" so that the remaining columns are still adjusted after one has
  // failed.
  for (int c = 0; c <= m_impl->col_count; ++c) ok = adjust_header_width(c, minWidth) && ok;
  SetRedraw(true);
  repaint();
  return ok;
}

bool CKeloMatrixCtrl::adjust_all_column_widths(int minWidth, double ratio) {
  if (m_impl->redraw) SetRedraw(false);
  // One canvas serves all columns, which is why the measuring methods must put its font back.
  CDC dc;
  for (int c = 0; c <= m_impl->col_count; ++c) adjust_column_width(dc, c, minWidth, ratio);
  SetRedraw(true);
  repaint();
  return true;
}

// Returns early when the state is unchanged, so the base class hears only real switches. The flag
// kept here is the one repaint and repaint_now consult.
void CKeloMatrixCtrl::SetRedraw(bool redraw) {
  if (m_impl->redraw == redraw) return;
  m_impl->redraw = redraw;
  CKeloControlBase::SetRedraw(redraw);
}

bool CKeloMatrixCtrl::redraw_on() const { return m_impl->redraw; }

// --- hooks: the base behaviour ----------------------------------------------

void CKeloMatrixCtrl::on_after_undo(int, int) {}
// What lands in out is the text start_edit shows in the editor, which may differ from the stored
// text.
void CKeloMatrixCtrl::on_before_edit(int, int, const char16_t* text, std::u16string& out) { out = text ? text : u""; }
// What lands in out is what end_edit stores, so an override that leaves it untouched empties the
// cell.
void CKeloMatrixCtrl::on_after_edit(int, int, const char16_t* text, std::u16string& out) { out = text ? text : u""; }
// Returning false makes end_edit keep the editor open and the cell unchanged.
bool CKeloMatrixCtrl::on_validate_edit(int, int, const char16_t*) { return true; }
void CKeloMatrixCtrl::on_selchanged(int, int, int, int) const {}
// Runs after the cell's flags and length limit have been applied, so an override can replace them;
// font, colours and text are set later.
void CKeloMatrixCtrl::on_setup_edit(int, int, CKeloMatrixEdit&) {}
bool CKeloMatrixCtrl::on_delkey(int, int) { return false; }
void CKeloMatrixCtrl::on_undo(bool) {}
void CKeloMatrixCtrl::on_before_drag_apply() {}
void CKeloMatrixCtrl::on_after_drag_apply() {}
bool CKeloMatrixCtrl::on_drag_apply(int, int, int, int) { return false; }
void CKeloMatrixCtrl::on_drag_move(int, int, int, int) {}
void CKeloMatrixCtrl::on_drag_end(int, int) {}
bool CKeloMatrixCtrl::on_copy() { return false; }
bool CKeloMatrixCtrl::on_paste() { return false; }
// Returning false makes start_edit open its editors read-only.
bool CKeloMatrixCtrl::is_editable() { return true; }

}  // namespace Kelo
