#pragma once
// The objects code holds over the predefined controls: edits (a toolkit text
// control with a text limit and a selection in UTF-16 units), statics and
// buttons. Typing, pasting, mouse and focus events of such a window reach
// the bound object as messages (WM_CHAR, WM_PASTE, WM_KEYDOWN, WM_MOUSEMOVE,
// WM_MOUSELEAVE, WM_SETFOCUS, WM_KILLFOCUS); for WM_CHAR, WM_PASTE and
// WM_KEYDOWN a non-zero answer consumes the event, zero lets the control
// handle it. Owner-drawn buttons are windows of ours (owner_draw.h).
#include <cstdint>
#include <string>

#include "platform/ui/kwin_export.h"
#include "platform/ui/window.h"

class wxWindow;

namespace kwin {

class canvas;

// Makes the control's events reach its object (done once per window).
KWIN_API void RouteControlEvents(HWND hwnd);

class KWIN_API CEdit : public CWnd {
 public:
  // Selection in UTF-16 units; start may exceed end only as given.
  void GetSel(int& start, int& end) const;
  void SetSel(int start, int end);
  // 0 restores the system maximum.
  void LimitText(int max);
  int GetLimitText() const;
  void ReplaceSel(const std::u16string& text);
  bool IsReadOnlyWindow() const;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void PreSubclassWindow() override;

  static constexpr int default_limit = 0x7FFFFFFE;
};

class KWIN_API CStatic : public CWnd {};

struct DRAWITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = 0;
  UINT itemState = 0;
  HWND hwndItem;
  canvas* hDC = nullptr;
  RECT rcItem;
  std::uintptr_t itemData = 0;
};

class KWIN_API CButton : public CWnd {
 public:
  // Check state of a check box or radio button (the object's own for owner-drawn ones).
  int GetCheck() const { return static_cast<int>(const_cast<CButton*>(this)->SendMessage(0x00F0)); }
  void SetCheck(int check) { SendMessage(0x00F1, static_cast<WPARAM>(check)); }
  UINT GetButtonStyle() const { return GetStyle() & 0xF; }
  virtual void DrawItem(DRAWITEMSTRUCT* dis) { (void)dis; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void PreSubclassWindow() override;
};

}  // namespace kwin

namespace kwin {

// The input method of an edit window: switched off by detaching it (the GTK
// entry then uses the simple context, without conversion), on by attaching
// it again. The state is recorded also where the toolkit has no entry.
KWIN_API void SetInputMethodEnabled(HWND hwnd, bool enabled);
KWIN_API bool IsInputMethodEnabled(HWND hwnd);

}  // namespace kwin
