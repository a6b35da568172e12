/*
 * Runs a dialog in which a two-column grid and a graph show the same table of x and y values. The
 * grid is the working copy: it is filled from the info object, each edit is checked and moved into
 * x order, and a delayed update then rebuilds the points and the axes from the grid's texts.
 * Saving rebuilds them once more and hands the points to the info object. Import goes the other
 * way, into the info object first and from there into the grid, while export saves before it
 * writes.
 */
#include "ui/graph/xy_input_dialog.h"

#include <cmath>
#include <string>

#include "kernel/foundation/message_box.h"
#include "kernel/foundation/pathname.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/file_dialogs.h"

namespace Kelo {

using namespace kwin;

namespace {

// Delayed execution code of a graph update.
constexpr int delay_update_graph = 2;
constexpr UINT BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1;

// No length goes along with this table; the END_ID entry marks its end, so further controls belong
// above it.
const CKeloLayoutMgr::LayoutData xy_layout[] = {
    {3118, 0xd}, {3119, 0xf}, {IDOK, 0xa}, {IDCANCEL, 0xa}, {3120, 0x9}, {3045, 0x9}, {3043, 0x9},
    {CKeloLayoutMgr::END_ID, 0},
};

}  // namespace

CKeloGenericXYInputDialog::CKeloGenericXYInputDialog(CKeloGenericXYInputInfo& info, wxWindow* parent)
    : CKeloDialog(IDD, parent, true), m_info(info) {}

CKeloGenericXYInputDialog::~CKeloGenericXYInputDialog() = default;

// Call it before DoModal(), which picks the template and texts from these fields. An id of 0 for
// the guidance text, the display-all box, import or export means the template has no such control.
// Only the pointer to the texts is kept, so they must outlive the dialog.
void CKeloGenericXYInputDialog::SetTemplate(const void* module, unsigned template_id, const ControlIds& ids,
                                            const resource_mgr* texts) {
  m_template_module = module;
  m_template_id = template_id;
  m_template_texts = texts;
  m_ids = ids;
  m_lpszTemplateName = template_id;
}

// The caller's texts are used only if module, template id and texts were all given; otherwise
// messages come from the built-in resources.
const resource_mgr& CKeloGenericXYInputDialog::texts() const {
  return m_template_module && m_template_id != unsigned(-1) && m_template_texts ? *m_template_texts
                                                                                 : keloview_resources();
}

std::intptr_t CKeloGenericXYInputDialog::DoModal() {
  if (m_template_module && m_template_id != unsigned(-1))
    return static_cast<std::intptr_t>(CKeloDialog::DoModal(m_template_texts));
  return static_cast<std::intptr_t>(CKeloDialog::DoModal(&keloview_resources()));
}

// Built on the first call and shared by all dialogs of this class, so the returned reference stays
// valid.
const CKeloLayoutMgr::LayoutInfo& CKeloGenericXYInputDialog::GetLayoutInfo() const {
  static const CKeloLayoutMgr::LayoutInfo info = {xy_layout, nullptr};
  return info;
}

// Gives the cell texts as typed, including the empty row at the end of the grid; leaving out
// unusable rows is up to the callers. Before the grid has a window the result is empty.
std::vector<xy_row> CKeloGenericXYInputDialog::Rows() const {
  std::vector<xy_row> rows;
  if (!m_grid.GetWxWindow()) return rows;
  const int n = m_grid.GetItemCount();
  for (int r = 0; r < n; ++r) {
    const std::u16string x = m_grid.GetItemText(r, 0), y = m_grid.GetItemText(r, 1);
    rows.push_back({CKeloString(x.c_str()), CKeloString(y.c_str())});
  }
  return rows;
}

// The points of the last update_graph(); an edit whose delayed update is still waiting is not in
// them.
std::vector<point_2<double>> CKeloGenericXYInputDialog::GraphPoints() const { return m_points; }

bool CKeloGenericXYInputDialog::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  // Both controls are attached only if they have no window yet, so one that is already attached is
  // left as it is.
  if (!m_grid.GetWxWindow()) m_grid.SubclassDlgItem(static_cast<int>(m_ids.grid), *this);
  if (!m_ctrl.GetWxWindow()) m_ctrl.SubclassDlgItem(static_cast<int>(m_ids.graph), *this);
  SetWindowText(m_info.Caption());
  if (m_ids.guidance) SetDlgItemText(static_cast<int>(m_ids.guidance), m_info.GuidanceText());
  if (const HWND check = GetDlgItem(static_cast<int>(m_ids.display_all)))
    kwin::SendMessage(check, BM_SETCHECK, m_displayAll ? 1 : 0, 0);

  m_grid.set_has_label(false);
  m_grid.set_read_only(false);
  m_grid.set_auto_extend(true);
  m_grid.set_label_format(1);
  m_grid.InsertColumn(0, m_info.XColumnHeader(), LVCFMT_LEFT, 100, 0);
  m_grid.InsertColumn(1, m_info.YColumnHeader(), LVCFMT_RIGHT, 100, 1);
  m_grid.set_auto_sizing(true);

  // The axes come before the graph, which is created on them, and all three before
  // update_values(), which already fills them. Redraw stays off meanwhile so the half-built graph
  // is not painted.
  m_ctrl.SetRedraw(false);
  m_x = m_ctrl.create_x_axis();
  m_y = m_ctrl.create_y_axis();
  m_graph = m_ctrl.create_graph(m_x, m_y);
  m_x.set_title(m_info.XAxisTitle());
  m_y.set_title(m_info.YAxisTitle());
  m_x.set_guide_precision(m_info.XPrecision(), false);
  m_y.set_guide_precision(m_info.YPrecision(), false);
  if (m_info.GetGraphStyle() == CKeloGenericXYInputInfo::style_bars) {
    m_x.set_axis_usefulness(gobject_axis::usefulness_bars);
    m_graph.set_graph_style(gobject_graph::graph_style(3));
    m_y.set_zero_line(true, GetSysColor(COLOR_BTNFACE), false);
  } else {
    m_graph.set_graph_style(gobject_graph::graph_style(1));
  }
  update_values();
  m_ctrl.SetRedraw(true);
  return true;
}

// Fills the grid from m_info and then builds the graph from the grid, not from m_info, so the
// graph shows what the cells say.
void CKeloGenericXYInputDialog::update_values() {
  m_ctrl.SetRedraw(false);
  m_grid.DeleteAllItems();
  const std::size_t n = m_info.GetCount();
  for (std::size_t i = 0; i < n; ++i) {
    // The returned pointers may lead into these buffers, so both must live until the texts are in
    // the grid. A null text becomes an empty cell.
    CKeloString xb, yb;
    const char16_t* x = m_info.GetXText(i, xb);
    const char16_t* y = m_info.GetYText(i, yb);
    const int row = m_grid.InsertItem(static_cast<int>(i), x ? x : u"");
    m_grid.SetItemText(row, 1, y ? y : u"");
  }
  update_graph();
  // update_graph() sets the axis mode only when there are points, so an empty table gets its mode
  // from this call.
  setup_x_axis_mode();
  // Adds the empty row in which the user types the next pair.
  m_grid.extend_row();
  m_grid.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_grid.EnsureVisible(0, false);
  m_grid.select_column(0);
  m_ctrl.SetRedraw(true);
}

void CKeloGenericXYInputDialog::update_graph() {
  m_ctrl.SetRedraw(false);
  m_graph.clear();
  // Set before the precision, the ranges and the scroll limits below, which are all worked out
  // from it.
  m_points = xy_graph_points(Rows(), m_info.IsTransposed());
  for (const point_2<double>& p : m_points) m_graph.push_back(p);
  m_x.set_guide_precision(m_info.XPrecisionExt(m_points.data(), m_points.size()), false);
  const graph_range y = xy_y_range(m_points, m_info.GetFixedRange());
  // The axis takes a length and a start, not two ends: y from -1 to 1 becomes a range of 2 with
  // its origin at -1.
  m_y.set_range(y.max - y.min, y.pitch);
  m_y.set_origin(y.min);
  if (!m_points.empty()) {
    // Must run before get_range(): it sets the range that the pitch is read from. Two pitches are
    // then left free after the last point.
    setup_x_axis_mode();
    double range = 0, pitch = 0;
    m_x.get_range(range, pitch);
    m_x.set_scroll_range(m_points.front().x, m_points.back().x + 2 * pitch);
  } else {
    m_x.set_scroll_range(0, 0);
  }
  // Counts the points drawn, not the grid's rows, so empty and half-filled rows do not matter
  // here.
  UpdateButtons(m_points.size());
  m_ctrl.SetRedraw(true);
}

// Sets the x axis for one of two views: the whole table fitted to the window without scrolling, or
// a fixed scale with a scroll bar. It works from m_points as they are, so these must be up to
// date.
void CKeloGenericXYInputDialog::setup_x_axis_mode() {
  const bool bars = m_info.GetGraphStyle() == CKeloGenericXYInputInfo::style_bars;
  if (m_displayAll) {
    m_ctrl.clear_hscroll_axis();
    m_x.set_range_mode(gobject_axis::range_follow_plot);
    if (!m_points.empty()) {
      const graph_range r = xy_x_range(m_points, bars);
      m_x.set_range(r.max - r.min, r.pitch);
      m_x.set_origin(r.min);
    }
  } else {
    const int width = m_ctrl.GetWxWindow() ? m_ctrl.GetClientRect().width() : 0;
    // A control without a window has width 0, and 0 - 100 would be negative; the lower limit of 1
    // keeps the scale usable.
    m_x.set_scale(std::max(width - 100, 1), m_info.GetScrollWidth());
    // A pitch of zero or less from the info object leaves the axis with the pitch it has.
    if (m_info.GetScrollPitch() > 0) m_x.set_pitch(m_info.GetScrollPitch());
    m_x.set_range_mode(gobject_axis::range_fixed_scale);
    if (m_points.empty())
      m_x.set_scroll_range(0, 0);
    else
      m_x.set_scroll_range(m_points.front().x, m_points.back().x + 2 * m_info.GetScrollPitch());
    m_ctrl.set_hscroll_axis(m_x);
    m_graph.set_bar_width(0);
  }
  // Last, because the width depends on the pitch, which either branch above may have changed. It
  // also replaces the 0 set for the scrolling view.
  if (bars) {
    double range = 0, pitch = 0;
    m_x.get_range(range, pitch);
    m_graph.set_bar_width(xy_bar_width(m_points, pitch));
  }
}

// Writes the state back to the check box, so a call from code and a click end alike. Only the axis
// is set up again; the points stay.
void CKeloGenericXYInputDialog::SetDisplayAll(bool all) {
  m_displayAll = all ? 1 : 0;
  if (const HWND check = GetDlgItem(static_cast<int>(m_ids.display_all)))
    kwin::SendMessage(check, BM_SETCHECK, m_displayAll, 0);
  m_ctrl.SetRedraw(false);
  setup_x_axis_mode();
  m_ctrl.SetRedraw(true);
}

// codes is a set of bits, so the update is tested as a bit and may arrive together with others.
void CKeloGenericXYInputDialog::PerformDelayExecution(int codes) {
  if (codes & delay_update_graph) update_graph();
}

// The meaning of the result depends on the notice. For a deletion 1 allows it and 0 refuses; for
// an edit 0 accepts the text and 1 refuses it. The graph update is only requested here and runs
// later.
LRESULT CKeloGenericXYInputDialog::on_end_label_edit(LV_GRID_DISPINFO& info) {
  LVITEM& item = info.dispinfo.item;
  if (!(item.mask & LVIF_TEXT)) {  // a row deletion
    if (!xy_delete_allowed(static_cast<std::size_t>(m_grid.GetItemCount()), m_info.RequiredCount())) return 0;
    RequestDelayExecution(delay_update_graph);
    return 1;
  }
  // No text means the edit was cancelled, so there is nothing to check or redraw.
  if (!item.pszText) return 0;
  const CKeloString text(info.text.c_str());
  double value = 0;
  if (item.iSubItem == 0) {
    if (!xy_parse_x(m_info, text, value)) return 1;
    // The edited row's index goes along so that its own old x is not taken for a duplicate.
    const xy_place place = xy_place_for(m_info, Rows(), item.iItem, value);
    if (place.duplicate) {
      KeloMessageBox(texts().getString(keloview_text::xyDuplicateX).GetString(), MB_ICONEXCLAMATION);
      return 1;
    }
    // Text in the last row uses up the empty one, so a new one is added before the move; otherwise
    // the row could leave no place to type below it.
    if (item.iItem == m_grid.GetItemCount() - 1) m_grid.extend_row();
    // The notice gets the row's new index, so that the text goes with the moved row. With
    // place.after at -1 the row moves to the top.
    item.iItem = m_grid.move_rows(item.iItem, place.after + 1, LVIF_TEXT);
  } else if (item.iSubItem == 1) {
    if (!xy_parse_y(m_info, text, value)) return 1;
  }
  RequestDelayExecution(delay_update_graph);
  return 0;
}

// Only the end of an edit in this grid is answered here; the same notice from another control goes
// on to the base class.
LRESULT CKeloGenericXYInputDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && header->code == LVN_ENDLABELEDITW &&
        header->idFrom == static_cast<decltype(header->idFrom)>(m_ids.grid))
      return on_end_label_edit(*reinterpret_cast<LV_GRID_DISPINFO*>(header));
  }
  return CKeloDialog::WindowProc(msg, wParam, lParam);
}

bool CKeloGenericXYInputDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The whole word: only a click (notification 0) counts.
  if (m_ids.display_all && wParam == m_ids.display_all) {
    const HWND check = GetDlgItem(static_cast<int>(m_ids.display_all));
    // The box's own state decides, not a flipped flag, so the two cannot drift apart.
    SetDisplayAll(check && kwin::SendMessage(check, BM_GETCHECK, 0, 0) != 0);
    return true;
  }
  if (m_ids.import && wParam == m_ids.import) {
    on_import();
    return true;
  }
  if (m_ids.export_ && wParam == m_ids.export_) {
    on_export();
    return true;
  }
  return CKeloDialog::OnCommand(wParam, lParam);
}

// Works in the saving direction only, since OnInitDialog() fills the controls. The checks come
// before SetValues(), so a refused table leaves the info object as it was.
void CKeloGenericXYInputDialog::DoDataExchange(CDataExchange* dx) {
  if (!dx || !dx->m_bSaveAndValidate) return;
  const std::vector<xy_row> rows = Rows();
  const xy_cell half = xy_half_filled_cell(rows);
  if (half.row >= 0) {
    // The empty cell is selected before the message, so the user sees which one is meant. The code
    // further down relies on Fail() not returning.
    m_grid.select_rowcol(half.row, half.column);
    KeloMessageBox(texts().getString(keloview_text::xyHalfFilledRow).GetString(), MB_ICONEXCLAMATION);
    dx->PrepareCtrl(static_cast<int>(m_ids.grid));
    dx->Fail();
  }
  // The table is the graph as the last update built it.
  update_graph();
  // A copy, because m_points has to keep the order the graph is drawn in. For a transposed table
  // the swap below undoes the one made when the points were built.
  std::vector<point_2<double>> table = m_points;
  if (m_info.IsTransposed())
    for (point_2<double>& p : table) std::swap(p.x, p.y);
  // The info object has the last word on the table as a whole; this function shows no message of
  // its own when it refuses.
  if (!m_info.CheckValues(table.data(), table.size())) {
    dx->PrepareCtrl(static_cast<int>(m_ids.grid));
    dx->Fail();
  }
  m_info.SetValues(table.data(), table.size());
}

// The pairs are read into a local list, so a failed import changes neither the info object nor the
// grid. On success the grid is refilled with the texts the info object now gives.
bool CKeloGenericXYInputDialog::ImportFrom(const CKeloString& path) {
  std::vector<point_2<double>> pairs;
  if (!xy_import_csv(m_info, path.GetString(), pairs)) {
    KeloMessageBox(texts().getString(keloview_text::xyImportFailed).GetString(), MB_ICONEXCLAMATION);
    return false;
  }
  m_info.SetValues(pairs.data(), pairs.size());
  update_values();
  return true;
}

// The export reads from the info object, so the grid has to be saved into it first. A table that
// fails the checks is not written.
bool CKeloGenericXYInputDialog::ExportTo(const CKeloString& path) {
  if (!UpdateData(true)) return false;
  return xy_export_csv(m_info, path.GetString());
}

// Asks before replacing only when the info object already holds values; any answer but yes ends
// the import before a file is chosen.
void CKeloGenericXYInputDialog::on_import() {
  if (m_info.GetCount() != 0 &&
      KeloMessageBox(texts().getString(keloview_text::xyQueryReplace).GetString(), MB_YESNO | MB_ICONQUESTION) !=
          IDYES)
    return;
  const CKeloString filter = keloview_resources().getString(keloview_text::filterCSV);
  CKeloFileDialog dialog(1, u"csv", nullptr, filter.GetString(), CKeloFileDialog::default_open_flags, this);
  if (dialog.DoModal() != kwin::IDOK) return;
  const CKeloString path = dialog.GetPathName();
  // A file that cannot be opened ends silently.
  if (!pathname(path).exists()) return;
  ImportFrom(path);
}

void CKeloGenericXYInputDialog::on_export() {
  // Saved before the file dialog opens, so a half-filled row is reported before the user picks a
  // name.
  if (!UpdateData(true)) return;
  const CKeloString filter = keloview_resources().getString(keloview_text::filterCSV);
  CKeloFileDialog dialog(0, u"csv", nullptr, filter.GetString(), CKeloFileDialog::default_save_flags, this);
  if (dialog.DoModal() != kwin::IDOK) return;
  if (!xy_export_csv(m_info, dialog.GetPathName().GetString()))
    KeloMessageBox(texts().getString(keloview_text::xyExportFailed).GetString(), MB_ICONEXCLAMATION);
}

}  // namespace Kelo
