/*
 * Carries the classic tree-view interface (messages, item handles, state bits, image lists) on
 * wxWidgets' generic tree. Toolkit input arrives in tree_window, which sends it as messages
 * through the attached object's WindowProc; the toolkit then acts on it too if the message got as
 * far as DefWindowProc, which calls want_default. CTreeCtrl's methods look the tree_window up by
 * handle and work on its items, an HTREEITEM being the toolkit's own item pointer. What the
 * toolkit cannot hold for an item sits in its item_data. A floating drag picture is kept in one
 * global state from ImageList_BeginDrag to ImageList_EndDrag.
 */
#include "platform/ui/tree_ctrl.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/popupwin.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>

#include <cstdlib>
#include <vector>

#include "platform/ui/cursor.h"
#include "platform/ui/custom_window.h"
#include "platform/ui/dc.h"
#include "platform/ui/font_roles.h"
#include "platform/ui/window_pos.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/wx_text.h"

namespace kwin {

namespace {

using kwin::to_wx;

using kwin::from_wx;

// The buttons are those the toolkit reports as down during the event; on_mouse then adds or takes
// away the button the event itself is about.
UINT key_flags(const wxMouseEvent& e) {
  UINT f = 0;
  if (e.LeftIsDown()) f |= MK_LBUTTON;
  if (e.RightIsDown()) f |= MK_RBUTTON;
  if (e.ShiftDown()) f |= MK_SHIFT;
  if (e.ControlDown()) f |= MK_CONTROL;
  return f;
}

// What the tree keeps per item beside the toolkit's own fields.
struct item_data : wxTreeItemData {
  // The caller's own value, handed back by GetItemData and in the notices.
  LPARAM param = 0;
  UINT state_image = 0;  // 0: none
  UINT overlay = 0;
  bool drop = false;  // drop-highlighted
  // The toolkit measures an item's text whenever its state picture is set,
  // so pictures of items inside collapsed parents wait for the expansion.
  bool state_pending = false;
};

// The toolkit tree has a single root while the classic one has several top-level items, so the
// root is hidden and its children play that part. Lines work the other way round in the toolkit:
// they are drawn unless wxTR_NO_LINES is given, so the missing TVS_HASLINES is what sets a bit.
// ModifyStyle uses this mapping again for later changes.
long toolkit_style(DWORD style) {
  long s = wxTR_HIDE_ROOT | wxTR_SINGLE | wxWANTS_CHARS;
  s |= (style & TVS_HASBUTTONS) ? wxTR_HAS_BUTTONS : wxTR_NO_BUTTONS;
  if (!(style & TVS_HASLINES)) s |= wxTR_NO_LINES;
  if (style & TVS_LINESATROOT) s |= wxTR_LINES_AT_ROOT;
  if (style & TVS_FULLROWSELECT) s |= wxTR_FULL_ROW_HIGHLIGHT;
  if (style & TVS_EDITLABELS) s |= wxTR_EDIT_LABELS;
  s |= (style & WS_BORDER) ? wxBORDER_SIMPLE : wxBORDER_NONE;
  return s;
}

std::unique_ptr<wxImageList> toolkit_copy(const CImageList* list);
class tree_window;
void show_pending_state_images(tree_window* t, const wxTreeItemId& parent);

// The toolkit's generic tree, its input sent as messages to its object first.
class tree_window : public wxTreeCtrl {
 public:
  // Handlers bound here run before the toolkit tree's own event table, so an event that is not
  // skipped does not reach the toolkit's handling. That is how an object's WindowProc can swallow
  // input. Negative sizes in the rectangle count as 0.
  tree_window(wxWindow* parent, int id, const RECT& r, DWORD style)
      : wxTreeCtrl(parent, id, wxPoint(r.left, r.top), wxSize(std::max(r.width(), 0), std::max(r.height(), 0)),
                   toolkit_style(style)) {
    // The hidden root stands for TVI_ROOT. It is made without item_data, which is one reason why
    // GetItemData results are tested for null.
    m_root = AddRoot(wxString());
    auto mouse = [this](wxMouseEvent& e) { on_mouse(e); };
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
                      wxEVT_MOTION, wxEVT_MOUSEWHEEL})
      Bind(type, mouse);
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
      // A key with no virtual-key code cannot be put in a message and goes straight to the
      // toolkit.
      const UINT vk = VirtualKey(e.GetKeyCode());
      if (!vk || dispatch(WM_KEYDOWN, vk, 1)) e.Skip();
    });
    Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) {
      const UINT vk = VirtualKey(e.GetKeyCode());
      if (!vk || dispatch(WM_KEYUP, vk, 1)) e.Skip();
    });
    Bind(wxEVT_CHAR, [this](wxKeyEvent& e) {
      const wxChar c = e.GetUnicodeKey();
      if (c == WXK_NONE || dispatch(WM_CHAR, static_cast<WPARAM>(c), 1)) e.Skip();
    });
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) {
      // Already in screen coordinates, as WM_CONTEXTMENU wants them, unlike the client coordinates
      // of the button messages in on_mouse.
      const wxPoint p = e.GetPosition();
      if (dispatch(WM_CONTEXTMENU, handle_of(this).value, point_param(p.x, p.y))) e.Skip();
    });
    Bind(wxEVT_TREE_BEGIN_DRAG, [this](wxTreeEvent& e) {
      // This notice goes to the tree's own object as OCM_NOTIFY, not to the parent window. What
      // dispatch returns does not matter here, since the event is vetoed either way.
      NMTREEVIEW nm;
      nm.hdr.hwndFrom = handle_of(this);
      nm.hdr.idFrom = static_cast<std::uintptr_t>(GetId());
      nm.hdr.code = TVN_BEGINDRAG;
      nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM;
      nm.itemNew.hItem = static_cast<HTREEITEM>(e.GetItem().GetID());
      if (auto* d = static_cast<item_data*>(GetItemData(e.GetItem()))) nm.itemNew.lParam = d->param;
      nm.ptDrag = {e.GetPoint().x, e.GetPoint().y};
      // The toolkit's own dragging stays off: the object runs the drag.
      e.Veto();
      dispatch(OCM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
    });
    Bind(wxEVT_TREE_ITEM_EXPANDING, [this](wxTreeEvent& e) {
      // Must happen before the event is skipped: the toolkit lays out the children when it expands
      // the item, and their state pictures take up room.
      show_pending_state_images(this, e.GetItem());
      e.Skip();
    });
    Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) {
      NMTREEVIEW nm;
      nm.itemOld.mask = nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM;
      nm.itemOld.hItem = static_cast<HTREEITEM>(e.GetOldItem().GetID());
      nm.itemNew.hItem = static_cast<HTREEITEM>(e.GetItem().GetID());
      // There may be no old item, as with the first selection; its handle and lParam then go out
      // empty.
      if (e.GetOldItem().IsOk())
        if (auto* d = static_cast<item_data*>(GetItemData(e.GetOldItem()))) nm.itemOld.lParam = d->param;
      if (e.GetItem().IsOk())
        if (auto* d = static_cast<item_data*>(GetItemData(e.GetItem()))) nm.itemNew.lParam = d->param;
      notify_parent(nm.hdr, TVN_SELCHANGED);
    });
    Bind(wxEVT_TREE_ITEM_GETTOOLTIP, [this](wxTreeEvent& e) {
      if (kwin::GetWindowStyle(handle_of(this)) & TVS_NOTOOLTIPS) return e.Veto();
      // SendMessage returns after the parent has handled the notice, so a tip the parent wrote
      // into nm.text can be read right after the call.
      NMTVGETINFOTIP nm;
      nm.hItem = static_cast<HTREEITEM>(e.GetItem().GetID());
      if (auto* d = static_cast<item_data*>(GetItemData(e.GetItem()))) nm.lParam = d->param;
      notify_parent(nm.hdr, TVN_GETINFOTIP);
      if (nm.text.empty())
        e.Veto();  // takes away the tip of the item before
      else
        e.SetToolTip(to_wx(nm.text));
    });
    // wxWidgets expects a window that captures the mouse to handle this event. The classic capture
    // is given up as well, but not when another window holds it by now.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
      if (kwin::GetCapture() == handle_of(this)) kwin::ReleaseCapture();
    });
    Bind(wxEVT_PAINT, [this](wxPaintEvent& e) { on_paint(e); });
  }

  ~tree_window() override {
    // wxWidgets does not allow a window to be destroyed while it still holds the mouse capture.
    if (HasCapture()) ReleaseMouse();
  }

  wxTreeItemId root() const { return m_root; }
  // The next sibling of an item. The toolkit finds it by searching the
  // parent's children, so a walk over many children would take time growing
  // with their square; the walk's place among the parent's children is kept
  // instead, and checked to still hold the item before it is used.
  wxTreeItemId next_sibling(const wxTreeItemId& item) const {
    // With children A, B, C: asked for A, the search from the first child finds it, returns B and
    // keeps the cookie standing before B. Asked for B, one GetNextChild from that cookie gives B
    // again, which proves the place, and the next gives C. A whole walk thus takes steps in
    // proportion to the number of children.
    const wxTreeItemId parent = GetItemParent(item);
    if (!parent.IsOk()) return wxTreeItemId();
    wxTreeItemIdValue cookie = m_walk.before;
    wxTreeItemId at;
    // The kept place is only looked at under the item's own parent, which
    // exists while the item does.
    if (item == m_walk.item && parent == m_walk.parent) at = GetNextChild(parent, cookie);
    // Reached with no kept place, or when children were added or removed since and the cookie now
    // yields another item: the search starts again at the first child.
    if (at != item)
      for (at = GetFirstChild(parent, cookie); at.IsOk() && at != item;) at = GetNextChild(parent, cookie);
    if (!at.IsOk()) return wxTreeItemId();
    // The cookie now stands just past the item, that is just before its next sibling, which is
    // what the next call needs. After the last child the place is cleared.
    const wxTreeItemIdValue before = cookie;
    const wxTreeItemId next = GetNextChild(parent, cookie);
    m_walk = next.IsOk() ? sibling_walk{parent, next, before} : sibling_walk{};
    return next;
  }
  // The next item shown when scrolled into view: down into expanded items,
  // else the next sibling of the item or of its nearest ancestor.
  wxTreeItemId next_shown(const wxTreeItemId& item) const {
    wxTreeItemIdValue cookie;
    // The hidden root counts as expanded, so a walk that starts from it begins with the first
    // top-level item.
    if (item == m_root || (IsExpanded(item) && ItemHasChildren(item))) {
      const wxTreeItemId child = GetFirstChild(item, cookie);
      if (child.IsOk()) return child;
    }
    for (wxTreeItemId up = item; up.IsOk() && up != m_root; up = GetItemParent(up)) {
      const wxTreeItemId next = next_sibling(up);
      if (next.IsOk()) return next;
    }
    return wxTreeItemId();
  }
  // The reverse of next_shown. If A is expanded with children a1 and a2 and B follows A, the item
  // before B is a2, found by going down the last children of A. A first child gives its parent,
  // but a first top-level item gives nothing, since the root is hidden.
  wxTreeItemId prev_shown(const wxTreeItemId& item) const {
    if (item == m_root) return wxTreeItemId();
    wxTreeItemId prev = GetPrevSibling(item);
    if (!prev.IsOk()) {
      const wxTreeItemId parent = GetItemParent(item);
      return parent == m_root ? wxTreeItemId() : parent;
    }
    while (IsExpanded(prev) && ItemHasChildren(prev)) prev = GetLastChild(prev);
    return prev;
  }
  // An item cut by the top edge counts as shown: with y at -5 and height 20 its lower edge is at
  // 15, so it is taken; at y -20 it ends at 0 and is passed over. The walk starts at the top of
  // the tree, so it costs more the further down the tree is scrolled.
  wxTreeItemId first_shown() const {
    for (wxTreeItemId i = next_shown(m_root); i.IsOk(); i = next_shown(i)) {
      wxRect r;
      if (GetBoundingRect(i, r) && r.y + r.height > 0) return i;
    }
    return wxTreeItemId();
  }
  // The handle is turned back into a pointer without a check, so callers must not pass the handle
  // of a deleted item.
  wxTreeItemId id_of(HTREEITEM h) const { return h == TVI_ROOT ? m_root : wxTreeItemId(static_cast<void*>(h)); }
  DWORD& extended_style() { return m_extended; }
  // The host's lists, copied for the toolkit now and whenever their count changes.
  void set_lists(const CImageList* normal, const CImageList* state) {
    // Kept as plain pointers and read again at each paint, so the host must keep its lists alive
    // until it sets others.
    m_normalList = normal;
    m_stateList = state;
    sync_lists(true);
  }
  void sync_lists(bool force) {
    // A count of -1 stands for no list, which differs from an empty list with count 0. Only counts
    // are compared, so a picture replaced while the count stays the same shows after the next
    // set_lists.
    const int n = m_normalList ? m_normalList->GetImageCount() : -1;
    const int s = m_stateList ? m_stateList->GetImageCount() : -1;
    if (force || n != m_normalCount) {
      m_normalCopy = toolkit_copy(m_normalList);
      SetImageList(m_normalCopy.get());
      m_normalCount = n;
    }
    if (force || s != m_stateCount) {
      m_stateCopy = toolkit_copy(m_stateList);
      SetStateImageList(m_stateCopy.get());
      m_stateCount = s;
      // An index the old list did not hold may now be valid, or the reverse, so the state pictures
      // are decided anew.
      refresh_state_images();
    }
  }
  void refresh_state_images();
  const CImageList* state_list() const { return m_stateList; }
  // Called by CTreeCtrl::DefWindowProc while dispatch waits for the object's WindowProc to return.
  void want_default() { m_wantDefault = true; }
  // 1 while WM_SETREDRAW has turned drawing off, else 0; it keeps Freeze and Thaw paired.
  int frozen = 0;

  // Sends a notification of this tree to its parent window; its answer.
  LRESULT notify_parent(NMHDR& h, UINT code) {
    // Fills in the sender fields itself, so callers set just their own. The call is synchronous,
    // and without a parent the answer is 0, which callers take as not handled.
    h.hwndFrom = handle_of(this);
    h.idFrom = static_cast<std::uintptr_t>(GetId());
    h.code = code;
    wxWindow* parent = GetParent();
    return parent ? kwin::SendMessage(handle_of(parent), WM_NOTIFY, static_cast<WPARAM>(GetId()),
                                      reinterpret_cast<LPARAM>(&h))
                  : 0;
  }

  // True when the object asked for the toolkit's handling.
  bool dispatch(UINT msg, WPARAM w, LPARAM l) {
    CWnd* object = object_of(handle_of(this));
    // With no object attached the toolkit works on its own.
    if (!object) return true;
    // WindowProc may cause another event, and so a nested dispatch. Saving and restoring the flag
    // keeps the inner answer from being taken for the outer one. The message's own result is not
    // used.
    const bool saved = m_wantDefault;
    m_wantDefault = false;
    object->WindowProc(msg, w, l);
    const bool go = m_wantDefault;
    m_wantDefault = saved;
    return go;
  }

 private:
  void on_mouse(wxMouseEvent& e) {
    // Presses carry their own button in the flags and releases do not, whatever state the toolkit
    // reports at that moment. The event goes on to the toolkit if go is still true at the end.
    const wxEventType t = e.GetEventType();
    const LPARAM at = point_param(e.GetX(), e.GetY());
    const WPARAM flags = key_flags(e);
    bool go = true;
    if (t == wxEVT_LEFT_DOWN)
      go = dispatch(WM_LBUTTONDOWN, flags | MK_LBUTTON, at);
    else if (t == wxEVT_LEFT_DCLICK) {
      go = dispatch(WM_LBUTTONDBLCLK, flags | MK_LBUTTON, at);
      NMHDR h;
      // A non-zero answer keeps the toolkit from expanding the item.
      if (notify_parent(h, NM_DBLCLK) != 0) go = false;
    }
    else if (t == wxEVT_LEFT_UP)
      go = dispatch(WM_LBUTTONUP, flags & ~MK_LBUTTON, at);
    else if (t == wxEVT_RIGHT_DOWN)
      go = dispatch(WM_RBUTTONDOWN, flags | MK_RBUTTON, at);
    else if (t == wxEVT_RIGHT_UP) {
      go = dispatch(WM_RBUTTONUP, flags & ~MK_RBUTTON, at);
      NMHDR h;
      // A non-zero answer: the parent handled it, no context menu follows.
      if (notify_parent(h, NM_RCLICK) != 0) go = false;
    }
    else if (t == wxEVT_MOTION)
      go = dispatch(WM_MOUSEMOVE, flags, at);
    else if (t == wxEVT_MOUSEWHEEL) {
      // Scaled to the classic 120 per notch: a device that reports 30 with a notch size of 30
      // gives 30 * 120 / 30 = 120. The max keeps a notch size of 0 from dividing by zero.
      const int delta = e.GetWheelRotation() * 120 / std::max(e.GetWheelDelta(), 1);
      const wxPoint s = ClientToScreen(e.GetPosition());
      // The turn travels as 16 bits in the high word, and DefWindowProc reads it back as a signed
      // value, so -120 survives. Wheel messages carry screen coordinates, hence the conversion
      // above.
      dispatch(WM_MOUSEWHEEL, MAKEWPARAM(flags, static_cast<unsigned>(delta) & 0xFFFF), point_param(s.x, s.y));
      go = false;  // the default wheel handling scrolls at once
    }
    if (go) e.Skip();
  }

  // Each shown item hears of its paint before the toolkit paints it, as the
  // classic tree asks before drawing an item, so that an image set then
  // (the shape tree sets its icons so) is the one painted and the text
  // stands where that image leaves it; items that asked are drawn over
  // once the toolkit is done.
  void on_paint(wxPaintEvent& e) {
    // Brought up to date before painting, so that pictures the host has added to its lists since
    // the last paint can be drawn.
    sync_lists(false);
    CWnd* object = object_of(handle_of(this));
    NMTVCUSTOMDRAW nm;
    nm.hdr.hwndFrom = handle_of(this);
    nm.hdr.idFrom = static_cast<std::uintptr_t>(GetId());
    nm.hdr.code = NM_CUSTOMDRAW;
    nm.dwDrawStage = CDDS_PREPAINT;
    const LRESULT answer = object ? object->WindowProc(OCM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm)) : 0;
    // Without a request for item notices the toolkit's plain painting is enough, and the walk over
    // the shown items is saved.
    if (!(answer & CDRF_NOTIFYITEMDRAW) || !object) return wxTreeCtrl::OnPaint(e);
    // Items added since the last layout have no place until the toolkit
    // lays them out, which it would only do while painting.
    if (m_dirty) CalculatePositions();
    // The notice's fields for one item at its place.
    const auto describe = [&](const wxTreeItemId& item, const wxRect& r, DWORD stage) {
      nm.dwDrawStage = stage;
      nm.dwItemSpec = reinterpret_cast<std::uintptr_t>(item.GetID());
      nm.rc = {r.x, r.y, r.x + r.width, r.y + r.height};
      auto* d = static_cast<item_data*>(GetItemData(item));
      nm.lItemlParam = d ? d->param : 0;
    };
    std::vector<wxTreeItemId> drawn_over;
    const int height = GetClientSize().y;
    for (wxTreeItemId item = first_shown(); item.IsOk(); item = next_shown(item)) {
      wxRect r;
      // Items come from top to bottom, so the first one below the client area ends the walk.
      if (!GetBoundingRect(item, r) || r.y >= height) break;
      describe(item, r, CDDS_ITEMPREPAINT);
      // There is nothing to draw on at this stage: the object may change the item, and the toolkit
      // paints it afterwards.
      nm.hdc = nullptr;
      if (object->WindowProc(OCM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm)) & CDRF_NOTIFYPOSTPAINT)
        drawn_over.push_back(item);
    }
    wxTreeCtrl::OnPaint(e);
    if (drawn_over.empty()) return;
    wxPaintDC dc(this);
    window_dc cdc(dc);
    for (const wxTreeItemId& item : drawn_over) {
      wxRect r;
      // Places are asked for again, because a notice in the first pass may have changed an item's
      // image and with it the layout.
      if (!GetBoundingRect(item, r)) continue;
      describe(item, r, CDDS_ITEMPOSTPAINT);
      nm.hdc = &cdc;
      // Whatever font or colours the object sets for one item are undone before the next; -1 means
      // the latest saved state.
      cdc.SaveDC();
      object->WindowProc(OCM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
      cdc.RestoreDC(-1);
      nm.hdc = nullptr;
    }
  }

  wxTreeItemId m_root;
  // Where the last walk over siblings stands: the parent, the child handed
  // out, and the parent's cookie just before that child.
  struct sibling_walk {
    wxTreeItemId parent;
    wxTreeItemId item;
    wxTreeItemIdValue before = nullptr;
  };
  // Mutable because next_sibling is const: it moves this marker but leaves the tree as it is.
  mutable sibling_walk m_walk;
  DWORD m_extended = 0;
  const CImageList* m_normalList = nullptr;
  const CImageList* m_stateList = nullptr;
  // SetImageList leaves ownership with the caller, so the copies must live here as long as the
  // toolkit uses them.
  std::unique_ptr<wxImageList> m_normalCopy, m_stateCopy;
  int m_normalCount = -1, m_stateCount = -1;
  bool m_wantDefault = false;
};

// Null when the handle has no window or its window is not such a tree. The CTreeCtrl methods test
// for this and then return false, 0 or null.
tree_window* tree_of(HWND hwnd) { return dynamic_cast<tree_window*>(window_of(hwnd)); }

void show_state_image(tree_window* t, const wxTreeItemId& id, UINT index, const CImageList* list);
void show_pending_state_images(tree_window* t, const wxTreeItemId& parent);

void tree_window::refresh_state_images() {
  // Every item, collapsed ones included.
  for (wxTreeItemId i = next_shown(m_root); i.IsOk();) {
    // For an item inside a collapsed parent this just marks the picture as waiting, so a large
    // closed tree is not measured.
    if (auto* d = static_cast<item_data*>(GetItemData(i))) show_state_image(this, i, d->state_image, m_stateList);
    wxTreeItemIdValue cookie;
    // Goes into children whether or not the item is expanded, which is where this walk differs
    // from next_shown. Without a child it climbs until some ancestor has a next sibling; reaching
    // the root ends the walk.
    wxTreeItemId next = GetFirstChild(i, cookie);
    if (!next.IsOk())
      for (wxTreeItemId up = i; up.IsOk() && up != m_root; up = GetItemParent(up)) {
        next = next_sibling(up);
        if (next.IsOk()) break;
      }
    i = next;
  }
}

// The toolkit draws a state picture by its index without checking the
// list: an index the list does not hold shows nothing, as the system does.
void show_state_image(tree_window* t, const wxTreeItemId& id, UINT index, const CImageList* list) {
  // Only the direct parent decides, because its expansion is what later calls
  // show_pending_state_images. Children of the hidden root do not wait. The caller must already
  // have stored the index in item_data, as the later call reads it from there.
  const wxTreeItemId parent = t->GetItemParent(id);
  if (parent.IsOk() && parent != t->root() && !t->IsExpanded(parent)) {
    if (auto* d = static_cast<item_data*>(t->GetItemData(id))) {
      d->state_pending = true;
      return;
    }
  }
  if (auto* d = static_cast<item_data*>(t->GetItemData(id))) d->state_pending = false;
  // Index 0 means no picture. In a list of three pictures 1 and 2 are shown, while 3 fails the
  // test 3 < 3 and shows nothing.
  const bool shown = index && list && static_cast<int>(index) < list->GetImageCount();
  t->SetItemState(id, shown ? static_cast<int>(index) : wxTREE_ITEMSTATE_NONE);
}

// The waiting pictures of an item's children, as it expands.
void show_pending_state_images(tree_window* t, const wxTreeItemId& parent) {
  // Sets the pictures itself rather than through show_state_image: during the expanding event the
  // parent still counts as collapsed, and that function would put them off again. Deeper items
  // keep waiting for their own parent.
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = t->GetFirstChild(parent, cookie); c.IsOk(); c = t->GetNextChild(parent, cookie)) {
    auto* d = static_cast<item_data*>(t->GetItemData(c));
    if (!d || !d->state_pending) continue;
    d->state_pending = false;
    const CImageList* list = t->state_list();
    const bool shown = d->state_image && list && static_cast<int>(d->state_image) < list->GetImageCount();
    t->SetItemState(c, shown ? static_cast<int>(d->state_image) : wxTREE_ITEMSTATE_NONE);
  }
}

// The floating drag picture.
struct drag_state {
  wxBitmap bitmap;
  // The point of the picture that sits under the pointer, counted from its top left corner.
  POINT hot;
  POINT at;
  bool visible = false;
  wxPopupWindow* window = nullptr;
};
// One drag at a time; null means that none is going on.
drag_state* g_drag = nullptr;

void place_drag_window() {
  if (!g_drag || !g_drag->window) return;
  // With the pointer at (200, 150) and a hot spot of (10, 5), the window's corner goes to (190,
  // 145).
  g_drag->window->Move(g_drag->at.x - g_drag->hot.x, g_drag->at.y - g_drag->hot.y);
}

}  // namespace

// --- image lists -------------------------------------------------------

namespace {

// A picture of the list on the window colour (the toolkit list holds
// opaque copies).
wxBitmap bitmap_of(const CImageList& list, int index) {
  const SIZE size = list.GetImageSize();
  // At least one pixel each way, so that a list without a size still gives a valid bitmap.
  image_canvas c(std::max<int>(size.cx, 1), std::max<int>(size.cy, 1));
  c.FillSolidRect(RECT{0, 0, c.width(), c.height()}, GetSysColor(COLOR_WINDOW));
  list.Draw(&c, index, POINT{0, 0});
  wxImage image(c.width(), c.height());
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      // Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7; the top byte is dropped, as the
      // background is already painted in.
      const std::uint32_t p = c.pixel(x, y);
      image.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
  return wxBitmap(image);
}

std::unique_ptr<wxImageList> toolkit_copy(const CImageList* list) {
  // Null also serves as the answer for a list not yet created; passed to the toolkit, it takes the
  // old list away.
  if (!list || !list->created()) return nullptr;
  const SIZE size = list->GetImageSize();
  // Made without masks (the false), which suits the opaque pictures. They are added in order, so
  // an index means the same picture in both lists.
  auto out = std::make_unique<wxImageList>(size.cx, size.cy, false, list->GetImageCount());
  for (int i = 0; i < list->GetImageCount(); ++i) out->Add(bitmap_of(*list, i));
  return out;
}

}  // namespace

bool ImageList_BeginDrag(CImageList* list, int image, int dxHotspot, int dyHotspot) {
  if (!list || !list->created() || image < 0 || image >= list->GetImageCount()) return false;
  // Clears away a drag that was not ended. The arguments are checked before this, so a refused
  // call leaves a running drag alone. Nothing shows until ImageList_DragEnter.
  ImageList_EndDrag();
  g_drag = new drag_state;
  g_drag->bitmap = bitmap_of(*list, image);
  g_drag->hot = {dxHotspot, dyHotspot};
  return true;
}

bool ImageList_DragEnter(HWND lock, int x, int y) {
  // A null lock is allowed, and the application's top window then becomes the owner; a handle that
  // names no window is refused.
  if (!g_drag || (lock && !window_of(lock))) return false;
  g_drag->at = {x, y};
  // Made on the first entry and kept: ImageList_DragLeave merely hides it, so entering again moves
  // and shows the same window.
  if (!g_drag->window) {
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (lock) top = wxGetTopLevelParent(window_of(lock));
    g_drag->window = new wxPopupWindow(top, wxBORDER_NONE);
    g_drag->window->SetSize(g_drag->bitmap.GetWidth(), g_drag->bitmap.GetHeight());
    g_drag->window->Bind(wxEVT_PAINT, [](wxPaintEvent&) {
      // The handler captures nothing and looks at the global state, so a paint that comes after
      // ImageList_EndDrag finds no drag and does nothing.
      if (!g_drag || !g_drag->window) return;
      wxPaintDC dc(g_drag->window);
      dc.DrawBitmap(g_drag->bitmap, 0, 0, true);
    });
  }
  place_drag_window();
  g_drag->window->Show();
  g_drag->visible = true;
  return true;
}

bool ImageList_DragMove(int x, int y) {
  if (!g_drag) return false;
  // Kept even before the window exists, in which case place_drag_window does nothing.
  g_drag->at = {x, y};
  place_drag_window();
  return true;
}

bool ImageList_DragLeave(HWND) {
  if (!g_drag) return false;
  if (g_drag->window) g_drag->window->Hide();
  g_drag->visible = false;
  return true;
}

void ImageList_EndDrag() {
  // Calling this without a drag is harmless, which ImageList_BeginDrag counts on.
  if (!g_drag) return;
  if (g_drag->window) g_drag->window->Destroy();
  delete g_drag;
  g_drag = nullptr;
}

bool drag_image_visible() { return g_drag && g_drag->visible; }
// The corner of the picture rather than the pointer's place; (0, 0) without a drag.
POINT drag_image_position() {
  if (!g_drag) return {};
  return {g_drag->at.x - g_drag->hot.x, g_drag->at.y - g_drag->hot.y};
}

void SetWindowCursor(HWND hwnd, const void* cursor) {
  wxWindow* w = window_of(hwnd);
  if (!w) return;
  // The system cursors are tried first, then the program's own. If neither knows the cursor, or it
  // is null, wxNullCursor puts the window back to its default.
  const wxCursor* c = cursor ? SystemToolkitCursor(cursor) : nullptr;
  if (cursor && !c) c = ToolkitCursor(cursor);
  w->SetCursor(c ? *c : wxNullCursor);
}

// --- the tree ----------------------------------------------------------

wxWindow* CreateTreeView(wxWindow* parent, int id, const RECT& rect, DWORD style) {
  if (!parent) return nullptr;
  auto* w = new tree_window(parent, id, rect, style);
  // Visibility and the disabled state are held by the toolkit window itself, so their bits are
  // left out of the stored style below. ModifyStyle leaves them out in the same way.
  if (!(style & WS_VISIBLE)) w->Hide();
  if (style & WS_DISABLED) w->Disable();
  SetWindowStyleBits(handle_of(w), style & ~(WS_VISIBLE | WS_DISABLED), 0);
  return w;
}

CTreeCtrl::~CTreeCtrl() = default;

bool CTreeCtrl::Create(DWORD style, const RECT& rect, HWND parent, UINT id) {
  wxWindow* w = CreateTreeView(window_of(parent), static_cast<int>(id), rect, style);
  if (!w) return false;
  // From here on dispatch finds this object, and input passes through its WindowProc.
  Attach(w);
  return true;
}

bool CTreeCtrl::DestroyWindow() {
  wxWindow* w = GetWxWindow();
  if (!w) return false;
  // The object lets go of the window before it is destroyed, so it is not left with a handle to a
  // dead one.
  Detach();
  w->Destroy();
  return true;
}

// The place for derived classes to step in: an input message they do not pass on to DefWindowProc
// is kept from the toolkit too.
LRESULT CTreeCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(msg, wParam, lParam); }

LRESULT CTreeCtrl::DefWindowProc(UINT msg, WPARAM wParam, LPARAM) {
  tree_window* t = tree_of(m_hWnd);
  if (!t) return 0;
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_CONTEXTMENU:
      // Does no work itself; it raises the flag that dispatch reads once WindowProc returns, and
      // the waiting toolkit event is then passed on. When other code sends such a message there is
      // no waiting event, and the next dispatch clears the flag.
      t->want_default();
      return 0;
    case WM_MOUSEWHEEL: {
      const int delta = static_cast<std::int16_t>(HIWORD(wParam));
      // Three lines per notch: a turn of 120 gives -3, which is up, and -120 gives 3. Integer
      // division drops the rest, so a turn smaller than 40 scrolls nothing.
      const int lines = -delta * 3 / 120;
      if (lines) t->ScrollLines(lines);
      return 0;
    }
    case WM_VSCROLL:
      if (LOWORD(wParam) == SB_LINEUP) t->ScrollLines(-1);
      if (LOWORD(wParam) == SB_LINEDOWN) t->ScrollLines(1);
      return 0;
    case WM_SETREDRAW:
      // Turning redraw off twice freezes once, and turning it on without a freeze does nothing. An
      // unpaired Thaw would be an error in the toolkit.
      if (wParam) {
        if (t->frozen) {
          --t->frozen;
          t->Thaw();
        }
      } else if (!t->frozen) {
        ++t->frozen;
        t->Freeze();
      }
      return 0;
    default: return 0;
  }
}

bool CTreeCtrl::ModifyStyle(DWORD remove, DWORD add) {
  tree_window* t = tree_of(m_hWnd);
  if (!t) return false;
  const DWORD old = GetWindowStyle(m_hWnd) & ~(WS_VISIBLE | WS_DISABLED);
  // Removal comes before adding, so a bit named in both ends up set. False means that nothing
  // changed.
  const DWORD now = (old & ~remove) | add;
  if (now == old) return false;
  SetWindowStyleBits(m_hWnd, now, GetExStyle());
  const long wanted = toolkit_style(now);
  // Just the bits that may change later; the hidden root, single selection and border stay as they
  // were at creation. The toolkit's style is touched only when one of these bits differs.
  const long mask = wxTR_HAS_BUTTONS | wxTR_NO_BUTTONS | wxTR_NO_LINES | wxTR_LINES_AT_ROOT |
                    wxTR_FULL_ROW_HIGHLIGHT | wxTR_EDIT_LABELS;
  const long current = t->GetWindowStyleFlag();
  if ((current & mask) != (wanted & mask)) t->SetWindowStyleFlag((current & ~mask) | (wanted & mask));
  return true;
}

bool CTreeCtrl::ModifyStyleEx(DWORD remove, DWORD add) {
  if (!tree_of(m_hWnd)) return false;
  const DWORD old = GetExStyle();
  // Recorded for later queries; no toolkit style is derived from it here.
  SetWindowStyleBits(m_hWnd, GetWindowStyle(m_hWnd) & ~(WS_VISIBLE | WS_DISABLED), (old & ~remove) | add);
  return old != ((old & ~remove) | add);
}

DWORD CTreeCtrl::SetExtendedStyle(DWORD mask, DWORD style) {
  tree_window* t = tree_of(m_hWnd);
  if (!t) return 0;
  const DWORD old = t->extended_style();
  // The mask picks the bits that may change: old 5 with mask 4 and style 0 becomes 1, and a mask
  // of 0 changes nothing.
  t->extended_style() = (old & ~mask) | (style & mask);
  return old;
}

DWORD CTreeCtrl::GetExtendedStyle() const {
  tree_window* t = tree_of(m_hWnd);
  return t ? t->extended_style() : 0;
}

void CTreeCtrl::SetFont(const LOGFONTW& font, bool redraw) {
  tree_window* t = tree_of(m_hWnd);
  if (!t) return;
  t->SetFont(wx_font_of(font));
  if (redraw) t->Refresh(false);
}

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCT& insert) {
  tree_window* t = tree_of(m_hWnd);
  // A top-level item needs TVI_ROOT as its parent; a null parent is refused.
  if (!t || !insert.hParent) return nullptr;
  const wxTreeItemId parent = t->id_of(insert.hParent);
  const TVITEM& it = insert.item;
  // The toolkit tree takes over this object on insertion and deletes it together with the item.
  auto* data = new item_data;
  if (it.mask & TVIF_PARAM) data->param = it.lParam;
  const wxString text = (it.mask & TVIF_TEXT) ? to_wx(it.text) : wxString();
  // For the toolkit -1 means no image.
  const int image = (it.mask & TVIF_IMAGE) ? it.iImage : -1;
  const int selected = (it.mask & TVIF_SELECTEDIMAGE) ? it.iSelectedImage : -1;
  wxTreeItemId made;
  // A null hInsertAfter counts as TVI_LAST.
  if (!insert.hInsertAfter || insert.hInsertAfter == TVI_LAST)
    made = t->AppendItem(parent, text, image, selected, data);
  else if (insert.hInsertAfter == TVI_FIRST)
    made = t->PrependItem(parent, text, image, selected, data);
  else
    made = t->InsertItem(parent, wxTreeItemId(static_cast<void*>(insert.hInsertAfter)), text, image, selected, data);
  if (!made.IsOk()) return nullptr;
  const HTREEITEM h = static_cast<HTREEITEM>(made.GetID());
  // State can be set only now, because SetItemState needs the finished item and its data.
  if (it.mask & TVIF_STATE) SetItemState(h, it.state, it.stateMask);
  return h;
}

HTREEITEM CTreeCtrl::InsertItem(const std::u16string& text, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCT ins;
  ins.hParent = parent;
  ins.hInsertAfter = after;
  ins.item.mask = TVIF_TEXT;
  ins.item.text = text;
  return InsertItem(ins);
}

bool CTreeCtrl::DeleteItem(HTREEITEM item) {
  tree_window* t = tree_of(m_hWnd);
  if (!t || !item) return false;
  // Deletes the children but keeps the hidden root, which the tree goes on using. DeleteAllItems
  // relies on this.
  if (item == TVI_ROOT) {
    t->DeleteChildren(t->root());
    return true;
  }
  t->Delete(t->id_of(item));
  return true;
}

bool CTreeCtrl::DeleteAllItems() { return DeleteItem(TVI_ROOT); }

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const {
  tree_window* t = tree_of(m_hWnd);
  if (!t) return nullptr;
  // A null item gives an invalid id. The codes that start from an item refuse it below; the others
  // do not look at it.
  wxTreeItemId id = item ? t->id_of(item) : wxTreeItemId();
  wxTreeItemId out;
  wxTreeItemIdValue cookie;
  switch (code) {
    // The first top-level item, not the toolkit's hidden root, which must not get out to callers.
    case TVGN_ROOT: out = t->GetFirstChild(t->root(), cookie); break;
    case TVGN_CARET: out = t->GetSelection(); break;
    case TVGN_DROPHILITE: {
      // The toolkit does not tell; the drop highlight is kept in the state.
      for (wxTreeItemId i = t->GetFirstChild(t->root(), cookie); i.IsOk();) {
        const HTREEITEM h = static_cast<HTREEITEM>(i.GetID());
        if (GetItemState(h, TVIS_DROPHILITED)) return h;
        wxTreeItemIdValue c2;
        wxTreeItemId next = t->GetFirstChild(i, c2);
        if (!next.IsOk()) {
          for (wxTreeItemId up = i; up.IsOk() && up != t->root(); up = t->GetItemParent(up)) {
            next = t->next_sibling(up);
            if (next.IsOk()) break;
          }
        }
        i = next;
      }
      return nullptr;
    }
    case TVGN_FIRSTVISIBLE: out = t->first_shown(); break;
    case TVGN_NEXT:
      if (!id.IsOk() || item == TVI_ROOT) return nullptr;
      out = t->next_sibling(id);
      break;
    case TVGN_PREVIOUS:
      if (!id.IsOk() || item == TVI_ROOT) return nullptr;
      out = t->GetPrevSibling(id);
      break;
    case TVGN_PARENT:
      if (!id.IsOk() || item == TVI_ROOT) return nullptr;
      out = t->GetItemParent(id);
      // The parent of a top-level item is the hidden root, and callers get null for it.
      if (out == t->root()) return nullptr;
      break;
    case TVGN_CHILD:
      // TVI_ROOT is accepted here, unlike in the sibling and parent codes, and gives the first
      // top-level item.
      if (!id.IsOk()) return nullptr;
      out = t->GetFirstChild(id, cookie);
      break;
    case TVGN_NEXTVISIBLE:
      if (!id.IsOk() || item == TVI_ROOT) return nullptr;
      out = t->next_shown(id);
      break;
    case TVGN_PREVIOUSVISIBLE:
      if (!id.IsOk() || item == TVI_ROOT) return nullptr;
      out = t->prev_shown(id);
      break;
    default: return nullptr;
  }
  return out.IsOk() ? static_cast<HTREEITEM>(out.GetID()) : nullptr;
}

bool CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
  tree_window* t = tree_of(m_hWnd);
  // The false counts direct children alone; TVI_ROOT asks whether the tree holds items.
  return t && item && t->GetChildrenCount(t->id_of(item), false) > 0;
}

std::size_t CTreeCtrl::GetCount() const {
  tree_window* t = tree_of(m_hWnd);
  // Counts items at all depths, without the hidden root.
  return t ? t->GetChildrenCount(t->root(), true) : 0;
}

bool CTreeCtrl::GetItem(TVITEM& item) const {
  tree_window* t = tree_of(m_hWnd);
  if (!t || !item.hItem || item.hItem == TVI_ROOT) return false;
  const wxTreeItemId id = t->id_of(item.hItem);
  // Only the fields named in the mask are written; the others keep what the caller had in them.
  if (item.mask & TVIF_TEXT) item.text = from_wx(t->GetItemText(id));
  if (item.mask & TVIF_IMAGE) item.iImage = t->GetItemImage(id, wxTreeItemIcon_Normal);
  if (item.mask & TVIF_SELECTEDIMAGE) item.iSelectedImage = t->GetItemImage(id, wxTreeItemIcon_Selected);
  if (item.mask & TVIF_PARAM) {
    auto* d = static_cast<item_data*>(t->GetItemData(id));
    item.lParam = d ? d->param : 0;
  }
  if (item.mask & TVIF_STATE) item.state = GetItemState(item.hItem, item.stateMask);
  return true;
}

bool CTreeCtrl::SetItem(const TVITEM& item) {
  tree_window* t = tree_of(m_hWnd);
  if (!t || !item.hItem || item.hItem == TVI_ROOT) return false;
  const wxTreeItemId id = t->id_of(item.hItem);
  if (item.mask & TVIF_TEXT) t->SetItemText(id, to_wx(item.text));
  if (item.mask & TVIF_IMAGE) t->SetItemImage(id, item.iImage, wxTreeItemIcon_Normal);
  if (item.mask & TVIF_SELECTEDIMAGE) t->SetItemImage(id, item.iSelectedImage, wxTreeItemIcon_Selected);
  if (item.mask & TVIF_PARAM) SetItemData(item.hItem, item.lParam);
  if (item.mask & TVIF_STATE) SetItemState(item.hItem, item.state, item.stateMask);
  // True says that the handle was accepted; the results of the single steps are not passed on.
  return true;
}

LPARAM CTreeCtrl::GetItemData(HTREEITEM item) const {
  tree_window* t = tree_of(m_hWnd);
  if (!t || !item || item == TVI_ROOT) return 0;
  auto* d = static_cast<item_data*>(t->GetItemData(t->id_of(item)));
  // 0 may be a stored value as well as the sign of no item, so callers cannot tell the two apart.
  return d ? d->param : 0;
}

bool CTreeCtrl::SetItemData(HTREEITEM item, LPARAM data) {
  tree_window* t = tree_of(m_hWnd);
  if (!t || !item || item == TVI_ROOT) return false;
  auto* d = static_cast<item_data*>(t->GetItemData(t->id_of(item)));
  if (!d) return false;
  d->param = data;
  return true;
}

std::u16string CTreeCtrl::GetItemText(HTREEITEM item) const {
  TVITEM it;
  it.mask = TVIF_TEXT;
  it.hItem = item;
  // The result is not needed: if the call fails, the text is still the empty string it started as.
  GetItem(it);
  return it.text;
}

bool CTreeCtrl::SetItemText(HTREEITEM item, const std::u16string& text) {
  TVITEM it;
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.text = text;
  return SetItem(it);
}

bool CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
  TVITEM it;
  it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it.hItem = item;
  // On failure the caller's two variables stay untouched.
  if (!GetItem(it)) return false;
  image = it.iImage;
  selectedImage = it.iSelectedImage;
  return true;
}

bool CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
  TVITEM it;
  it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it.hItem = item;
  it.iImage = image;
  it.iSelectedImage = selectedImage;
  return SetItem(it);
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const {
  tree_window* t = tree_of(m_hWnd);
  if (!t || !item || item == TVI_ROOT) return 0;
  const wxTreeItemId id = t->id_of(item);
  auto* d = static_cast<item_data*>(t->GetItemData(id));
  UINT state = 0;
  // The state picture sits in bits 12 to 15 and the overlay in bits 8 to 11: picture 2 with
  // overlay 1 gives 0x2100. These and the drop highlight come from item_data, while selection,
  // expansion and bold are asked of the toolkit.
  if (d) state |= (d->state_image << 12) | (d->overlay << 8);
  if (t->IsSelected(id)) state |= TVIS_SELECTED;
  if (t->IsExpanded(id)) state |= TVIS_EXPANDED;
  if (t->IsBold(id)) state |= TVIS_BOLD;
  if (d && d->drop) state |= TVIS_DROPHILITED;
  return state & mask;
}

bool CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
  tree_window* t = tree_of(m_hWnd);
  if (!t || !item || item == TVI_ROOT) return false;
  const wxTreeItemId id = t->id_of(item);
  auto* d = static_cast<item_data*>(t->GetItemData(id));
  if (!d) return false;
  // Bits outside the mask stay as they are. A state of 0x2000 under this mask gives picture 2.
  if (mask & TVIS_STATEIMAGEMASK) {
    const UINT index = (state & TVIS_STATEIMAGEMASK) >> 12;
    // Unchanged pictures cost no redraw (passes rewrite every item).
    if (index != d->state_image) {
      // Stored before the call below, since a picture put off until expansion is later read from
      // here.
      d->state_image = index;
      show_state_image(t, id, d->state_image, m_state);
    }
  }
  if (mask & TVIS_OVERLAYMASK) d->overlay = (state & TVIS_OVERLAYMASK) >> 8;
  if (mask & TVIS_SELECTED) {
    const bool on = state & TVIS_SELECTED;
    // Selecting again what is already selected is left out, so that no needless selection notice
    // can arise.
    if (on != t->IsSelected(id)) t->SelectItem(id, on);
  }
  if (mask & TVIS_BOLD) t->SetItemBold(id, (state & TVIS_BOLD) != 0);
  if (mask & TVIS_DROPHILITED) {
    // Kept beside the toolkit's own highlight, which cannot be read back; GetItemState and the
    // TVGN_DROPHILITE search depend on it.
    d->drop = (state & TVIS_DROPHILITED) != 0;
    t->SetItemDropHighlight(id, d->drop);
  }
  if (mask & TVIS_EXPANDED) {
    if (state & TVIS_EXPANDED)
      t->Expand(id);
    else
      t->Collapse(id);
  }
  return true;
}

// State picture 2 is the checked box and 1 the empty one. An item with no state picture counts as
// unchecked.
bool CTreeCtrl::GetCheck(HTREEITEM item) const { return (GetItemState(item, TVIS_STATEIMAGEMASK) >> 12) == 2; }

bool CTreeCtrl::SetCheck(HTREEITEM item, bool check) {
  return SetItemState(item, (check ? 2u : 1u) << 12, TVIS_STATEIMAGEMASK);
}

bool CTreeCtrl::Expand(HTREEITEM item, UINT code) {
  tree_window* t = tree_of(m_hWnd);
  if (!t || !item || item == TVI_ROOT) return false;
  const wxTreeItemId id = t->id_of(item);
  if (!t->ItemHasChildren(id)) return false;
  // Only the low two bits choose the action, so a collapse with further flags is a plain collapse
  // and the children stay. An item without children has already been refused above.
  switch (code & 3) {
    case TVE_EXPAND: t->Expand(id); return true;
    case TVE_COLLAPSE: t->Collapse(id); return true;
    case TVE_TOGGLE: t->Toggle(id); return true;
    default: return false;
  }
}

bool CTreeCtrl::Select(HTREEITEM item, UINT code) {
  tree_window* t = tree_of(m_hWnd);
  if (!t || item == TVI_ROOT) return false;
  switch (code) {
    case TVGN_CARET:
      // A null item clears the selection. For the drop highlight null likewise takes the old mark
      // away, while TVGN_FIRSTVISIBLE needs an item.
      if (!item) {
        t->Unselect();
        return true;
      }
      t->SelectItem(t->id_of(item));
      return true;
    case TVGN_DROPHILITE: {
      const HTREEITEM old = GetDropHilightItem();
      // The old mark goes first, so that moving the highlight does not leave two items marked.
      if (old && old != item) SetItemState(old, 0, TVIS_DROPHILITED);
      if (item) SetItemState(item, TVIS_DROPHILITED, TVIS_DROPHILITED);
      return true;
    }
    case TVGN_FIRSTVISIBLE:
      if (!item) return false;
      t->ScrollTo(t->id_of(item));
      return true;
    default: return false;
  }
}

bool CTreeCtrl::EnsureVisible(HTREEITEM item) {
  tree_window* t = tree_of(m_hWnd);
  if (!t || !item || item == TVI_ROOT) return false;
  t->EnsureVisible(t->id_of(item));
  return true;
}

HTREEITEM CTreeCtrl::HitTest(POINT point, UINT* flags) const {
  tree_window* t = tree_of(m_hWnd);
  // Cleared at once, so the caller has a defined value even when there is no tree.
  if (flags) *flags = 0;
  if (!t) return nullptr;
  int f = 0;
  const wxTreeItemId id = t->HitTest(wxPoint(point.x, point.y), f);
  const wxSize client = t->GetClientSize();
  UINT out = 0;
  // A point outside the client area gets direction flags and no item flags. In a client area of
  // 200 by 300, (-3, 400) gives TVHT_BELOW with TVHT_TOLEFT, and the answer is null.
  if (point.y < 0) out |= TVHT_ABOVE;
  if (point.y >= client.y) out |= TVHT_BELOW;
  if (point.x < 0) out |= TVHT_TOLEFT;
  if (point.x >= client.x) out |= TVHT_TORIGHT;
  if (!out) {
    if (f & wxTREE_HITTEST_ONITEMBUTTON) out |= TVHT_ONITEMBUTTON;
    if (f & wxTREE_HITTEST_ONITEMICON) out |= TVHT_ONITEMICON;
    if (f & wxTREE_HITTEST_ONITEMINDENT) out |= TVHT_ONITEMINDENT;
    if (f & wxTREE_HITTEST_ONITEMLABEL) out |= TVHT_ONITEMLABEL;
    if (f & wxTREE_HITTEST_ONITEMRIGHT) out |= TVHT_ONITEMRIGHT;
    if (f & wxTREE_HITTEST_ONITEMSTATEICON) out |= TVHT_ONITEMSTATEICON;
    if (!out) out = TVHT_NOWHERE;
  }
  if (flags) *flags = out;
  // The indent, the button and the space right of the label still count as hits on the item's row,
  // so the item is returned for them; the flags tell the caller which part it was.
  if ((out & (TVHT_ABOVE | TVHT_BELOW | TVHT_TOLEFT | TVHT_TORIGHT)) || !id.IsOk() || id == t->root()) return nullptr;
  return static_cast<HTREEITEM>(id.GetID());
}

bool CTreeCtrl::GetItemRect(HTREEITEM item, RECT* rect, bool textOnly) const {
  tree_window* t = tree_of(m_hWnd);
  if (!t || !item || item == TVI_ROOT || !rect) return false;
  wxRect r;
  // Fails when the toolkit has no place for the item, and the caller's rectangle is then left
  // alone.
  if (!t->GetBoundingRect(t->id_of(item), r, textOnly)) return false;
  if (!textOnly) {
    // The whole row, as the classic call gives it.
    r.x = 0;
    r.width = std::max(t->GetClientSize().x, r.width);
  }
  *rect = {r.x, r.y, r.x + r.width, r.y + r.height};
  return true;
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int which) {
  tree_window* t = tree_of(m_hWnd);
  // A reference to the member itself, so the assignment below changes the right one. Values other
  // than TVSIL_STATE mean the normal list.
  CImageList*& slot = which == TVSIL_STATE ? m_state : m_normal;
  CImageList* old = slot;
  slot = list;
  // The tree must hear of the change at once, so that its list and the one SetItemState uses stay
  // the same. Without a window the list is merely remembered.
  if (t) t->set_lists(m_normal, m_state);
  return old;
}

CImageList* CTreeCtrl::GetImageList(int which) const { return which == TVSIL_STATE ? m_state : m_normal; }

CImageList* CTreeCtrl::CreateDragImage(HTREEITEM item) {
  tree_window* t = tree_of(m_hWnd);
  if (!t || !item || item == TVI_ROOT) return nullptr;
  const wxTreeItemId id = t->id_of(item);
  const wxString text = t->GetItemText(id);
  wxMemoryDC measure;
  measure.SetFont(t->GetFont());
  // An empty text is measured as one space, so the picture still gets a height.
  const wxSize extent = measure.GetTextExtent(text.empty() ? wxString(" ") : text);
  const int image = t->GetItemImage(id);
  int iw = 0, ih = 0;
  if (m_normal && image >= 0 && image < m_normal->GetImageCount()) {
    iw = m_normal->GetImageSize().cx;
    ih = m_normal->GetImageSize().cy;
  }
  // An icon of 16 by 16 and a text of 40 by 13 give a width of 16 + 3 + 40 + 4 = 63 and a height
  // of 16 + 2 = 18. The icon is then drawn at (0, 1) and the text at (21, 2).
  const int width = (iw ? iw + 3 : 0) + extent.x + 4;
  const int height = std::max(ih, extent.y) + 2;
  wxBitmap bitmap(width, height, 24);
  {
    // The block ends this DC's life before the bitmap is converted, as a bitmap should not be read
    // while a DC still has it selected.
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    if (iw) dc.DrawBitmap(bitmap_of(*m_normal, image), 0, (height - ih) / 2);
    dc.SetFont(t->GetFont());
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(text, (iw ? iw + 3 : 0) + 2, (height - extent.y) / 2);
  }
  const wxImage picture = bitmap.ConvertToImage();
  // Rows from top to bottom, each pixel with full alpha in the top byte, so the white background
  // is part of the picture.
  std::vector<std::uint32_t> px(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      px[static_cast<std::size_t>(y) * width + x] = 0xFF000000u | (std::uint32_t(picture.GetRed(x, y)) << 16) |
                                                    (std::uint32_t(picture.GetGreen(x, y)) << 8) | picture.GetBlue(x, y);
  // The new list belongs to the caller and holds one picture, at index 0, ready for
  // ImageList_BeginDrag.
  auto* list = new CImageList;
  list->Create(width, height);
  list->Add(CreateIconFromPixels(width, height, px.data()));
  return list;
}

}  // namespace kwin
