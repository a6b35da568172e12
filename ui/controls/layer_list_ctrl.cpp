/*
 * Shows and edits layer entries that stay in the host's vector. GetItemPtr hands out the address
 * of an entry as an opaque item pointer, and the getters and setters cast it back, so an edit
 * writes straight into the host's data. GetField turns a column number into the field chosen by
 * SetupColumns, and the accessors pick their case by that field. A setter returns false when the
 * column is not its own or the value is already the same. The columns must be set before
 * SetLayerEntries builds the list.
 */
#include "ui/controls/layer_list_ctrl.h"

#include <cstdio>
#include <cstring>

#include "kernel/foundation/parse.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/edit_filter.h"

namespace Kelo {

namespace {

// Widens one char at a time, which is right for ASCII only; the callers pass digits and a sign
// from snprintf.
std::u16string ascii16(const char* s) {
  std::u16string out;
  while (*s) out.push_back(static_cast<char16_t>(*s++));
  return out;
}

bool same_line(const shape_line_style& a, const shape_line_style& b) {
  return a.code1 == b.code1 && a.code2 == b.code2 && a.color.red == b.color.red && a.color.green == b.color.green &&
         a.color.blue == b.color.blue && a.color.alpha == b.color.alpha;
}

}  // namespace

CKeloLayerListCtrl::CKeloLayerListCtrl(IKeloLayerListCtrlEvent* events) : CKeloItemListCtrl(this, events) {}

CKeloLayerListCtrl::~CKeloLayerListCtrl() = default;

void CKeloLayerListCtrl::SetupColumns() {
  static const Field fields[] = {field_flag0,  field_number, field_name,   field_line,  field_fill_color,
                                 field_font,   field_scale1, field_scale2, field_flag1, field_flag3};
  SetupColumns(fields, std::size(fields));
}

void CKeloLayerListCtrl::SetupColumns(const Field* fields, std::size_t count) {
  m_columns.assign(fields, fields + count);
}

CKeloLayerListCtrl::Field CKeloLayerListCtrl::GetField(int column) const {
  // A column outside the table gives field_none, which the setters refuse and GetColumnType
  // reports as KILCT_NONE.
  if (column < 0 || static_cast<std::size_t>(column) >= m_columns.size()) return field_none;
  return m_columns[static_cast<std::size_t>(column)];
}

// Flag n sits at bit n, so field_flag3 gives 1 << 3 = 8. The result 0 marks a field that is no
// flag, and GetCheck and SetCheck test for it.
std::uint32_t CKeloLayerListCtrl::GetFlagBit(Field field) {
  switch (field) {
    case field_flag0: return 1;
    case field_flag1: return 2;
    case field_flag3: return 8;
    default: return 0;
  }
}

// Keeps the pointer and copies nothing: the vector must outlive its use here, and null makes the
// list empty. If the vector reallocates, item pointers handed out earlier dangle. The pointer is
// stored before InitItems so that the rebuild works on the new entries.
void CKeloLayerListCtrl::SetLayerEntries(std::vector<layer_entry>* entries) {
  m_entries = entries;
  const CKeloString def = keloview_resources().getString(keloview_text::layerListColumns);
  const std::u16string text(def.GetString(), static_cast<std::size_t>(def.GetLength()));
  InitItems(text.c_str());
}

std::u16string CKeloLayerListCtrl::GetSelectedRangeString(bool) const {
  const int n = CountSelectedItems();
  // With nothing selected the result is an empty string, not a formatted zero.
  if (n <= 0) return {};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", n);
  const std::u16string count = ascii16(buf);
  const CKeloString s = keloview_resources().formatString(keloview_text::selectedRangeFormat, count.c_str());
  return std::u16string(s.GetString(), static_cast<std::size_t>(s.GetLength()));
}

int CKeloLayerListCtrl::GetColumnCount() const { return static_cast<int>(m_columns.size()); }
int CKeloLayerListCtrl::GetItemCount() const { return m_entries ? static_cast<int>(m_entries->size()) : 0; }

// Returns null for an entry without layer_defined, although GetItemCount counts it: with ten
// entries of which three are defined, the count is 10 and seven indexes give null. The index stays
// the position in the vector.
CKeloItemListAccessor::ItemPtr* CKeloLayerListCtrl::GetItemPtr(int index) const {
  if (!m_entries || index < 0 || static_cast<std::size_t>(index) >= m_entries->size()) return nullptr;
  layer_entry& e = (*m_entries)[static_cast<std::size_t>(index)];
  return (e.flags & layer_defined) ? reinterpret_cast<ItemPtr*>(&e) : nullptr;
}

// Only the name and scale columns need limits for the edit box. The number is shown as text too,
// but IsEditable refuses it.
void CKeloLayerListCtrl::SetupEditCtrl(CKeloEditCtrl& edit, int column) const {
  switch (GetField(column)) {
    case field_name:
      edit.LimitText(72);
      edit.SetFlags(0x617);
      break;
    case field_scale1:
    case field_scale2:
      edit.SetFlags(0x10000000);
      edit.SetDigitLength(9, 0);
      break;
    default: break;
  }
}

KeloItemListColumnType CKeloLayerListCtrl::GetColumnType(int column) {
  switch (GetField(column)) {
    case field_number:
    case field_name:
    case field_scale1:
    case field_scale2: return KILCT_TEXT;
    case field_line: return KILCT_LINESTYLE;
    case field_fill_color: return KILCT_COLOR;
    case field_font: return KILCT_FONT;
    case field_flag0:
    case field_flag1:
    case field_flag3: return KILCT_CHECKBOX;
    default: return KILCT_NONE;
  }
}

bool CKeloLayerListCtrl::IsEditable(int column) const { return GetField(column) != field_number; }
bool CKeloLayerListCtrl::IsMultipleEditable(int column) const {
  const Field f = GetField(column);
  return f != field_number && f != field_name;
}

// A number is formatted into m_text, so its pointer holds only until the next call for a number or
// scale column. A name is returned in place and lives as long as the entry. Null means that the
// column has no text.
const char16_t* CKeloLayerListCtrl::GetText(ItemPtr* item, int column) const {
  layer_entry* e = entry(item);
  if (!e) return nullptr;
  // Room for the longest 32-bit value: -2147483648 takes 11 characters and the terminator.
  char buf[16];
  switch (GetField(column)) {
    case field_number: std::snprintf(buf, sizeof buf, "%u", e->no); break;
    case field_scale1: std::snprintf(buf, sizeof buf, "%d", e->scaleMin); break;
    case field_scale2: std::snprintf(buf, sizeof buf, "%d", e->scaleMax); break;
    case field_name: return e->name;
    default: return nullptr;
  }
  m_text = ascii16(buf);
  return m_text.c_str();
}

bool CKeloLayerListCtrl::SetText(ItemPtr* item, int column, const char16_t* text) const {
  layer_entry* e = entry(item);
  if (!e || !text) return false;
  const Field f = GetField(column);
  if (f == field_name) {
    // False here means that nothing changed, the same answer as for a refused edit.
    if (std::u16string(text) == e->name) return false;
    e->set_name(text);
    return true;
  }
  if (f == field_scale1 || f == field_scale2) {
    int value = 0;
    // Text that does not parse leaves the entry as it was.
    if (!parse_number(text, value, 10)) return false;
    std::int32_t& target = f == field_scale1 ? e->scaleMin : e->scaleMax;
    if (target == value) return false;
    target = value;
    return true;
  }
  return false;
}

const shape_line_style& CKeloLayerListCtrl::GetLineStyle(ItemPtr* item, int column) const {
  layer_entry* e = entry(item);
  // The function returns a reference, so the fallback has to be an object that outlives the call,
  // not a temporary.
  return e && GetField(column) == field_line ? e->line_style : m_emptyLineStyle;
}

bool CKeloLayerListCtrl::SetLineStyle(ItemPtr* item, int column, const shape_line_style& style) const {
  layer_entry* e = entry(item);
  if (!e || GetField(column) != field_line || same_line(e->line_style, style)) return false;
  e->line_style = style;
  return true;
}

const shape_fill_style& CKeloLayerListCtrl::GetFillStyle(ItemPtr* item, int column) const {
  layer_entry* e = entry(item);
  return e && GetField(column) == field_fill_color ? e->fill_style : m_emptyFillStyle;
}

bool CKeloLayerListCtrl::SetFillStyle(ItemPtr* item, int column, const shape_fill_style& style) const {
  layer_entry* e = entry(item);
  if (!e || GetField(column) != field_fill_color) return false;
  shape_fill_style& f = e->fill_style;
  // The entry's fill pattern stays: the column shows the kind and colour.
  if (f.code1 == style.code1 && f.color.red == style.color.red && f.color.green == style.color.green &&
      f.color.blue == style.color.blue && f.color.alpha == style.color.alpha)
    return false;
  f.code1 = style.code1;
  f.color = style.color;
  return true;
}

font_type CKeloLayerListCtrl::GetFont(ItemPtr* item, int column) {
  layer_entry* e = entry(item);
  return e && GetField(column) == field_font ? e->fontType : 10;
}

bool CKeloLayerListCtrl::SetFont(ItemPtr* item, int column, font_type font) const {
  layer_entry* e = entry(item);
  if (!e || GetField(column) != field_font || e->fontType == font) return false;
  e->fontType = font;
  return true;
}

bool CKeloLayerListCtrl::GetCheck(ItemPtr* item, int column) const {
  layer_entry* e = entry(item);
  const std::uint32_t bit = GetFlagBit(GetField(column));
  return e && bit && (e->flags & bit) != 0;
}

bool CKeloLayerListCtrl::SetCheck(ItemPtr* item, int column, bool check) const {
  layer_entry* e = entry(item);
  const std::uint32_t bit = GetFlagBit(GetField(column));
  // Stops when the column is no flag or the bit already has the wanted state.
  if (!e || !bit || ((e->flags & bit) != 0) == check) return false;
  // Touches the one bit and keeps the rest: flags 9 with field_flag3 unchecked become 9 & ~8 = 1,
  // so the first flag stays set.
  e->flags = check ? (e->flags | bit) : (e->flags & ~bit);
  return true;
}

}  // namespace Kelo
