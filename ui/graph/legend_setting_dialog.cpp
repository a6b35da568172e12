/*
 * Edits a legend on a working copy: the value is copied into m_work on opening and written back on
 * OK, so cancelling leaves it untouched. Tabs stand for patterns and carry raw pointers to them,
 * while m_work keeps the patterns alive. The list is filled on demand and shows items in reverse,
 * so row r is item size - 1 - r throughout. After a change the handlers refresh the information,
 * then the list, then the enabling, since the last reads what the earlier ones set up. m_shown
 * names the pattern the list was last filled for, and m_rows remembers the selected row by
 * pattern.
 */
#include "ui/graph/legend_setting_dialog.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "kernel/dom/dom.h"
#include "kernel/foundation/message_box.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/file_dialogs.h"
#include "ui/graph/legend_edit_dialogs.h"
#include "ui/graph/style_draw.h"

namespace Kelo {

using namespace kwin;

namespace {

// One runner is shared by all dialogs of this class. It is empty until set_modal_runner stores
// one, and DoModal then opens the real window.
CKeloLegendSettingDialog::modal_runner& runner() {
  static CKeloLegendSettingDialog::modal_runner r;
  return r;
}

std::u16string u16(const CKeloString& s) { return std::u16string(s.GetString(), size_t(s.GetLength())); }

const resource_mgr& texts() { return keloview_resources(); }

bool ask_delete() {
  return KeloMessageBox(texts().getString(keloview_text::legendQueryDelete).GetString(), MB_YESNO | MB_ICONQUESTION) ==
         IDYES;
}

// The text is placed in the caller's buffer and a reference to that buffer returned, so the next
// call with the same buffer replaces it. A kind outside 0 to 2 gets the "not applicable" text
// instead of reading past the table.
const CKeloString& kind_text(KeloLegendType kind, CKeloString& buffer) {
  static const unsigned ids[3] = {keloview_text::legendStyleColor, keloview_text::legendStyleLine,
                                  keloview_text::legendStyleFill};
  buffer = texts().getString(kind >= 0 && kind <= 2 ? ids[kind] : keloview_text::legendNotApplicable);
  return buffer;
}

const CKeloString& boundary_text(KeloLegendBoundary boundary, CKeloString& buffer) {
  static const unsigned ids[3] = {keloview_text::legendBoundaryNone, keloview_text::legendBoundaryLower,
                                  keloview_text::legendBoundaryUpper};
  buffer = texts().getString(boundary >= 0 && boundary <= 2 ? ids[boundary] : keloview_text::legendNotApplicable);
  return buffer;
}

// Controls that all follow the single flag e.information in refresh_enabling.
constexpr unsigned enabled_ids[] = {
    CKeloLegendSettingDialog::IDC_INFO_GROUP,  CKeloLegendSettingDialog::IDC_FIELD_LABEL,
    CKeloLegendSettingDialog::IDC_FIELD,       CKeloLegendSettingDialog::IDC_STYLE_LABEL,
    CKeloLegendSettingDialog::IDC_STYLE,       CKeloLegendSettingDialog::IDC_UNIT_LABEL,
    CKeloLegendSettingDialog::IDC_UNIT,        CKeloLegendSettingDialog::IDC_BOUNDARY_LABEL,
    CKeloLegendSettingDialog::IDC_BOUNDARY,    CKeloLegendSettingDialog::IDC_LIST};

// Shared by creating and editing a pattern. It sets the pattern's properties and leaves its items
// to the caller.
void take_pattern_settings(CLegendPatternImpl& p, const CKeloLegendPatternEditDialog& editor) {
  p.set_name(editor.m_name);
  p.set_unit(editor.m_unit);
  p.set_type(editor.m_style);
  p.set_boundary(editor.m_boundary);
  p.set_fieldname(editor.m_fieldName);
  p.set_value_type(editor.m_valueType);
  p.set_interpolation(editor.m_interpolation);
}

}  // namespace

CKeloLegendSettingDialog::CKeloLegendSettingDialog(CKeloPropertyLegendValue& value, wxWindow* parent)
    : CKeloThemedTabDialog(m_tabs, IDD, parent, false), m_value(value) {}

CKeloLegendSettingDialog::CKeloLegendSettingDialog(CKeloPropertyLegendValue& value,
                                                   const std::list<field_name>& fields, std::uint32_t kinds,
                                                   wxWindow* parent)
    : CKeloThemedTabDialog(m_tabs, IDD, parent, false), m_value(value), m_patternType(kinds), m_fieldNames(fields) {}

CKeloLegendSettingDialog::~CKeloLegendSettingDialog() = default;

// Replaces the whole list with this one field, while add_field_name extends it. With no field at
// all, no new pattern can be made.
void CKeloLegendSettingDialog::set_field_name(KeloLegendValueType type, const CKeloString& name) {
  m_fieldNames.assign(1, field_name{type, name});
}

void CKeloLegendSettingDialog::add_field_name(KeloLegendValueType type, const CKeloString& name) {
  m_fieldNames.push_back({type, name});
}

void CKeloLegendSettingDialog::apply() { *m_value = *m_work; }

std::intptr_t CKeloLegendSettingDialog::DoModal() {
  // A runner takes the place of the window. OnInitDialog and DoDataExchange do not run then, so
  // the copy into m_work and the write-back on OK are done here.
  if (runner()) {
    (*m_value).copy_to(*m_work);
    const int result = runner()(*this);
    if (result == IDOK) apply();
    return result;
  }
  return std::intptr_t(CKeloDialog::DoModal(&keloview_resources()));
}

CKeloLegendSettingDialog::modal_runner CKeloLegendSettingDialog::set_modal_runner(modal_runner r) {
  // Hands back the former runner, so that the caller can restore it later.
  return std::exchange(runner(), std::move(r));
}

legend_pattern_ptr CKeloLegendSettingDialog::get_selected_pattern() const {
  int index;
  return get_selected_pattern(index);
}

legend_pattern_ptr CKeloLegendSettingDialog::get_selected_pattern(int& index) const {
  // Set first, so that index is -1 on the paths that return no pattern.
  index = -1;
  // Before the window exists there is no tab control to ask, and the result is null.
  if (!m_tabs.GetSafeHwnd()) return {};
  const int sel = m_tabs.GetCurSel();
  TCITEM item;
  item.mask = TCIF_PARAM;
  if (sel < 0 || !m_tabs.GetItem(sel, item) || !item.lParam) return {};
  index = sel;
  // The tab holds a plain pointer, and a new smart pointer is made from it. This relies on the
  // reference count living in the pattern itself; a pointer type with a separate count would
  // delete the pattern twice.
  return legend_pattern_ptr(reinterpret_cast<CLegendPatternImpl*>(item.lParam));
}

int CKeloLegendSettingDialog::selected_row() const {
  // -1 stands for no selection and also for a list that has no window yet.
  return m_list.GetSafeHwnd() ? m_list.GetNextItem(-1, LVNI_SELECTED) : -1;
}

// Takes a snapshot for the enabling rules. The raw pattern pointer in it stays valid just as long
// as m_work holds that pattern, so use the state at once and do not store it.
legend_setting_state CKeloLegendSettingDialog::current_state() const {
  legend_setting_state s;
  s.tabs = m_tabs.GetSafeHwnd() ? m_tabs.GetItemCount() : 0;
  s.has_fields = !m_fieldNames.empty();
  const legend_pattern_ptr p = get_selected_pattern();
  s.tab_selected = p != nullptr;
  s.rows = m_list.GetSafeHwnd() ? m_list.GetItemCount() : 0;
  s.row_selected = selected_row() >= 0;
  s.operations = m_operation;
  s.pattern = p.get();
  return s;
}

bool CKeloLegendSettingDialog::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  (*m_value).copy_to(*m_work);
  // The keys are addresses of patterns from an earlier run and must not match new ones.
  m_rows.clear();
  m_shown = nullptr;
  // A control that is already attached is not attached a second time when the dialog opens again.
  if (!m_tabs.GetSafeHwnd()) m_tabs.SubclassDlgItem(IDC_TAB, *this);
  if (!m_list.GetSafeHwnd()) m_list.SubclassDlgItem(IDC_LIST, *this);
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  InitListColumns(keloview_resources(), m_list, 3, true, 0, 0);

  const CLegendValue& legend = *m_work;
  // The tab parameter is the address of the pattern in m_work, so a pattern removed there must
  // lose its tab too.
  for (size_t i = 0; i < legend.patterns().size(); ++i)
    m_tabs.InsertItem(int(i), u16(legend.patterns()[i]->get_name()), LPARAM(legend.patterns()[i].get()));
  // A stored active index past the last pattern selects the first tab instead.
  if (legend.get_active() < legend.patterns().size())
    m_tabs.SetCurSel(int(legend.get_active()));
  else
    m_tabs.SetCurSel(0);
  refresh_information();
  refresh_list();
  // Last, because it counts the rows that refresh_list has just set.
  refresh_enabling();
  return true;
}

void CKeloLegendSettingDialog::DoDataExchange(CDataExchange* dx) {
  // The write-back happens on saving alone; loading is done in OnInitDialog.
  if (dx && dx->m_bSaveAndValidate) apply();
}

// ---- showing -------------------------------------------------------------------------------

void CKeloLegendSettingDialog::refresh_information() {
  const legend_pattern_ptr p = get_selected_pattern();
  const CKeloString na = texts().getString(keloview_text::legendNotApplicable);
  // One buffer serves two calls, which works because u16 copies the text before the next call
  // overwrites it.
  CKeloString buffer;
  SetDlgItemText(IDC_STYLE, u16(p ? kind_text(p->get_type(), buffer) : na));
  SetDlgItemText(IDC_UNIT, u16(p ? p->get_unit() : na));
  SetDlgItemText(IDC_BOUNDARY, u16(p ? boundary_text(p->get_boundary(), buffer) : na));
  SetDlgItemText(IDC_FIELD, u16(p ? p->get_fieldname() : na));
  CKeloString interp = na;
  // Interpolation is named just where kind, type and boundary allow it; elsewhere the stored
  // setting is hidden behind "not applicable".
  if (p && legend_interpolation_applies(p->get_type(), p->get_value_type(), p->get_boundary()))
    interp = texts().getString(p->get_interpolation() ? keloview_text::legendInterpolated
                                                      : keloview_text::legendNotInterpolated);
  SetDlgItemText(IDC_INTERP, u16(interp));
}

void CKeloLegendSettingDialog::refresh_list() {
  if (!m_list.GetSafeHwnd()) return;
  m_list.DeleteAllItems();
  const legend_pattern_ptr p = get_selected_pattern();
  // Recorded even when null, so that the handlers for leaving a tab know there is no row to
  // remember.
  m_shown = p.get();
  if ((*m_work).empty() || !p) {
    m_list.SetItemCount(0);
    return;
  }
  // Just the number of rows is set; their texts are asked for later through OnLvnGetdispinfoList.
  // The count is capped because the list takes an int.
  m_list.SetItemCount(int(std::min<size_t>(p->size(), INT_MAX)));
  const int c1 = fit_column(1, 56);
  m_list.SetColumnWidth(1, c1);
  // The second column is at least as wide as what remains after 50 pixels and the first column: a
  // client width of 300 with c1 at 80 gives a minimum of 170.
  m_list.SetColumnWidth(2, fit_column(2, m_list.GetClientRect().width() - 50 - c1));
}

const CKeloString& CKeloLegendSettingDialog::row_text(int row, int column) {
  // The text lives in a member because the list reads it through a pointer after the call has
  // returned. The next call overwrites it, so a result that is needed longer must be copied.
  m_text = CKeloString();
  const legend_pattern_ptr p = get_selected_pattern();
  if (!p || row < 0 || size_t(row) >= p->size()) return m_text;
  // Rows run from the highest item down: with 5 items, row 0 is item 4 and row 4 is item 0.
  const size_t n = p->size() - 1 - size_t(row);
  if (column == 1)
    p->get_value(n, m_text, true);
  else if (column == 2 && !(n == 0 && p->get_boundary() != 0))
    p->get_formatted_display_text(n, m_text);
  return m_text;
}

int CKeloLegendSettingDialog::fit_column(int column, int minimum) {
  CDC dc;
  LOGFONTW font;
  // Measuring uses the dialog's own font when it can be read, so the width matches what is shown.
  if (GetWindowLogFont(GetSafeHwnd(), font)) dc.SelectFont(font);
  int widest = 0;
  const int rows = m_list.GetItemCount();
  // Measures all rows, so the cost grows with the number of items.
  for (int r = 0; r < rows; ++r)
    widest = std::max(widest, int(dc.GetTextExtent(u16(row_text(r, column))).cx));
  // Adds 12 pixels to the widest text: 60 gives 72, while 30 gives 42 and is raised to a minimum
  // of 56.
  return std::max(minimum, widest + 12);
}

// The decisions come from legend_setting_enabling; this function just applies them. Call it after
// a change of tabs, rows or selection, since nothing here notices such changes by itself.
void CKeloLegendSettingDialog::refresh_enabling() {
  const legend_setting_enables e = legend_setting_enabling(current_state());
  const std::pair<unsigned, bool> rows[] = {
      {IDC_PATTERN_NEW, e.new_pattern},   {IDC_PATTERN_COPY, e.copy_pattern},
      {IDC_PATTERN_EDIT, e.change_pattern}, {IDC_PATTERN_DELETE, e.delete_pattern},
      {IDC_ITEM_NEW, e.add_item},         {IDC_ITEM_EDIT, e.edit_item},
      {IDC_ITEM_DELETE, e.delete_item},   {IDC_EXPORT, e.export_pattern},
      {IDC_IMPORT, e.import_pattern},     {IDC_INTERP_LABEL, e.interpolation},
      {IDC_INTERP, e.interpolation}};
  for (const auto& [id, on] : rows)
    if (const HWND h = GetDlgItem(int(id))) kwin::EnableWindow(h, on);
  for (unsigned id : enabled_ids)
    if (const HWND h = GetDlgItem(int(id))) kwin::EnableWindow(h, e.information);
}

void CKeloLegendSettingDialog::select_row(int row) {
  // A row outside the list is ignored. Callers rely on this when they pass -1 for an empty list or
  // for a remembered "no selection".
  if (!m_list.GetSafeHwnd() || row < 0 || row >= m_list.GetItemCount()) return;
  m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_list.EnsureVisible(row, false);
}

// ---- list notifications -------------------------------------------------------------------

void CKeloLegendSettingDialog::OnLvnGetdispinfoList(NMLVDISPINFO& info) {
  if (!(info.item.mask & LVIF_TEXT)) return;
  // The pointer leads into m_text and holds until row_text is called again.
  info.item.pszText = row_text(info.item.iItem, info.item.iSubItem).GetString();
}

LRESULT CKeloLegendSettingDialog::OnNMCustomdrawList(NMLVCUSTOMDRAW& cd) {
  // The list asks in stages: the first two answers request a call for the cells, and just the cell
  // stage draws. Other stages are left to the control.
  switch (cd.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
    case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: break;
    default: return CDRF_DODEFAULT;
  }
  // Columns 1 and 2 are text and are drawn by the list itself.
  if (cd.iSubItem != 0) return CDRF_DODEFAULT;
  canvas* dc = cd.nmcd.hdc;
  const legend_pattern_ptr p = get_selected_pattern();
  const int row = int(cd.nmcd.dwItemSpec);
  RECT cell;
  if (!dc || !p || !m_list.GetSubItemRect(row, 0, LVIR_LABEL, &cell)) return CDRF_SKIPDEFAULT;
  // The background comes before the checks below, so a cell that ends up without a swatch is still
  // cleared. It is grey while the list is disabled.
  dc->FillSolidRect(cell, GetSysColor(m_list.IsWindowEnabled() ? COLOR_WINDOW : COLOR_BTNFACE));
  cell.left += 2;
  cell.right -= 2;
  cell.top += 1;
  cell.bottom -= 1;
  if (row < 0 || size_t(row) >= p->size()) return CDRF_SKIPDEFAULT;
  const size_t n = p->size() - 1 - size_t(row);
  // The lowest item of a bounded pattern has no style of its own, as in row_text.
  if (n == 0 && p->get_boundary() != 0) return CDRF_SKIPDEFAULT;
  shape_line_style line{};
  shape_fill_style fill{};
  p->get_line_style(n, line);
  p->get_fill_style(n, fill);
  switch (p->get_type()) {
    case 0:
      // The colour of a colour pattern is kept in the item's fill style; it is drawn as a box with
      // a black outline.
      draw_styled_fill(dc, cell, shape_line_style{0, 1, {0, 0, 0, 255}}, shape_fill_style{0, 0, fill.color});
      break;
    case 1:
      // With 4 pixels left free on both sides, a cell of 8 or less has no room for a line.
      if (cell.width() > 8) {
        const int y = (cell.top + cell.bottom) / 2;
        const POINT points[2] = {{cell.left + 4, y}, {cell.right - 4, y}};
        // The drawing target belongs to the list, so its background mode is put back after the
        // line.
        const int old = dc->SetBkMode(TRANSPARENT);
        draw_styled_polyline(dc, points, 2, line.code1, line.code2,
                             RGB(line.color.red, line.color.green, line.color.blue));
        dc->SetBkMode(old);
      }
      break;
    default: draw_styled_fill(dc, cell, line, fill); break;
  }
  return CDRF_SKIPDEFAULT;
}

void CKeloLegendSettingDialog::OnLvnItemchangedList() { refresh_enabling(); }

void CKeloLegendSettingDialog::OnNMDblclkList() {
  // A double click follows the same rule as the Edit button, so it does nothing where that button
  // is disabled.
  if (legend_setting_enabling(current_state()).edit_item) OnBnClickedItemEdit();
}

// ---- tabs ------------------------------------------------------------------------------------

void CKeloLegendSettingDialog::OnTcnSelchangingTab() {
  // Uses m_shown, not the selected tab, because the tab may already have changed when this runs.
  // If no row is selected, -1 is stored, which select_row later ignores.
  if (m_shown) m_rows[m_shown] = selected_row();
}

void CKeloLegendSettingDialog::OnTcnSelchangeTab() {
  // The list still shows the pattern that was left.
  OnTcnSelchangingTab();
  refresh_information();
  refresh_list();
  refresh_enabling();
  // refresh_list has by now set m_shown to the pattern entered, so this finds that pattern's row
  // and not the one saved above.
  const auto remembered = m_rows.find(m_shown);
  if (remembered != m_rows.end()) select_row(remembered->second);
  // Needed a second time because the restored selection decides whether an item can be edited or
  // deleted.
  refresh_enabling();
}

// ---- patterns --------------------------------------------------------------------------------

void CKeloLegendSettingDialog::add_pattern(const legend_pattern_ptr& pattern) {
  (*m_work).patterns().push_back(pattern);
  // The pattern is already in m_work here, which keeps it alive once the tab holds its raw
  // pointer.
  const int index = m_tabs.InsertItem(m_tabs.GetItemCount(), u16(pattern->get_name()), LPARAM(pattern.get()));
  // Saves the row of the pattern being left. This must happen before refresh_list moves m_shown to
  // the new one.
  OnTcnSelchangingTab();
  m_tabs.SetCurSel(index);
  refresh_information();
  refresh_list();
  refresh_enabling();
}

void CKeloLegendSettingDialog::OnBnClickedPatternNew() {
  // The field list must not be empty, because its first entry is read below as the preset.
  if ((*m_work).patterns().size() >= legend_max_patterns || m_fieldNames.empty()) return;
  CKeloLegendPatternEditDialog editor(m_fieldNames, m_patternType, GetWxWindow());
  editor.m_name = legend_new_pattern_name(*m_work, texts().getString(keloview_text::legendNewPatternName));
  editor.m_fieldName = m_fieldNames.front().name;
  editor.m_valueType = m_fieldNames.front().type;
  editor.m_interpolation = true;
  editor.m_editing = false;
  // The pattern is created after OK, so cancelling leaves nothing to undo.
  if (run_editor(editor) != IDOK) return;
  legend_pattern_ptr p(new CLegendPatternImpl);
  take_pattern_settings(*p, editor);
  add_pattern(p);
}

void CKeloLegendSettingDialog::OnBnClickedPatternCopy() {
  const legend_pattern_ptr selected = get_selected_pattern();
  if ((*m_work).patterns().size() >= legend_max_patterns || !selected) return;
  legend_pattern_ptr copy(new CLegendPatternImpl);
  selected->copy_to(*copy);
  // Renamed before it is added, because add_pattern reads the name for the tab.
  copy->set_name(legend_copy_pattern_name(*m_work, selected->get_name()));
  add_pattern(copy);
}

// Changes the selected pattern of the working copy in place, so its position and its address stay
// the same. Cancelling the editor returns before anything is written.
void CKeloLegendSettingDialog::OnBnClickedPatternEdit() {
  int index;
  const legend_pattern_ptr p = get_selected_pattern(index);
  if (!p) return;
  CKeloLegendPatternEditDialog editor(m_fieldNames, m_patternType, GetWxWindow());
  editor.m_name = p->get_name();
  editor.m_unit = p->get_unit();
  editor.m_style = p->get_type();
  editor.m_boundary = p->get_boundary();
  editor.m_fieldName = p->get_fieldname();
  editor.m_valueType = p->get_value_type();
  editor.m_interpolation = p->get_interpolation();
  editor.m_editing = true;
  if (run_editor(editor) != IDOK) return;
  // The editor offers only fields of the pattern's own type: the items keep their values.
  take_pattern_settings(*p, editor);
  // The name may have changed, so the tab gets a new label. The parameter is written as well and
  // must again be the pattern's address.
  TCITEM item;
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.text = u16(p->get_name());
  item.lParam = LPARAM(p.get());
  m_tabs.SetItem(index, item);
  refresh_information();
  refresh_list();
  refresh_enabling();
}

void CKeloLegendSettingDialog::OnBnClickedPatternDelete() {
  int index;
  const legend_pattern_ptr p = get_selected_pattern(index);
  // The question is asked just when there is something to delete.
  if (!p || !ask_delete()) return;
  (*m_work).remove(p);
  // A later pattern could be created at the same address and would then inherit this row. Clearing
  // m_shown likewise keeps the row from being stored again. The local p keeps the pattern alive
  // until its tab is gone.
  m_rows.erase(p.get());
  m_shown = nullptr;
  // The next tab takes the place, or the previous one when it was the last.
  m_tabs.DeleteItem(index);
  // Of 3 tabs, deleting index 2 selects index 1, and deleting index 0 selects the new index 0.
  // When the last tab goes, the result is -1, no selection.
  m_tabs.SetCurSel(std::min(index, m_tabs.GetItemCount() - 1));
  refresh_information();
  refresh_list();
  refresh_enabling();
}

// ---- items -----------------------------------------------------------------------------------

void CKeloLegendSettingDialog::OnBnClickedItemNew() {
  const legend_pattern_ptr p = get_selected_pattern();
  if (!p) return;
  // The editor gets the pattern for its input filter and check; the pattern itself is changed
  // after OK.
  CKeloLegendItemEditDialog editor(p->get_type(), p, m_operation, GetWxWindow());
  editor.m_line = shape_line_style{0, 1, {0, 0, 0, 255}};
  editor.m_fill = shape_fill_style{0, 0, {0, 0, 0, 255}};
  editor.m_color = {0, 0, 0, 128};
  editor.m_editing = false;
  if (run_editor(editor) != IDOK) return;
  const KeloLegendValueClass cls = editor.value_class();
  size_t n = SIZE_MAX;
  // The kind picks the overload of append, so that an item receives the style its kind uses. The
  // index that comes back is where the item was placed, which show_item needs.
  switch (p->get_type()) {
    case 0: n = p->append(editor.m_value.GetString(), editor.m_text.GetString(), editor.m_color, cls); break;
    case 1: n = p->append(editor.m_value.GetString(), editor.m_text.GetString(), editor.m_line, cls); break;
    default:
      n = p->append(editor.m_value.GetString(), editor.m_text.GetString(), editor.m_line, editor.m_fill, cls);
      break;
  }
  show_item(*p, n);
}

void CKeloLegendSettingDialog::OnBnClickedItemEdit() {
  const legend_pattern_ptr p = get_selected_pattern();
  const int row = selected_row();
  // The row can be missing or out of date, so it is checked before it is turned into an item
  // index.
  if (!p || row < 0 || size_t(row) >= p->size()) return;
  // Mirrors the reversed order of the list: with 5 items, row 1 is item 3.
  const size_t n = p->size() - 1 - size_t(row);
  CKeloLegendItemEditDialog editor(p->get_type(), p, m_operation, GetWxWindow());
  p->get_display_text(n, editor.m_text);
  p->get_value(n, editor.m_value, false);
  p->get_line_style(n, editor.m_line);
  p->get_fill_style(n, editor.m_fill);
  // The colour editor works on m_color, so the item's colour is copied there from its fill style.
  editor.m_color = editor.m_fill.color;
  editor.m_editing = true;
  // Kept for the editor's check and for the comparison below that decides whether the value is
  // written.
  editor.m_previousValue = editor.m_value;
  editor.m_previousClass = p->get_value_class(n);
  // Turns the class into the button index: 1, plus infinity, gives 0; 0, a value, gives 1; -1,
  // minus infinity, gives 2.
  editor.m_radio = 1 - editor.m_previousClass;
  if (run_editor(editor) != IDOK) return;
  p->modify_display_text(n, editor.m_text);
  switch (p->get_type()) {
    // A colour item takes its colour back through the fill style, the same place it was read from.
    case 0: p->modify_fill_style(n, shape_fill_style{0, 0, editor.m_color}); break;
    case 1: p->modify_line_style(n, editor.m_line); break;
    default:
      p->modify_line_style(n, editor.m_line);
      p->modify_fill_style(n, editor.m_fill);
      break;
  }
  size_t index = n;
  // The value is written last, because changing it can move the item and n would no longer name
  // it. An unchanged value and class are left alone and keep the index.
  if (editor.m_value != editor.m_previousValue || editor.value_class() != editor.m_previousClass)
    index = p->modify_value(n, editor.m_value.GetString(), editor.value_class());
  show_item(*p, index);
}

void CKeloLegendSettingDialog::show_item(const CLegendPatternImpl& pattern, size_t n) {
  refresh_list();
  // The inverse of the row formula: item 1 of 5 is row 3. An index that is no item, such as
  // SIZE_MAX, leaves the list without a selection.
  if (n < pattern.size()) select_row(m_list.GetItemCount() - int(n) - 1);
  refresh_enabling();
}

void CKeloLegendSettingDialog::OnBnClickedItemDelete() {
  const legend_pattern_ptr p = get_selected_pattern();
  const int row = selected_row();
  // The question stands last in the condition, so it is not asked without a valid row.
  if (!p || row < 0 || size_t(row) >= p->size() || !ask_delete()) return;
  p->remove(p->size() - 1 - size_t(row));
  refresh_list();
  // The next item down the list takes the selection, or the new last one if the bottom row was
  // deleted. An empty list gives -1, which is ignored.
  select_row(std::min(row, m_list.GetItemCount() - 1));
  refresh_enabling();
}

// ---- files -----------------------------------------------------------------------------------

bool CKeloLegendSettingDialog::ExportTo(const CKeloString& path) {
  // Writes the pattern of the working copy, so changes not yet confirmed with OK are included.
  const legend_pattern_ptr p = get_selected_pattern();
  if (!p) return false;
  try {
    write_legend_pattern_file(*p, pathname(path));
    return true;
  } catch (const dom::dom_error& e) {
    // A dom_error is shown to the user with its reason and turned into false. Exceptions of other
    // types pass on to the caller.
    const CKeloString reason = from_utf8(e.what());
    const CKeloString text =
        texts().formatString(keloview_text::legendExportFailed, path.GetString(), reason.GetString());
    KeloMessageBox(text.GetString(), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
}

bool CKeloLegendSettingDialog::ImportFrom(const CKeloString& path) {
  // The limit is checked before the file is read, and this path returns without a message.
  if ((*m_work).patterns().size() >= legend_max_patterns) return false;
  std::string why;
  const legend_pattern_ptr p = read_legend_pattern_file(pathname(path), &why);
  // A null result means the file was not accepted, with the reason in why. The working copy has
  // not been touched at this point.
  if (!p) {
    CKeloString detail = path;
    detail += u" (";
    detail += from_utf8(why);
    detail += u")";
    KeloMessageBox(texts().formatString(keloview_text::legendPatternRefused, detail.GetString()).GetString(),
                   MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  add_pattern(p);
  return true;
}

void CKeloLegendSettingDialog::OnBnClickedExport() {
  // Checked before the file dialog opens, so the user is not asked for a path that could not be
  // used.
  if (!get_selected_pattern()) return;
  const CKeloString filter = texts().getString(keloview_text::filterLegend);
  CKeloFileDialog dialog(0, u"legend", nullptr, filter.GetString(), CKeloFileDialog::default_save_flags, this);
  dialog.m_codePage = 65001;
  if (dialog.DoModal() != IDOK) return;
  ExportTo(dialog.GetPathName());
}

void CKeloLegendSettingDialog::OnBnClickedImport() {
  // ImportFrom tests the limit again, because it can also be called directly with a path.
  if ((*m_work).patterns().size() >= legend_max_patterns) return;
  const CKeloString filter = texts().getString(keloview_text::filterLegend);
  CKeloFileDialog dialog(1, u"legend", nullptr, filter.GetString(), CKeloFileDialog::default_open_flags, this);
  if (dialog.DoModal() != IDOK) return;
  ImportFrom(dialog.GetPathName());
}

// ---- messages --------------------------------------------------------------------------------

int CKeloLegendSettingDialog::run_editor(CKeloLegendPatternEditDialog& editor) { return int(editor.DoModal()); }
int CKeloLegendSettingDialog::run_editor(CKeloLegendItemEditDialog& editor) { return int(editor.DoModal()); }

bool CKeloLegendSettingDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A high word of 0 is a button click. Other notifications and unknown ids go to the base class.
  if (HIWORD(wParam) == 0) {
    switch (LOWORD(wParam)) {
      case IDC_PATTERN_NEW: OnBnClickedPatternNew(); return true;
      case IDC_PATTERN_COPY: OnBnClickedPatternCopy(); return true;
      case IDC_PATTERN_EDIT: OnBnClickedPatternEdit(); return true;
      case IDC_PATTERN_DELETE: OnBnClickedPatternDelete(); return true;
      case IDC_ITEM_NEW: OnBnClickedItemNew(); return true;
      case IDC_ITEM_EDIT: OnBnClickedItemEdit(); return true;
      case IDC_ITEM_DELETE: OnBnClickedItemDelete(); return true;
      case IDC_EXPORT: OnBnClickedExport(); return true;
      case IDC_IMPORT: OnBnClickedImport(); return true;
      default: break;
    }
  }
  return CKeloThemedTabDialog::OnCommand(wParam, lParam);
}

LRESULT CKeloLegendSettingDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY && lParam) {
    auto* h = reinterpret_cast<NMHDR*>(lParam);
    // The row of the pattern being left is saved inside this handler, since the notice sent before
    // a change is not handled here.
    if (h->idFrom == IDC_TAB && h->code == TCN_SELCHANGE) {
      OnTcnSelchangeTab();
      return 0;
    }
    if (h->idFrom == IDC_LIST) {
      switch (h->code) {
        case LVN_GETDISPINFOW: OnLvnGetdispinfoList(*reinterpret_cast<NMLVDISPINFO*>(h)); return 0;
        // The result must be passed on, because it tells the list what to draw itself; the other
        // list notices return 0.
        case NM_CUSTOMDRAW: return OnNMCustomdrawList(*reinterpret_cast<NMLVCUSTOMDRAW*>(h));
        case LVN_ITEMCHANGED: OnLvnItemchangedList(); return 0;
        case NM_DBLCLK: OnNMDblclkList(); return 0;
        default: break;
      }
    }
  }
  return CKeloThemedTabDialog::WindowProc(msg, wParam, lParam);
}

}  // namespace Kelo
