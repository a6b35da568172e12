/*
 * Edits the cells of a grid while sharing whatever is equal. After a resize outside virtual mode,
 * empty positions point at one default cell, and the setters go through renew_cell to give a
 * position its own cell before writing. Format and ruled-line changes are made on a copy, which is
 * then swapped for an equal object in the set or added to it. The set's order depends on the
 * values, so an object in it must not be changed in place.
 */
#include "ui/property/flex_grid_container.h"

#include "platform/ui/system_metrics.h"

namespace Kelo {

namespace {

// More cells than this are refused by resize rather than allocated.
constexpr std::int64_t max_cells = 100'000'000;

color_3<unsigned char> colour_of(kwin::COLORREF c) {
  return {static_cast<unsigned char>(kwin::GetRValue(c)), static_cast<unsigned char>(kwin::GetGValue(c)),
          static_cast<unsigned char>(kwin::GetBValue(c))};
}

bool same_rgb(const color_3<unsigned char>& a, const color_3<unsigned char>& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

}  // namespace

// Takes over a container passed in: the shared record deletes it when its last holder goes.
CKeloFlexGridContainer::CKeloFlexGridContainer(CKeloFlexGridCtrl* ctrl, KeloFlexGridCells* cells)
    : m_shared(std::make_shared<KeloFlexGridShared>()) {
  m_shared->ctrl = ctrl;
  m_shared->cells = cells ? cells : new KeloFlexGridCellsImpl;
  m_defaultFormat = new CKeloFlexGridCellFormat;
  m_defaultFormat->text = colour_of(kwin::GetSysColor(kwin::COLOR_WINDOWTEXT));
  m_defaultFormat->back = colour_of(kwin::GetSysColor(kwin::COLOR_WINDOW));
  m_defaultLines = new CKeloFlexGridCellRuledLine;
  // Has to come last, since the cell's constructor reads the shared record and takes the default
  // format and lines.
  m_defaultCell = new CKeloFlexGridCell(this, m_defaultFormat, m_defaultLines);
}

// Copies share the cell container: it is deleted with the last of them.
CKeloFlexGridContainer::CKeloFlexGridContainer(const CKeloFlexGridContainer& other) = default;
// Assignment joins the other's cell container and gives up this one's, which is deleted if nobody
// else shares it.
CKeloFlexGridContainer& CKeloFlexGridContainer::operator=(const CKeloFlexGridContainer& other) = default;

CKeloFlexGridContainer::~CKeloFlexGridContainer() {
  m_formats.clear();
  m_lineSets.clear();
}

void CKeloFlexGridContainer::refresh() const { flex_grid_request_redraw(m_shared->ctrl); }

void CKeloFlexGridContainer::clear() {
  cells()->clear();
  m_formats.clear();
}

void CKeloFlexGridContainer::resize(int rows, int cols) {
  // The product is taken in 64 bits, as 100000 by 100000 would overflow an int before the limit
  // could refuse it.
  if (rows < 0 || cols < 0 || std::int64_t(rows) * cols > max_cells) return;
  const int oldRows = cells()->row_size(), oldCols = cells()->col_size();
  // Outside virtual mode an unchanged size keeps the cells and their contents; in virtual mode the
  // container is assigned again regardless.
  if (!m_config.virtual_mode && rows == oldRows && cols == oldCols) return;
  cells()->assign(rows, cols, cell_ptr(), row_header_ptr(), col_header_ptr());
  if (m_config.virtual_mode) return;
  // The control clears first, so every index is new here; filling every
  // null entry keeps a resize without a clear whole as well.
  for (int r = 0; r < rows; ++r) {
    // A reference to the stored entry, so assigning to h below fills the container itself.
    row_header_ptr& h = cells()->row_header(r, row_header_ptr());
    if (!h) h = new CKeloFlexGridRowHeader(this);
  }
  for (int c = 0; c < cols; ++c) {
    col_header_ptr& h = cells()->col_header(c, col_header_ptr());
    if (!h) h = new CKeloFlexGridColHeader(this);
  }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      cell_ptr& cell = cells()->at(r, c);
      if (!cell) cell = m_defaultCell;
    }
}

bool CKeloFlexGridContainer::valid(const KeloFlexGridPos& pos) const {
  return pos.row >= 0 && pos.col >= 0 && pos.row < cells()->row_size() && pos.col < cells()->col_size();
}

// The position must be valid, because at() is not asked to check it. The default cell is replaced
// here because writing to it would show at every position that shares it. The reference points
// into the container and should not be kept across a change of its size.
CKeloFlexGridContainer::cell_ptr& CKeloFlexGridContainer::renew_cell(int row, int col) {
  cell_ptr& cell = cells()->at(row, col);
  if (!cell || cell == m_defaultCell) cell = new CKeloFlexGridCell(this, m_defaultFormat, m_defaultLines);
  return cell;
}

// The callback edits a private copy and returns false when nothing differs, in which case the cell
// keeps its format, though it may already have become a cell of its own. No redraw is requested
// here.
template <class Change>
bool CKeloFlexGridContainer::change_format(const KeloFlexGridPos& pos, Change change) {
  if (!valid(pos)) return false;
  cell_ptr& cell = renew_cell(pos);
  // A counted pointer, not a reference: it keeps the former format alive after the cell has moved
  // on, so its count can be tested.
  const format_ptr old = cell->format();
  format_ptr copy = new CKeloFlexGridCellFormat(*old);
  if (!change(*copy)) return false;
  const auto found = m_formats.find(copy);
  cell->format() = found != m_formats.end() ? *found : *m_formats.insert(copy).first;
  // Held only by the set and by `old`: nobody uses it any more.
  if (old->ref_count() == 2) {
    // The lookup goes by value and may find an equal but different object, such as one matching
    // the default format, so identity is checked before erasing. If one cell alone was red and
    // turns blue, red is down to two holders and leaves; with a second red cell the count is 3 and
    // it stays.
    const auto it = m_formats.find(old);
    if (it != m_formats.end() && it->get() == old.get()) m_formats.erase(it);
  }
  return true;
}

bool CKeloFlexGridContainer::set_back_color(const KeloFlexGridPos& pos, const color_3<unsigned char>& color) {
  return change_format(pos, [&](CKeloFlexGridCellFormat& f) {
    if (same_rgb(f.back, color)) return false;
    f.back = color;
    return true;
  });
}

bool CKeloFlexGridContainer::set_fore_color(const KeloFlexGridPos& pos, const color_3<unsigned char>& color) {
  return change_format(pos, [&](CKeloFlexGridCellFormat& f) {
    if (same_rgb(f.text, color)) return false;
    f.text = color;
    return true;
  });
}

bool CKeloFlexGridContainer::set_align(const KeloFlexGridPos& pos, int align) {
  return change_format(pos, [&](CKeloFlexGridCellFormat& f) {
    if (f.align == align) return false;
    f.align = align;
    return true;
  });
}

bool CKeloFlexGridContainer::set_font(const KeloFlexGridPos& pos, const shape_font_style& font) {
  return change_format(pos, [&](CKeloFlexGridCellFormat& f) {
    // Face names compare without case here as in the set's order, so changing "Arial" to "arial"
    // counts as no change.
    if (f.font.same_as(font)) return false;
    f.font = font;
    return true;
  });
}

// Follows the same steps as change_format, but compares the flags before making a copy.
bool CKeloFlexGridContainer::set_lines(const KeloFlexGridPos& pos, int flags) {
  if (!valid(pos)) return false;
  cell_ptr& cell = renew_cell(pos);
  const lines_ptr old = cell->lines();
  if (old->flags == flags) return false;
  lines_ptr copy = new CKeloFlexGridCellRuledLine(*old);
  copy->flags = flags;
  const auto found = m_lineSets.find(copy);
  cell->lines() = found != m_lineSets.end() ? *found : *m_lineSets.insert(copy).first;
  if (old->ref_count() == 2) {
    const auto it = m_lineSets.find(old);
    if (it != m_lineSets.end() && it->get() == old.get()) m_lineSets.erase(it);
  }
  return true;
}

bool CKeloFlexGridContainer::set_string(const KeloFlexGridPos& pos, const CKeloString& text) {
  if (!valid(pos)) return false;
  // The cell compares the text and requests the redraw itself.
  return renew_cell(pos)->set_string(text);
}

bool CKeloFlexGridContainer::set_image(const KeloFlexGridPos& pos, int image) {
  if (!valid(pos)) return false;
  return renew_cell(pos)->set_image(image);
}

bool CKeloFlexGridContainer::union_cells(const KeloFlexGridRange& range) {
  if (range.r1 > range.r2 || range.c1 > range.c2) return true;  // covers no position
  if (!valid(range.first()) || !valid(range.second())) return false;
  // Checks the whole range before the second pass marks anything, so a refusal leaves no
  // half-merged block.
  for (int r = range.r1; r <= range.r2; ++r)
    for (int c = range.c1; c <= range.c2; ++c)
      if (const cell_ptr& cell = cells()->at(r, c); cell && cell->is_union()) return false;
  for (int r = range.r1; r <= range.r2; ++r)
    for (int c = range.c1; c <= range.c2; ++c) renew_cell(r, c)->union_cell(range);
  return true;
}

// Frees whole blocks, even where they reach outside the range: asking for row 3 alone also
// releases rows 2 to 4 of a block spanning them. Cells freed this way are skipped when the scan
// gets to them.
bool CKeloFlexGridContainer::release_union_cells(const KeloFlexGridRange& range) {
  if (range.r1 > range.r2 || range.c1 > range.c2) return false;
  if (!valid(range.first()) || !valid(range.second())) return false;
  bool found = false;
  for (int r = range.r1; r <= range.r2; ++r)
    for (int c = range.c1; c <= range.c2; ++c) {
      const cell_ptr& cell = cells()->at(r, c);
      if (!cell || !cell->is_union()) continue;
      found = true;
      // Copied by value, because the loop below drops the objects that hold the range.
      const KeloFlexGridRange block = cell->union_info()->range;
      for (int br = block.r1; br <= block.r2; ++br)
        for (int bc = block.c1; bc <= block.c2; ++bc)
          if (valid({br, bc}))
            if (const cell_ptr& covered = cells()->at(br, bc)) covered->release_union_cell();
    }
  return found;
}

// The upper bound is applied last: with 10 rows, row 12 becomes 9, but an empty grid yields -1, so
// the result still needs valid() there.
KeloFlexGridPos CKeloFlexGridContainer::clamp(KeloFlexGridPos pos) const {
  if (pos.row < 0) pos.row = 0;
  if (pos.col < 0) pos.col = 0;
  if (pos.row >= cells()->row_size()) pos.row = cells()->row_size() - 1;
  if (pos.col >= cells()->col_size()) pos.col = cells()->col_size() - 1;
  return pos;
}

}  // namespace Kelo
