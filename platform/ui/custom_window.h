#pragma once
// The toolkit window behind a window of a registered class. Its events reach
// the object's procedure as messages; for WM_KEYDOWN, WM_KEYUP and WM_CHAR a
// non-zero answer consumes the key, zero lets the toolkit go on with it
// (dialog navigation). Painting: during WM_PAINT, paint_context gives the
// cairo context of the window's paint.
#include <wx/window.h>

#include "platform/ui/kwin_export.h"
#include "platform/ui/window_class.h"

typedef struct _cairo cairo_t;
class wxPaintDC;
class wxDC;

namespace kwin {

class KWIN_API custom_window : public wxWindow {
 public:
  custom_window(const WNDCLASSW& wc, wxWindow* parent, int id, const RECT& r);
  ~custom_window() override;
  const WNDCLASSW& window_class() const { return m_class; }
  // The paint context while a WM_PAINT is being handled; else null.
  cairo_t* paint_context() const { return m_paintContext; }
  wxDC* paint_dc() const { return m_paintDC; }
  // Windows of ours keep a caption (buttons draw it).
  void SetLabel(const wxString& label) override { m_label = label; }
  wxString GetLabel() const override { return m_label; }
  // Asks for one WM_MOUSELEAVE when the mouse next leaves the window.
  void track_leave() { m_trackLeave = true; }
  bool AcceptsFocus() const override;

 private:
  LRESULT send(UINT msg, WPARAM w, LPARAM l);
  void on_paint(wxPaintEvent& e);
  void on_mouse(wxMouseEvent& e);
  void on_key(wxKeyEvent& e, UINT msg);
  void on_char(wxKeyEvent& e);

  WNDCLASSW m_class;
  cairo_t* m_paintContext = nullptr;
  wxDC* m_paintDC = nullptr;
  wxString m_label;
  bool m_trackLeave = false;
};

// The toolkit's paint context of the window while it handles WM_PAINT; else null.
KWIN_API wxDC* paint_dc(HWND hwnd);
// The toolkit's cursor of a system cursor handle; null for other handles.
KWIN_API const wxCursor* SystemToolkitCursor(HCURSOR cursor);

}  // namespace kwin
