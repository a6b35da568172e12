/*
 * A combo box that paints and drives itself: combo_window is the box and holds the items,
 * combo_list is the popup that shows them while it is open. Keys, characters and painting are
 * offered first to the object attached to the window, through send, and get the default treatment
 * when it answers 0. Changes go out through notify, to that object and then to the parent. The
 * list keeps no items; it asks its owner for counts and drawing and hands the chosen row back. A
 * new box stays quiet until hand_out, which both creating functions call once it is set up. The
 * functions at the end find the box by its handle.
 */
#include "platform/ui/combo_window.h"

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/ctrlsub.h>
#include <wx/dcclient.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi_objects.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/window_pos.h"
#include "platform/ui/wx_text.h"

namespace kwin {

namespace {

constexpr int button_width = 17;
constexpr int scroll_width = 12;
// Rows of a list whose height was not given, and also the page step of a closed box.
constexpr int default_drop_rows = 8;
constexpr UINT VK_F4 = 0x73, VK_PRIOR_ = 0x21, VK_NEXT_ = 0x22;

using kwin::to_wx;

using kwin::from_wx;

// Left and top edges count as inside, right and bottom edges do not.
bool combo_inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

class combo_window;

// The open list: rows in a popup below (or above) the box, with a scroll
// bar of its own when not every row fits. It holds the mouse while open,
// so that a press elsewhere closes it as a lost activation would.
class combo_list : public wxWindow {
 public:
  combo_list(wxWindow* host, combo_window& owner, const wxSize& size);
  void ensure_visible(int index);
  int top() const { return m_top; }
  int rows() const;
  int hot() const { return m_hot; }
  void set_hot(int index);
  void scroll_to(int top);

 private:
  void on_paint(wxPaintEvent&);
  void on_mouse(wxMouseEvent& e);
  int row_at(int y) const;
  RECT thumb() const;
  bool has_bar() const;

  combo_window& m_owner;
  // The first row in view; scroll_to keeps it in range.
  int m_top = 0;
  // The highlighted row, -1 for none. Hovering moves it without touching the box's selection;
  // close(false) turns it into the selection.
  int m_hot = -1;
  int m_dragFrom = -1;  // the pointer's offset in the thumb while dragging it
  // Set by a press on the list. The list takes the mouse as soon as it opens, so the release of
  // the click that opened it can arrive here and must not choose a row.
  bool m_pressedInside = false;
};

class combo_window : public wxWindow, public wxItemContainer, public own_procedure {
 public:
  // The full height of the rectangle is kept as the drop height before fit_height shrinks the box
  // to one field. That shrinking asks for exactly the box height, which DoSetSize lets through
  // without changing the drop height.
  combo_window(wxWindow* parent, int id, const RECT& r, DWORD style)
      : wxWindow(parent, id, wxPoint(r.left, r.top), wxSize(std::max(r.width(), 1), std::max(r.height(), 1)),
                 wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE),
        m_style(style),
        m_dropHeight(r.height()) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (kind() != CBS_DROPDOWNLIST) {
      const wxSize field(std::max(r.width() - 6 - button_width, 1), 16);
      m_edit = new wxTextCtrl(this, 1001, wxString(), wxPoint(3, 3), field, wxBORDER_NONE | wxTE_PROCESS_ENTER);
      m_edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        // Text that the box puts in itself is not reported as an edit by the user.
        if (m_settingText) return;
        notify(CBN_EDITUPDATE);
        notify(CBN_EDITCHANGE);
      });
      m_edit->Bind(wxEVT_TEXT_ENTER, [](wxCommandEvent& e) { e.Skip(); });
      // Keys typed in the edit go to key() first; what it does not use is skipped so that the edit
      // gets it.
      m_edit->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        if (!key(VirtualKey(e.GetKeyCode()), e.AltDown())) e.Skip();
      });
      m_edit->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        notify(CBN_SETFOCUS);
        e.Skip();
      });
      m_edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        notify(CBN_KILLFOCUS);
        e.Skip();
      });
    }
    Bind(wxEVT_PAINT, &combo_window::on_paint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      // The edit is placed before WM_SIZE goes out, so a handler finds it where it belongs and may
      // move it.
      layout();
      const wxSize s = GetClientSize();
      send(WM_SIZE, 0, point_param(s.x, s.y));
      e.Skip();
    });
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MOTION, wxEVT_LEAVE_WINDOW,
                      wxEVT_MOUSEWHEEL})
      Bind(type, &combo_window::on_mouse, this);
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
      const UINT vk = VirtualKey(e.GetKeyCode());
      // A non-zero answer swallows the key. Otherwise key() tries it, and a key it does not use is
      // skipped so that the character event can follow.
      if (vk && send(WM_KEYDOWN, vk, 1)) return;
      if (!key(vk, e.AltDown())) e.Skip();
    });
    Bind(wxEVT_CHAR, [this](wxKeyEvent& e) {
      const wxChar c = e.GetUnicodeKey();
      if (c != WXK_NONE && send(WM_CHAR, static_cast<WPARAM>(c), 1)) return;
      if (c == WXK_NONE || c < 32 || !select_by_char(static_cast<char16_t>(c))) e.Skip();
    });
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
      // With an edit the focus moves on to it, and the edit's own handler sends CBN_SETFOCUS;
      // sending it here as well would report it twice.
      if (m_edit) {
        m_edit->SetFocus();
        return;
      }
      send(WM_SETFOCUS, static_cast<WPARAM>(handle_of(e.GetWindow()).value), 0);
      notify(CBN_SETFOCUS);
      Refresh(false);
      e.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      if (m_edit) return e.Skip();
      send(WM_KILLFOCUS, static_cast<WPARAM>(handle_of(e.GetWindow()).value), 0);
      notify(CBN_KILLFOCUS);
      Refresh(false);
      e.Skip();
    });
    Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
      // Destroy events of child windows travel up to their parent, so the edit's must not be taken
      // for the box's own.
      if (e.GetWindow() == this) drop_list();
      e.Skip();
    });
    // One field high from the start (from the font: the window gets no
    // handle here, a replaced dialog item passes its own on); measured
    // properly before it first paints or opens.
    m_fieldHeight = m_itemHeight = GetCharHeight() + 2;
    fit_height();
  }
  ~combo_window() override { drop_list(); }

  // --- the item container ---
  unsigned int GetCount() const override { return static_cast<unsigned>(m_items.size()); }
  wxString GetString(unsigned int n) const override { return n < m_items.size() ? m_items[n].text : wxString(); }
  void SetString(unsigned int n, const wxString& s) override {
    if (n >= m_items.size()) return;
    m_items[n].text = s;
    Refresh(false);
  }
  // An index out of range clears the selection. The parent is not told, as the change comes from
  // code.
  void SetSelection(int n) override { select(n < 0 || n >= static_cast<int>(m_items.size()) ? -1 : n, false); }
  int GetSelection() const override { return m_sel; }
  bool IsSorted() const override { return (m_style & CBS_SORT) != 0; }

  bool AcceptsFocus() const override { return !m_edit && IsShown() && IsEnabled(); }
  bool AcceptsFocusFromKeyboard() const override { return AcceptsFocus(); }

  void SetLabel(const wxString& label) override {
    if (m_edit) {
      m_settingText = true;
      m_edit->ChangeValue(label);
      m_settingText = false;
      return;
    }
    // A drop-down list shows an item: the one with this text.
    for (std::size_t i = 0; i < m_items.size(); ++i)
      if (m_items[i].text == label) return select(static_cast<int>(i), false);
  }
  wxString GetLabel() const override {
    if (m_edit) return m_edit->GetValue();
    return m_sel >= 0 ? m_items[static_cast<std::size_t>(m_sel)].text : wxString();
  }
  bool SetFont(const wxFont& font) override {
    const bool r = wxWindow::SetFont(font);
    if (m_edit) m_edit->SetFont(font);
    // A new font drops the measured heights, those set through set_item_height included. While the
    // box is quiet, measure() returns at once and the flag stays down for later.
    m_measured = false;
    measure();
    return r;
  }
  bool Enable(bool enable = true) override {
    const bool r = wxWindow::Enable(enable);
    // A disabled box cannot keep its list; it closes as cancelled, which brings back the selection
    // it opened with.
    if (!enable) close(true);
    Refresh(false);
    return r;
  }

  // A height given to the box is that of the open list (as a template's
  // is); the box stays one field high.
  void DoSetSize(int x, int y, int width, int height, int flags) override {
    // With a field of 18 the box is 24 high: a height of 200 becomes the drop height and the box
    // stays 24, while a height of 10 changes neither. Zero and the toolkit's -1 for "unchanged"
    // pass through.
    if (height > 0 && height != m_fieldHeight + 6) {
      if (height > m_fieldHeight + 6) m_dropHeight = height;
      height = m_fieldHeight + 6;
    }
    wxWindow::DoSetSize(x, y, width, height, flags);
  }

  // --- what the functions of the header reach ---
  wxTextCtrl* edit() const { return m_edit; }
  bool dropped() const { return m_list != nullptr; }
  int item_height(int index) {
    measure();
    return index < 0 ? m_fieldHeight : m_itemHeight;
  }
  void set_item_height(int index, int height) {
    // Marks the heights as known, so that a later measure() does not replace the one given here.
    m_measured = true;
    if (height <= 0) return;
    if (index < 0) {
      m_fieldHeight = height;
      fit_height();
    } else {
      m_itemHeight = height;
    }
    Refresh(false);
  }
  void set_drop_height(int height) { m_dropHeight = height; }
  DWORD style() const { return m_style; }

  void open() {
    // A box of a closed dialog opens no list: the list would hold the mouse
    // when the dialog's deletion takes it.
    if (m_list || !IsEnabled() || in_closed_window(this)) return;
    measure();
    // The handler may fill the list, hide the box or open the list itself. So the state is tested
    // again afterwards, and the items are counted only then.
    notify(CBN_DROPDOWN);
    if (!IsShown() || m_list) return;
    // Arrow keys change the selection while the list is open; this is what a cancel goes back to.
    m_openSel = m_sel;
    const int count = static_cast<int>(m_items.size());
    // The drop height covers box and list together. With 200, a field of 18 and rows of 18, (200 -
    // 18 - 6) / 18 gives 9 rows; three items shrink that to 3, and an empty box still opens with
    // one row.
    const int fit = m_dropHeight > m_fieldHeight + 6 ? (m_dropHeight - m_fieldHeight - 6) / std::max(m_itemHeight, 1)
                                                      : default_drop_rows;
    const int rows = std::max(1, std::min(count, std::max(fit, 1)));
    const wxSize own = GetSize();
    // Two more pixels for the frame, one above and one below the rows; rows() takes them off
    // again.
    const wxSize size(own.x, rows * m_itemHeight + 2);
    const wxPoint below = ClientToScreen(wxPoint(0, own.y));
    RECT work;
    wxPoint at = below;
    if (MonitorWorkArea(POINT{below.x, below.y}, work) && below.y + size.y > work.bottom) {
      const wxPoint above = ClientToScreen(wxPoint(0, 0));
      // The list goes above the box only when it fits there completely; otherwise it stays below,
      // even if it is cut off.
      if (above.y - size.y >= work.top) at.y = above.y - size.y;
    }
    wxWindow* host = CreatePopupHost(this, RECT{at.x, at.y, at.x + size.x, at.y + size.y});
    if (!host) return;
    m_list = new combo_list(host, *this, size);
    m_list->set_hot(m_sel);
    m_list->ensure_visible(m_sel);
    host->Show();
    m_list->CaptureMouse();
    Refresh(false);
  }

  // Closes the list: cancelled restores the selection it opened with.
  void close(bool cancelled) {
    if (!m_list) return;
    // Read before drop_list, which clears m_list. The list is therefore already gone when the
    // notifications run, and a handler that closes it again does nothing.
    const int hot = m_list->hot();
    drop_list();
    Refresh(false);
    if (cancelled) {
      // Restored without CBN_SELCHANGE, even if arrow keys had reported changes while the list was
      // open.
      if (m_sel != m_openSel) select(m_openSel, false);
      notify(CBN_SELENDCANCEL);
      notify(CBN_CLOSEUP);
      return;
    }
    // A row reached with the arrow keys is already selected and reported, so it is not reported
    // again; one reached with the mouse is. The selection is set before the first notification, so
    // handlers read the new one.
    const bool changed = hot >= 0 && hot != m_sel;
    if (hot >= 0) select(hot, false);
    notify(CBN_SELENDOK);
    notify(CBN_CLOSEUP);
    if (changed) notify(CBN_SELCHANGE);
  }

  // Draws one item through the owner or in the default look.
  void draw_item(canvas& dc, int index, const RECT& r, UINT state) {
    const std::uintptr_t data =
        index >= 0 && index < static_cast<int>(m_items.size()) ? m_items[static_cast<std::size_t>(index)].data : 0;
    if (owner_drawn()) {
      DRAWITEMSTRUCT dis;
      dis.CtlType = ODT_COMBOBOX;
      dis.CtlID = static_cast<UINT>(GetId());
      // An empty field has index -1, which reaches the owner as an id with all bits set and with
      // item data 0.
      dis.itemID = static_cast<UINT>(index);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = state | (IsEnabled() ? 0 : ODS_DISABLED);
      dis.hwndItem = handle_of(this);
      dis.hDC = &dc;
      dis.rcItem = r;
      dis.itemData = data;
      const HWND self = handle_of(this);
      CWnd* object = object_of(self);
      // The box's own object may draw the item; only when it answers 0 is the parent asked. An
      // owner-drawn item gets no default drawing if neither draws it.
      if (object && object->WindowProc(OCM_DRAWITEM, static_cast<WPARAM>(GetId()), reinterpret_cast<LPARAM>(&dis)))
        return;
      if (wxWindow* p = GetParent())
        kwin::SendMessage(handle_of(p), WM_DRAWITEM, static_cast<WPARAM>(GetId()), reinterpret_cast<LPARAM>(&dis));
      return;
    }
    const bool selected = (state & ODS_SELECTED) != 0;
    dc.FillSolidRect(r, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (index < 0 || index >= static_cast<int>(m_items.size())) return;
    LOGFONTW font;
    if (GetWindowLogFont(handle_of(this), font)) dc.SelectFont(font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(!IsEnabled() ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT t{r.left + 2, r.top, r.right - 1, r.bottom};
    dc.DrawText(from_wx(m_items[static_cast<std::size_t>(index)].text), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }

  // The default look: a sunken frame, the field, the drop button and the
  // selection field of a drop-down list.
  LRESULT default_procedure(UINT msg, WPARAM wParam, LPARAM) override {
    switch (msg) {
      case WM_PAINT:
        // The canvas comes in wParam, where on_paint put it.
        if (auto* dc = reinterpret_cast<canvas*>(wParam)) paint_default(*dc);
        return 1;
      // While the list is open, Enter and Escape are the list's, not the dialog's.
      case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (m_list ? DLGC_WANTALLKEYS : 0);
      case WM_ERASEBKGND: return 1;
      default: return 0;
    }
  }

  // Set up and placed: the window may take a handle and talk to objects.
  void hand_out() { m_quiet = false; }

  void notify(UINT code) {
    if (m_quiet) return;
    const HWND self = handle_of(this);
    // The id goes in the low word and the code in the high word. The mask keeps a negative id from
    // spilling into the code: -31000 becomes 34536.
    const WPARAM wp = MAKEWPARAM(static_cast<unsigned>(GetId()) & 0xFFFF, code);
    // A non-zero answer from the box's own object ends the matter, and the parent does not hear of
    // it.
    if (CWnd* o = object_of(self))
      if (o->WindowProc(OCM_COMMAND, wp, static_cast<LPARAM>(self.value))) return;
    if (wxWindow* p = GetParent()) kwin::SendMessage(handle_of(p), WM_COMMAND, wp, static_cast<LPARAM>(self.value));
  }

  // Takes over items in the order they have, without sorting them again. Untyped client data is
  // carried as a number; other items start with 0. The text is set last and apart from the
  // selection, since an edit may hold text that matches no item.
  void copy_from(wxItemContainer& other, const wxString& text, int selection) {
    for (unsigned i = 0; i < other.GetCount(); ++i) {
      Item it;
      it.text = other.GetString(i);
      it.data = other.HasClientUntypedData() ? reinterpret_cast<std::uintptr_t>(other.GetClientData(i)) : 0;
      m_items.push_back(it);
    }
    m_sel = selection >= 0 && selection < static_cast<int>(m_items.size()) ? selection : -1;
    if (m_edit) SetLabel(text);
  }

  // Rows of the list.
  int item_count() const { return static_cast<int>(m_items.size()); }
  int row_height() const { return m_itemHeight; }
  void list_gone() { m_list = nullptr; }
  void choose(int index) {
    if (m_list) m_list->set_hot(index);
    close(false);
  }
  // An index of -1, the empty space below the last item, clears the highlight. The comparison
  // saves a repaint for every small move within one row.
  void hover_row(int index) {
    if (m_list && index != m_list->hot()) m_list->set_hot(index);
  }

 protected:
  int DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** clientData,
                    wxClientDataType type) override {
    int last = -1;
    for (unsigned i = 0; i < items.GetCount(); ++i) {
      Item it;
      it.text = items[i];
      unsigned at = std::min<unsigned>(pos + i, static_cast<unsigned>(m_items.size()));
      // A sorted box ignores the position asked for. The order disregards case, and an item equal
      // to others goes after them. This relies on the items already being in order.
      if (IsSorted())
        at = static_cast<unsigned>(std::upper_bound(m_items.begin(), m_items.end(), it,
                                                    [](const Item& a, const Item& b) {
                                                      return a.text.CmpNoCase(b.text) < 0;
                                                    }) -
                                   m_items.begin());
      m_items.insert(m_items.begin() + at, it);
      // Keeps the same item selected: with item 2 selected, an insertion at 1 makes it item 3.
      if (m_sel >= static_cast<int>(at)) ++m_sel;
      // The data is stored by index, so the row has to exist first.
      if (clientData) AssignNewItemClientData(at, clientData, i, type);
      last = static_cast<int>(at);
    }
    Refresh(false);
    return last;
  }
  void DoSetItemClientData(unsigned int n, void* clientData) override {
    if (n < m_items.size()) m_items[n].data = reinterpret_cast<std::uintptr_t>(clientData);
  }
  void* DoGetItemClientData(unsigned int n) const override {
    return n < m_items.size() ? reinterpret_cast<void*>(m_items[n].data) : nullptr;
  }
  void DoClear() override {
    // Closing comes before the items go, because a cancel restores the old selection by index and
    // that index must still mean the same item.
    close(true);
    m_items.clear();
    m_sel = -1;
    Refresh(false);
  }
  void DoDeleteOneItem(unsigned int n) override {
    if (n >= m_items.size()) return;
    close(true);
    m_items.erase(m_items.begin() + n);
    // The selection follows its item: deleting item 1 turns selection 3 into 2, and deleting the
    // selected item leaves none.
    if (m_sel == static_cast<int>(n))
      m_sel = -1;
    else if (m_sel > static_cast<int>(n))
      --m_sel;
    Refresh(false);
  }

 private:
  struct Item {
    wxString text;
    std::uintptr_t data = 0;
  };

  // A style without type bits counts as CBS_DROPDOWN, which has an edit.
  DWORD kind() const { return (m_style & CBS_TYPEMASK) ? (m_style & CBS_TYPEMASK) : CBS_DROPDOWN; }
  bool owner_drawn() const { return (m_style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }

  // The result 0 means that nobody took the message, whether the box is quiet, has no object or
  // the object declined; callers then do the default.
  LRESULT send(UINT msg, WPARAM w, LPARAM l) {
    if (m_quiet) return 0;
    if (CWnd* o = object_of(handle_of(this))) return o->WindowProc(msg, w, l);
    return 0;
  }

  // Item heights: the owner's answer for owner-drawn kinds, else the font's.
  void measure() {
    if (m_measured || m_quiet) return;
    // Set before the owner is asked, so that a handler of WM_MEASUREITEM that asks for the item
    // height does not start another measurement.
    m_measured = true;
    CDC dc;
    LOGFONTW font;
    if (GetWindowLogFont(handle_of(this), font)) dc.SelectFont(font);
    TEXTMETRICW tm;
    dc.GetTextMetrics(&tm);
    int h = std::max(static_cast<int>(tm.tmHeight), 8);
    if (owner_drawn()) {
      MEASUREITEMSTRUCT mis;
      mis.CtlType = ODT_COMBOBOX;
      mis.CtlID = static_cast<UINT>(GetId());
      // One question, with index -1, settles both the field and the rows. An answer of 0 keeps the
      // font's height.
      mis.itemID = static_cast<UINT>(-1);
      mis.itemHeight = static_cast<UINT>(h);
      send(WM_MEASUREITEM, static_cast<WPARAM>(GetId()), reinterpret_cast<LPARAM>(&mis));
      if (mis.itemHeight > 0) h = static_cast<int>(mis.itemHeight);
      m_fieldHeight = m_itemHeight = h;
    } else {
      // Without an owner, text 13 high gives a field and rows of 15 and a box of 21.
      m_fieldHeight = h + 2;
      m_itemHeight = h + 2;
    }
    fit_height();
  }

  // The box is one field high: the field and three pixels above and below.
  void fit_height() {
    const wxSize s = GetSize();
    if (s.y != m_fieldHeight + 6) SetSize(s.x, m_fieldHeight + 6);
    // Also needed when the size was already right, since no size event follows then.
    layout();
  }

  RECT button_rect() const {
    const wxSize s = GetClientSize();
    // One pixel is left for the frame: in a box 100 wide the button runs from 82 to 99. The limits
    // keep the rectangle in order in a very narrow box.
    return {std::max(s.x - button_width - 1, 0), 1, std::max(s.x - 1, 0), std::max(s.y - 1, 1)};
  }

  // The edit starts beside the button, one field high; later its owner may
  // size it, and a new box size keeps the margins it has to the box's
  // right and bottom edges.
  void layout() {
    if (!m_edit) return;
    const wxSize s = GetClientSize();
    const wxPoint at = m_edit->GetPosition();
    const wxSize e = m_edit->GetSize();
    if (!m_laidOut) {
      m_laidOut = true;
      m_edit->SetSize(at.x, at.y, std::max(s.x - at.x - button_width - 2, 1), std::max(s.y - 2 * at.y, 1));
    } else if (s != m_lastSize) {
      // The margins come from the size at the last layout. In a box 100 wide an edit from 3 to 81
      // has 19 to its right; at 150 it becomes 150 - 3 - 19 = 128 wide.
      const int right = m_lastSize.x - (at.x + e.x), bottom = m_lastSize.y - (at.y + e.y);
      m_edit->SetSize(at.x, at.y, std::max(s.x - at.x - right, 1), std::max(s.y - at.y - bottom, 1));
    }
    m_lastSize = s;
  }

  void paint_default(canvas& dc) {
    const wxSize s = GetClientSize();
    const RECT client{0, 0, s.x, s.y};
    const bool enabled = IsEnabled();
    dc.FillSolidRect(client, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    dc.Draw3dRect(client, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    const RECT b = button_rect();
    dc.FillSolidRect(b, GetSysColor(m_list ? COLOR_BTNSHADOW : COLOR_BTNFACE));
    dc.Draw3dRect(b, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    const COLORREF ink = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    // The arrow is four one-pixel rows, 7, 5, 3 and 1 wide, each starting one pixel further in.
    for (int i = 0; i < 4; ++i) dc.FillSolidRect(RECT{cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i}, ink);
    if (m_edit) return;
    const RECT field{3, 3, b.left - 1, s.y - 3};
    // While the list is open the highlight belongs to its rows, so the field is drawn without it.
    const bool focused = wxWindow::FindFocus() == this && !m_list;
    draw_item(dc, m_sel, field, ODS_COMBOBOXEDIT | (focused ? ODS_SELECTED | ODS_FOCUS : 0));
  }

  void on_paint(wxPaintEvent&) {
    // Made before the object is asked, because the toolkit wants a paint DC in the handler even
    // when someone else does the drawing.
    wxPaintDC target(this);
    measure();
    window_dc dc(target);
    if (send(WM_PAINT, reinterpret_cast<WPARAM>(static_cast<canvas*>(&dc)), 0)) return;
    paint_default(dc);
  }

  void on_mouse(wxMouseEvent& e) {
    const wxEventType t = e.GetEventType();
    const LPARAM at = point_param(e.GetX(), e.GetY());
    const WPARAM flags = MouseKeyFlags();
    if (t == wxEVT_MOTION) {
      send(WM_MOUSEMOVE, flags, at);
    } else if (t == wxEVT_LEAVE_WINDOW) {
      send(WM_MOUSELEAVE, 0, 0);
      e.Skip();
    } else if (t == wxEVT_LEFT_DOWN || t == wxEVT_LEFT_DCLICK) {
      send(WM_LBUTTONDOWN, flags | MK_LBUTTON, at);
      // Tested after the message, as its handler may have disabled the box.
      if (!IsEnabled()) return;
      if (m_edit)
        m_edit->SetFocus();
      else
        SetFocus();
      const RECT b = button_rect();
      // A box with an edit opens from the button alone, here taken over the full height and up to
      // the right edge; a drop-down list opens from anywhere.
      if (!m_edit || combo_inside(RECT{b.left, 0, GetClientSize().x, GetClientSize().y}, e.GetX(), e.GetY())) {
        if (m_list)
          close(true);
        else
          open();
      }
    } else if (t == wxEVT_LEFT_UP) {
      send(WM_LBUTTONUP, flags, at);
    } else if (t == wxEVT_MOUSEWHEEL) {
      // The wheel changes the selection only in a closed box that has the focus; turning it up
      // goes to the previous item.
      if (!m_list && IsEnabled() && wxWindow::FindFocus() == (m_edit ? static_cast<wxWindow*>(m_edit) : this))
        step(e.GetWheelRotation() > 0 ? -1 : 1);
    }
  }

  // Selects an item; by the user: the parent hears CBN_SELCHANGE.
  void select(int index, bool byUser) {
    if (index < -1 || index >= static_cast<int>(m_items.size())) return;
    const bool changed = index != m_sel;
    m_sel = index;
    // Clearing the selection leaves the text in the edit alone.
    if (m_edit && index >= 0) {
      m_settingText = true;
      m_edit->ChangeValue(m_items[static_cast<std::size_t>(index)].text);
      m_edit->SelectAll();
      m_settingText = false;
    }
    Refresh(false);
    if (byUser && changed) notify(CBN_SELCHANGE);
  }

  // One step (or a page, or to an end) through the items.
  void step(int delta) {
    const int count = static_cast<int>(m_items.size());
    if (!count) return;
    if (m_list) {
      const int from = m_list->hot() >= 0 ? m_list->hot() : -1;
      // No highlighted row counts as -1, so one step down reaches the first row. The limits stop
      // at both ends without wrapping round.
      const int to = std::clamp(from + delta, 0, count - 1);
      m_list->set_hot(to);
      m_list->ensure_visible(to);
      select(to, true);
      return;
    }
    const int to = m_sel < 0 ? (delta > 0 ? 0 : count - 1) : std::clamp(m_sel + delta, 0, count - 1);
    if (to == m_sel) return;
    // Selected silently first, so that both notifications find the new item in place. A step that
    // the ends hold back has already returned and reports nothing.
    select(to, false);
    notify(CBN_SELENDOK);
    notify(CBN_SELCHANGE);
  }

  bool key(UINT vk, bool alt) {
    const int count = static_cast<int>(m_items.size());
    // F4 and Alt with an up or down arrow open the list or close it, and closing this way accepts
    // the highlighted row.
    if (vk == VK_F4 || (alt && (vk == VK_DOWN || vk == VK_UP))) {
      if (m_list)
        close(false);
      else
        open();
      return true;
    }
    if (m_list && vk == VK_RETURN) {
      close(false);
      return true;
    }
    if (m_list && vk == VK_ESCAPE) {
      close(true);
      return true;
    }
    // Accepts the row but does not use up the key: the switch below returns false, so Tab still
    // moves the focus.
    if (m_list && vk == VK_TAB) close(false);
    // Tab may just have closed the list, hence the new test. A page is one row less than is
    // visible, so one row stays in sight as a landmark.
    const int page = m_list ? std::max(m_list->rows() - 1, 1) : default_drop_rows;
    switch (vk) {
      case VK_UP: step(-1); return true;
      case VK_DOWN: step(1); return true;
      case VK_PRIOR_: step(-page); return true;
      case VK_NEXT_: step(page); return true;
      case VK_HOME:
        if (m_edit) return false;  // the edit's own caret key
        step(-count);
        return true;
      case VK_END:
        if (m_edit) return false;
        step(count);
        return true;
      case VK_LEFT:
      case VK_RIGHT:
        // In an open list, and in an edit where they move the caret, these keys are left to
        // others.
        if (m_edit || m_list) return false;
        step(vk == VK_LEFT ? -1 : 1);
        return true;
      default: return false;
    }
  }

  // The next item after the selection whose text starts with the character.
  bool select_by_char(char16_t c) {
    const int count = static_cast<int>(m_items.size());
    if (m_edit || !count) return false;
    const wxString prefix = wxString(wxUniChar(static_cast<unsigned>(c))).Lower();
    const int from = m_list ? m_list->hot() : m_sel;
    for (int k = 1; k <= count; ++k) {
      // Starts behind the current item and wraps round: with 5 items and item 4 current, item 0 is
      // tried first and item 4 itself last. Repeating a letter thus goes through its matches.
      const int i = ((from < 0 ? -1 : from) + k) % count;
      if (m_items[static_cast<std::size_t>(i)].text.Lower().StartsWith(prefix)) {
        step(i - (from < 0 ? -1 : from));
        return true;
      }
    }
    // The character is used up even when no item matches.
    return true;
  }

  void drop_list() {
    combo_list* list = m_list;
    if (!list) return;
    // Cleared first, because the steps below can lead back here, as can the destroy event and the
    // destructor; those calls then find nothing to do.
    m_list = nullptr;
    // The capture has to be given back before the window goes.
    if (list->HasCapture()) list->ReleaseMouse();
    wxWindow* host = list->GetParent();
    host->Hide();
    if (wxTheApp)
      wxTheApp->ScheduleForDestruction(host);
    else
      host->Destroy();
  }

  DWORD m_style;
  std::vector<Item> m_items;
  // Either -1 or a valid index into m_items; inserting and deleting adjust it.
  int m_sel = -1;
  int m_openSel = -1;
  // Box and list together; a value no larger than the box itself means the default number of rows.
  int m_dropHeight;
  int m_fieldHeight = 16, m_itemHeight = 16;
  bool m_measured = false;
  bool m_laidOut = false;
  wxSize m_lastSize;
  // Until handed out: no handle is taken (a replaced dialog item passes its
  // own on), so nothing is sent.
  bool m_quiet = true;
  bool m_settingText = false;
  // Null exactly for CBS_DROPDOWNLIST, so the code tests it to tell the kinds apart.
  wxTextCtrl* m_edit = nullptr;
  // Set while the list is open and null otherwise. The popup host owns the window.
  combo_list* m_list = nullptr;
};

combo_list::combo_list(wxWindow* host, combo_window& owner, const wxSize& size)
    : wxWindow(host, wxID_ANY, wxPoint(0, 0), size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE), m_owner(owner) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &combo_list::on_paint, this);
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MOTION, wxEVT_MOUSEWHEEL})
    Bind(type, &combo_list::on_mouse, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    combo_window& owner = m_owner;
    // Closing does away with this list, so it waits until the handler has returned. The presses
    // and releases below do the same.
    CallAfter([&owner] { owner.close(true); });
  });
}

// At least one, so that paging and the thumb have something to work with.
int combo_list::rows() const { return std::max((GetClientSize().y - 2) / std::max(m_owner.row_height(), 1), 1); }

bool combo_list::has_bar() const { return m_owner.item_count() > rows(); }

void combo_list::set_hot(int index) {
  m_hot = index;
  Refresh(false);
}

void combo_list::scroll_to(int top) {
  // The last page stays full: with 20 items and 9 rows the top goes no further than 11.
  m_top = std::clamp(top, 0, std::max(m_owner.item_count() - rows(), 0));
  Refresh(false);
}

void combo_list::ensure_visible(int index) {
  if (index < 0) return;
  if (index < m_top) scroll_to(index);
  // Scrolls just far enough: from top 0 with 9 rows, item 12 gives top 4 and becomes the last row.
  if (index >= m_top + rows()) scroll_to(index - rows() + 1);
}

int combo_list::row_at(int y) const {
  // The frame takes the first pixel. With rows 18 high and top 4, y = 20 gives 4 + 19 / 18 = 5.
  // Space below the last item gives -1.
  const int i = m_top + (y - 1) / std::max(m_owner.row_height(), 1);
  return y >= 1 && i < m_owner.item_count() ? i : -1;
}

RECT combo_list::thumb() const {
  const wxSize s = GetClientSize();
  const int track = s.y - 2, count = std::max(m_owner.item_count(), 1);
  // The thumb takes the visible share of the track, but at least 8 pixels. With a track of 162, 9
  // rows and 20 items it is 72 high; at the last top, 11, it starts at 1 + 90 and ends exactly
  // with the track.
  const int h = std::max(track * rows() / count, 8);
  const int range = std::max(count - rows(), 1);
  const int y = 1 + (track - h) * m_top / range;
  return {s.x - 1 - scroll_width, y, s.x - 1, y + h};
}

void combo_list::on_paint(wxPaintEvent&) {
  wxPaintDC target(this);
  window_dc dc(target);
  const wxSize s = GetClientSize();
  const int right = s.x - 1 - (has_bar() ? scroll_width : 0);
  dc.FillSolidRect(RECT{0, 0, s.x, s.y}, GetSysColor(COLOR_WINDOW));
  const int h = m_owner.row_height();
  for (int r = 0; r < rows() && m_top + r < m_owner.item_count(); ++r) {
    const int i = m_top + r;
    const RECT row{1, 1 + r * h, right, 1 + (r + 1) * h};
    // The clip keeps an owner's drawing out of the neighbouring rows and the scroll bar, and
    // restoring the DC undoes what the owner changed in it.
    dc.SaveDC();
    dc.IntersectClipRect(row);
    m_owner.draw_item(dc, i, row, i == m_hot ? ODS_SELECTED : 0);
    dc.RestoreDC(-1);
  }
  if (has_bar()) {
    dc.FillSolidRect(RECT{right, 1, s.x - 1, s.y - 1}, GetSysColor(COLOR_BTNFACE));
    dc.FillSolidRect(thumb(), GetSysColor(COLOR_BTNSHADOW));
  }
  const CBrush frame(GetSysColor(COLOR_WINDOWFRAME));
  dc.FrameRect(RECT{0, 0, s.x, s.y}, &frame);
}

void combo_list::on_mouse(wxMouseEvent& e) {
  const wxEventType t = e.GetEventType();
  const wxSize s = GetClientSize();
  const RECT client{0, 0, s.x, s.y};
  const bool in = combo_inside(client, e.GetX(), e.GetY());
  const bool on_bar = in && has_bar() && e.GetX() >= s.x - 1 - scroll_width;
  if (t == wxEVT_MOUSEWHEEL) {
    scroll_to(m_top + (e.GetWheelRotation() > 0 ? -3 : 3));
    return;
  }
  if (t == wxEVT_MOTION) {
    if (m_dragFrom >= 0) {
      const int track = s.y - 2, h = thumb().bottom - thumb().top;
      const int range = std::max(m_owner.item_count() - rows(), 0);
      // Reverses the sum in thumb(): with 90 pixels of free track and 11 tops, 45 pixels down
      // gives top 5. The test avoids a division by zero when the thumb fills the track.
      if (track > h) scroll_to((e.GetY() - m_dragFrom - 1) * range / (track - h));
      return;
    }
    // Outside the rows the last highlight stays.
    if (in && !on_bar) m_owner.hover_row(row_at(e.GetY()));
    return;
  }
  if (t == wxEVT_LEFT_DOWN || t == wxEVT_LEFT_DCLICK) {
    if (!in) {
      // Elsewhere: the list closes as when it loses the activation.
      combo_window& owner = m_owner;
      CallAfter([&owner] { owner.close(true); });
      return;
    }
    m_pressedInside = true;
    if (on_bar) {
      const RECT th = thumb();
      // A press above or below the thumb moves a page. On the thumb, the offset of the press is
      // kept so that the thumb does not jump to the pointer.
      if (e.GetY() < th.top)
        scroll_to(m_top - rows());
      else if (e.GetY() >= th.bottom)
        scroll_to(m_top + rows());
      else
        m_dragFrom = e.GetY() - th.top;
    }
    return;
  }
  if (t == wxEVT_LEFT_UP) {
    const bool dragging = m_dragFrom >= 0;
    m_dragFrom = -1;
    // The end of a drag chooses nothing, even when the pointer has come to rest over a row.
    if (dragging || on_bar || !m_pressedInside) return;
    const int row = in ? row_at(e.GetY()) : -1;
    if (row < 0) return;
    combo_window& owner = m_owner;
    CallAfter([&owner, row] { owner.choose(row); });
  }
}

// Null for a window of another kind, which the functions below answer with an empty result or by
// doing nothing.
combo_window* combo_of(HWND hwnd) { return dynamic_cast<combo_window*>(window_of(hwnd)); }

}  // namespace

int ComboButtonWidth() { return button_width; }

wxWindow* CreateComboWindow(wxWindow* parent, int id, const RECT& rect, DWORD style) {
  if (!parent) return nullptr;
  auto* w = new combo_window(parent, id, rect, style);
  w->hand_out();
  return w;
}

// Puts a combo_window in place of an existing item control under the same handle. Returns false,
// with the old control left as it was, when the handle has no item container, is already such a
// box, or the exchange fails.
bool ReplaceWithComboWindow(HWND hwnd, DWORD style) {
  wxWindow* old = window_of(hwnd);
  auto* items = dynamic_cast<wxItemContainer*>(old);
  if (!old || !items || combo_of(hwnd)) return false;
  const wxPoint p = old->GetPosition();
  const wxSize s = old->GetSize();
  auto* w = new combo_window(old->GetParent(), old->GetId(), RECT{p.x, p.y, p.x + s.x, p.y + s.y}, style);
  auto* entry = dynamic_cast<wxTextEntry*>(old);
  w->copy_from(*items, entry ? entry->GetValue() : wxString(), items->GetSelection());
  // The toolkit's box is one field high and tells nothing of its list: the
  // list shows the default number of rows.
  w->set_drop_height(0);
  if (!old->IsThisEnabled()) w->Disable();
  if (!old->IsShown()) w->Hide();
  w->MoveAfterInTabOrder(old);
  // Read while the handle still stands for the old control.
  const DWORD ex = GetWindowExStyle(hwnd);
  if (!ReplaceWindow(hwnd, w)) {
    w->Destroy();
    return false;
  }
  // Only now may the new box ask for its handle, since it has taken over the old one. The font
  // follows because measuring has no effect while the box is quiet.
  w->hand_out();
  w->SetFont(old->GetFont());
  old->Destroy();
  // Visibility and the disabled state were already copied through the toolkit, so their bits are
  // left out.
  SetWindowStyleBits(hwnd, style & ~(WS_VISIBLE | WS_DISABLED), ex);
  return true;
}

bool IsComboWindow(HWND hwnd) { return combo_of(hwnd) != nullptr; }

// Empty for a drop-down list, which has no edit.
HWND GetComboEdit(HWND combo) {
  combo_window* c = combo_of(combo);
  return c && c->edit() ? handle_of(c->edit()) : HWND{};
}

bool GetDroppedState(HWND combo) {
  combo_window* c = combo_of(combo);
  return c && c->dropped();
}

// Hiding counts as a cancel, so a highlighted row is not taken.
void ShowDropDown(HWND combo, bool show) {
  combo_window* c = combo_of(combo);
  if (!c) return;
  if (show)
    c->open();
  else
    c->close(true);
}

int GetComboItemHeight(HWND combo, int index) {
  combo_window* c = combo_of(combo);
  return c ? c->item_height(index) : 0;
}

void SetComboItemHeight(HWND combo, int index, int height) {
  if (combo_window* c = combo_of(combo)) c->set_item_height(index, height);
}

// The height includes the box and takes effect the next time the list opens.
void SetComboDroppedHeight(HWND combo, int height) {
  if (combo_window* c = combo_of(combo)) c->set_drop_height(height);
}

}  // namespace kwin
