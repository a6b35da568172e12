/*
 * Drives a modal dialog built around one editable graph window. Key presses reach the graph window
 * first and are offered to the dialog, which takes Ctrl+Z and Ctrl+Y for undo and redo. Every way
 * of leaving without accepting ends in OnCancelEdit, which may ask about saving and pass on to
 * OnAcceptEdit. Offset and display ratio follow one pattern: an info object describes and
 * validates the fields, a numeric input dialog runs, and its values go to the graph. The graph
 * object exists from the constructor on, but its window exists only once CreateGraph has
 * succeeded.
 */
#include "ui/graph/graph_base_dialog.h"

#include <cmath>

#include "kernel/foundation/message_box.h"
#include "kernel/foundation/parse.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/window_pos.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/toolbar_items.h"

namespace Kelo {

using namespace kwin;

namespace {

constexpr UINT vk_alt = 0x12;

CKeloString text_of(unsigned id) { return keloview_resources().getString(id); }

// Puts both limits into the text resource with three decimals, so -1.5 and 2 become "-1.500" and
// "2.000". The argument array holds bare pointers into a and b, so both strings must stay alive
// until FormatString returns.
CKeloString with_range(unsigned id, double lo, double hi) {
  const CKeloString a = FormatCString(u"%.3f", lo), b = FormatCString(u"%.3f", hi);
  const char16_t* args[] = {a.GetString(), b.GetString()};
  return FormatString(text_of(id).GetString(), args, 2);
}

}  // namespace

// The graph window of the dialog: keys go past the dialog's filter first.
class CKeloGraphBaseDialog::graph_window : public CKeloEditableGraphCtrl {
 public:
  graph_window(CKeloGraphBaseDialog& dialog) : CKeloEditableGraphCtrl(dialog), m_dialog(dialog) {}
  bool on_keydown(std::uint64_t key, std::int64_t data) override {
    // A key the dialog takes stops here. Anything else continues to the graph's own key handling.
    if (m_dialog.PreTranslateMessage(WM_KEYDOWN, WPARAM(key), LPARAM(data))) return true;
    return CKeloEditableGraphCtrl::on_keydown(key, data);
  }

 private:
  CKeloGraphBaseDialog& m_dialog;
};

CKeloGraphBaseDialog::CKeloGraphBaseDialog(unsigned templateId, wxWindow* parent, bool sizeGrip,
                                           unsigned scale_combo_id)
    : CKeloDialog(templateId, parent, sizeGrip), m_graphCtrl(std::make_unique<graph_window>(*this)),
      m_scaleComboId(scale_combo_id) {
  attach_graph(*m_graphCtrl);
}

// The order matters: the undo object goes while the graph still exists. Left to the language, the
// graph, a member of this class, would be destroyed first and the inherited m_undo after it.
CKeloGraphBaseDialog::~CKeloGraphBaseDialog() {
  m_undo.reset();
  m_graphCtrl.reset();
}

CKeloEditableGraphCtrl& CKeloGraphBaseDialog::graph_ctrl() { return *m_graphCtrl; }

// The placeholder's screen rectangle is turned into dialog client coordinates, because a child
// window is positioned relative to its parent. With the client area starting at screen (280, 150),
// a 400 by 300 placeholder at (300, 200) gives {20, 50, 420, 350}. Returns false when the template
// has no such control.
bool CKeloGraphBaseDialog::CreateGraph(unsigned placeholder_id) {
  const HWND placeholder = GetDlgItem(int(placeholder_id));
  if (!placeholder) return false;
  CWnd view;
  view.UseHandle(placeholder);
  const RECT screen = view.GetWindowRect();
  const POINT tl = ScreenToClient(GetSafeHwnd(), {screen.left, screen.top});
  const RECT r{tl.x, tl.y, tl.x + screen.width(), tl.y + screen.height()};
  // The placeholder is hidden, not destroyed, so the dialog then holds two children with this id.
  ShowWindow(placeholder, SW_HIDE);
  return m_graphCtrl->create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, r, GetSafeHwnd(), placeholder_id);
}

// --- closing -----------------------------------------------------------------------------

int CKeloGraphBaseDialog::OnQuerySaveChanges() {
  if (!IsModified()) return IDNO;
  // MB_DEFBUTTON2 preselects No, so pressing Enter at the question discards the changes.
  return KeloMessageBox(text_of(keloview_text::egraphQuerySave).GetString(),
                        MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
}

void CKeloGraphBaseDialog::OnAcceptEdit() {
  // Taking the focus away from an edit field lets it handle losing focus before UpdateData(true)
  // reads the controls. If UpdateData fails, the dialog stays open.
  SetFocus(GetSafeHwnd());
  if (UpdateData(true)) EndDialog(IDOK);
}

void CKeloGraphBaseDialog::OnUpdateAcceptEdit(CCmdUI* ui) const { ui->Enable(m_acceptAlways || IsModified()); }

void CKeloGraphBaseDialog::OnCancelEdit() {
  // An unmodified curve yields IDNO without a question and closes at once. Yes can still leave the
  // dialog open when OnAcceptEdit fails to read the controls, and Cancel falls into the default
  // branch and changes nothing.
  switch (OnQuerySaveChanges()) {
    case IDYES: OnAcceptEdit(); break;
    case IDNO: EndDialog(IDCANCEL); break;
    default: break;
  }
}

bool CKeloGraphBaseDialog::OnSysCommand(UINT command) {
  // Windows uses the low four bits of a system command internally, so they are masked off first:
  // 0xF063 still compares equal to SC_CLOSE, 0xF060.
  if ((command & 0xFFF0) != SC_CLOSE) return false;
  OnCancelEdit();
  return true;
}

LRESULT CKeloGraphBaseDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SYSCOMMAND && OnSysCommand(UINT(wParam))) return 0;
  return CKeloDialog::WindowProc(msg, wParam, lParam);
}

bool CKeloGraphBaseDialog::PreTranslateMessage(UINT msg, WPARAM wParam, LPARAM) {
  // Alt must be up because AltGr arrives as Ctrl+Alt on many keyboard layouts, and characters
  // typed that way are not shortcuts.
  if (msg != WM_KEYDOWN || !IsKeyDown(VK_CONTROL) || IsKeyDown(vk_alt)) return false;
  // 0x59 is the Y key and 0x5A the Z key. Both count as taken even when there is nothing to redo
  // or undo, so the graph does not see them.
  if (wParam == 0x59) {
    OnRedo();
    return true;
  }
  if (wParam == 0x5A) {
    OnUndo();
    return true;
  }
  return false;
}

bool CKeloGraphBaseDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // The high word carries the combo's notification code. The test against 0 keeps a dialog without
  // a combo from treating command 0 as its own, and the base class receives the command in either
  // case.
  if (m_scaleComboId != 0 && id == m_scaleComboId) ProcessComboBoxCommand(int(HIWORD(wParam)));
  return CKeloDialog::OnCommand(wParam, lParam);
}

// --- modes, deletion, undo ---------------------------------------------------------------------

void CKeloGraphBaseDialog::OnSelectionMode() {
  m_graphCtrl->set_cursor_mode(CKeloEditableGraphView::cursor_point);
  m_graphCtrl->refresh();
}

void CKeloGraphBaseDialog::OnUpdateSelectionMode(CCmdUI* ui) const {
  ui->SetCheck(m_graphCtrl->get_cursor_mode() == CKeloEditableGraphView::cursor_point ? 1 : 0);
}

void CKeloGraphBaseDialog::OnScrollMode() {
  m_graphCtrl->set_cursor_mode(CKeloEditableGraphView::cursor_scroll);
  m_graphCtrl->refresh();
}

void CKeloGraphBaseDialog::OnUpdateScrollMode(CCmdUI* ui) const {
  ui->SetCheck(m_graphCtrl->get_cursor_mode() == CKeloEditableGraphView::cursor_scroll ? 1 : 0);
}

void CKeloGraphBaseDialog::OnDeletePoints() { m_graphCtrl->DeletePoints(); }

void CKeloGraphBaseDialog::OnUpdateDeletePoints(CCmdUI* ui) const {
  ui->Enable(CanDeletePoints(m_graphCtrl->selected()));
}

void CKeloGraphBaseDialog::OnUndo() { undo(); }
void CKeloGraphBaseDialog::OnUpdateUndo(CCmdUI* ui) const { ui->Enable(can_undo()); }
void CKeloGraphBaseDialog::OnRedo() { redo(); }
void CKeloGraphBaseDialog::OnUpdateRedo(CCmdUI* ui) const { ui->Enable(can_redo()); }

// --- numeric offset ------------------------------------------------------------------------------

CKeloGraphBaseDialog::OffsetMoveInfo::OffsetMoveInfo(const std::vector<offset_item>& items)
    : CInputInfoAdapter(unsigned(items.size())), m_ranges(items) {
  m_caption = text_of(keloview_text::egraphOffsetCaption);
  // Entry i of m_items and entry i of m_ranges describe the same offset. OnValidate relies on this
  // shared index, and so does OnMoveOffset when it reads the results.
  for (std::size_t i = 0; i < items.size(); ++i) {
    Item& it = m_items[i];
    it.label = with_range(items[i].is_x ? keloview_text::egraphOffsetX : keloview_text::egraphOffsetY,
                          items[i].minimum, items[i].maximum);
    it.unit = u"m";
    it.initial = u"0.0";
    it.isInteger = false;
    it.isSigned = true;
    it.precision = 3;
  }
}

// Rejects text that is no number, as well as infinity and NaN. Both limits are inclusive: with a
// range of -1.5 to 2, "2" passes and "2.001" does not.
bool CKeloGraphBaseDialog::OffsetMoveInfo::OnValidate(unsigned index, const CKeloString& value, bool) const {
  if (index >= m_ranges.size()) return false;
  double v = 0;
  if (!parse_number(value.GetString(), v) || !std::isfinite(v)) return false;
  return v >= m_ranges[index].minimum && v <= m_ranges[index].maximum;
}

void CKeloGraphBaseDialog::OnUpdateMoveOffset(CCmdUI* ui) const { ui->Enable(!m_graphCtrl->selected().empty()); }

void CKeloGraphBaseDialog::OnMoveOffset() {
  const std::vector<offset_item> items = offset_items();
  if (items.empty()) return;
  OffsetMoveInfo info(items);
  CKeloNumericInputDialog dialog(info, nullptr, nullptr);
  if (dialog.DoModal() != IDOK) return;
  // An axis that has no item keeps offset 0. If Y is the sole item and the user enters 0.25, the
  // graph is moved by {0, 0.25}.
  vector_2<double> offset{0, 0};
  for (unsigned i = 0; i < items.size(); ++i) {
    double v = 0;
    // One unreadable value abandons the whole move, so the graph is not shifted by part of the
    // input.
    if (!dialog.GetDouble(i, v) || !std::isfinite(v)) return;
    (items[i].is_x ? offset.x : offset.y) = v;
  }
  m_graphCtrl->move_offset(offset);
}

// --- display ratio --------------------------------------------------------------------------------

CKeloGraphBaseDialog::CDisplayRatioInfo::CDisplayRatioInfo(const display_ratio& ratio)
    : CInputInfoAdapter(2), m_largest(ratio.largest) {
  // Field 0 is the y part and field 1 the x part. OnValidate, the edit ids of
  // CDisplayRatioCustomInfo and OnDisplayRatio depend on the same order.
  const double parts[2] = {ratio.y_part, ratio.x_part};
  for (int i = 0; i < 2; ++i) {
    Item& it = m_items[std::size_t(i)];
    it.initial = FormatCString(u"%.2f", parts[i]);
    it.maxLength = 10;
    it.precision = 2;
    it.isInteger = false;
    it.isSigned = false;
  }
}

bool CKeloGraphBaseDialog::CDisplayRatioInfo::OnValidate(const CKeloString* values, unsigned count,
                                                         bool final) const {
  // The count is tested before values[1] is touched. The base class check comes next, and then the
  // two parts are judged together against the largest ratio.
  if (count < 2 || !CInputInfoAdapter::OnValidate(values, count, final)) return false;
  double y = 0, x = 0;
  if (!parse_number(values[0].GetString(), y) || !parse_number(values[1].GetString(), x)) return false;
  return valid_display_ratio(y, x, m_largest);
}

CKeloGraphBaseDialog::CDisplayRatioCustomInfo::CDisplayRatioCustomInfo(const CKeloString& x_name,
                                                                       const CKeloString& y_name)
    : m_xName(x_name), m_yName(y_name) {
  m_template = {keloview_module(), IDD_DISPLAY_RATIO};
  m_resourceMgr = &keloview_resources();
  // The position in m_editIds is the field index, so swapping these two lines would exchange the
  // parts the user types.
  m_editIds[0] = IDC_RATIO_Y;
  m_editIds[1] = IDC_RATIO_X;
  m_previewId = 0;
  m_overrideCaption = false;
}

void CKeloGraphBaseDialog::CDisplayRatioCustomInfo::OnInitDialog(CKeloNumericInputDialog& dialog) {
  const CKeloString text = FormatCString(u"%s : %s", m_yName.GetString(), m_xName.GetString());
  dialog.SetDlgItemText(int(IDC_RATIO_AXES), std::u16string(text.GetString(), std::size_t(text.GetLength())));
}

void CKeloGraphBaseDialog::OnDisplayRatio() {
  const display_ratio ratio = current_display_ratio();
  CDisplayRatioInfo info(ratio);
  CDisplayRatioCustomInfo custom(m_graphCtrl->xAxisLabel().name, m_graphCtrl->yAxisLabel().name);
  CKeloNumericInputDialog dialog(info, &custom, nullptr);
  if (dialog.DoModal() != IDOK) return;
  double y = 0, x = 0;
  if (!dialog.GetDouble(0, y) || !dialog.GetDouble(1, x)) return;
  // The fields come back y first while set_scale takes x first: entering 1 and 2 gives y = 1, x =
  // 2 and a scale of {2, 1}.
  m_graphCtrl->set_scale({x, y});
}

// --- zoom combo ------------------------------------------------------------------------------------

CKeloToolBarComboBoxButton* CKeloGraphBaseDialog::combo() const {
  return m_scaleComboId ? CKeloToolBarComboBoxButton::GetByCmd(m_scaleComboId) : nullptr;
}

bool CKeloGraphBaseDialog::has_combo() const { return combo() != nullptr; }

// Each percentage is stored as the item's data, so "75%" carries 75, and the two fit modes carry
// their own constants. Data is set at the index AddString returns, which stays right if the box
// sorts its entries. Calling this twice would add the entries twice.
bool CKeloGraphBaseDialog::InitScaleComboBox() {
  CKeloToolBarComboBoxButton* button = combo();
  if (!button) return false;
  CComboBox* box = button->GetComboBox();
  for (int n : {800, 400, 200, 100, 75, 50, 25}) {
    const CKeloString t = FormatCString(u"%d%%", n);
    const int i = box->AddString(std::u16string(t.GetString(), std::size_t(t.GetLength())));
    box->SetItemData(i, std::uintptr_t(n));
  }
  const CKeloString fit = text_of(keloview_text::egraphZoomFit), aspect = text_of(keloview_text::egraphZoomAspectFit);
  box->SetItemData(box->AddString(std::u16string(fit.GetString(), std::size_t(fit.GetLength()))),
                   std::uintptr_t(std::intptr_t(zoom_fit)));
  box->SetItemData(box->AddString(std::u16string(aspect.GetString(), std::size_t(aspect.GetLength()))),
                   std::uintptr_t(std::intptr_t(zoom_aspect_fit)));
  return true;
}

std::u16string CKeloGraphBaseDialog::combo_text() const {
  CKeloToolBarComboBoxButton* button = combo();
  return button ? kwin::GetWindowText(button->GetHwnd()) : std::u16string();
}

void CKeloGraphBaseDialog::set_combo_text(const std::u16string& text) const {
  if (CKeloToolBarComboBoxButton* button = combo()) kwin::SetWindowText(button->GetHwnd(), text);
}

// Reverses the casts made in InitScaleComboBox. The result is -1 when there is no combo or no
// entry is selected, as when the user has typed a text of their own.
std::intptr_t CKeloGraphBaseDialog::combo_selected_data() const {
  CKeloToolBarComboBoxButton* button = combo();
  if (!button) return -1;
  CComboBox* box = button->GetComboBox();
  const int i = box->GetCurSel();
  return i < 0 ? -1 : std::intptr_t(box->GetItemData(i));
}

void CKeloGraphBaseDialog::focus_graph() {
  // Before CreateGraph there is no window, and SetFocus with a null handle would take the keyboard
  // focus away from the current window.
  if (m_graphCtrl->GetSafeHwnd()) SetFocus(m_graphCtrl->GetSafeHwnd());
}

}  // namespace Kelo
