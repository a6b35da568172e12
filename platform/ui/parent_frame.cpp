#include "platform/ui/parent_frame.h"

#include <dlfcn.h>
#include <wx/dcclient.h>
#include <wx/textctrl.h>

#include <map>
#include <set>

#include "platform/ui/custom_window.h"
#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"

namespace kwin {

namespace {

// The toolkit's call that takes away an entry's frame, found in the running
// process (the toolkit's library is loaded by the toolkit itself).
void remove_entry_frame(void* widget) {
  using fn = void (*)(void*, int);
  static const fn call = reinterpret_cast<fn>(dlsym(RTLD_DEFAULT, "gtk_entry_set_has_frame"));
  if (call && widget) call(widget, 0);
}

// The framed edits of each parent.
std::map<wxWindow*, std::set<wxWindow*>>& framed() {
  static auto* m = new std::map<wxWindow*, std::set<wxWindow*>>;
  return *m;
}

wxRect ring_of(const wxWindow* edit) { return edit->GetRect().Inflate(1); }

// Without its frame the entry draws no background of its own, and the
// parent's colour would show through: it gets the window colour, the face
// colour while disabled, as the ring around it has.
void set_entry_background(wxWindow* edit) {
  const COLORREF c = GetSysColor(edit->IsThisEnabled() ? COLOR_WINDOW : COLOR_BTNFACE);
  const wxColour colour(GetRValue(c), GetGValue(c), GetBValue(c));
  if (edit->GetBackgroundColour() != colour || !edit->UseBgCol()) edit->SetBackgroundColour(colour);
}

void paint_ring(wxWindow* edit, wxDC& target) {
  if (!edit->IsShown()) return;
  CWnd* object = object_of(handle_of(edit));
  if (!object) return;
  const wxRect r = ring_of(edit);
  window_dc dc(target);
  dc.SetViewportOrg(r.x, r.y);
  RECT outer{0, 0, r.width, r.height};
  dc.IntersectClipRect(outer);
  dc.ExcludeClipRect(RECT{1, 1, r.width - 1, r.height - 1});
  object->WindowProc(WM_NCPAINT, reinterpret_cast<WPARAM>(static_cast<canvas*>(&dc)),
                     reinterpret_cast<LPARAM>(&outer));
}

void forget(wxWindow* parent, wxWindow* edit) {
  auto it = framed().find(parent);
  if (it == framed().end()) return;
  it->second.erase(edit);
}

}  // namespace

bool SetParentPaintedFrame(HWND hwnd) {
  auto* edit = dynamic_cast<wxTextCtrl*>(window_of(hwnd));
  wxWindow* parent = edit ? edit->GetParent() : nullptr;
  if (!edit || !parent || edit->IsMultiLine() || HasParentPaintedFrame(hwnd)) return false;
  remove_entry_frame(static_cast<void*>(edit->GetHandle()));
  set_entry_background(edit);
  const wxRect r = edit->GetRect();
  edit->SetSize(r.x + 1, r.y + 1, std::max(r.width - 2, 1), std::max(r.height - 2, 1));
  const bool first = framed().find(parent) == framed().end();
  framed()[parent].insert(edit);
  edit->Bind(wxEVT_DESTROY, [parent, edit](wxWindowDestroyEvent& e) {
    if (e.GetWindow() == edit) forget(parent, edit);
    e.Skip();
  });
  if (first) {
    parent->Bind(wxEVT_DESTROY, [parent](wxWindowDestroyEvent& e) {
      if (e.GetWindow() == parent) framed().erase(parent);
      e.Skip();
    });
    // Windows of ours paint the rings after their own painting.
    if (!dynamic_cast<custom_window*>(parent))
      parent->Bind(wxEVT_PAINT, [parent](wxPaintEvent& e) {
        {
          wxPaintDC dc(parent);
          PaintChildFrames(parent, dc);
        }
        e.Skip();
      });
  }
  parent->RefreshRect(ring_of(edit), false);
  return true;
}

bool HasParentPaintedFrame(HWND hwnd) {
  wxWindow* edit = window_of(hwnd);
  if (!edit || !edit->GetParent()) return false;
  auto it = framed().find(edit->GetParent());
  return it != framed().end() && it->second.count(edit) > 0;
}

bool RedrawParentPaintedFrame(HWND hwnd) {
  if (!HasParentPaintedFrame(hwnd)) return false;
  wxWindow* edit = window_of(hwnd);
  set_entry_background(edit);
  edit->GetParent()->RefreshRect(ring_of(edit), false);
  return true;
}

void PaintChildFrames(wxWindow* parent, wxDC& dc) {
  auto it = framed().find(parent);
  if (it == framed().end()) return;
  for (wxWindow* edit : it->second) paint_ring(edit, dc);
}

}  // namespace kwin
