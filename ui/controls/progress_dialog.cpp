/*
 * Runs a modeless progress window over a disabled owner and keeps it responsive by pumping events
 * from SetPos. Message text, range and position are stored whether or not the controls exist, and
 * OnInitDialog copies them to the controls, so they can be set before Create. SetPos maps the
 * 64-bit position through m_range, moves the bar, then calls DoEvents, whose false result tells
 * the caller to stop. The ready-made dialogs supply template and control ids; the dual one repeats
 * this path for a second bar and shares the pump and the cancel flag.
 */
#include "ui/controls/progress_dialog.h"

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include "kernel/foundation/message_box.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/base/app_services.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/do_events.h"
#include "ui/controls/progress_icon.h"
#include "platform/ui/wx_text.h"

namespace Kelo {

using namespace kwin;

namespace {

constexpr DWORD SS_PATHELLIPSIS = 0x8000;

using kwin::to_wx;

}  // namespace

CKeloProgressDialog_Base::CKeloProgressDialog_Base(UINT progressId, UINT messageId, UINT iconId)
    : m_progressId(progressId), m_messageId(messageId), m_iconId(iconId) {
  m_range.SetRange(0, 100, 0x7FFFFFFF);
}

CKeloProgressDialog_Base::~CKeloProgressDialog_Base() {
  // Covers a dialog destroyed while still up. EnableParent forgets the owner once it has run, so a
  // second call after DestroyWindow changes nothing.
  EnableParent();
  if (GetWxWindow()) CDialog::DestroyWindow();
  // Freed after the window, whose picture looks its frames up by this handle; a picture that lives
  // a little longer finds none and paints just its background.
  if (m_iconHandle) DestroyProgressIcon(m_iconHandle);
}

bool CKeloProgressDialog_Base::Create(unsigned id, const resource_mgr* mgr, CWnd* owner, CWnd* alignWnd,
                                      unsigned align) {
  // In batch mode no window is made and the owner stays enabled, yet the call succeeds. SetPos
  // then finds no bar and goes straight on to the event pump, unless that is disabled.
  if (KeloAppServices().IsBatchMode()) return true;
  DisableParent(owner);
  wxWindow* parent = owner ? owner->GetWxWindow() : nullptr;
  if (!CKeloDialog::Create(id, mgr, parent)) {
    // The owner was disabled before the window existed, so a failed creation has to undo it, or
    // the user would be locked out of the owner.
    EnableParent();
    return false;
  }
  wxWindow* self = GetWxWindow();
  if (alignWnd && align != 0 && alignWnd->GetWxWindow() && self) {
    const RECT window = GetWindowRect();
    const RECT client = alignWnd->GetClientRect();
    // Without align_left the right edges meet: a client area 800 wide and a dialog 300 wide give x
    // = 500. Bottom alignment works the same way with the heights.
    const int x = (align & align_left) ? 0 : client.right - (window.right - window.left);
    const int y = (align & align_top) ? 0 : client.bottom - (window.bottom - window.top);
    const POINT screen = ClientToScreen(alignWnd->GetSafeHwnd(), POINT{x, y});
    self->Move(screen.x, screen.y);
  }
  if (self) {
    self->Show();
    self->Update();
  }
  return true;
}

bool CKeloProgressDialog_Base::DestroyWindow() {
  EnableParent();
  return CDialog::DestroyWindow();
}

void CKeloProgressDialog_Base::bind(CWnd& control, UINT id) {
  if (id == no_control) return;
  const HWND item = GetDlgItem(static_cast<int>(id));
  if (item) control.UseHandle(item);
}

bool CKeloProgressDialog_Base::OnInitDialog() {
  bind(m_progress, m_progressId);
  bind(m_message, m_messageId);
  bind(m_icon, m_iconId);
  CKeloDialog::OnInitDialog();
  // A hidden bar stays bound, which is why bar_shown() tests m_noProgress as well as the control.
  if (m_noProgress && m_progress) m_progress.GetWxWindow()->Hide();
  if (m_progress) {
    // The bar shows the range set so far.
    m_progress.SetRange(0, m_range.Upper());
    m_progress.SetPos(m_range.GetValue(m_pos));
  }
  if (m_message && !m_messageText.empty()) show_message(m_message, m_messageText, m_pathEllipsis);
  if (m_icon) {
    if (m_iconHandle) DestroyProgressIcon(m_iconHandle);
    m_iconHandle = LoadIconW();
    if (m_iconHandle) SetProgressIcon(m_icon.GetSafeHwnd(), m_iconHandle);
  }
  return true;
}

HICON CKeloProgressDialog_Base::LoadIconW() { return LoadProgressIcon(m_noProgress ? 103 : 102, 32); }

void CKeloProgressDialog_Base::OnCancel() {
  // Sets a flag and leaves the window up; the operation learns of the cancel when DoEvents returns
  // false. Once the user has agreed, further requests do not ask again.
  if (m_canceled) return;
  const CKeloString text = keloview_resources().getString(keloview_text::queryQuitProcess);
  if (KeloMessageBox(text.GetString(), MB_YESNO | MB_ICONQUESTION) == IDYES) m_canceled = true;
}

LRESULT CKeloProgressDialog_Base::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  return CKeloDialog::WindowProc(msg, wParam, lParam);
}

void CKeloProgressDialog_Base::show_message(CWnd& control, const std::u16string& text, bool ellipsis) {
  wxWindow* w = control.GetWxWindow();
  // Before the control is bound the text is just stored by the caller, and OnInitDialog shows it
  // later.
  if (!w) return;
  if (!ellipsis) {
    control.SetWindowText(text);
    return;
  }
  // The path shortened in its middle to the control's width.
  wxClientDC dc(w);
  // Ellipsize measures with this dc, so it needs the control's own font to find what fits.
  dc.SetFont(w->GetFont());
  const wxString shown = wxControl::Ellipsize(to_wx(text), dc, wxELLIPSIZE_MIDDLE, w->GetClientSize().x);
  // SetLabelText escapes ampersands, so a path that contains one is shown literally.
  if (auto* label = dynamic_cast<wxStaticText*>(w))
    label->SetLabelText(shown);
  else
    control.SetWindowText(text);
}

void CKeloProgressDialog_Base::SetMessage(const std::u16string& text) {
  m_messageText = text;
  show_message(m_message, text, m_pathEllipsis);
}

void CKeloProgressDialog_Base::SetPathEllipsis(bool on) {
  // Ignored until the message control is bound, so the call has to come after the window is
  // created.
  if (!m_message) return;
  m_pathEllipsis = on;
  const DWORD style = m_message.GetStyle();
  SetWindowStyleBits(m_message.GetSafeHwnd(), on ? style | SS_PATHELLIPSIS : style & ~SS_PATHELLIPSIS,
                     m_message.GetExStyle());
  // Starts again from the full text in m_messageText, so switching the mode off brings back the
  // whole path.
  show_message(m_message, m_messageText, on);
}

void CKeloProgressDialog_Base::SetRange(std::int64_t min, std::int64_t max, std::int32_t steps) {
  // Starts over: the bar runs from 0 to the mapped upper limit, whatever min is, while m_pos
  // returns to the minimum in the caller's units.
  const std::int32_t upper = m_range.SetRange(min, max, steps);
  if (m_progress) {
    m_progress.SetRange(0, upper);
    m_progress.SetPos(0);
  }
  m_pos = m_range.Minimum();
}

bool CKeloProgressDialog_Base::SetPos(std::int64_t pos) {
  m_pos = m_range.Clamp(pos);
  if (bar_shown()) {
    const std::int32_t value = m_range.GetValue(m_pos);
    // Compares bar units rather than positions, since several positions can share one bar value.
    // Calls that fall between two values skip both the redraw and the pump, unless
    // m_surplusProcessEvents asks for pumping regardless.
    if (value != m_progress.GetPos())
      m_progress.SetPos(value);
    else if (!m_surplusProcessEvents)
      return true;
  }
  if (m_processEventsDisabled) return true;
  return DoEvents();
}

bool CKeloProgressDialog_Base::DoEvents() {
  // The limit keeps a queue that refills as fast as it is emptied from holding the caller here for
  // good.
  for (int steps = 0; steps < 100000; ++steps) {
    const int r = PumpOneEvent();
    if (r == pump_empty) return true;
    if (r == pump_quit) {
      // Posts the quit again so that the enclosing event loop ends too, not just this operation.
      KeloPostQuitMessage();
      return false;
    }
    if (m_canceled) return false;
  }
  return true;
}

void CKeloProgressDialog_Base::Update() {
  if (wxWindow* w = GetWxWindow()) w->Update();
  if (bar_shown()) m_progress.GetWxWindow()->Update();
}

void CKeloProgressDialog_Base::DisableParent(CWnd* owner) {
  m_disabledOwner = HWND{};
  // An owner that is already disabled is not remembered, so it stays disabled when this dialog
  // closes.
  if (owner && kwin::IsWindow(owner->GetSafeHwnd()) && kwin::IsWindowEnabled(owner->GetSafeHwnd())) {
    kwin::EnableWindow(owner->GetSafeHwnd(), false);
    m_disabledOwner = owner->GetSafeHwnd();
  }
}

void CKeloProgressDialog_Base::EnableParent() {
  // The owner may have been destroyed while the dialog was up, so its handle is checked again.
  if (m_disabledOwner && kwin::IsWindow(m_disabledOwner)) kwin::EnableWindow(m_disabledOwner, true);
  m_disabledOwner = HWND{};
}

// ---- the ready-made dialogs ----

namespace {

template <class Dialog>
bool create_library_dialog(Dialog& d, unsigned id, CWnd* owner, CWnd* alignWnd, unsigned align) {
  const module_state_scope scope(keloview_module());
  return d.CKeloProgressDialog_Base::Create(id, &keloview_resources(), owner, alignWnd, align);
}

}  // namespace

CKeloProgressDialog::~CKeloProgressDialog() = default;
bool CKeloProgressDialog::Create(CWnd* owner, CWnd* alignWnd, unsigned align) {
  return create_library_dialog(*this, 2010, owner, alignWnd, align);
}

CKeloMiniProgressDialog::~CKeloMiniProgressDialog() = default;
bool CKeloMiniProgressDialog::Create(CWnd* owner, CWnd* alignWnd, unsigned align) {
  return create_library_dialog(*this, 2017, owner, alignWnd, align);
}

CKeloDualProgressDialog::~CKeloDualProgressDialog() = default;
bool CKeloDualProgressDialog::Create(CWnd* owner, CWnd* alignWnd, unsigned align) {
  return create_library_dialog(*this, 2024, owner, alignWnd, align);
}

bool CKeloDualProgressDialog::OnInitDialog() {
  bind(m_progress2, 3041);
  bind(m_message2, 3062);
  const bool r = CKeloProgressDialog_Base::OnInitDialog();
  if (m_progress2) {
    m_progress2.SetRange(0, m_range2.Upper());
    m_progress2.SetPos(m_range2.GetValue(m_pos2));
  }
  if (m_message2 && !m_messageText2.empty()) show_message(m_message2, m_messageText2, m_pathEllipsis2);
  return r;
}

void CKeloDualProgressDialog::SetMessage2(const std::u16string& text) {
  m_messageText2 = text;
  show_message(m_message2, text, m_pathEllipsis2);
}

void CKeloDualProgressDialog::SetPathEllipsis2(bool on) {
  if (!m_message2) return;
  m_pathEllipsis2 = on;
  show_message(m_message2, m_messageText2, on);
}

void CKeloDualProgressDialog::SetRange2(std::int64_t min, std::int64_t max, std::int32_t steps) {
  const std::int32_t upper = m_range2.SetRange(min, max, steps);
  if (m_progress2) {
    m_progress2.SetRange(0, upper);
    m_progress2.SetPos(0);
  }
  m_pos2 = m_range2.Minimum();
}

bool CKeloDualProgressDialog::SetPos2(std::int64_t pos) {
  m_pos2 = m_range2.Clamp(pos);
  // Tests the bar itself instead of bar_shown(), because m_noProgress hides just the first one.
  if (m_progress2) {
    const std::int32_t value = m_range2.GetValue(m_pos2);
    if (value != m_progress2.GetPos())
      m_progress2.SetPos(value);
    else if (!m_surplusProcessEvents)
      return true;
  }
  if (m_processEventsDisabled) return true;
  return DoEvents();
}

}  // namespace Kelo
