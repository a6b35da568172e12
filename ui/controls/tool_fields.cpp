/*
 * Builds tool bar fields that pair a painted label with a combo box or edit control, and lets the
 * parent window veto what the user enters. Text from Enter, a list choice or, for the edit, loss
 * of focus is parsed and offered to the parent; an accepted value is stored in m_value, and either
 * way the stored value is written back as text. SetValue stores and shows without asking. The
 * child control exists only from WM_CREATE on, so SetValue, Enable and show_last check for its
 * window first. Both fields follow the same pattern, one with an integer and one with a double.
 */
#include "ui/controls/tool_fields.h"

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/font.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <algorithm>
#include <cfloat>

#include "platform/ui/combo_window.h"
#include "platform/ui/custom_window.h"
#include "platform/ui/dc.h"
#include "platform/ui/font_roles.h"
#include "platform/ui/window_pos.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/base/ui_config.h"
#include "ui/controls/control_templates.h"
#include "ui/controls/sysconf.h"
#include "ui/controls/wnd_class.h"

namespace Kelo {

using namespace kwin;

namespace {

constexpr DWORD ES_AUTOHSCROLL_ = 0x80;

wxFont ui_wx_font() {
  LOGFONTW f;
  uiConfig().UIFont().GetLogFont(f);
  return wx_font_of(f);
}

// Uses the same font as paint_label and the child control, so the extents worked out from it fit
// what is drawn.
SIZE measure(const std::u16string& text) {
  CDC dc;
  dc.SelectObject(const_cast<CFont*>(&uiConfig().UIFont()));
  return dc.GetTextExtent(text);
}

void paint_label(HWND self, const std::u16string& label, bool fieldEnabled) {
  wxDC* target = paint_dc(self);
  wxWindow* w = window_of(self);
  if (!target || !w) return;
  const wxSize size = w->GetClientSize();
  // Drawn off screen and copied in one go, since WM_ERASEBKGND leaves the old pixels; the canvas
  // is at least 1 by 1 even for an empty client area.
  image_canvas off(std::max(size.x, 1), std::max(size.y, 1));
  // The tool bar's ground behind the label.
  off.FillSolidRect(0, 0, size.x, size.y, get_iconbar_color());
  off.SelectObject(const_cast<CFont*>(&uiConfig().UIFont()));
  off.SetBkMode(TRANSPARENT);
  off.SetTextColor(fieldEnabled ? KeloGetSysConf().text : KeloGetSysConf().gray_text);
  const SIZE text = off.GetTextExtent(label);
  off.TextOut(4, (size.y - text.cy) / 2, label);
  window_dc dc(*target);
  dc.BitBlt(0, 0, size.x, size.y, &off, 0, 0, SRCCOPY);
}

void focus_main_window() {
  if (wxTheApp && wxTheApp->GetTopWindow()) wxTheApp->GetTopWindow()->SetFocus();
}

// Returns true when the value is accepted: the parent answered 0, or there is no parent to ask.
// Record must start with its NMHDR, because a WM_NOTIFY receiver reads the address as that header
// first. The call is synchronous, so rec may live on the caller's stack.
template <class Record>
bool offer(const CWnd& self, UINT code, Record& rec) {
  const HWND parent = GetParent(self.GetSafeHwnd());
  if (!parent) return true;
  rec.hdr.hwndFrom = self.GetSafeHwnd();
  rec.hdr.idFrom = static_cast<std::uintptr_t>(self.GetDlgCtrlID());
  rec.hdr.code = code;
  return kwin::SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(self.GetDlgCtrlID()), reinterpret_cast<LPARAM>(&rec)) == 0;
}

}  // namespace

// ---- the combo field ----

CKeloToolComboBoxCtrl::CKeloToolComboBoxCtrl(int digits, std::uint32_t flags) : m_digits(digits), m_flags(flags) {
  m_combo.GetEditCtrl().SetFlags(flags);
  m_combo.GetEditCtrl().SetDigitLength(digits > 0 ? digits : 0, 0);
  // Static, so the brush handle given to the window class outlives this object.
  static const CBrush window(GetSysColor(COLOR_WINDOW));
  KeloRegisterWndClass(u"KeloToolComboBoxCTRL", window.GetSafeHandle(), IDC_ARROW, 0x400B, GetSysColor(COLOR_WINDOW));
}

CKeloToolComboBoxCtrl::~CKeloToolComboBoxCtrl() = default;

bool CKeloToolComboBoxCtrl::Create(const RECT& rect, HWND parent, UINT id) {
  return CreateEx(0, u"KeloToolComboBoxCTRL", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent,
                  static_cast<int>(id));
}

void CKeloToolComboBoxCtrl::SetValue(int value) {
  // A repeated value is skipped, so an update with the value already stored leaves text the user
  // is typing alone.
  if (value == none || value == m_value) return;
  m_value = value;
  if (m_combo.GetWxWindow()) SetComboBoxText(value);
}

int CKeloToolComboBoxCtrl::CalcExtent(RECT& label, RECT& field) const {
  // The width comes from a sample for the digit count and flags, not from the current value, so
  // the field does not change size as values change.
  const tool_field_extent e =
      ToolComboExtent(measure(m_label), measure(ToolComboSample(m_digits, (m_flags & flag_commas) != 0,
                                                                (m_flags & flag_percent) != 0)));
  label = e.label;
  field = e.field;
  return e.width;
}

int CKeloToolComboBoxCtrl::CalcExtent() const {
  RECT l, f;
  return CalcExtent(l, f);
}

void CKeloToolComboBoxCtrl::Enable(bool enable) {
  if (!GetWxWindow()) return;
  bool changed = false;
  if (IsWindowEnabled() != enable) {
    EnableWindow(enable);
    changed = true;
  }
  if (m_combo.GetWxWindow() && m_combo.IsWindowEnabled() != enable) {
    m_combo.EnableWindow(enable);
    changed = true;
  }
  // The label is painted by this window in a colour that follows the child's enabled state, so a
  // change in the child needs a repaint here.
  if (changed) InvalidateRect(GetSafeHwnd(), nullptr, false);
}

std::u16string CKeloToolComboBoxCtrl::FieldText() const { return kwin::GetWindowText(m_combo.GetSafeHwnd()); }

void CKeloToolComboBoxCtrl::SetComboBoxText(int value) {
  kwin::SetWindowText(m_combo.GetSafeHwnd(),
                      FormatToolComboValue(value, (m_flags & flag_commas) != 0, (m_flags & flag_percent) != 0));
}

bool CKeloToolComboBoxCtrl::ParseComboBoxText(int& value) const { return ParseToolComboValue(FieldText(), value); }

void CKeloToolComboBoxCtrl::show_last() {
  if (m_value != none && m_combo.GetWxWindow()) SetComboBoxText(m_value);
}

// The parent is asked while m_value still holds the old value. On acceptance the offered value is
// stored after the parent returns, and so replaces anything the parent set through SetValue
// meanwhile; a parent that wants another value sets it and answers non-zero. show_last then
// restores or reformats the text.
void CKeloToolComboBoxCtrl::OnValueChanged(int value) {
  NMKELOTOOLCOMBO rec;
  rec.value = value;
  if (offer(*this, notify_code, rec)) m_value = value;
  show_last();
}

void CKeloToolComboBoxCtrl::FocusFrame() { focus_main_window(); }

// Unparsable text is treated by the way the edit ends: with focusFrame it stays and the focus does
// not move, without it the last accepted value returns. Cancelling skips parsing and restores that
// value at once.
void CKeloToolComboBoxCtrl::EndEdit(bool focusFrame, bool cancelled) {
  if (!cancelled) {
    int value = 0;
    if (ParseComboBoxText(value)) {
      OnValueChanged(value);
      if (focusFrame) FocusFrame();
      return;
    }
    if (focusFrame) return;  // the text stays for the user to mend
  }
  show_last();
  if (focusFrame) FocusFrame();
}

void CKeloToolComboBoxCtrl::SelChange(bool listOnly) {
  const int sel = m_combo.GetCurSel();
  // 0x80000000 marks a row without a value, and no selection is given the same mark; both fall
  // through to the typed text unless listOnly is set.
  const std::uintptr_t data = sel >= 0 ? m_combo.GetItemData(sel) : std::uintptr_t(0x80000000u);
  if (sel >= 0 && data != 0x80000000u) {
    OnValueChanged(static_cast<int>(data));
    return;
  }
  int value = 0;
  if (!listOnly && ParseComboBoxText(value))
    OnValueChanged(value);
  else
    show_last();
}

// A key handled without Skip() goes no further. Enter on unparsable text therefore changes
// nothing: the text and the focus stay for correction.
void CKeloToolComboBoxCtrl::on_key(wxKeyEvent& e) {
  const int key = e.GetKeyCode();
  // Enter while the list is down chooses from the list instead.
  if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !m_dropped) {
    int value = 0;
    if (!ParseComboBoxText(value)) return;  // swallowed
    OnValueChanged(value);
    FocusFrame();
    return;
  }
  if (key == WXK_ESCAPE) {
    show_last();
    FocusFrame();
    return;
  }
  e.Skip();
}

void CKeloToolComboBoxCtrl::centre_field() {
  wxWindow* c = m_combo.GetWxWindow();
  wxWindow* self = GetWxWindow();
  if (!c || !self) return;
  const wxSize client = self->GetClientSize();
  const wxSize size = c->GetSize();
  c->Move(c->GetPosition().x, (client.y - size.y) / 2);
}

LRESULT CKeloToolComboBoxCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      CWnd::WindowProc(msg, wParam, lParam);
      RECT label, field;
      CalcExtent(label, field);
      // Our combo box: the toolkit's own would not fit a field this small.
      const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
      if (!m_combo.CreateEx(0, combo_window_class, u"", style, field, GetSafeHwnd(), 1))
        return -1;
      wxWindow* c = m_combo.GetWxWindow();
      c->SetFont(ui_wx_font());
      const HWND combo = m_combo.GetSafeHwnd();
      const RECT client = GetClientRect();
      // Index -1 is the box's own field, 0 the list rows. The field leaves 6 pixels of the client
      // height: a client 24 high gives min(18, field height).
      SetComboItemHeight(combo, -1, std::min(client.height() - 6, field.height()));
      SetComboItemHeight(combo, 0, field.height());
      SetComboDroppedHeight(combo, 200);
      // The edit at the height it asks for, centred in the box: the
      // toolkit's entry places its text for that height, so one sized to
      // the box shows the text low, against the box's bottom edge.
      if (wxWindow* edit = window_of(GetComboEdit(combo))) {
        const int need = edit->GetBestSize().y;
        edit->SetSize(edit->GetPosition().x, (c->GetSize().y - need) / 2, edit->GetSize().x, need);
      }
      // The key hook travels up from the focused entry, so binding on the box catches keys typed
      // in the edit inside it.
      c->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) { on_key(e); });
      centre_field();
      // Called here rather than in the constructor, where the box has no window yet and a
      // subclass's override would not run.
      InitComboBoxItems();
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) != 1) return CWnd::WindowProc(msg, wParam, lParam);
      switch (HIWORD(wParam)) {
        case CBN_DROPDOWN:
          m_selected = false;
          m_dropped = true;
          return 0;
        case CBN_CLOSEUP: m_dropped = false; return 0;
        case CBN_SELENDOK:
          m_selected = true;
          SelChange(false);
          return 0;
        case CBN_SELENDCANCEL: show_last(); return 0;
        default: return 0;
      }
    case WM_PAINT: paint_label(GetSafeHwnd(), m_label, m_combo.GetWxWindow() && m_combo.IsWindowEnabled()); return 0;
    // paint_label covers the whole client area, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: centre_field(); return 0;
    default: return CWnd::WindowProc(msg, wParam, lParam);
  }
}

// 0x10100000 contains flag_commas (0x100000) but not flag_percent (0x80000), so scales show
// thousands separators and no percent sign.
CKeloScaleCtrl::CKeloScaleCtrl() : CKeloToolComboBoxCtrl(9, 0x10100000) { m_label = u"1:"; }

void CKeloScaleCtrl::InitComboBoxItems() {
  // Five decades of 1, 2 and 5 give fifteen rows from 1,000 to 50,000,000. The loop ends when
  // decade reaches 100,000,000, still within a 32-bit int. The number is kept as item data, so
  // SelChange need not parse the row's text.
  for (int decade = 1000; decade <= 10000000; decade *= 10)
    for (int k : {1, 2, 5}) {
      const int v = k * decade;
      const int i = m_combo.AddString(FormatToolComboValue(v, true, false));
      if (i >= 0) m_combo.SetItemData(i, static_cast<std::uintptr_t>(v));
    }
}

CKeloZScaleCtrl::CKeloZScaleCtrl() : CKeloToolComboBoxCtrl(3, 0x10100000) {
  const CKeloString label = keloview_resources().getString(keloview_text::labelZScale);
  m_label.assign(label.GetString(), static_cast<std::size_t>(label.GetLength()));
}

void CKeloZScaleCtrl::InitComboBoxItems() {
  for (int v : {0, 1, 2, 3, 4, 5, 10, 20, 30, 50, 100}) {
    const int i = m_combo.AddString(FormatToolComboValue(v, false, false));
    if (i >= 0) m_combo.SetItemData(i, static_cast<std::uintptr_t>(v));
  }
}

// ---- the edit field ----

CKeloToolEditCtrl::CKeloToolEditCtrl(int integerDigits, int decimals, std::uint32_t flags)
    : m_edit(flags, integerDigits > 0 ? integerDigits : 0, decimals > 0 ? decimals : 0),
      m_value(-DBL_MAX),
      m_integerDigits(integerDigits),
      m_decimals(decimals),
      m_flags(flags) {
  static const CBrush window(GetSysColor(COLOR_WINDOW));
  KeloRegisterWndClass(u"KeloToolEditCTRL", window.GetSafeHandle(), IDC_ARROW, 0x400B, GetSysColor(COLOR_WINDOW));
}

CKeloToolEditCtrl::~CKeloToolEditCtrl() = default;

bool CKeloToolEditCtrl::Create(const RECT& rect, HWND parent, UINT id) {
  return CreateEx(0, u"KeloToolEditCTRL", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent,
                  static_cast<int>(id));
}

void CKeloToolEditCtrl::SetValue(double value) {
  // -DBL_MAX is the mark for no value yet, so it cannot be set; show_last writes nothing while it
  // is stored.
  if (value == -DBL_MAX || value == m_value) return;
  m_value = value;
  if (m_edit.GetWxWindow()) SetEditText(value);
}

int CKeloToolEditCtrl::CalcExtent(RECT& label, RECT& field) const {
  const tool_field_extent e = ToolEditExtent(measure(m_label), measure(ToolEditSample(m_integerDigits)));
  label = e.label;
  field = e.field;
  return e.width;
}

int CKeloToolEditCtrl::CalcExtent() const {
  RECT l, f;
  return CalcExtent(l, f);
}

void CKeloToolEditCtrl::Enable(bool enable) {
  if (!GetWxWindow()) return;
  bool changed = false;
  if (IsWindowEnabled() != enable) {
    EnableWindow(enable);
    changed = true;
  }
  if (m_edit.GetWxWindow() && m_edit.IsWindowEnabled() != enable) {
    m_edit.EnableWindow(enable);
    changed = true;
  }
  if (changed) InvalidateRect(GetSafeHwnd(), nullptr, false);
}

void CKeloToolEditCtrl::SetEditText(double value) {
  kwin::SetWindowText(m_edit.GetSafeHwnd(), FormatToolEditValue(value, m_decimals));
}

bool CKeloToolEditCtrl::ParseEditText(double& value) const {
  return ParseToolEditValue(kwin::GetWindowText(m_edit.GetSafeHwnd()), value);
}

void CKeloToolEditCtrl::show_last() {
  if (m_value != -DBL_MAX && m_edit.GetWxWindow()) SetEditText(m_value);
}

void CKeloToolEditCtrl::OnValueChanged(double value) {
  NMKELOTOOLEDIT rec;
  rec.value = value;
  if (offer(*this, notify_code, rec)) m_value = value;
  show_last();
}

void CKeloToolEditCtrl::FocusFrame() { focus_main_window(); }

void CKeloToolEditCtrl::EndEdit(bool focusFrame, bool cancelled) {
  if (!cancelled) {
    double value = 0;
    if (ParseEditText(value)) {
      // The value is not compared with m_value first, so the parent is notified even for text the
      // user left unchanged.
      OnValueChanged(value);
      if (focusFrame) FocusFrame();
      return;
    }
    if (focusFrame) return;
  }
  show_last();
  if (focusFrame) FocusFrame();
}

void CKeloToolEditCtrl::on_key(wxKeyEvent& e) {
  const int key = e.GetKeyCode();
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
    double value = 0;
    if (!ParseEditText(value)) return;
    OnValueChanged(value);
    FocusFrame();
    return;
  }
  if (key == WXK_ESCAPE) {
    show_last();
    FocusFrame();
    return;
  }
  e.Skip();
}

void CKeloToolEditCtrl::centre_field() {
  wxWindow* c = m_edit.GetWxWindow();
  wxWindow* self = GetWxWindow();
  if (!c || !self) return;
  c->Move(c->GetPosition().x, (self->GetClientSize().y - c->GetSize().y) / 2);
}

LRESULT CKeloToolEditCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      CWnd::WindowProc(msg, wParam, lParam);
      RECT label, field;
      CalcExtent(label, field);
      if (!m_edit.CreateEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL_, field, GetSafeHwnd(), 1)) return -1;
      wxWindow* c = m_edit.GetWxWindow();
      c->SetFont(ui_wx_font());
      c->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) { on_key(e); });
      c->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        // The focus stays where it went.
        EndEdit(false, false);
        // The control's own handling of the focus loss still has to run.
        e.Skip();
      });
      centre_field();
      return 0;
    }
    case WM_PAINT: paint_label(GetSafeHwnd(), m_label, m_edit.GetWxWindow() && m_edit.IsWindowEnabled()); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: centre_field(); return 0;
    default: return CWnd::WindowProc(msg, wParam, lParam);
  }
}

KELO_REGISTER_CMD_ITEM(CKeloScaleCmdItem)
KELO_REGISTER_CMD_ITEM(CKeloZScaleCmdItem)

}  // namespace Kelo
