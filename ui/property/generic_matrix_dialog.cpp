/*
 * Runs a modal dialog around one matrix and leaves the decisions to the input info object. Hooks
 * raised by the matrix pass through CGenericMatrix to the info, and finished edits and handled
 * deletes set the modified flag on the way. The matrix has to be attached to its dialog item
 * before OnInitDialog lets the info fill it. From then on the modified flag enables OK and decides
 * whether Cancel asks first. The info is held by reference, so it must outlive the dialog.
 */
#include "ui/property/generic_matrix_dialog.h"

#include <wx/window.h>

#include <algorithm>

#include "kernel/foundation/message_box.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/window_pos.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/dialog_keys.h"

namespace Kelo {

using namespace kwin;

// --- the dialog's matrix -------------------------------------------------------

void CKeloGenericMatrixInputDialog::CGenericMatrix::on_after_undo(int row, int col) {
  m_dialog.m_info.on_after_undo(*this, row, col);
}
void CKeloGenericMatrixInputDialog::CGenericMatrix::on_before_edit(int row, int col, const char16_t* text,
                                                                  std::u16string& out) {
  m_dialog.m_info.on_before_edit(*this, row, col, text, out);
}
void CKeloGenericMatrixInputDialog::CGenericMatrix::on_after_edit(int row, int col, const char16_t* text,
                                                                 std::u16string& out) {
  m_dialog.m_info.on_after_edit(*this, row, col, text, out);
  // The texts are not compared, so a call that leaves the cell as it was also counts as a change.
  m_dialog.modify(true);
}
bool CKeloGenericMatrixInputDialog::CGenericMatrix::on_validate_edit(int row, int col, const char16_t* text) {
  return m_dialog.m_info.on_validate_edit(*this, row, col, text);
}
void CKeloGenericMatrixInputDialog::CGenericMatrix::on_selchanged(int row, int col, int oldRow, int oldCol) const {
  // The hook is const but the info takes a mutable matrix; the cast lets the info change cells in
  // answer to a move.
  m_dialog.m_info.on_selchanged(const_cast<CGenericMatrix&>(*this), row, col, oldRow, oldCol);
}
void CKeloGenericMatrixInputDialog::CGenericMatrix::on_setup_edit(int row, int col, CKeloMatrixEdit& edit) {
  m_dialog.m_info.on_setup_edit(*this, row, col, edit);
}
bool CKeloGenericMatrixInputDialog::CGenericMatrix::on_delkey(int row, int col) {
  const bool handled = m_dialog.m_info.on_delkey(*this, row, col);
  // A key the info did not handle leaves the flag alone.
  if (handled) m_dialog.modify(true);
  return handled;
}
void CKeloGenericMatrixInputDialog::CGenericMatrix::on_undo(bool shift) { m_dialog.m_info.on_undo(*this, shift); }
void CKeloGenericMatrixInputDialog::CGenericMatrix::on_before_drag_apply() { m_dialog.m_info.on_before_drag_apply(); }
void CKeloGenericMatrixInputDialog::CGenericMatrix::on_after_drag_apply() { m_dialog.m_info.on_after_drag_apply(); }
bool CKeloGenericMatrixInputDialog::CGenericMatrix::on_drag_apply(int sr, int sc, int dr, int dc) {
  return m_dialog.m_info.on_drag_apply(*this, sr, sc, dr, dc);
}

// --- the dialog -------------------------------------------------------------------

const CKeloLayoutMgr::LayoutData CKeloGenericMatrixInputDialog::m_layoutData[] = {
    {IDC_MATRIX, 15}, {IDC_STC_MESSAGE, 7}, {IDC_BTN_CUSTOM, 10},
    {IDOK, 10},       {IDCANCEL, 10},       {CKeloLayoutMgr::END_ID, 0},
};
const CKeloLayoutMgr::LayoutInfo CKeloGenericMatrixInputDialog::m_layoutInfo = {m_layoutData,
                                                                                &CKeloDialog::m_layoutInfo};

// Members are built in declaration order, so m_matrix exists before m_info is bound. Its
// constructor may store the dialog reference but must not reach for the info through it.
CKeloGenericMatrixInputDialog::CKeloGenericMatrixInputDialog(CKeloGenericMatrixInputInfo& info, wxWindow* parent)
    : CKeloDialog(IDD, parent, true),
      m_matrix(*this),
      m_info(info),
      m_instance(keloview_module()),
      m_matrixId(IDC_MATRIX),
      m_resources(&keloview_resources()),
      m_showMessageAndCustom(true) {}

CKeloGenericMatrixInputDialog::CKeloGenericMatrixInputDialog(CKeloGenericMatrixInputInfo& info, UINT templateId,
                                                             UINT matrixId, const void* instance,
                                                             const resource_mgr& resources, wxWindow* parent)
    : CKeloDialog(templateId, parent, true),
      m_matrix(*this),
      m_info(info),
      m_instance(instance),
      m_matrixId(matrixId),
      m_resources(&resources),
      m_showMessageAndCustom(false) {}

CKeloGenericMatrixInputDialog::~CKeloGenericMatrixInputDialog() = default;

const CKeloLayoutMgr::LayoutInfo& CKeloGenericMatrixInputDialog::GetLayoutInfo() const { return m_layoutInfo; }

std::intptr_t CKeloGenericMatrixInputDialog::DoModal() {
  module_state_scope scope(m_instance);
  return CKeloDialog::DoModal(m_resources);
}

// Without a window only the flag is stored; OnInitDialog brings the OK button in line with it
// later.
void CKeloGenericMatrixInputDialog::modify(bool modified) {
  if (modified == m_modified) return;
  m_modified = modified;
  if (GetSafeHwnd()) kwin::EnableWindow(GetDlgItem(IDOK), modified);
}

void CKeloGenericMatrixInputDialog::DoDataExchange(CDataExchange* dx) {
  CKeloDialog::DoDataExchange(dx);
  if (!m_matrix.GetWxWindow()) m_matrix.SubclassDlgItem(static_cast<int>(m_matrixId), *this);
}

bool CKeloGenericMatrixInputDialog::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  // Attaches the matrix here if DoDataExchange has not done so yet; the same test in both places
  // keeps it from being subclassed twice.
  if (!m_matrix.GetWxWindow()) m_matrix.SubclassDlgItem(static_cast<int>(m_matrixId), *this);
  SetWindowText(m_info.caption());
  const bool noOk = m_info.no_ok_button();
  if (noOk) {
    ShowWindow(GetDlgItem(IDOK), SW_HIDE);
    // With OK hidden, the Enter key needs another default button.
    SetDefaultButton(GetSafeHwnd(), IDCANCEL);
  }
  if (m_showMessageAndCustom) {
    SetDlgItemText(IDC_STC_MESSAGE, m_info.message());
    const HWND custom = GetDlgItem(IDC_BTN_CUSTOM);
    if (m_info.has_custom_button()) {
      ShowWindow(custom, SW_SHOWNA);
      kwin::SetWindowText(custom, m_info.custom_button_caption());
      wxWindow* ok = window_of(GetDlgItem(IDOK));
      wxWindow* button = window_of(custom);
      // The custom button takes the place of the hidden OK button, so no gap is left in the row.
      if (noOk && ok && button) button->Move(ok->GetPosition());
    } else {
      ShowWindow(custom, SW_HIDE);
    }
  }
  // A caption of the info's own wins over the library's close text; if neither gives any text, the
  // template's caption stays.
  const std::u16string cancel = m_info.cancel_button_caption();
  if (!cancel.empty()) {
    SetDlgItemText(IDCANCEL, cancel);
  } else if (m_info.cancel_button_caption_is_close()) {
    const CKeloString close = keloview_resources().getString(text_close);
    if (!close.IsEmpty()) SetDlgItemText(IDCANCEL, std::u16string(close.GetString(), close.GetLength()));
  }
  // Redrawing stays off while the info fills the matrix and the dialog is resized, so the
  // intermediate states are not painted.
  m_matrix.SetRedraw(false);
  m_info.init_matrix(m_matrix);
  if (m_info.width_fit()) {
    int w = 0;
    for (int c = 0; c <= m_matrix.get_col_max(); ++c) w += m_matrix.get_width(c);
    wxWindow* self = GetWxWindow();
    wxWindow* matrix = m_matrix.GetWxWindow();
    if (self && matrix) {
      const wxSize client = self->GetClientSize();
      // The sum includes column 0, the row header. With columns of 60, 100 and 100, a client width
      // of 400, a matrix client width of 370 and a scroll bar of 17, the new client width is 260 +
      // 30 + 17 = 307.
      int width = w + (client.x - matrix->GetClientSize().x) + GetSystemMetrics(SM_CXVSCROLL);
      // Never wider than the screen's work area: the matrix scrolls instead,
      // and the buttons stay where they can be reached.
      RECT area;
      const bool has_area = MonitorWorkArea(GetSafeHwnd(), area);
      // The limit is for the client area, so the frame is taken off first: a work area of 1920 and
      // a frame of 16 leave at most 1904.
      if (has_area) width = std::min(width, area.width() - (self->GetSize().x - client.x));
      self->SetClientSize(width, client.y);
      if (has_area) {
        const wxRect r = self->GetScreenRect();
        // Pulls the dialog back if widening pushed it past the right edge: at x 1700 and 400 wide
        // in a work area of 0 to 1920 it moves to 1520. The left edge wins if both cannot be met.
        const int x = std::max(static_cast<int>(area.left), std::min(r.x, static_cast<int>(area.right) - r.width));
        if (x != r.x) self->Move(x, r.y);
      }
    }
  }
  m_matrix.SetRedraw(true);
  m_matrix.refresh();
  // Uses the flag rather than plain false, so a modify(true) made before the window existed still
  // enables OK.
  kwin::EnableWindow(GetDlgItem(IDOK), m_modified);
  return true;
}

void CKeloGenericMatrixInputDialog::OnOK() {
  // If the info refuses the matrix, the dialog stays open with its contents and modified flag
  // unchanged.
  if (m_info.apply_matrix(m_matrix)) EndDialog(IDOK);
}

void CKeloGenericMatrixInputDialog::OnCancel() {
  if (m_modified && !m_noQuery) {
    const CKeloString question = keloview_resources().getString(text_query_apply);
    // Yes takes the OK path, so a refused matrix keeps the dialog open here too. No, the default
    // button, leaves the switch and drops the changes.
    switch (KeloMessageBox(question.GetString(), MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2)) {
      case IDCANCEL: return;
      case IDYES: OnOK(); return;
      default: break;
    }
  }
  EndDialog(IDCANCEL);
}

bool CKeloGenericMatrixInputDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_BTN_CUSTOM && HIWORD(wParam) == BN_CLICKED) {
    m_info.on_custom_button();
    return true;
  }
  return CKeloDialog::OnCommand(wParam, lParam);
}

}  // namespace Kelo
