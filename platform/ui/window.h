#pragma once
// Windows as the UI library's code sees them: a CWnd object with a handle
// that is given once and never reused, a control id, style bits and a
// message procedure; the toolkit window behind it is created and destroyed
// while the object may live on (a dialog object runs modally again with a
// new window). Toolkit events reach the procedure as messages; SendMessage
// calls it at once and returns its result, PostMessage queues the call and
// keeps the order of posts.
#include <cstdint>
#include <string>

#include "platform/ui/kwin_export.h"
#include "platform/ui/win_types.h"

class wxWindow;

namespace kwin {

class CWnd;

// The creation parameters a window class sees before its window is made.
struct CREATESTRUCT {
  DWORD dwExStyle = 0;
  std::u16string lpszClass;
  std::u16string lpszName;
  DWORD style = 0;
  RECT rect;
  HWND hwndParent;
  int id = 0;
};

// The handle of a toolkit window, given on first use; 0 for null.
KWIN_API HWND handle_of(wxWindow* window);
// The live window of a handle; null once it was destroyed.
KWIN_API wxWindow* window_of(HWND hwnd);
// Puts another toolkit window behind a handle (a control replaced by one of
// ours keeps its handle); the old window is forgotten, not destroyed.
KWIN_API bool ReplaceWindow(HWND hwnd, wxWindow* replacement);
// The object whose procedure receives the window's messages; may be null.
KWIN_API CWnd* object_of(HWND hwnd);

KWIN_API LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// False when the window no longer exists.
KWIN_API bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

KWIN_API int GetDlgCtrlID(HWND hwnd);
KWIN_API DWORD GetWindowStyle(HWND hwnd);
KWIN_API DWORD GetWindowExStyle(HWND hwnd);
KWIN_API void SetWindowStyleBits(HWND hwnd, DWORD style, DWORD exStyle);
// The window that has the keyboard focus, in this program.
KWIN_API HWND GetFocus();

class KWIN_API CWnd {
 public:
  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  virtual ~CWnd();

  HWND GetSafeHwnd() const { return m_hWnd; }
  wxWindow* GetWxWindow() const { return window_of(m_hWnd); }
  explicit operator bool() const { return GetWxWindow() != nullptr; }

  // Binds the object to a toolkit window (its messages come here).
  void Attach(wxWindow* window);
  void Detach();
  // Refers to a window without receiving its messages (a view over a
  // dialog's control).
  void UseHandle(HWND hwnd) {
    Detach();
    m_hWnd = hwnd;
  }

  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // Called before a window is made for this object; false stops it.
  virtual bool PreCreateWindow(CREATESTRUCT& cs) {
    (void)cs;
    return true;
  }
  // Called when an existing window (a dialog item) is bound to this object.
  virtual void PreSubclassWindow() {}
  // Makes a window of a registered class or a predefined control class
  // (window_class.h) and binds it; WM_CREATE reaches WindowProc.
  bool CreateEx(DWORD exStyle, const std::u16string& className, const std::u16string& name, DWORD style,
                const RECT& rect, HWND parent, int id);
  // Binds an existing window: its messages come here from now on.
  bool SubclassWindow(HWND hwnd);
  bool SubclassDlgItem(int id, const CWnd& parent) { return SubclassWindow(parent.GetDlgItem(id)); }
  LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return kwin::SendMessage(m_hWnd, msg, wParam, lParam);
  }
  bool PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return kwin::PostMessage(m_hWnd, msg, wParam, lParam);
  }

  int GetDlgCtrlID() const { return kwin::GetDlgCtrlID(m_hWnd); }
  DWORD GetStyle() const { return GetWindowStyle(m_hWnd); }
  DWORD GetExStyle() const { return GetWindowExStyle(m_hWnd); }
  RECT GetClientRect() const;
  RECT GetWindowRect() const;  // screen coordinates
  bool IsWindowVisible() const;
  bool IsWindowEnabled() const;
  void EnableWindow(bool enable);
  std::u16string GetWindowText() const;
  void SetWindowText(const std::u16string& text);
  HWND GetDlgItem(int id) const;

 protected:
  HWND m_hWnd;
};

// Texts cross to and from the toolkit here.
KWIN_API std::u16string GetWindowText(HWND hwnd);
KWIN_API void SetWindowText(HWND hwnd, const std::u16string& text);

}  // namespace kwin
