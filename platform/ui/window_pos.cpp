#include "platform/ui/window_pos.h"

#include <cairo.h>
#include <dlfcn.h>
#include <wx/app.h>
#include <wx/popupwin.h>

#include "platform/ui/font_roles.h"
#include "platform/ui/parent_frame.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window.h"

namespace kwin {

namespace {

// The toolkit's input-shape call, found in the running process (the
// toolkit's library is loaded by the toolkit itself).
void set_input_shape(void* widget, cairo_region_t* region) {
  using fn = void (*)(void*, cairo_region_t*);
  static const fn call = reinterpret_cast<fn>(dlsym(RTLD_DEFAULT, "gtk_widget_input_shape_combine_region"));
  if (call && widget) call(widget, region);
}

// The popup around one window of ours; it goes when that window goes.
class popup_host : public wxPopupWindow {
 public:
  explicit popup_host(wxWindow* owner) : wxPopupWindow(owner, wxBORDER_NONE) {}

  void adopt(wxWindow* content) {
    content->Bind(wxEVT_DESTROY, [this, content](wxWindowDestroyEvent& e) {
      if (e.GetWindow() == content && !IsBeingDeleted()) {
        Hide();
        wxTheApp->ScheduleForDestruction(this);
      }
      e.Skip();
    });
  }

  void set_transparent(bool transparent) {
    m_transparent = transparent;
    apply_shape();
  }

  bool Show(bool show = true) override {
    const bool changed = wxPopupWindow::Show(show);
    if (show) apply_shape();
    return changed;
  }

 private:
  void apply_shape() {
    void* widget = static_cast<void*>(GetHandle());
    if (!widget) return;
    if (m_transparent) {
      cairo_region_t* empty = cairo_region_create();
      set_input_shape(widget, empty);
      cairo_region_destroy(empty);
    } else {
      set_input_shape(widget, nullptr);
    }
  }

  bool m_transparent = false;
};

// The toolkit's drawable of a widget, and its restacking call.
void* gdk_window_of(wxWindow* w) {
  using fn = void* (*)(void*);
  static const fn call = reinterpret_cast<fn>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  void* widget = w ? static_cast<void*>(w->GetHandle()) : nullptr;
  return call && widget ? call(widget) : nullptr;
}

popup_host* host_of(wxWindow* w) { return w ? dynamic_cast<popup_host*>(w->GetParent()) : nullptr; }

}  // namespace

wxWindow* CreatePopupHost(wxWindow* owner, const RECT& rect) {
  if (!owner) return nullptr;
  wxWindow* top = wxGetTopLevelParent(owner);
  auto* host = new popup_host(top ? top : owner);
  host->SetSize(rect.left, rect.top, std::max(rect.width(), 1), std::max(rect.height(), 1));
  return host;
}

bool in_closed_window(const wxWindow* window) {
  if (!window) return false;
  if (window->IsBeingDeleted()) return true;
  wxWindow* top = wxGetTopLevelParent(const_cast<wxWindow*>(window));
  return top && wxTheApp && wxTheApp->IsScheduledForDestruction(top);
}

// Called by the window classes once the content window exists.
void AdoptPopupContent(wxWindow* host, wxWindow* content) {
  if (auto* h = dynamic_cast<popup_host*>(host)) h->adopt(content);
}

namespace {

// A window the window manager manages sits inside a frame of its own, which
// is what a window the manager does not see (a popup) must be stacked
// against: asked through the toolkit, the manager would stack its frames
// among themselves and leave the popup above them all. True when the X
// server took it (false off X or when the windows are not there).
bool place_below_frame(void* lower, void* upper) {
  using xid_fn = unsigned long (*)(void*);
  using display_fn = void* (*)(void*);
  using query_fn = int (*)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned*);
  using free_fn = int (*)(void*);
  struct changes {
    int x, y, width, height, border_width;
    unsigned long sibling;
    int stack_mode;
  };
  using configure_fn = int (*)(void*, unsigned long, unsigned, changes*);
  using flush_fn = int (*)(void*);
  static const auto xid = reinterpret_cast<xid_fn>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
  static const auto window_display = reinterpret_cast<display_fn>(dlsym(RTLD_DEFAULT, "gdk_window_get_display"));
  static const auto xdisplay = reinterpret_cast<display_fn>(dlsym(RTLD_DEFAULT, "gdk_x11_display_get_xdisplay"));
  static const auto query = reinterpret_cast<query_fn>(dlsym(RTLD_DEFAULT, "XQueryTree"));
  static const auto xfree = reinterpret_cast<free_fn>(dlsym(RTLD_DEFAULT, "XFree"));
  static const auto configure = reinterpret_cast<configure_fn>(dlsym(RTLD_DEFAULT, "XConfigureWindow"));
  static const auto flush = reinterpret_cast<flush_fn>(dlsym(RTLD_DEFAULT, "XFlush"));
  using trap_fn = void (*)(void*);
  static const auto trap = reinterpret_cast<trap_fn>(dlsym(RTLD_DEFAULT, "gdk_x11_display_error_trap_push"));
  static const auto untrap = reinterpret_cast<trap_fn>(dlsym(RTLD_DEFAULT, "gdk_x11_display_error_trap_pop_ignored"));
  using type_fn = unsigned long (*)();
  using instance_fn = int (*)(void*, unsigned long);
  static const auto x11_window_type = reinterpret_cast<type_fn>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_type"));
  static const auto is_a = reinterpret_cast<instance_fn>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
  if (!xid || !window_display || !xdisplay || !query || !xfree || !configure || !flush || !trap || !untrap ||
      !x11_window_type || !is_a)
    return false;
  if (!is_a(lower, x11_window_type()) || !is_a(upper, x11_window_type())) return false;
  void* gdk_display = window_display(upper);
  void* display = xdisplay(gdk_display);
  const unsigned long below = xid(lower);
  // The upper window's ancestor that is a child of the root: its frame, or
  // itself when nothing manages it.
  unsigned long frame = xid(upper);
  for (;;) {
    unsigned long root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!query(display, frame, &root, &parent, &children, &count)) return false;
    if (children) xfree(children);
    if (parent == root || parent == 0) break;
    frame = parent;
  }
  if (!display || !below || !frame || frame == below) return false;
  changes c{};
  c.sibling = frame;
  c.stack_mode = 1;  // Below
  // A window gone meanwhile is no reason to end the program.
  trap(gdk_display);
  configure(display, below, (1u << 5) | (1u << 6), &c);  // CWSibling | CWStackMode
  flush(display);
  untrap(gdk_display);
  return true;
}

}  // namespace

bool PlaceBehind(wxWindow* window, wxWindow* above) {
  using fn = void (*)(void*, void*, int);
  static const fn restack = reinterpret_cast<fn>(dlsym(RTLD_DEFAULT, "gdk_window_restack"));
  wxWindow* lower = window ? wxGetTopLevelParent(window) : nullptr;
  wxWindow* upper = above ? wxGetTopLevelParent(above) : nullptr;
  if (!lower || !upper || !lower->IsShown() || !upper->IsShown()) return false;
  void* a = gdk_window_of(lower);
  void* b = gdk_window_of(upper);
  if (!a || !b) return false;
  // A popup (no frame of the manager's) goes straight below the other's frame.
  if (dynamic_cast<wxPopupWindow*>(lower) && place_below_frame(a, b)) return true;
  if (!restack) return false;
  restack(a, b, 0);
  return true;
}

bool IsPopupWindow(HWND hwnd) { return host_of(window_of(hwnd)) != nullptr; }

bool SetPopupMouseTransparent(HWND hwnd, bool transparent) {
  popup_host* host = host_of(window_of(hwnd));
  if (!host) return false;
  host->set_transparent(transparent);
  return true;
}

bool SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
  wxWindow* w = window_of(hwnd);
  if (!w) return false;
  popup_host* host = host_of(w);
  wxWindow* frame = host ? static_cast<wxWindow*>(host) : w;
  if (!(flags & SWP_NOMOVE)) frame->Move(x, y);
  if (!(flags & SWP_NOSIZE)) {
    frame->SetSize(std::max(cx, 0), std::max(cy, 0));
    if (host) w->SetSize(0, 0, std::max(cx, 0), std::max(cy, 0));
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  if (flags & SWP_FRAMECHANGED) {
    // A frame painted by the parent is repainted there.
    if (!RedrawParentPaintedFrame(hwnd))
      if (CWnd* object = object_of(hwnd)) object->WindowProc(0x0085 /* WM_NCPAINT */, 1, 0);
  }
  return true;
}

bool MoveWindow(HWND hwnd, const RECT& r, bool) {
  return SetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.width(), r.height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

own_procedure::~own_procedure() = default;

wxFont wx_font_of(const LOGFONTW& font) {
  // Points at the screen's resolution, as GetWindowLogFont reads them back.
  wxFontInfo info(static_cast<double>(font_em_pixels(font)) * 72.0 / ScreenDpi());
  info.FaceName(wxString::FromUTF8(resolve_face(std::u16string(font.lfFaceName))));
  if (font.lfWeight >= 600) info.Bold();
  if (font.lfItalic) info.Italic();
  return wxFont(info);
}

bool FreeFromModalGrab(wxWindow* popup) {
  using new_fn = void* (*)();
  using add_fn = void (*)(void*, void*);
  using unref_fn = void (*)(void*);
  static const auto make = reinterpret_cast<new_fn>(dlsym(RTLD_DEFAULT, "gtk_window_group_new"));
  static const auto add = reinterpret_cast<add_fn>(dlsym(RTLD_DEFAULT, "gtk_window_group_add_window"));
  static const auto unref = reinterpret_cast<unref_fn>(dlsym(RTLD_DEFAULT, "g_object_unref"));
  void* widget = popup ? popup->GetHandle() : nullptr;
  if (!widget || !make || !add || !unref) return false;
  // A group of its own: the dialog's grab covers only its own group. The
  // window keeps the group alive.
  void* group = make();
  add(group, widget);
  unref(group);
  return true;
}

bool SetWindowLogFont(HWND hwnd, const LOGFONTW& font) {
  wxWindow* w = window_of(hwnd);
  if (!w) return false;
  w->SetFont(wx_font_of(font));
  return true;
}

bool ShowWindow(HWND hwnd, int command) {
  wxWindow* w = window_of(hwnd);
  if (!w) return false;
  popup_host* host = host_of(w);
  const bool was = w->IsShown() && (!host || host->IsShown());
  const bool show = command != SW_HIDE;
  w->Show(show);
  if (host) host->Show(show);
  return was;
}

}  // namespace kwin
