/*
 * Wraps kwin::CDialog so that a dialog can run from a template rewritten in memory, falling back
 * to the plain template when there is no manager or the rewriting fails. Messages come in through
 * WindowProc, which hands sizing to the layout manager and activation to the caption state. Work
 * asked for with RequestDelayExecution or DelayUpdateUIState is posted and comes back through
 * OnDelayProcess, so several requests made before then end in one call. The template id kept at
 * creation also serves to look up the column definitions of lists and matrices.
 */
#include "ui/controls/kelo_dialog.h"

#include <wx/window.h>

#include <climits>
#include <vector>

#include "kernel/foundation/parse.h"
#include "ui/controls/column_defs.h"
#include "ui/controls/dialog_loader.h"
#include "ui/controls/kelo_dialog_template.h"
#include "ui/controls/wx_layout_host.h"

namespace Kelo {

using namespace kwin;

// Holds just the end mark, so a dialog that does not override GetLayoutInfo has no control entries
// to lay out.
const CKeloLayoutMgr::LayoutData CKeloDialog::m_layoutData[] = {{CKeloLayoutMgr::END_ID, 0}};
const CKeloLayoutMgr::LayoutInfo CKeloDialog::m_layoutInfo = {m_layoutData, nullptr};

CKeloDialog::CKeloDialog(const char16_t* templateName, wxWindow* parent, bool layout)
    : CDialog(templateName, parent), m_layoutMgr(layout) {}

CKeloDialog::CKeloDialog(unsigned templateId, wxWindow* parent, bool layout)
    : CDialog(templateId, parent), m_layoutMgr(layout) {}

CKeloDialog::CKeloDialog(bool layout) : m_layoutMgr(layout) {}

// Destroying the window here, while this part of the object still exists, lets messages sent on
// the way reach this class's WindowProc and a live m_layoutMgr.
CKeloDialog::~CKeloDialog() { DestroyWindow(); }

unsigned CKeloDialog::GetDialogTemplateId() const {
  return IS_INTRESOURCE(m_lpszTemplateName) ? static_cast<unsigned>(m_lpszTemplateName) : m_templateId;
}

int CKeloDialog::Create(unsigned id, const resource_mgr* mgr, wxWindow* parent) {
  // The id travels in the low 16 bits of the pointer, where the other overload tells it from a
  // real name with IS_INTRESOURCE; 0x10065 would arrive as 0x65.
  return Create(reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(id & 0xFFFF)), mgr, parent);
}

int CKeloDialog::Create(const char16_t* name, const resource_mgr* mgr, wxWindow* parent) {
  const auto as_int = reinterpret_cast<std::uintptr_t>(name);
  // A real name string or a null manager skips the rewriting and goes to the plain template below,
  // and so does a failed Load.
  if (mgr && IS_INTRESOURCE(as_int)) {
    CKeloDialogTemplate tmpl;
    if (tmpl.Load(*mgr, static_cast<unsigned>(as_int))) {
      // CreateIndirect is given the bytes but not the id, so the id is kept here for
      // GetDialogTemplateId.
      m_templateId = static_cast<unsigned>(as_int);
      const std::vector<std::uint8_t> bytes = tmpl.Detach();
      return CreateIndirect(bytes.data(), bytes.size(), parent) ? 1 : 0;
    }
  }
  return CDialog::Create(name, parent) ? 1 : 0;
}

std::intptr_t CKeloDialog::DoModal() {
  m_dialogFlags |= flag_modal_unshown;
  return CDialog::DoModal();
}

std::int64_t CKeloDialog::DoModal(const resource_mgr* mgr) {
  if (!mgr) {
    m_dialogFlags |= flag_modal_unshown;
    return CDialog::DoModal();
  }
  // A second run finds the id again in m_templateId and rewrites the template
  // anew: nothing of an earlier run's template is kept.
  const unsigned id = GetDialogTemplateId();
  if (IS_INTRESOURCE(id)) {
    CKeloDialogTemplate tmpl;
    if (tmpl.Load(*mgr, id)) {
      m_templateId = id;
      m_lpszTemplateName = 0;
      m_hDialogTemplate = tmpl.Detach();
    } else {
      // The plain template, also on a later run after a rewritten one.
      m_lpszTemplateName = id;
    }
  }
  m_dialogFlags |= flag_modal_unshown;
  const std::int64_t result = CDialog::DoModal();
  // The rewritten bytes die with the run; GetDialogTemplateId still names
  // the template, so the next run rewrites it again.
  m_hDialogTemplate.clear();
  // Clearing alone keeps the vector's capacity; this asks for that memory back as well.
  m_hDialogTemplate.shrink_to_fit();
  return result;
}

bool CKeloDialog::ContinueModal() {
  const bool result = CDialog::ContinueModal();
  // The first pass that lets the modal loop go on shows a dialog that is still hidden. The flag is
  // then dropped, so a later pass does not bring back a dialog hidden during the run.
  if ((m_dialogFlags & flag_modal_unshown) && result) {
    if (wxWindow* w = GetWxWindow(); w && !w->IsShown()) {
      w->Show();
      w->Update();
    }
    m_dialogFlags &= ~flag_modal_unshown;
  }
  return result;
}

DWORD CKeloDialog::CreationStyle(DWORD style) const {
  // Popups alone get the sizing border; a dialog used as a child window keeps its template style.
  return (m_layoutMgr.IsLayoutEnabled() && (style & WS_POPUP)) ? style | WS_THICKFRAME : style;
}

bool CKeloDialog::OnInitDialog() {
  if (m_layoutMgr.IsLayoutEnabled() && (GetStyle() & WS_POPUP)) {
    // The sizing border was given when the window was made (CreationStyle);
    // the client area keeps its size.
    if (wxWindow* w = GetWxWindow()) {
      // Taken before the style changes, because the wider border would otherwise eat into the
      // client area.
      const wxSize client = w->GetClientSize();
      SetWindowStyleBits(m_hWnd, GetStyle() | WS_THICKFRAME, GetExStyle());
      w->SetClientSize(client);
    }
  }
  if (wxWindow* w = GetWxWindow()) {
    WxLayoutHost host(w);
    m_layoutMgr.OnInitDialog(host);
  }
  return CDialog::OnInitDialog();
}

void CKeloDialog::OnWindowPosChanged() {
  if (wxWindow* w = GetWxWindow()) {
    WxLayoutHost host(w);
    m_layoutMgr.OnSize(host, GetLayoutInfo());
  }
}

void CKeloDialog::OnGetMinMaxInfo(MINMAXINFO* mmi) {
  if (wxWindow* w = GetWxWindow()) {
    WxLayoutHost host(w);
    m_layoutMgr.OnGetMinMaxInfo(host, mmi);
  }
}

void CKeloDialog::MoveLayout(const SIZE& offset) {
  if (wxWindow* w = GetWxWindow()) {
    WxLayoutHost host(w);
    m_layoutMgr.MoveLayout(host, GetLayoutInfo(), offset);
  }
}

// Codes gather as bits until the posted message is handled: asking for 1 and then 4 gives one
// PerformDelayExecution(5). If posting fails, the flag stays clear but the code is kept, so the
// next request tries to post again.
void CKeloDialog::RequestDelayExecution(int code) {
  if (!(m_dialogFlags & flag_delay_posted) && PostMessage(WM_KELO_DELAY_PROCESS, 1, 0))
    m_dialogFlags |= flag_delay_posted;
  m_delayExecutionCodes |= code;
}

void CKeloDialog::DelayUpdateUIState() {
  if (!(m_dialogFlags & flag_ui_state_posted) && PostMessage(WM_KELO_DELAY_PROCESS, 0, 0))
    m_dialogFlags |= flag_ui_state_posted;
}

LRESULT CKeloDialog::OnDelayProcess(WPARAM wParam, LPARAM) {
  if (wParam == 0) {
    m_dialogFlags &= ~flag_ui_state_posted;
    UpdateUIState();
  } else if (wParam == 1) {
    // The codes are taken and the flag is cleared before the call, so that a request made inside
    // PerformDelayExecution posts a new message and is not wiped afterwards.
    const int codes = m_delayExecutionCodes;
    m_dialogFlags &= ~flag_delay_posted;
    m_delayExecutionCodes = 0;
    PerformDelayExecution(codes);
  }
  return 0;
}

void CKeloDialog::OnListCtrl_LVNItemChanged(const NMLISTVIEW* hdr, LRESULT* result) {
  *result = 0;
  // The exclusive or leaves the state bits that changed, so a change of focus alone is ignored.
  // Moving the selection reports one item losing it and another gaining it, which still posts a
  // single message.
  if (hdr && (hdr->uChanged & LVIF_STATE) && ((hdr->uOldState ^ hdr->uNewState) & LVIS_SELECTED)) DelayUpdateUIState();
}

// Works out m_activeState: 1 when this dialog is active, 3 when the window taking over answers the
// synchronised query, 0 otherwise. Bit 1 keeps the caption lit, and bit 2 marks that a popup is
// the cause.
void CKeloDialog::OnActivate(UINT state, HWND other, bool) {
  m_activeState = 0;
  // On deactivation the question is put to the window that takes over, since it decides whether
  // the caption stays lit.
  const HWND subject = state != WA_INACTIVE ? m_hWnd : other;
  if (!subject) {
    kwin::SendMessage(m_hWnd, WM_NCPAINT, 1, 0);
    return;
  }
  if (subject == m_hWnd)
    m_activeState = 1;
  else if (kwin::SendMessage(subject, WM_FLOATSTATUS, FS_SYNCACTIVE, 0) != 0)
    m_activeState = 3;
  // The state must be set by now, because the message comes straight back to OnNcActivate, which
  // reads it.
  if (m_activeState & 2) SendMessage(WM_NCACTIVATE, 1, 0);
}

void CKeloDialog::OnNcActivate(bool active) {
  // With state 0 the caption follows the message, and with state 1 or 3 it is lit whatever the
  // message says. A disabled dialog goes dark in states 0 and 1 but not in state 3, where its
  // popup holds the activation.
  bool value = (m_activeState & 1) ? true : active;
  if (!(m_activeState & 2) && !IsWindowEnabled()) value = false;
  m_captionActive = value;
}

void CKeloDialog::OnActivateApp(bool active) {
  if (active) {
    SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
  } else {
    // Cleared before sending, or a state of 1 or 3 would make OnNcActivate light the caption
    // again.
    m_activeState = 0;
    SendMessage(WM_NCACTIVATE, 0, 0);
  }
}

LRESULT CKeloDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_WINDOWPOSCHANGED: OnWindowPosChanged(); return 0;
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); return 0;
    case WM_KELO_DELAY_PROCESS: return OnDelayProcess(wParam, lParam);
    // The answer is 1 even when the caption stays lit, as a zero would hold up the change of
    // activation.
    case WM_NCACTIVATE: OnNcActivate(wParam != 0); return 1;
    case WM_ACTIVATE: OnActivate(LOWORD(wParam), HWND{static_cast<std::uint32_t>(lParam)}, HIWORD(wParam) != 0); return 0;
    case WM_ACTIVATEAPP: OnActivateApp(wParam != 0); return 0;
    default: return CDialog::WindowProc(msg, wParam, lParam);
  }
}

// Records the state for IsEnabled and passes it to the child windows; the dialog's own window is
// not touched.
void CKeloDialog::Enable(bool enable) {
  m_dialogFlags = enable ? (m_dialogFlags | flag_enabled) : (m_dialogFlags & ~flag_enabled);
  EnableChildWindows(enable);
}

void CKeloDialog::EnableChildWindows(bool enable) {
  // A repeated call does nothing, so a child enabled or disabled on its own meanwhile keeps its
  // state until the flag next changes.
  if (((m_dialogFlags & flag_children_enabled) != 0) == enable) return;
  m_dialogFlags = enable ? (m_dialogFlags | flag_children_enabled) : (m_dialogFlags & ~flag_children_enabled);
  if (wxWindow* w = GetWxWindow())
    for (wxWindow* c : w->GetChildren())
      if (!c->IsTopLevel()) c->Enable(enable);
}

unsigned CKeloDialog::GetFocusedCtrlId() const {
  const HWND focus = kwin::GetFocus();
  // The all-ones value stands for no focus. The focused window is not checked to be a child of
  // this dialog.
  return focus ? static_cast<unsigned>(kwin::GetDlgCtrlID(focus)) : 0xFFFFFFFFu;
}

bool CKeloDialog::IsEditEmpty(unsigned id, bool trim) const {
  const std::u16string text = GetDlgItemText(static_cast<int>(id));
  return (trim ? TrimBlanks(text) : text).empty();
}

namespace {

// The control's text cut to the getter's buffer, as a whole number.
std::u16string edit_text(const CKeloDialog& d, unsigned id, std::size_t buffer) {
  std::u16string text = d.GetDlgItemText(static_cast<int>(id));
  // The buffer size counts a terminator, so a size of 64 keeps at most 63 characters. It must be
  // at least 1.
  if (text.size() >= buffer) text.resize(buffer - 1);
  return text;
}

}  // namespace

int CKeloDialog::GetEditInt(unsigned id, int def) const {
  int v = 0;
  return parse_number(edit_text(*this, id, 64).c_str(), v) ? v : def;
}

unsigned CKeloDialog::GetEditUInt(unsigned id, unsigned def) const {
  unsigned v = 0;
  return parse_number(edit_text(*this, id, 64).c_str(), v) ? v : def;
}

double CKeloDialog::GetEditDouble(unsigned id, double def) const {
  double v = 0;
  return parse_number(edit_text(*this, id, 1024).c_str(), v) ? v : def;
}

std::u16string CKeloDialog::GetFieldName(unsigned id) const {
  std::u16string text = GetDlgItemText(static_cast<int>(id));
  while (!text.empty() && text.back() == u':') text.pop_back();
  return text;
}

void CKeloDialog::CanonicalizeFileName(const pathname& base, unsigned id, const char16_t* suffix) {
  const std::u16string text = TrimBlanks(GetDlgItemText(static_cast<int>(id)));
  pathname path = pathname(text.c_str()).combine(base);
  std::u16string out;
  // When the combined path is empty the suffix is left out and the field is set to an empty text.
  if (*path.c_str()) {
    path = path.get_full_pathname();
    if (suffix) path.append_suffix_gracefully(suffix, false, true);
    out = path.c_str();
  }
  SetDlgItemText(static_cast<int>(id), out);
}

namespace {

// Joins the column helper to a list control: the base is given the list's client width and control
// id, and hands the finished records back through Insert.
class list_helper : public CInitColumnsHelper {
 public:
  list_helper(CListCtrl& list, int minWidth)
      : CInitColumnsHelper(list.GetClientRect().width(), list.GetDlgCtrlID(), minWidth), m_list(list) {}

 protected:
  void Insert(const std::vector<ColumnRecord>& records, int c) override {
    for (const ColumnRecord& r : records) {
      // The same number is the column's position and its subitem, so three records from column 2
      // on become columns 2, 3 and 4.
      m_list.InsertColumn(c, r.title, r.alignment, r.width, c);
      ++c;
    }
  }

 private:
  CListCtrl& m_list;
};

}  // namespace

bool InitListColumns(resource_mgr& mgr, unsigned dialogId, CListCtrl& list, int columnCount, bool scrollBar,
                     int minWidth, int firstColumn) {
  list_helper helper(list, minWidth);
  return helper.Init(&mgr, dialogId, columnCount, scrollBar, firstColumn);
}

bool InitListColumns(CListCtrl& list, const char16_t* definition, int columnCount, bool scrollBar, int minWidth,
                     int firstColumn) {
  list_helper helper(list, minWidth);
  const std::u16string text = definition ? definition : u"";
  // A null definition is passed on as null, so the helper can tell it from one that is there but
  // empty.
  return helper.Init(definition ? &text : nullptr, columnCount, scrollBar, firstColumn);
}

bool CKeloDialog::InitListColumns(resource_mgr& mgr, CListCtrl& list, int columns, bool scrollBar, int minWidth,
                                  int firstColumn) const {
  // The qualifier is needed because the member of the same name hides the free function.
  return Kelo::InitListColumns(mgr, GetDialogTemplateId(), list, columns, scrollBar, minWidth, firstColumn);
}

bool CKeloDialog::InitMatrixColumns(resource_mgr& mgr, CKeloMatrixCtrl& matrix, int columns, bool scrollBar,
                                    int minWidth, int firstColumn) const {
  return Kelo::InitMatrixColumns(mgr, GetDialogTemplateId(), matrix, columns, scrollBar, minWidth, firstColumn);
}

}  // namespace Kelo
