/*
 * Gives grid objects their value rules: how formats compare, how a font style becomes a LOGFONTW,
 * and when a stored change asks for a redraw. Setters compare first and pass a real change through
 * refresh() to the control in the shared record. The merged-block functions reach the cell
 * container through the same record and add up header pixel sizes. Without an owner, refresh()
 * does nothing and those functions return their plain fallback.
 */
#include "ui/property/flex_grid_cells.h"

#include <cstring>

#include "kernel/foundation/fonts.h"
#include "ui/property/flex_grid_container.h"
#include "kernel/foundation/text_utils.h"

namespace Kelo {

namespace {

// Red fills the lowest byte, so blue weighs most in the order: {1, 2, 3} gives 1 + 512 + 196608 =
// 197121.
std::uint32_t colour_number(const color_3<unsigned char>& c) {
  return std::uint32_t(c.red) + std::uint32_t(c.green) * 256u + std::uint32_t(c.blue) * 65536u;
}

}  // namespace

// Both names must be non-null and zero-terminated. A name that is a prefix of the other sorts
// first, because its terminator is the smaller unit.
int compare_face_names(const char16_t* a, const char16_t* b) {
  for (int i = 0;; ++i) {
    const char16_t x = ascii_fold(a[i]), y = ascii_fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

shape_font_style shape_font_style::ui_default() {
  shape_font_style s;
  s.set_face(KeloGetUIFontFaceName());
  return s;
}

void shape_font_style::set_face(const char16_t* name) {
  // Clearing the whole array first leaves a terminator after the at most 31 copied units; a null
  // name gives an empty face.
  std::memset(face, 0, sizeof face);
  for (int i = 0; name && name[i] && i < 31; ++i) face[i] = name[i];
}

bool shape_font_style::same_as(const shape_font_style& o) const {
  return attributes == o.attributes && compare_face_names(face, o.face) == 0;
}

kwin::LOGFONTW flex_grid_logfont(const shape_font_style& style, int dpiY) {
  kwin::LOGFONTW lf;
  // The division by 10 drops fractions of a point: 105 tenths at 96 dpi give 10 * 96 / 72 = 13.
  lf.lfHeight = static_cast<std::int32_t>(std::int64_t(style.size_tenths() / 10) * dpiY / 72);
  lf.lfWeight = style.weight();
  lf.lfItalic = style.italic() ? 1 : 0;
  lf.lfUnderline = style.underline() ? 1 : 0;
  lf.lfEscapement = style.escapement_field() / 10;
  lf.lfCharSet = KeloGetUIFontCharSet();
  for (int i = 0; i < 31 && style.face[i]; ++i) lf.lfFaceName[i] = style.face[i];
  return lf;
}

KeloFlexGridShared::~KeloFlexGridShared() { delete cells; }

// Keeps a plain pointer to the shared record, so an object does not keep its grid alive.
CKeloFlexGridObj::CKeloFlexGridObj(CKeloFlexGridContainer* owner) : m_owner(owner ? owner->shared() : nullptr) {}

CKeloFlexGridObj::~CKeloFlexGridObj() = default;

void CKeloFlexGridObj::refresh() const {
  if (m_owner) flex_grid_request_redraw(m_owner->ctrl);
}

void CCKeloFlexGridHeaderBase::set_size(float value) {
  if (value == m_size) return;
  m_size = value;
  refresh();
}

CKeloFlexGridCellFormat::CKeloFlexGridCellFormat() : font(shape_font_style::ui_default()) {}

CKeloFlexGridCellFormat::CKeloFlexGridCellFormat(const CKeloFlexGridCellFormat& o)
    : CKeloFlexGridObj(nullptr), font(o.font), align(o.align), text(o.text), back(o.back) {}

// The format set treats two formats as equal when neither is less, so a new visible property must
// be compared here too, or cells differing in it would share one format.
bool CKeloFlexGridCellFormat::operator<(const CKeloFlexGridCellFormat& o) const {
  if (align != o.align) return align < o.align;
  if (colour_number(text) != colour_number(o.text)) return colour_number(text) < colour_number(o.text);
  if (colour_number(back) != colour_number(o.back)) return colour_number(back) < colour_number(o.back);
  if (font.attributes != o.font.attributes) return font.attributes < o.font.attributes;
  return compare_face_names(font.face, o.font.face) < 0;
}

CKeloFlexGridCell::~CKeloFlexGridCell() = default;

bool CKeloFlexGridCell::set_string(const CKeloString& text) {
  if (text == m_text) return false;
  m_text = text;
  refresh();
  return true;
}

bool CKeloFlexGridCell::set_image(int image) {
  if (image == m_image) return false;
  m_image = image;
  refresh();
  return true;
}

kwin::POINT CKeloFlexGridCell::union_top_left_pos(const KeloFlexGridPos& pos, const kwin::POINT& point) const {
  const KeloFlexGridCells* grid = cells();
  if (!m_union || !grid) return point;
  const KeloFlexGridRange& r = m_union->range;
  kwin::POINT p = point;
  // For a cell in row 5 of a block starting at row 3, the heights of rows 4 and 3 are subtracted.
  // A missing header counts as zero.
  for (int row = pos.row - 1; row >= r.r1; --row)
    if (const auto& h = grid->row_header(row)) p.y -= h->pixels();
  for (int col = pos.col - 1; col >= r.c1; --col)
    if (const auto& h = grid->col_header(col)) p.x -= h->pixels();
  return p;
}

kwin::SIZE CKeloFlexGridCell::union_bottom_right_size(const KeloFlexGridPos* pos) const {
  const KeloFlexGridCells* grid = cells();
  if (!m_union || !grid) return {0, 0};
  const KeloFlexGridRange& r = m_union->range;
  const KeloFlexGridPos from = pos ? *pos : r.first();
  kwin::SIZE s;
  for (int row = from.row; row <= r.r2; ++row)
    if (const auto& h = grid->row_header(row)) s.cy += h->pixels();
  for (int col = from.col; col <= r.c2; ++col)
    if (const auto& h = grid->col_header(col)) s.cx += h->pixels();
  return s;
}

}  // namespace Kelo
