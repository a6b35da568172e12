/*
 * Connects tool-bar combo boxes to the window that owns them and draws text labels at full
 * strength. Keys and focus changes reach the edit field, which posts them as WM_COMMAND under the
 * button's command id. Buttons put themselves into one shared list when constructed and leave it
 * when destroyed, and the lookup by command searches that list. The list has no lock, so buttons
 * must be created, found and destroyed on one thread.
 */
#include "ui/controls/toolbar_items.h"

#include <algorithm>
#include <vector>

#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"

namespace Kelo {

using namespace kwin;

namespace {
constexpr UINT vk_alt = 0x12;
}  // namespace

bool CKeloToolBarComboBoxEdit::NotifyCommand(int code) {
  CComboBox* combo = m_button.GetComboBox();
  if (!combo) return false;
  const HWND target = GetParent(combo->GetSafeHwnd());
  if (!target) return false;
  // Posted rather than sent, so the owner handles the command after the current key or focus
  // message is finished. The id is the button's m_nID, not the control id of the combo box.
  return kwin::PostMessage(target, WM_COMMAND, MAKEWPARAM(m_button.m_nID, static_cast<unsigned>(code)),
                           static_cast<LPARAM>(combo->GetSafeHwnd().value));
}

bool CKeloToolBarComboBoxEdit::PreTranslateMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The base class sees the message first, and its answer is kept when no notification is posted.
  const bool base = CMFCToolBarComboBoxEdit::PreTranslateMessage(msg, wParam, lParam);
  if (msg != WM_KEYDOWN) return base;
  // Enter is reported only without Alt or Ctrl and with the list closed; with the list dropped
  // down it stays with the base class.
  if (wParam == VK_RETURN && !IsKeyDown(vk_alt) && !IsKeyDown(VK_CONTROL) && !m_button.IsDroppedDown())
    return NotifyCommand(notify_enter) || base;
  if (wParam == VK_ESCAPE) return NotifyCommand(notify_escape) || base;
  return base;
}

LRESULT CKeloToolBarComboBoxEdit::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KILLFOCUS) {
    const LRESULT r = CMFCToolBarComboBoxEdit::WindowProc(msg, wParam, lParam);
    NotifyCommand(notify_kill_focus);
    return r;
  }
  return CMFCToolBarComboBoxEdit::WindowProc(msg, wParam, lParam);
}

namespace {
// The buttons alive now, for the lookup by command.
std::vector<CKeloToolBarComboBoxButton*>& live_buttons() {
  // Local static: it exists before the first button's constructor ends, so it also outlives
  // buttons that are themselves static.
  static std::vector<CKeloToolBarComboBoxButton*> buttons;
  return buttons;
}
}  // namespace

CKeloToolBarComboBoxButton::CKeloToolBarComboBoxButton() { live_buttons().push_back(this); }

CKeloToolBarComboBoxButton::CKeloToolBarComboBoxButton(UINT id, int image) : CMFCToolBarComboBoxButton(id, image) {
  live_buttons().push_back(this);
}

CKeloToolBarComboBoxButton::~CKeloToolBarComboBoxButton() {
  auto& v = live_buttons();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

// A button without a combo box yet is passed over, so of several buttons with the same id the
// oldest one with a combo box is returned.
CKeloToolBarComboBoxButton* CKeloToolBarComboBoxButton::GetByCmd(UINT id) {
  for (CKeloToolBarComboBoxButton* b : live_buttons())
    if (b->m_nID == id && b->GetComboBox()) return b;
  return nullptr;
}

HWND CKeloToolBarComboBoxButton::GetHwnd() {
  CComboBox* box = GetComboBox();
  return box ? box->GetSafeHwnd() : HWND{};
}

void CKeloToolBarComboBoxButton::EnableWindow(bool enable) {
  if (CComboBox* box = GetComboBox()) box->EnableWindow(enable);
  if (CMFCToolBarComboBoxEdit* edit = GetEditCtrl(); edit && edit->GetSafeHwnd()) edit->EnableWindow(enable);
}

bool CKeloToolBarComboBoxButton::IsWindowVisible() {
  CComboBox* box = GetComboBox();
  CMFCToolBarComboBoxEdit* edit = GetEditCtrl();
  return (box && box->IsWindowVisible()) || (edit && edit->GetSafeHwnd() && edit->IsWindowVisible());
}

bool CKeloToolBarComboBoxButton::IsOwnerOf(HWND window) {
  if (!window) return false;
  const HWND box = GetHwnd();
  CMFCToolBarComboBoxEdit* e = GetEditCtrl();
  const HWND edit = e ? e->GetSafeHwnd() : HWND{};
  for (HWND w = window; w; w = GetParent(w))
    if ((box && w == box) || (edit && w == edit)) return true;
  return false;
}

// On failure the unique_ptr frees the edit object; on success the caller takes it over. The edit
// keeps a reference to this button and must not outlive it.
CMFCToolBarComboBoxEdit* CKeloToolBarComboBoxButton::CreateEdit(CWnd* parent, const RECT& rect, DWORD style) {
  auto edit = std::make_unique<CKeloToolBarComboBoxEdit>(*this);
  if (!parent || !edit->CreateEx(0, u"Edit", u"", style, rect, parent->GetSafeHwnd(), static_cast<int>(m_nID)))
    return nullptr;
  return edit.release();
}

CKeloToolbarLabelButton::CKeloToolbarLabelButton(UINT id, const char16_t* text)
    : CMFCToolBarButton(id, -1, text ? std::u16string(text) : std::u16string()) {
  m_bText = true;
  m_bImage = false;
}

void CKeloToolbarLabelButton::OnDraw(canvas& dc, const RECT& rect, bool highlighted) {
  // A label is never greyed.
  const UINT saved = m_nStyle;
  // The disabled bit is cleared only for the base drawing and then restored, so the button's real
  // state does not change.
  m_nStyle &= ~TBBS_DISABLED;
  CMFCToolBarButton::OnDraw(dc, rect, highlighted);
  m_nStyle = saved;
}

}  // namespace Kelo
