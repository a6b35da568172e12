/*
 * Keeps keyboard focus, the default-button look and the enabled state of dialog controls in step.
 * The dialog's stored default id and the look of its buttons are separate things: SetDefaultButton
 * changes both, while SetNextFocus moves only the look. KeloProcessDialogKeys goes by the stored
 * id for Enter. enable_control and enable_controls end in enable_window, which calls SetNextFocus
 * before it disables the focused window.
 */
#include "ui/controls/dialog_keys.h"

#include "platform/ui/window_ops.h"

namespace Kelo {

using namespace kwin;

namespace {

bool is_push_button(UINT code) { return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

// The dialog's default button id, 0 when it has none.
UINT default_id(HWND dialog) {
  const LRESULT r = kwin::SendMessage(dialog, DM_GETDEFID, 0, 0);
  // The high word tells whether there is a default id at all; only then does the low word hold it.
  return HIWORD(static_cast<std::uintptr_t>(r)) == DC_HASDEFID ? LOWORD(static_cast<std::uintptr_t>(r)) : 0;
}

}  // namespace

bool SetDefaultButton(HWND dialog, UINT id) {
  const HWND button = GetDlgItem(dialog, static_cast<int>(id));
  if (!button || !(GetDlgCode(button) & DLGC_BUTTON)) return false;
  if (const UINT old = default_id(dialog)) {
    const HWND current = GetDlgItem(dialog, static_cast<int>(old));
    if (current && (GetDlgCode(current) & DLGC_DEFPUSHBUTTON)) SetButtonStyle(current, BS_PUSHBUTTON, true);
  }
  // The code is asked for again because the step above may have just changed this button: when id
  // already was the default, it lost the look there and regains it here.
  if (GetDlgCode(button) & DLGC_UNDEFPUSHBUTTON) SetButtonStyle(button, BS_DEFPUSHBUTTON, true);
  kwin::SendMessage(dialog, DM_SETDEFID, id, 0);
  return true;
}

void SetNextFocus(HWND from, HWND to, bool previous) {
  const HWND parent = GetParent(from);
  HWND focus;
  // A target that is null, gone or the same as `from` falls through to the tab order.
  if (to && to != from && IsWindow(to)) {
    if (!parent) return;
    focus = to;
  } else {
    if (!parent) {
      kwin::SetFocus(HWND{});
      return;
    }
    focus = GetNextDlgTabItem(parent, from, previous);
    // Getting `from` back means there is no other tab stop, so the focus is cleared rather than
    // left on a window that may be about to be disabled.
    if (focus == from) focus = HWND{};
  }
  kwin::SetFocus(focus);
  // The default look follows the focus: a focused push button shows it,
  // else the dialog's default button does.
  HWND target;
  if (focus && is_push_button(GetDlgCode(focus)))
    target = focus;
  else if (const UINT id = default_id(parent))
    target = GetDlgItem(parent, static_cast<int>(id));
  // Each visible, enabled push button is compared with target, and only those whose look is wrong
  // are restyled. With a null target, the ones showing the default look lose it.
  for (HWND child : GetChildWindows(parent)) {
    if (!IsWindowVisible(child) || !IsWindowEnabled(child)) continue;
    const UINT code = GetDlgCode(child);
    if (!is_push_button(code)) continue;
    const bool is_default = (code & DLGC_DEFPUSHBUTTON) != 0;
    if (child == target && !is_default) SetButtonStyle(child, BS_DEFPUSHBUTTON, true);
    if (child != target && is_default) SetButtonStyle(child, BS_PUSHBUTTON, true);
  }
}

bool enable_window(HWND hwnd, bool enable) {
  // Nothing to change, but the result still reports the earlier state: true when the window was
  // disabled already, false when it was enabled.
  if (IsWindowEnabled(hwnd) == enable) return !enable;
  if (!enable && GetFocus() == hwnd) SetNextFocus(hwnd, HWND{}, false);
  return EnableWindow(hwnd, enable);
}

bool enable_window(CWnd* wnd, bool enable) { return wnd ? enable_window(wnd->GetSafeHwnd(), enable) : false; }

bool enable_control(CWnd* parent, UINT id, bool enable) {
  if (!parent) return false;
  const HWND child = parent->GetDlgItem(static_cast<int>(id));
  return child ? enable_window(child, enable) : false;
}

void enable_controls(CWnd* parent, const UINT* ids, std::size_t count, bool enable) {
  for (std::size_t i = 0; ids && i < count; ++i) enable_control(parent, ids[i], enable);
}

void enable_child_windows(HWND hwnd, bool enable) {
  for (HWND child : GetChildWindows(hwnd)) EnableWindow(child, enable);
}

bool KeloProcessDialogKeys(CWnd* wnd, UINT key) {
  if (key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE) return false;
  // The dialog: up through child dialogs to the first top-level one; a
  // window of another kind on the way means there is none.
  HWND dialog;
  for (HWND p = wnd ? GetParent(wnd->GetSafeHwnd()) : HWND{}; p; p = GetParent(p)) {
    if (!IsDialogWindow(p)) break;
    if (!IsChildWindow(p)) {
      dialog = p;
      break;
    }
  }
  // The key counts as handled even without a dialog, so the calling control does not process it
  // itself.
  if (!dialog) return true;
  switch (key) {
    case VK_TAB: kwin::SendMessage(dialog, WM_NEXTDLGCTL, IsKeyDown(VK_SHIFT) ? 1 : 0, 0); break;
    case VK_RETURN:
      if (const UINT id = default_id(dialog))
        if (const HWND button = GetDlgItem(dialog, static_cast<int>(id)))
          kwin::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), static_cast<LPARAM>(button.value));
      break;
    default:
      if (GetDlgItem(dialog, IDCANCEL))
        kwin::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                          static_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL).value));
      break;
  }
  return true;
}

}  // namespace Kelo
