#pragma once
// Window classes registered by name for a module instance, and the windows
// made of them: a toolkit window of our own whose events reach its object's
// procedure as messages (paint, size, mouse, keys, focus, capture, enable,
// cursor), with the class's cursor and background. The instance is that of
// the current module state: the program's unless a caller switches it for
// the time of a call.
#include <string>

#include "platform/ui/cursor.h"
#include "platform/ui/kwin_export.h"
#include "platform/ui/window.h"

class wxWindow;
class wxCursor;
typedef struct _cairo cairo_t;

namespace kwin {

constexpr UINT CS_VREDRAW = 0x1, CS_HREDRAW = 0x2, CS_DBLCLKS = 0x8, CS_GLOBALCLASS = 0x4000;

// The system cursors by resource number.
constexpr unsigned IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515, IDC_UPARROW = 32516,
                   IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643, IDC_SIZEWE = 32644, IDC_SIZENS = 32645,
                   IDC_SIZEALL = 32646, IDC_NO = 32648, IDC_HAND = 32649;
// Null for a number that is no system cursor.
KWIN_API HCURSOR LoadSystemCursor(unsigned id);

struct WNDCLASSW {
  UINT style = 0;
  int cbClsExtra = 0, cbWndExtra = 0;
  const void* hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  const void* hbrBackground = nullptr;  // a CBrush's handle, or null
  COLORREF background = 0;              // its colour
  std::u16string lpszMenuName;
  std::u16string lpszClassName;
};

// The instance of the current module state.
KWIN_API const void* AfxGetInstanceHandle();
// Makes another instance current until the scope ends (also on a throw).
class KWIN_API module_state_scope {
 public:
  explicit module_state_scope(const void* instance);
  ~module_state_scope();
  module_state_scope(const module_state_scope&) = delete;
  module_state_scope& operator=(const module_state_scope&) = delete;

 private:
  const void* m_previous;
};

// False when the instance has no class of that name.
KWIN_API bool GetClassInfo(const void* instance, const std::u16string& name, WNDCLASSW& out);
// False for an empty name or a name the instance has already.
KWIN_API bool AfxRegisterClass(const WNDCLASSW& wc);
KWIN_API bool UnregisterClass(const std::u16string& name, const void* instance);
// Whether any instance has the class (windows of a class are found by name).
KWIN_API bool IsRegisteredClass(const std::u16string& name);

// Makes a window of a registered class, a child of parent; null when the
// class is unknown. The object, when given, receives its messages from the
// start (WM_CREATE included: -1 destroys the window and answers null).
KWIN_API HWND CreateCustomWindow(CWnd* object, const std::u16string& className, DWORD style, DWORD exStyle,
                                 const RECT& rect, HWND parent, int id);
KWIN_API wxWindow* CreateCustomWindow(const std::u16string& className, wxWindow* parent, int id, const RECT& rect,
                                      DWORD style);
// The class name of a window of ours; empty for other windows.
KWIN_API std::u16string GetClassName(HWND hwnd);

// Mouse capture: one window at a time, in this program.
KWIN_API HWND SetCapture(HWND hwnd);
KWIN_API bool ReleaseCapture();
KWIN_API HWND GetCapture();

// Invalidation and immediate painting of any window.
KWIN_API void InvalidateRect(HWND hwnd, const RECT* rect, bool erase);
KWIN_API void UpdateWindow(HWND hwnd);
// The window under a screen point, the deepest of this program's.
KWIN_API HWND WindowFromPoint(POINT screen);
KWIN_API POINT GetCursorPos();
// Queues a press of the left button at the screen point, as if the user
// pressed there without moving: once the current event is done, the window
// then under the point receives it (keys and buttons as they are then).
KWIN_API void QueueLeftButtonDown(POINT screen);

// Messages of our windows (classic values).
constexpr UINT WM_CREATE = 0x0001, WM_PAINT = 0x000F, WM_ERASEBKGND = 0x0014, WM_SETCURSOR = 0x0020,
               WM_MOUSEACTIVATE = 0x0021, WM_SETFONT = 0x0030, WM_STYLECHANGING = 0x007C,
               WM_CANCELMODE = 0x001F, WM_SYSKEYDOWN = 0x0104, WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115,
               WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
               WM_RBUTTONDBLCLK = 0x0206, WM_MOUSEWHEEL = 0x020A, WM_ENTERMENULOOP = 0x0211,
               WM_EXITMENULOOP = 0x0212, WM_CAPTURECHANGED = 0x0215, WM_MOUSELEAVE = 0x02A3, WM_PASTE = 0x0302,
               WM_CTLCOLOREDIT = 0x0133, WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT BM_GETSTATE = 0x00F2, BM_SETSTATE = 0x00F3, BM_CLICK = 0x00F5;
constexpr int MA_ACTIVATE = 1, MA_NOACTIVATE = 3;
constexpr int HTCLIENT = 1;
constexpr UINT GWL_STYLE = static_cast<UINT>(-16);
// WM_STYLECHANGING's record.
struct STYLESTRUCT {
  DWORD styleOld = 0;
  DWORD styleNew = 0;
};
constexpr UINT BS_OWNERDRAW = 0xB;
constexpr UINT ODT_BUTTON = 4, ODA_DRAWENTIRE = 1, ODS_SELECTED = 0x1, ODS_DISABLED = 0x4, ODS_FOCUS = 0x10;
constexpr UINT EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_SCROLLCARET = 0x00B7, EM_GETLIMITTEXT = 0x00D5;
constexpr UINT VK_SPACE = 0x20;

// The key flags of a mouse message from the buttons and keys held now.
KWIN_API UINT MouseKeyFlags();

// The cairo context of the window's paint; null outside WM_PAINT.
KWIN_API cairo_t* paint_context(HWND hwnd);
// TrackMouseEvent with TME_LEAVE.
KWIN_API bool TrackMouseLeave(HWND hwnd);
// The virtual key of a toolkit key code (0 when there is none).
KWIN_API UINT VirtualKey(int keyCode);
// What a window does with a message its object leaves to the system.
KWIN_API LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace kwin
