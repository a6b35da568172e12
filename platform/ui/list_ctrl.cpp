/*
 * Implements a self-painted report list with a header window over its top band, and the object
 * methods that work on it. Toolkit events become window messages that go first to the object bound
 * to the window; what that object passes on reaches proc, which does the default work. Columns,
 * rows, states and scroll position live in the window, and the object methods look the window up
 * on each call. The states vector must keep one entry per row, in stored and virtual lists alike.
 * Changes, clicks and drawing stages are reported through notify, first to the bound object and
 * then to the parent.
 */
#include "platform/ui/list_ctrl.h"

#include <wx/dcbuffer.h>
#include <wx/window.h>

#include <algorithm>

#include "platform/ui/custom_window.h"
#include "platform/ui/dc.h"
#include "platform/ui/image_list.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/wx_text.h"

namespace kwin {

namespace {

using kwin::point_of;

// Room kept left of the icon when check boxes are on. The box itself is 13 wide and starts 1 pixel
// in, so 2 pixels stay free on its right.
constexpr int check_box_width = 16;

// One stored row. The texts may be fewer than the columns, and a missing one reads as empty; image
// -1 means no icon.
struct row_data {
  std::vector<std::u16string> texts;  // by sub-item
  int image = -1;
  LPARAM data = 0;
};

// Declared ahead because the list's constructor makes the header, while the header class further
// down needs the complete list class.
class list_view_window;
// The header window of a report list (made once, kept over the list's top band).
wxWindow* make_header(list_view_window* list);

class list_view_window : public wxWindow {
 public:
  // Negative extents are raised to 0 before they reach the toolkit. The caller's style must be
  // stored before the header is made, because the header's height depends on it.
  list_view_window(wxWindow* parent, int id, const RECT& r, DWORD style)
      : wxWindow(parent, id, wxPoint(r.left, r.top), wxSize(std::max(r.width(), 0), std::max(r.height(), 0)),
                 wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS | wxBORDER_THEME | wxVSCROLL | wxHSCROLL) {
    // The buffered paint canvas used in on_paint requires this background style; the toolkit then
    // leaves erasing to the paint code.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The scroll bar bits are left out of the stored style, since the toolkit flags above already
    // ask for both bars.
    SetWindowStyleBits(handle_of(this), style & ~(WS_VSCROLL | WS_HSCROLL), 0);
    Bind(wxEVT_PAINT, &list_view_window::on_paint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      const wxSize s = GetClientSize();
      send(WM_SIZE, 0, point_param(s.x, s.y));
      e.Skip();
    });
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
                      wxEVT_MOTION, wxEVT_MOUSEWHEEL})
      Bind(type, &list_view_window::on_mouse, this);
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
      const UINT vk = VirtualKey(e.GetKeyCode());
      // Only a key that was not handled is passed on. The toolkit makes no character event for a
      // key whose key-down event was not skipped.
      if (!vk || !send(WM_KEYDOWN, vk, 1)) e.Skip();
    });
    Bind(wxEVT_CHAR, [this](wxKeyEvent& e) {
      const wxChar c = e.GetUnicodeKey();
      if (c == WXK_NONE || !send(WM_CHAR, static_cast<WPARAM>(c), 1)) e.Skip();
    });
    // The event's window is the other party of the change: the one that lost the focus here, and
    // the one that receives it in the next handler.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
      send(WM_SETFOCUS, static_cast<WPARAM>(handle_of(e.GetWindow()).value), 0);
      e.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      send(WM_KILLFOCUS, static_cast<WPARAM>(handle_of(e.GetWindow()).value), 0);
      e.Skip();
    });
    for (auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
                      wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK,
                      wxEVT_SCROLLWIN_THUMBRELEASE})
      Bind(type, &list_view_window::on_scroll, this);
    header = make_header(this);
    sync_header();
  }

  bool AcceptsFocus() const override { return IsShown() && IsEnabled(); }

  // Gives the bound object the first look at a message. CListCtrl::WindowProc leads back to proc
  // through DefaultProc and ListViewDefProc, so an override that does not call its base suppresses
  // the default work. Without a bound object proc runs directly.
  LRESULT send(UINT msg, WPARAM w, LPARAM l) {
    const HWND h = handle_of(this);
    if (CWnd* object = object_of(h)) return object->WindowProc(msg, w, l);
    return proc(msg, w, l);
  }

  // ---- data ----
  std::vector<list_column> columns;
  std::vector<row_data> rows;  // empty in a virtual list
  // Must have count() entries at all times, because painting, clicks and set_state index it by
  // row. Whatever inserts or removes rows or sets virtual_count has to change this vector too.
  std::vector<UINT> states;    // per row, both kinds of list
  int virtual_count = 0;
  DWORD lv_ex_style = 0;
  // The image lists and the font are borrowed: nothing here frees them, so they must live as long
  // as the list uses them.
  CImageList* small_images = nullptr;
  CImageList* state_images = nullptr;
  const CFont* font = nullptr;
  int top = 0;     // first visible row
  int scroll_x = 0;  // pixels
  // Row with the focus, or -1. It mirrors the LVIS_FOCUSED bit in states, and set_state keeps the
  // two in step.
  int focus = -1;
  // Fixed end of a Shift-click range, or -1 when there is none yet.
  int anchor = -1;
  // Set only while on_paint sends its message; a paint message at another time finds null and
  // draws nothing.
  CDC* paint_canvas = nullptr;
  wxWindow* header = nullptr;  // a child; destroyed with the list

  DWORD style() const { return kwin::GetWindowStyle(handle_of(const_cast<list_view_window*>(this))); }
  bool owner_data() const { return (style() & LVS_OWNERDATA) != 0; }
  int count() const { return owner_data() ? virtual_count : static_cast<int>(rows.size()); }
  bool valid(int i) const { return i >= 0 && i < count(); }

  CListCtrl* list_object() const { return dynamic_cast<CListCtrl*>(object_of(handle_of(const_cast<list_view_window*>(this)))); }

  // Every insert asks for the row height; measuring text is costly, so the
  // height is kept for the font (and its making) it was measured with.
  mutable int measured_height = 0;
  mutable const CFont* measured_font = nullptr;
  mutable unsigned measured_generation = 0;
  mutable const void* measured_handle = nullptr;
  int text_height() const {
    const unsigned generation = font ? font->Generation() : 0;
    const void* handle = font ? font->GetSafeHandle() : nullptr;
    if (measured_height > 0 && measured_font == font && measured_generation == generation &&
        measured_handle == handle)
      return measured_height;
    CDC dc;
    select_font(dc);
    // The floor of 1 keeps a measured height distinct from 0, which marks the kept value as out of
    // date.
    measured_height = std::max<int>(dc.GetTextExtent(std::u16string(u"Ag")).cy, 1);
    measured_font = font, measured_generation = generation, measured_handle = handle;
    return measured_height;
  }
  // With no font set, the canvas keeps the font it already has, both for measuring and for
  // drawing.
  void select_font(CDC& dc) const {
    if (font) dc.SelectObject(const_cast<CFont*>(font));
  }
  // Height of the band above the rows, 0 outside report view or without column headers. A text
  // height of 15 gives 23. Row positions, hit tests and page size all start from this value.
  int header_height() const {
    if ((style() & LVS_TYPEMASK) != LVS_REPORT || (style() & LVS_NOCOLUMNHEADER)) return 0;
    return text_height() + 8;
  }
  // The result is at least 1, which lets other methods divide by it. An owner-drawn list asks its
  // object and falls back to the default when the answer is not positive. Otherwise the taller of
  // text plus 4 and icon plus 1 wins: text 15 with 16-pixel icons gives 19, with 32-pixel icons
  // 33.
  int row_height() const {
    if (style() & LVS_OWNERDRAWFIXED)
      if (CListCtrl* l = list_object())
        if (const int h = l->MeasureItem(); h > 0) return h;
    int h = text_height() + 4;
    if (small_images) h = std::max(h, static_cast<int>(small_images->GetImageSize().cy) + 1);
    return h;
  }
  int total_width() const {
    int w = 0;
    for (const auto& c : columns) w += c.width;
    return w;
  }
  // Left edge of a column in client pixels, negative when scrolled out. With widths 100 and 80 and
  // scroll_x 30, column 2 starts at 150.
  int column_left(int col) const {
    int x = -scroll_x;
    for (int c = 0; c < col && c < static_cast<int>(columns.size()); ++c) x += columns[static_cast<std::size_t>(c)].width;
    return x;
  }
  // Counts whole rows only, but at least 1. A client height of 200 with a header of 23 and rows of
  // 17 gives 177 / 17 = 10; the row cut off below is not counted.
  int rows_per_page() const {
    const int h = GetClientSize().y - header_height();
    return std::max(h / row_height(), 1);
  }
  // Also answers for rows outside the view. With top 5, header 23 and rows of 17, row 7 starts at
  // 57, while row 4 would start at 6, under the header.
  int row_top(int i) const { return header_height() + (i - top) * row_height(); }

  // Column 0's parts: state image, small icon, label.
  RECT item_rect(int i, int code) const {
    const int y = row_top(i), h = row_height();
    const int width = columns.empty() ? GetClientSize().x : columns.front().width;
    int x = -scroll_x;
    // The bounds run over all columns, or over the client width when there are none.
    if (code == LVIR_BOUNDS) return {x, y, x + std::max(total_width(), columns.empty() ? width : 0), y + h};
    if (lv_ex_style & LVS_EX_CHECKBOXES) x += check_box_width;
    const int icon_w = small_images ? small_images->GetImageSize().cx : 0;
    if (code == LVIR_ICON) return {x, y, x + icon_w, y + h};
    const int label_left = x + icon_w + (small_images ? 2 : 0);
    // The label reaches to the right edge of column 0. With check boxes, 16-pixel icons, a column
    // of 100 and no scrolling, the icon takes 16 to 32 and the label 34 to 100.
    return {label_left, y, -scroll_x + width, y + h};
  }
  RECT sub_item_rect(int i, int sub, int code) const {
    // In column 0, a code other than label or icon gives the bounds of the whole row, not just of
    // the first cell. In the other columns the code makes no difference.
    if (sub == 0) return item_rect(i, code == LVIR_LABEL ? LVIR_LABEL : code == LVIR_ICON ? LVIR_ICON : LVIR_BOUNDS);
    const int y = row_top(i), h = row_height();
    const int x = column_left(sub);
    return {x, y, x + columns[static_cast<std::size_t>(sub)].width, y + h};
  }

  // Finds the row from the height and the column by walking the widths; flags and sub may be null.
  // On a miss it returns -1 with flags at LVHT_NOWHERE and sub at -1.
  int hit_test(POINT p, UINT* flags, int* sub) const {
    if (flags) *flags = LVHT_NOWHERE;
    if (sub) *sub = -1;
    const int hh = header_height();
    if (p.y < hh || p.x < -scroll_x) return -1;
    // With top 5, header 23 and rows of 17, y 60 gives 5 + 37 / 17 = 7. The header test above
    // keeps the dividend from being negative.
    const int i = top + (p.y - hh) / row_height();
    if (!valid(i)) return -1;
    int x = -scroll_x, col = -1;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      // The right edge is excluded, so a shared border belongs to the next column and a column of
      // width 0 is never hit.
      if (p.x >= x && p.x < x + columns[c].width) {
        col = static_cast<int>(c);
        break;
      }
      x += columns[c].width;
    }
    // Space to the right of the last column counts as the row only under full-row selection, and
    // is then reported as sub-item 0.
    if (col < 0 && !(lv_ex_style & LVS_EX_FULLROWSELECT)) return -1;
    if (sub) *sub = col < 0 ? 0 : col;
    if (flags) {
      if (col > 0) {
        *flags = LVHT_ONITEMLABEL;
      } else {
        const RECT icon = item_rect(i, LVIR_ICON);
        // Left of the icon lies only the check box, so a point there means the state icon.
        if ((lv_ex_style & LVS_EX_CHECKBOXES) && p.x < icon.left) *flags = LVHT_ONITEMSTATEICON;
        else if (p.x < icon.right) *flags = LVHT_ONITEMICON;
        else *flags = LVHT_ONITEMLABEL;
      }
    }
    return i;
  }

  // ---- notifications ----
  LRESULT notify(NMHDR& h, UINT code) {
    // Fills in the sender and offers the notification to the bound object; the parent is told only
    // when the object does not take it. The header passed in is the start of a larger structure,
    // and its address is what travels, so answers written by the handler come back to the caller.
    // Painting and text_of depend on that.
    const HWND self = handle_of(this);
    h.hwndFrom = self;
    h.idFrom = static_cast<std::uintptr_t>(GetId());
    h.code = code;
    if (CListCtrl* l = list_object()) {
      LRESULT result = 0;
      if (l->OnReflectedNotify(&h, &result)) return result;
    }
    wxWindow* parent = GetParent();
    if (!parent) return 0;
    return kwin::SendMessage(handle_of(parent), WM_NOTIFY, static_cast<WPARAM>(GetId()), reinterpret_cast<LPARAM>(&h));
  }

  // Replaces the bits named by mask and reports the change. A call that changes nothing succeeds
  // without a notification. False means that the row does not exist.
  bool set_state(int i, UINT state, UINT mask) {
    if (!valid(i)) return false;
    UINT& s = states[static_cast<std::size_t>(i)];
    // Example: state 0x1003 with new state 0x2000 and mask 0xF000 becomes 0x2003; selection and
    // focus bits outside the mask survive.
    const UINT next = (s & ~mask) | (state & mask);
    if (next == s) return true;
    const UINT old = s;
    s = next;
    if ((next & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
      // At most one row has the focus, so the old one gives it up first. This inner call sends its
      // own notification and sets focus to -1, which is why focus is assigned afterwards.
      if (valid(focus) && focus != i) set_state(focus, 0, LVIS_FOCUSED);
      focus = i;
    } else if (!(next & LVIS_FOCUSED) && (old & LVIS_FOCUSED) && focus == i) {
      focus = -1;
    }
    invalidate_row(i);
    NMLISTVIEW n;
    n.iItem = i;
    n.uNewState = next;
    n.uOldState = old;
    n.uChanged = LVIF_STATE;
    n.lParam = owner_data() ? 0 : rows[static_cast<std::size_t>(i)].data;
    // Sent last, when states and focus already hold the new values, so that a handler reading the
    // list sees the result of the change.
    notify(n.hdr, LVN_ITEMCHANGED);
    return true;
  }
  // Deselects the rows one by one, with a notification for each that was selected. Passing -1
  // spares no row.
  void clear_selection(int except) {
    for (int i = 0; i < count(); ++i)
      if (i != except && (states[static_cast<std::size_t>(i)] & LVIS_SELECTED)) set_state(i, 0, LVIS_SELECTED);
  }
  void invalidate_row(int i) {
    // Rows out of view cost no repaint. The extra 1 leaves a margin for the row cut off at the
    // bottom; a row in view repaints the whole window.
    if (i < top || i > top + rows_per_page() + 1) return;
    Refresh(false);
  }

  // Off while a caller fills the list (WM_SETREDRAW): item changes then
  // leave the scroll bars and the picture until it is turned on again.
  bool redraw = true;
  void items_changed() {
    if (!redraw) return;
    update_scrollbars();
    Refresh(false);
  }

  // ---- scrolling ----
  void clamp_scroll() {
    const int max_top = std::max(count() - rows_per_page(), 0);
    top = std::clamp(top, 0, max_top);
    const int max_x = std::max(total_width() - GetClientSize().x, 0);
    scroll_x = std::clamp(scroll_x, 0, max_x);
  }
  // Clamps first, so the bars are set from valid positions. Callers use it after changes to rows,
  // columns, font or size, since each can shift the limits.
  void update_scrollbars() {
    clamp_scroll();
    SetScrollbar(wxVERTICAL, top, rows_per_page(), count());
    SetScrollbar(wxHORIZONTAL, scroll_x, GetClientSize().x, total_width());
    sync_header();
  }
  // The header window covers the band the list leaves for it.
  void sync_header() {
    // The pointer is null until the constructor has made the header.
    if (!header) return;
    const int hh = header_height();
    if (hh <= 0) {
      header->Hide();
      return;
    }
    header->SetSize(0, 0, GetClientSize().x, hh);
    header->Show();
    header->Refresh(false);
  }
  // Callers may pass positions beyond either end, because update_scrollbars clamps them. The
  // comparison comes after that, so scrolling against an end does not repaint.
  void scroll_to(int new_top, int new_x) {
    const int old_top = top, old_x = scroll_x;
    top = new_top;
    scroll_x = new_x;
    update_scrollbars();
    if (top != old_top || scroll_x != old_x) Refresh(false);
  }
  // Scrolls no further than needed: a row above the view becomes the top one, a row below it the
  // last whole one. With 10 rows to a page and top 0, row 15 gives top 6, showing 6 to 15.
  bool ensure_visible(int i, bool partial) {
    if (!valid(i)) return false;
    const int page = rows_per_page();
    int t = top;
    if (i < t) t = i;
    else if (i >= t + page) {
      // A remainder means that one more row is partly visible below the page. With partial set,
      // that row counts as visible and nothing moves.
      const int partial_row = (GetClientSize().y - header_height()) % row_height() ? 1 : 0;
      if (!(partial && partial_row && i == t + page)) t = i - page + 1;
    }
    scroll_to(t, scroll_x);
    return true;
  }

  // ---- texts and images ----
  std::u16string text_of(int i, int sub, int* image) {
    // Expects a valid row. A stored list answers from its rows; a virtual one asks the owner by
    // notification on each call, so nothing is cached here. The image is filled in for column 0
    // only.
    if (!owner_data()) {
      const row_data& r = rows[static_cast<std::size_t>(i)];
      if (image && sub == 0) *image = r.image;
      return static_cast<std::size_t>(sub) < r.texts.size() ? r.texts[static_cast<std::size_t>(sub)] : std::u16string();
    }
    NMLVDISPINFO d;
    d.item.mask = LVIF_TEXT | (image && sub == 0 ? LVIF_IMAGE : 0);
    d.item.iItem = i;
    d.item.iSubItem = sub;
    // Preset so that a handler that ignores the image leaves the row without an icon.
    d.item.iImage = -1;
    notify(d.hdr, LVN_GETDISPINFOW);
    if (image && sub == 0) *image = d.item.iImage;
    // Copied at once, because the buffer behind the pointer belongs to the handler.
    return d.item.pszText ? std::u16string(d.item.pszText) : std::u16string();
  }

  // ---- painting ----
  void on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    window_dc canvas_dc(dc);
    paint_canvas = &canvas_dc;
    // Painting goes through a message so that a bound object can take it over or add to it. The
    // canvas lives on this stack frame, so the pointer is cleared right after.
    send(WM_PAINT, 0, 0);
    paint_canvas = nullptr;
  }

  // Repeats the geometry of draw_check_box, and the two must stay equal. In a row 17 high the box
  // starts 2 pixels below the row's top.
  RECT check_box_rect(int i) const {
    const int size = 13, h = row_height();
    const int x = -scroll_x, y = row_top(i);
    return {x + 1, y + (h - size) / 2, x + 1 + size, y + (h - size) / 2 + size};
  }

  void draw_check_box(CDC& dc, int x, int y, int h, bool checked) {
    const int size = 13;
    const RECT box{x + 1, y + (h - size) / 2, x + 1 + size, y + (h - size) / 2 + size};
    dc.FillSolidRect(box, GetSysColor(COLOR_WINDOW));
    CBrush frame(GetSysColor(COLOR_BTNSHADOW));
    dc.FrameRect(box, &frame);
    if (checked) {
      const COLORREF c = GetSysColor(COLOR_WINDOWTEXT);
      // The tick is made of strokes 3 pixels high and 1 wide: three stepping down to the right,
      // then four stepping up.
      for (int k = 0; k < 3; ++k) {
        dc.FillSolidRect(RECT{box.left + 3 + k, box.top + 5 + k, box.left + 4 + k, box.top + 8 + k}, c);
      }
      for (int k = 0; k < 4; ++k) {
        dc.FillSolidRect(RECT{box.left + 6 + k, box.top + 6 - k, box.left + 7 + k, box.top + 9 - k}, c);
      }
    }
  }

  // Draws in layers: background, rows, grid lines, header, then the closing notification. The
  // answers to the custom-draw notifications decide which further stages are announced. The canvas
  // gets its font back at the end.
  void paint(CDC& dc) {
    const wxSize client = GetClientSize();
    const RECT all{0, 0, client.x, client.y};
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    dc.FillSolidRect(all, window);
    const LOGFONTW saved = dc.GetCurrentFont();
    select_font(dc);
    dc.SetBkMode(TRANSPARENT);
    const HWND self = handle_of(this);
    const bool has_focus = GetFocus() == self;
    // Without the focus, the selection is shown only if the style asks for it.
    const bool show_selection = has_focus || (style() & LVS_SHOWSELALWAYS);
    const bool owner_draw = (style() & LVS_OWNERDRAWFIXED) != 0;
    CListCtrl* object = list_object();

    NMLVCUSTOMDRAW cd;
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    cd.nmcd.hdc = &dc;
    cd.nmcd.rc = all;
    // The answer to this first stage decides whether rows and the end of painting are announced
    // too. Owner-drawn lists do not send it.
    const LRESULT pre = owner_draw ? 0 : notify(cd.nmcd.hdr, NM_CUSTOMDRAW);

    const int hh = header_height(), rh = row_height();
    // The extra 1 takes in the row cut off at the bottom. With height 200, header 23, rows of 17
    // and top 5, last is 16, so rows 5 to 15 are drawn.
    const int last = std::min(count(), top + (client.y - hh) / rh + 1);
    for (int i = top; i < last; ++i) {
      const RECT bounds = item_rect(i, LVIR_BOUNDS);
      const UINT st = states[static_cast<std::size_t>(i)];
      const bool selected = (st & LVIS_SELECTED) != 0;
      // An owner-drawn list with no object bound falls through to the default drawing.
      if (owner_draw && object) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_LISTVIEW;
        dis.CtlID = static_cast<UINT>(GetId());
        dis.itemID = static_cast<UINT>(i);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (selected ? ODS_SELECTED : 0) | ((st & LVIS_FOCUSED) && has_focus ? ODS_FOCUS : 0);
        dis.hwndItem = self;
        dis.hDC = &dc;
        dis.rcItem = bounds;
        dis.itemData = owner_data() ? 0 : static_cast<std::uintptr_t>(rows[static_cast<std::size_t>(i)].data);
        // Whatever the object changes on the canvas is undone, so it cannot affect the next row or
        // the layers drawn later.
        const int saved_dc = dc.SaveDC();
        object->DrawItem(&dis);
        dc.RestoreDC(saved_dc);
        continue;
      }
      LRESULT item_answer = CDRF_DODEFAULT;
      if (pre & CDRF_NOTIFYITEMDRAW) {
        // Reset before each stage, so that values left by an earlier handler are not sent on.
        cd = NMLVCUSTOMDRAW{};
        cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        cd.nmcd.hdc = &dc;
        cd.nmcd.rc = bounds;
        cd.nmcd.dwItemSpec = static_cast<std::uintptr_t>(i);
        cd.nmcd.uItemState = (selected ? CDIS_SELECTED : 0) | ((st & LVIS_FOCUSED) && has_focus ? CDIS_FOCUS : 0);
        cd.nmcd.lItemlParam = owner_data() ? 0 : rows[static_cast<std::size_t>(i)].data;
        cd.clrText = GetSysColor(COLOR_WINDOWTEXT);
        cd.clrTextBk = window;
        item_answer = notify(cd.nmcd.hdr, NM_CUSTOMDRAW);
        // The handler has drawn the row itself; its cells, focus frame and post-paint stage are
        // skipped as well.
        if (item_answer & CDRF_SKIPDEFAULT) continue;
      }
      const bool lit = selected && show_selection;
      const COLORREF text_colour = lit ? GetSysColor(has_focus ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT)
                                       : GetSysColor(COLOR_WINDOWTEXT);
      // A selected row uses the highlight colours with the focus, and the button face with normal
      // text without it.
      const COLORREF back_colour = lit ? GetSysColor(has_focus ? COLOR_HIGHLIGHT : COLOR_BTNFACE) : window;
      for (std::size_t c = 0; c < columns.size(); ++c) {
        const int sub = static_cast<int>(c);
        RECT cell = sub_item_rect(i, sub, LVIR_LABEL);
        // Cells scrolled out sideways are dropped before their text is fetched, which spares a
        // virtual list needless requests to its owner.
        if (cell.right <= 0 || cell.left >= client.x) continue;
        COLORREF fg = text_colour, bg = back_colour;
        // Without full-row selection only column 0 shows the highlight.
        const bool lit_cell = lit && (sub == 0 || (lv_ex_style & LVS_EX_FULLROWSELECT));
        if (!lit_cell) fg = GetSysColor(COLOR_WINDOWTEXT), bg = window;
        if (item_answer & CDRF_NOTIFYSUBITEMDRAW) {
          cd = NMLVCUSTOMDRAW{};
          cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
          cd.nmcd.hdc = &dc;
          cd.nmcd.rc = cell;
          cd.nmcd.dwItemSpec = static_cast<std::uintptr_t>(i);
          cd.nmcd.uItemState = selected ? CDIS_SELECTED : 0;
          cd.nmcd.lItemlParam = owner_data() ? 0 : rows[static_cast<std::size_t>(i)].data;
          cd.iSubItem = sub;
          cd.clrText = fg;
          cd.clrTextBk = bg;
          const LRESULT a = notify(cd.nmcd.hdr, NM_CUSTOMDRAW);
          if (a & CDRF_SKIPDEFAULT) continue;
          // The handler may have changed the colours in the structure; they apply to this cell
          // only, since each cell starts again from the row's colours.
          fg = cd.clrText;
          bg = cd.clrTextBk;
        }
        int image = -1;
        const std::u16string text = text_of(i, sub, sub == 0 ? &image : nullptr);
        if (sub == 0) {
          const int x0 = -scroll_x;
          if (lv_ex_style & LVS_EX_CHECKBOXES)
            draw_check_box(dc, x0, bounds.top, rh, ((st & LVIS_STATEIMAGEMASK) >> 12) == 2);
          if (small_images && image >= 0) {
            const RECT icon = item_rect(i, LVIR_ICON);
            const SIZE is = small_images->GetImageSize();
            // Centred in the row: a 16-pixel icon in a row of 19 starts 1 pixel down.
            small_images->Draw(&dc, image, {icon.left, icon.top + (rh - is.cy) / 2});
          }
        }
        // The window colour is already there, so only other backgrounds are filled. In column 0
        // the cell is the label part, which is why the box and icon drawn just before are not
        // covered.
        if (bg != window || lit_cell) dc.FillSolidRect(cell, bg);
        dc.SetTextColor(fg);
        const int fmt = columns[c].format;
        // These margins are repeated in update_info_tip, which must use the same room to tell
        // whether a text is cut short.
        RECT t{cell.left + (sub == 0 ? 2 : 6), cell.top, cell.right - 6, cell.bottom};
        if (t.right > t.left)
          dc.DrawText(text, &t,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS |
                          (fmt == LVCFMT_RIGHT ? DT_RIGHT : fmt == LVCFMT_CENTER ? DT_CENTER : DT_LEFT));
      }
      if (lit && has_focus && (st & LVIS_FOCUSED)) {
        RECT f = (lv_ex_style & LVS_EX_FULLROWSELECT) ? bounds : item_rect(i, LVIR_LABEL);
        dc.DrawFocusRect(f);
      }
      if (item_answer & CDRF_NOTIFYPOSTPAINT) {
        cd = NMLVCUSTOMDRAW{};
        cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
        cd.nmcd.hdc = &dc;
        cd.nmcd.rc = bounds;
        cd.nmcd.dwItemSpec = static_cast<std::uintptr_t>(i);
        notify(cd.nmcd.hdr, NM_CUSTOMDRAW);
      }
    }
    if (lv_ex_style & LVS_EX_GRIDLINES) {
      const COLORREF grid = GetSysColor(COLOR_BTNFACE);
      // Lines lie on the last pixel of each row, the first at 39 for a header of 23 and rows of
      // 17. Rows scroll in whole steps, so top does not matter, and the lines go on below the last
      // row.
      for (int y = hh + rh - 1; y < client.y; y += rh) dc.FillSolidRect(RECT{0, y, client.x, y + 1}, grid);
      int x = -scroll_x;
      for (const auto& c : columns) {
        x += c.width;
        dc.FillSolidRect(RECT{x - 1, hh, x, client.y}, grid);
      }
    }
    // Drawn after the rows and grid, so that nothing of theirs remains in the band.
    if (hh) paint_header(dc, client.x, hh);
    if (pre & CDRF_NOTIFYPOSTPAINT) {
      cd = NMLVCUSTOMDRAW{};
      cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
      cd.nmcd.hdc = &dc;
      cd.nmcd.rc = all;
      notify(cd.nmcd.hdr, NM_CUSTOMDRAW);
    }
    dc.SelectFont(saved);
  }

  // Shared by the list and the header window. Both start at the same left edge, so the list's own
  // scroll offset fits either canvas.
  void paint_header(CDC& dc, int width, int hh) {
    dc.FillSolidRect(RECT{0, 0, width, hh}, GetSysColor(COLOR_BTNFACE));
    dc.FillSolidRect(RECT{0, hh - 1, width, hh}, GetSysColor(COLOR_BTNSHADOW));
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    int x = -scroll_x;
    for (const list_column& c : columns) {
      RECT t{x + 6, 0, x + c.width - 6, hh - 1};
      // A column of 12 pixels or less has no room between the margins, and its title is left out.
      if (t.right > t.left)
        dc.DrawText(c.title, &t,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS |
                        (c.format == LVCFMT_RIGHT ? DT_RIGHT : c.format == LVCFMT_CENTER ? DT_CENTER : DT_LEFT));
      dc.FillSolidRect(RECT{x + c.width - 1, 3, x + c.width, hh - 4}, GetSysColor(COLOR_BTNSHADOW));
      x += c.width;
    }
  }

  // ---- input ----
  void on_mouse(wxMouseEvent& e) {
    const wxEventType t = e.GetEventType();
    const LPARAM at = point_param(e.GetX(), e.GetY());
    WPARAM flags = 0;
    if (e.LeftIsDown()) flags |= MK_LBUTTON;
    if (e.RightIsDown()) flags |= MK_RBUTTON;
    if (e.ShiftDown()) flags |= MK_SHIFT;
    if (e.ControlDown()) flags |= MK_CONTROL;
    // The pressed button's flag is forced on for a press and taken off for a release, whatever
    // state the event itself reports.
    if (t == wxEVT_LEFT_DOWN) send(WM_LBUTTONDOWN, flags | MK_LBUTTON, at);
    else if (t == wxEVT_LEFT_UP) send(WM_LBUTTONUP, flags & ~MK_LBUTTON, at);
    else if (t == wxEVT_LEFT_DCLICK) send(WM_LBUTTONDBLCLK, flags | MK_LBUTTON, at);
    else if (t == wxEVT_RIGHT_DOWN) send(WM_RBUTTONDOWN, flags | MK_RBUTTON, at);
    else if (t == wxEVT_RIGHT_UP) send(WM_RBUTTONUP, flags & ~MK_RBUTTON, at);
    else if (t == wxEVT_MOTION) send(WM_MOUSEMOVE, flags, at);
    else if (t == wxEVT_MOUSEWHEEL) {
      // Scales the rotation to 120 per notch, with the floor of 1 guarding the division. A notch
      // down gives -120, travels as 0xFF88 in the upper word and is read back as a signed 16-bit
      // number in proc.
      const int delta = e.GetWheelRotation() * 120 / std::max(e.GetWheelDelta(), 1);
      // The wheel message carries screen coordinates, unlike the other mouse messages here, which
      // use client ones.
      const wxPoint s = ClientToScreen(e.GetPosition());
      send(WM_MOUSEWHEEL, MAKEWPARAM(static_cast<unsigned>(flags), static_cast<unsigned>(delta) & 0xFFFF),
           point_param(s.x, s.y));
    }
  }

  void on_scroll(wxScrollWinEvent& e) {
    const wxEventType t = e.GetEventType();
    // Stands for the line-down event, the one type not tested below.
    UINT code = SB_LINEDOWN;
    if (t == wxEVT_SCROLLWIN_TOP) code = SB_TOP;
    else if (t == wxEVT_SCROLLWIN_BOTTOM) code = SB_BOTTOM;
    else if (t == wxEVT_SCROLLWIN_LINEUP) code = SB_LINEUP;
    else if (t == wxEVT_SCROLLWIN_PAGEUP) code = SB_PAGEUP;
    else if (t == wxEVT_SCROLLWIN_PAGEDOWN) code = SB_PAGEDOWN;
    else if (t == wxEVT_SCROLLWIN_THUMBTRACK) code = SB_THUMBTRACK;
    else if (t == wxEVT_SCROLLWIN_THUMBRELEASE) code = SB_THUMBPOSITION;
    send(e.GetOrientation() == wxVERTICAL ? WM_VSCROLL : WM_HSCROLL,
         MAKEWPARAM(code, static_cast<unsigned>(e.GetPosition()) & 0xFFFF), 0);
  }

  void toggle_check(int i) {
    const UINT s = states[static_cast<std::size_t>(i)] & LVIS_STATEIMAGEMASK;
    // State image 2 means checked and becomes 1; anything else, including a row that has no state
    // image yet, becomes 2.
    set_state(i, (s >> 12) == 2 ? 0x1000u : 0x2000u, LVIS_STATEIMAGEMASK);
  }

  // Changes the selection first and then sends the click notification, so the receiver finds the
  // new selection in place. The notification goes out for a click beside the rows too, with item
  // -1.
  void click(POINT p, WPARAM keys, bool double_click) {
    UINT flags = 0;
    int sub = 0;
    const int i = hit_test(p, &flags, &sub);
    // With single selection, Ctrl and Shift do not extend anything and the click counts as a plain
    // one.
    const bool single = (style() & LVS_SINGLESEL) != 0;
    if (i >= 0) {
      // The second press of a double click does not toggle again, so a double click on the box
      // changes it once. The row is selected as well.
      if ((flags & LVHT_ONITEMSTATEICON) && (lv_ex_style & LVS_EX_CHECKBOXES) && !double_click) toggle_check(i);
      if ((keys & MK_CONTROL) && !single) {
        set_state(i, (states[static_cast<std::size_t>(i)] & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
        set_state(i, LVIS_FOCUSED, LVIS_FOCUSED);
        anchor = i;
      } else if ((keys & MK_SHIFT) && !single && valid(anchor)) {
        // The anchor stays where it is, so the next Shift-click measures from the same row: from
        // anchor 3, a click on 7 selects 3 to 7, and a following one on 1 selects 1 to 3.
        const int a = std::min(anchor, i), b = std::max(anchor, i);
        for (int k = 0; k < count(); ++k)
          if (k < a || k > b) set_state(k, 0, LVIS_SELECTED);
        for (int k = a; k <= b; ++k) set_state(k, LVIS_SELECTED, LVIS_SELECTED);
        set_state(i, LVIS_FOCUSED, LVIS_FOCUSED);
      } else {
        // The clicked row is spared, so a row that was already selected is not reported as
        // deselected and selected again.
        clear_selection(i);
        set_state(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        anchor = i;
      }
    } else if (!(keys & (MK_CONTROL | MK_SHIFT))) {
      // A click beside the rows drops the selection but leaves focus and anchor alone. With Ctrl
      // or Shift held, it changes nothing.
      clear_selection(-1);
    }
    NMITEMACTIVATE n;
    n.iItem = i;
    n.iSubItem = i >= 0 ? sub : 0;
    n.ptAction = p;
    n.uKeyFlags = static_cast<UINT>(keys & (MK_SHIFT | MK_CONTROL));
    if (i >= 0 && !owner_data()) n.lParam = rows[static_cast<std::size_t>(i)].data;
    notify(n.hdr, double_click ? NM_DBLCLK : NM_CLICK);
  }

  bool key_down(UINT vk) {
    NMLVKEYDOWN k;
    k.wVKey = static_cast<WORD>(vk);
    // The owner hears of the key before the list acts on it. The count and focus are read
    // afterwards, because a handler may have added or removed rows.
    notify(k.hdr, LVN_KEYDOWN);
    const int n = count();
    int target = -1;
    const int cur = valid(focus) ? focus : -1;
    switch (vk) {
      case VK_UP: target = cur < 0 ? 0 : cur - 1; break;
      case VK_DOWN: target = cur < 0 ? 0 : cur + 1; break;
      // A page step is one row less than a page, at least 1, so one row stays in view as a
      // landmark: with 10 to a page the focus moves by 9.
      case VK_PRIOR: target = cur < 0 ? 0 : cur - std::max(rows_per_page() - 1, 1); break;
      case VK_NEXT: target = cur < 0 ? 0 : cur + std::max(rows_per_page() - 1, 1); break;
      case VK_HOME: target = 0; break;
      case VK_END: target = n - 1; break;
      case VK_LEFT: scroll_to(top, scroll_x - 10); return true;
      case VK_RIGHT: scroll_to(top, scroll_x + 10); return true;
      case VK_SPACE:
        if ((lv_ex_style & LVS_EX_CHECKBOXES) && valid(cur)) toggle_check(cur);
        return true;
      default: return false;
    }
    // Must come before the clamp, whose upper limit would be -1 in an empty list.
    if (n == 0) return true;
    target = std::clamp(target, 0, n - 1);
    clear_selection(target);
    set_state(target, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    anchor = target;
    ensure_visible(target, false);
    return true;
  }

  // Info tips: the whole text of a cell that is cut short, shown while the
  // mouse is over it.
  void update_info_tip(POINT p) {
    int sub = 0;
    const int i = hit_test(p, nullptr, &sub);
    std::u16string tip;
    // Under full-row selection the hit test can report sub-item 0 in a list without columns, hence
    // the check against the column count.
    if (i >= 0 && sub >= 0 && static_cast<std::size_t>(sub) < columns.size()) {
      const std::u16string text = text_of(i, sub, nullptr);
      const RECT cell = sub_item_rect(i, sub, LVIR_LABEL);
      // The room drawing leaves the text (see paint).
      const int room = (cell.right - 6) - (cell.left + (sub == 0 ? 2 : 6));
      CDC dc;
      select_font(dc);
      if (!text.empty() && dc.GetTextExtent(text).cx > room) tip = text;
    }
    // Mouse moves within the same cell end here and leave the tip as it is.
    if (tip == info_tip) return;
    info_tip = tip;
    if (tip.empty()) UnsetToolTip();
    else SetToolTip(to_wx_text(tip));
  }
  // The tip now set on the window, empty when there is none.
  std::u16string info_tip;

  void vscroll(UINT code, int pos) {
    int t = top;
    switch (code) {
      case SB_LINEUP: --t; break;
      case SB_LINEDOWN: ++t; break;
      case SB_PAGEUP: t -= rows_per_page(); break;
      case SB_PAGEDOWN: t += rows_per_page(); break;
      case SB_TOP: t = 0; break;
      // One page too far on purpose; scroll_to brings it back to the last valid top row.
      case SB_BOTTOM: t = count(); break;
      case SB_THUMBTRACK:
      // The message holds only 16 bits of the position, so row 70000 would arrive as 4464. The
      // scroll bar is asked instead, and pos serves only if its thumb value is negative.
      case SB_THUMBPOSITION: t = GetScrollThumb(wxVERTICAL) >= 0 ? GetScrollPos(wxVERTICAL) : pos; break;
      default: return;
    }
    scroll_to(t, scroll_x);
  }
  // Works in pixels, with 10 to a line and the client width to a page. Dragging reads the scroll
  // bar, and the position from the message is not used.
  void hscroll(UINT code, int pos) {
    int x = scroll_x;
    const int page = GetClientSize().x;
    switch (code) {
      case SB_LINEUP: x -= 10; break;
      case SB_LINEDOWN: x += 10; break;
      case SB_PAGEUP: x -= page; break;
      case SB_PAGEDOWN: x += page; break;
      case SB_TOP: x = 0; break;
      case SB_BOTTOM: x = total_width(); break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: x = GetScrollPos(wxHORIZONTAL); break;
      default: (void)pos; return;
    }
    scroll_to(top, x);
  }

  // The default handling of the list's messages, reached from send or from the bound object. For
  // keys, the result tells the event binding whether the key was used up.
  LRESULT proc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
      case WM_PAINT:
        if (paint_canvas) paint(*paint_canvas);
        return 0;
      case WM_SIZE: update_scrollbars(); Refresh(false); return 0;
      case WM_LBUTTONDOWN:
        // on_mouse does not hand the press on to the toolkit, so the list has to take the focus
        // itself.
        SetFocus();
        click(point_of(lp), wp, false);
        return 0;
      case WM_LBUTTONDBLCLK: click(point_of(lp), wp, true); return 0;
      case WM_RBUTTONDOWN: {
        SetFocus();
        const int i = hit_test(point_of(lp), nullptr, nullptr);
        // A right press on a selected row keeps the whole selection, so a menu can act on several
        // rows. On an unselected row it selects just that one.
        if (i >= 0 && !(states[static_cast<std::size_t>(i)] & LVIS_SELECTED)) {
          clear_selection(i);
          set_state(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        }
        return 0;
      }
      case WM_RBUTTONUP: {
        // The parent opens its context menu on the row (or on no row).
        NMITEMACTIVATE n;
        n.ptAction = point_of(lp);
        n.iItem = hit_test(n.ptAction, nullptr, &n.iSubItem);
        if (n.iItem >= 0 && !owner_data()) n.lParam = rows[static_cast<std::size_t>(n.iItem)].data;
        notify(n.hdr, NM_RCLICK);
        return 0;
      }
      case WM_KEYDOWN: return key_down(static_cast<UINT>(wp)) ? 1 : 0;
      case WM_MOUSEMOVE:
        if (lv_ex_style & LVS_EX_INFOTIP) update_info_tip(point_of(lp));
        return 0;
      case WM_MOUSEWHEEL: {
        const int delta = static_cast<std::int16_t>(HIWORD(wp));
        // One notch of 120 scrolls 3 rows; a positive delta moves towards the top.
        scroll_to(top - delta / 40, scroll_x);
        return 1;
      }
      case WM_VSCROLL: vscroll(LOWORD(wp), HIWORD(wp)); return 0;
      case WM_HSCROLL: hscroll(LOWORD(wp), HIWORD(wp)); return 0;
      case WM_SETFOCUS:
      case WM_KILLFOCUS: {
        Refresh(false);
        NMHDR h;
        notify(h, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
      }
      // Asks the dialog to leave arrow keys and characters to the list.
      case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
      case WM_SETREDRAW:
        redraw = wp != 0;
        // When drawing is turned off this call returns at once. When it is turned on again, it
        // makes up for the scroll bar and paint updates held back meanwhile.
        items_changed();
        return 0;
      case WM_SETFONT:
        // The message carries a pointer to the font object, not a font handle. Only the pointer is
        // kept.
        font = reinterpret_cast<const CFont*>(wp);
        measured_height = 0;
        update_scrollbars();
        if (lp) Refresh(false);
        return 0;
      default: return DefWindowProc(handle_of(this), msg, wp, lp);
    }
  }
};

// Paints the titles of its list's columns and hands its mouse messages to
// the object bound to it (a subclassed header sees a click before the
// header's own handling, which does nothing more).
class header_window : public wxWindow {
 public:
  // The size of 1 by 1 is provisional; sync_header sets the real one. The list is the parent
  // window, so its pointer stays valid for the header's life.
  explicit header_window(list_view_window* list)
      : wxWindow(list, wxID_ANY, wxPoint(0, 0), wxSize(1, 1), wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE), m_list(list) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxAutoBufferedPaintDC dc(this);
      window_dc canvas_dc(dc);
      m_canvas = &canvas_dc;
      send(WM_PAINT, 0, 0);
      m_canvas = nullptr;
    });
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP})
      Bind(type, [this](wxMouseEvent& e) {
        const wxEventType t = e.GetEventType();
        WPARAM keys = (e.ShiftDown() ? MK_SHIFT : 0) | (e.ControlDown() ? MK_CONTROL : 0);
        const LPARAM at = point_param(e.GetX(), e.GetY());
        if (t == wxEVT_LEFT_DOWN) send(WM_LBUTTONDOWN, keys | MK_LBUTTON, at);
        else if (t == wxEVT_LEFT_UP) send(WM_LBUTTONUP, keys, at);
        else if (t == wxEVT_LEFT_DCLICK) send(WM_LBUTTONDBLCLK, keys | MK_LBUTTON, at);
        else if (t == wxEVT_RIGHT_DOWN) send(WM_RBUTTONDOWN, keys | MK_RBUTTON, at);
        else send(WM_RBUTTONUP, keys, at);
      });
  }
  // Keeps the focus on the list when a title is clicked.
  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }

  // Same route as in the list: the bound object first, and its default leads back to proc through
  // HeaderDefProc.
  LRESULT send(UINT msg, WPARAM w, LPARAM l) {
    const HWND h = handle_of(this);
    if (CWnd* object = object_of(h)) return object->WindowProc(msg, w, l);
    return proc(msg, w, l);
  }
  LRESULT proc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
      case WM_PAINT:
        if (m_canvas) {
          const wxSize s = GetClientSize();
          const LOGFONTW saved = m_canvas->GetCurrentFont();
          // The header has no font of its own. It borrows the list's for the drawing and puts the
          // canvas font back afterwards.
          m_list->select_font(*m_canvas);
          m_canvas->SetBkMode(TRANSPARENT);
          m_list->paint_header(*m_canvas, s.x, s.y);
          m_canvas->SelectFont(saved);
        }
        return 0;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP: return 0;
      default: return DefWindowProc(handle_of(this), msg, w, l);
    }
  }

 private:
  list_view_window* m_list;
  CDC* m_canvas = nullptr;
};

wxWindow* make_header(list_view_window* list) { return new header_window(list); }

// Null when the object has no window or one of another class. The list methods below test for that
// before they touch the view.
list_view_window* view_of(const CWnd& w) { return dynamic_cast<list_view_window*>(w.GetWxWindow()); }

}  // namespace

wxWindow* CreateListView(wxWindow* parent, int id, const RECT& rect, DWORD style) {
  // Not deleted here: a toolkit child window is destroyed by its parent.
  return new list_view_window(parent, id, rect, style);
}

LRESULT ListViewDefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* v = dynamic_cast<list_view_window*>(window_of(hwnd));
  // Calls proc and not send, since send would hand the message to the bound object again and
  // recurse without end.
  return v ? v->proc(msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

bool CListCtrl::Create(DWORD style, const RECT& rect, HWND parent, int id) {
  wxWindow* p = window_of(parent);
  if (!p) return false;
  wxWindow* w = CreateListView(p, id, rect, style);
  // Toolkit windows start out shown, so a list created without WS_VISIBLE has to be hidden.
  if (!(style & WS_VISIBLE)) w->Hide();
  // Attached before the hook runs, so that PreSubclassWindow finds the window in place. Messages
  // sent during construction come before this and go straight to proc.
  Attach(w);
  PreSubclassWindow();
  return true;
}

LRESULT CListCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) { return DefaultProc(msg, wParam, lParam); }
LRESULT CListCtrl::DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  return ListViewDefProc(GetSafeHwnd(), msg, wParam, lParam);
}

// Returns the index actually used: a position beyond the end appends, and a negative one fails. A
// negative width becomes 100.
int CListCtrl::InsertColumn(int col, const std::u16string& title, int format, int width, int subItem) {
  list_view_window* v = view_of(*this);
  if (!v || col < 0) return -1;
  const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(col), v->columns.size());
  if (width < 0) width = 100;
  v->columns.insert(v->columns.begin() + static_cast<std::ptrdiff_t>(at), list_column{title, format, width, subItem});
  // Shifts the stored texts along so that they stay under their columns. Rows whose texts end
  // before the new column need no change.
  for (auto& r : v->rows)
    if (r.texts.size() > at) r.texts.insert(r.texts.begin() + static_cast<std::ptrdiff_t>(at), std::u16string());
  v->update_scrollbars();
  v->Refresh(false);
  return static_cast<int>(at);
}

bool CListCtrl::DeleteColumn(int col) {
  list_view_window* v = view_of(*this);
  if (!v || col < 0 || static_cast<std::size_t>(col) >= v->columns.size()) return false;
  v->columns.erase(v->columns.begin() + col);
  // Removes the column's text from each row that has one, so the later texts move left together
  // with their columns.
  for (auto& r : v->rows)
    if (r.texts.size() > static_cast<std::size_t>(col)) r.texts.erase(r.texts.begin() + col);
  v->update_scrollbars();
  v->Refresh(false);
  return true;
}

int CListCtrl::GetColumnCount() const {
  const list_view_window* v = view_of(*this);
  return v ? static_cast<int>(v->columns.size()) : 0;
}

bool CListCtrl::GetColumn(int col, list_column& out) const {
  const list_view_window* v = view_of(*this);
  if (!v || col < 0 || static_cast<std::size_t>(col) >= v->columns.size()) return false;
  out = v->columns[static_cast<std::size_t>(col)];
  return true;
}

bool CListCtrl::SetColumn(int col, const list_column& in) {
  list_view_window* v = view_of(*this);
  if (!v || col < 0 || static_cast<std::size_t>(col) >= v->columns.size()) return false;
  v->columns[static_cast<std::size_t>(col)] = in;
  v->update_scrollbars();
  v->Refresh(false);
  return true;
}

int CListCtrl::GetColumnWidth(int col) const {
  list_column c;
  return GetColumn(col, c) ? c.width : 0;
}

bool CListCtrl::SetColumnWidth(int col, int width) {
  list_view_window* v = view_of(*this);
  if (!v || col < 0 || static_cast<std::size_t>(col) >= v->columns.size()) return false;
  // A negative width becomes 0 here, not 100 as in InsertColumn.
  v->columns[static_cast<std::size_t>(col)].width = std::max(width, 0);
  v->update_scrollbars();
  v->Refresh(false);
  return true;
}

int CListCtrl::InsertItem(int item, const std::u16string& text) {
  LVITEM it;
  it.mask = LVIF_TEXT;
  it.iItem = item;
  it.pszText = text.c_str();
  return InsertItem(it);
}

// Adds a stored row and returns its index; a position beyond the end appends. A virtual list
// refuses, as its rows belong to the owner.
int CListCtrl::InsertItem(const LVITEM& item) {
  list_view_window* v = view_of(*this);
  if (!v || item.iItem < 0 || v->owner_data()) return -1;
  const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(item.iItem), v->rows.size());
  row_data r;
  if ((item.mask & LVIF_TEXT) && item.pszText) r.texts.push_back(item.pszText);
  if (item.mask & LVIF_IMAGE) r.image = item.iImage;
  if (item.mask & LVIF_PARAM) r.data = item.lParam;
  v->rows.insert(v->rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(r));
  const UINT state = (item.mask & LVIF_STATE) ? (item.state & item.stateMask) : 0;
  // The row starts with no state bits and gets them through set_state below, which moves the focus
  // and sends the notification. Rows and states must both have grown before that call.
  v->states.insert(v->states.begin() + static_cast<std::ptrdiff_t>(at), 0);
  // Keeps focus and anchor on the same rows: with the focus on 4, inserting at 2 makes it 5. A
  // value of -1 stays, because the position is never negative.
  if (v->focus >= static_cast<int>(at)) ++v->focus;
  if (v->anchor >= static_cast<int>(at)) ++v->anchor;
  if (state) v->set_state(static_cast<int>(at), state, item.stateMask);
  v->items_changed();
  return static_cast<int>(at);
}

bool CListCtrl::DeleteItem(int item) {
  list_view_window* v = view_of(*this);
  if (!v || v->owner_data() || !v->valid(item)) return false;
  v->rows.erase(v->rows.begin() + item);
  v->states.erase(v->states.begin() + item);
  // The focus does not pass to a neighbour when its row goes, and no notification tells of it. A
  // row further down keeps the focus under its new index.
  if (v->focus == item) v->focus = -1;
  else if (v->focus > item) --v->focus;
  if (v->anchor >= item) v->anchor = v->anchor == item ? -1 : v->anchor - 1;
  v->items_changed();
  return true;
}

// Empties stored and virtual lists alike. States and focus vanish without state notifications.
bool CListCtrl::DeleteAllItems() {
  list_view_window* v = view_of(*this);
  if (!v) return false;
  v->rows.clear();
  v->virtual_count = 0;
  v->states.clear();
  v->focus = v->anchor = -1;
  v->top = 0;
  v->items_changed();
  return true;
}

int CListCtrl::GetItemCount() const {
  const list_view_window* v = view_of(*this);
  return v ? v->count() : 0;
}

bool CListCtrl::SetItemCount(int count) {
  list_view_window* v = view_of(*this);
  if (!v || !v->owner_data() || count < 0) return false;
  v->virtual_count = count;
  // Selection, checks and focus are forgotten even when the count stays the same, so the owner has
  // to set them again after the call.
  v->states.assign(static_cast<std::size_t>(count), 0);
  v->focus = v->anchor = -1;
  v->items_changed();
  return true;
}

bool CListCtrl::SetItemText(int item, int subItem, const std::u16string& text) {
  list_view_window* v = view_of(*this);
  if (!v || v->owner_data() || !v->valid(item) || subItem < 0) return false;
  auto& texts = v->rows[static_cast<std::size_t>(item)].texts;
  // Columns skipped over get empty texts: with one text present, setting sub-item 3 makes four
  // entries.
  if (texts.size() <= static_cast<std::size_t>(subItem)) texts.resize(static_cast<std::size_t>(subItem) + 1);
  texts[static_cast<std::size_t>(subItem)] = text;
  v->invalidate_row(item);
  return true;
}

std::u16string CListCtrl::GetItemText(int item, int subItem) const {
  list_view_window* v = view_of(*this);
  if (!v || !v->valid(item) || subItem < 0) return {};
  // In a virtual list this asks the owner by notification, so it can run the owner's code.
  return v->text_of(item, subItem, nullptr);
}

bool CListCtrl::SetItem(const LVITEM& item) {
  list_view_window* v = view_of(*this);
  if (!v || !v->valid(item.iItem)) return false;
  if (item.mask & LVIF_STATE) v->set_state(item.iItem, item.state, item.stateMask);
  // A virtual list stores nothing but states, so the other fields are passed over and the call
  // still succeeds.
  if (v->owner_data()) return true;
  row_data& r = v->rows[static_cast<std::size_t>(item.iItem)];
  if ((item.mask & LVIF_TEXT) && item.pszText) SetItemText(item.iItem, item.iSubItem, item.pszText);
  // Image and data belong to the row as a whole and are accepted only with sub-item 0.
  if ((item.mask & LVIF_IMAGE) && item.iSubItem == 0) r.image = item.iImage;
  if ((item.mask & LVIF_PARAM) && item.iSubItem == 0) r.data = item.lParam;
  v->invalidate_row(item.iItem);
  return true;
}

// Fills in the fields that the mask names. The text goes to the separate string and not into the
// item; for a virtual list, image and data are left as the caller had them.
bool CListCtrl::GetItem(LVITEM& item, std::u16string* text) const {
  list_view_window* v = view_of(*this);
  if (!v || !v->valid(item.iItem)) return false;
  if (item.mask & LVIF_STATE) item.state = v->states[static_cast<std::size_t>(item.iItem)] & item.stateMask;
  if (!v->owner_data()) {
    const row_data& r = v->rows[static_cast<std::size_t>(item.iItem)];
    if (item.mask & LVIF_IMAGE) item.iImage = r.image;
    if (item.mask & LVIF_PARAM) item.lParam = r.data;
  }
  if ((item.mask & LVIF_TEXT) && text) *text = v->text_of(item.iItem, item.iSubItem, nullptr);
  return true;
}

bool CListCtrl::SetItemData(int item, std::uintptr_t data) {
  list_view_window* v = view_of(*this);
  if (!v || v->owner_data() || !v->valid(item)) return false;
  v->rows[static_cast<std::size_t>(item)].data = static_cast<LPARAM>(data);
  return true;
}

std::uintptr_t CListCtrl::GetItemData(int item) const {
  const list_view_window* v = view_of(*this);
  // A result of 0 can mean no such row, a virtual list, or data that is really 0.
  if (!v || v->owner_data() || !v->valid(item)) return 0;
  return static_cast<std::uintptr_t>(v->rows[static_cast<std::size_t>(item)].data);
}

bool CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  list_view_window* v = view_of(*this);
  if (!v) return false;
  // Item -1 stands for all rows. Each row that changes sends its own notification, and an empty
  // list also counts as success.
  if (item == -1) {
    for (int i = 0; i < v->count(); ++i) v->set_state(i, state, mask);
    return true;
  }
  return v->set_state(item, state, mask);
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
  const list_view_window* v = view_of(*this);
  if (!v || !v->valid(item)) return 0;
  return v->states[static_cast<std::size_t>(item)] & mask;
}

// State image 1 is the empty box and 2 the ticked one, kept in bits 12 to 15, hence 0x1000 and
// 0x2000. Item -1 sets all rows.
bool CListCtrl::SetCheck(int item, bool check) { return SetItemState(item, check ? 0x2000u : 0x1000u, LVIS_STATEIMAGEMASK); }
bool CListCtrl::GetCheck(int item) const { return (GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) == 2; }

bool CListCtrl::GetCheckBoxRect(int item, RECT& out) const {
  const list_view_window* v = view_of(*this);
  if (!v || !v->valid(item) || !(v->lv_ex_style & LVS_EX_CHECKBOXES)) return false;
  out = v->check_box_rect(item);
  return true;
}

// Searches after start, so -1 begins at row 0 and passing the last result continues the search.
// Returns -1 when nothing more matches.
int CListCtrl::GetNextItem(int start, UINT flags) const {
  const list_view_window* v = view_of(*this);
  if (!v) return -1;
  if (flags & LVNI_FOCUSED) {
    // Only one row has the focus.
    const int f = v->focus;
    if (v->valid(f) && f > start && (!(flags & LVNI_SELECTED) || (v->states[static_cast<std::size_t>(f)] & LVIS_SELECTED)))
      return f;
    return -1;
  }
  for (int i = std::max(start + 1, 0); i < v->count(); ++i) {
    if (!(flags & LVNI_SELECTED) || (v->states[static_cast<std::size_t>(i)] & LVIS_SELECTED)) return i;
  }
  return -1;
}

UINT CListCtrl::GetSelectedCount() const {
  const list_view_window* v = view_of(*this);
  if (!v) return 0;
  UINT n = 0;
  for (UINT s : v->states) n += (s & LVIS_SELECTED) ? 1 : 0;
  return n;
}

DWORD CListCtrl::GetExtendedStyle() const {
  const list_view_window* v = view_of(*this);
  return v ? v->lv_ex_style : 0;
}

// Replaces the whole set of extended styles and returns the old one; bits to be kept must be
// passed again.
DWORD CListCtrl::SetExtendedStyle(DWORD style) {
  list_view_window* v = view_of(*this);
  if (!v) return 0;
  const DWORD old = v->lv_ex_style;
  v->lv_ex_style = style;
  // Rows without a state image get the empty box when check boxes are turned on. This is written
  // directly, without notifications, and existing checks are kept.
  if ((style & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
    for (UINT& s : v->states)
      if (!(s & LVIS_STATEIMAGEMASK)) s |= 0x1000u;
  v->Refresh(false);
  return old;
}

CImageList* CListCtrl::SetImageList(CImageList* list, int which) {
  list_view_window* v = view_of(*this);
  if (!v) return nullptr;
  CImageList*& slot = which == LVSIL_STATE ? v->state_images : v->small_images;
  CImageList* old = slot;
  slot = list;
  // Icons can change the row height, and with it the page size and scroll limits.
  v->update_scrollbars();
  v->Refresh(false);
  return old;
}

CImageList* CListCtrl::GetImageList(int which) const {
  const list_view_window* v = view_of(*this);
  if (!v) return nullptr;
  return which == LVSIL_STATE ? v->state_images : v->small_images;
}

bool CListCtrl::GetItemRect(int item, RECT* rect, int code) const {
  const list_view_window* v = view_of(*this);
  if (!v || !rect || !v->valid(item)) return false;
  *rect = v->item_rect(item, code);
  return true;
}

bool CListCtrl::GetSubItemRect(int item, int subItem, int code, RECT* rect) const {
  const list_view_window* v = view_of(*this);
  // Sub-item 0 is allowed even with no columns, where its rectangle falls back to the client
  // width. Higher ones must exist, because sub_item_rect indexes the columns unchecked.
  if (!v || !rect || !v->valid(item) || subItem < 0 || static_cast<std::size_t>(subItem) >= std::max<std::size_t>(v->columns.size(), 1))
    return false;
  *rect = v->sub_item_rect(item, subItem, code);
  return true;
}

int CListCtrl::HitTest(POINT point, UINT* flags) const {
  const list_view_window* v = view_of(*this);
  if (!v) return -1;
  return v->hit_test(point, flags, nullptr);
}

int CListCtrl::SubItemHitTest(LVHITTESTINFO* info) const {
  const list_view_window* v = view_of(*this);
  if (!v || !info) return -1;
  info->iItem = v->hit_test(info->pt, &info->flags, &info->iSubItem);
  return info->iItem;
}

bool CListCtrl::EnsureVisible(int item, bool partialOk) {
  list_view_window* v = view_of(*this);
  return v && v->ensure_visible(item, partialOk);
}

int CListCtrl::GetTopIndex() const {
  const list_view_window* v = view_of(*this);
  return v ? v->top : 0;
}

int CListCtrl::GetCountPerPage() const {
  const list_view_window* v = view_of(*this);
  return v ? v->rows_per_page() : 0;
}

bool CListCtrl::Scroll(SIZE size) {
  list_view_window* v = view_of(*this);
  if (!v) return false;
  const int rh = v->row_height();
  // Turns pixels into whole rows, rounded away from zero so that a small distance still moves:
  // with rows of 17, both 1 and 17 give 1 row, 20 gives 2 and -20 gives -2. The horizontal part
  // stays in pixels.
  const int rows = size.cy >= 0 ? (size.cy + rh - 1) / rh : -((-size.cy + rh - 1) / rh);
  v->scroll_to(v->top + rows, v->scroll_x + size.cx);
  return true;
}

int CListCtrl::GetScrollPosX() const {
  const list_view_window* v = view_of(*this);
  return v ? v->scroll_x : 0;
}

int CListCtrl::GetRowHeight() const {
  const list_view_window* v = view_of(*this);
  return v ? v->row_height() : 0;
}

int CListCtrl::GetHeaderHeight() const {
  const list_view_window* v = view_of(*this);
  return v ? v->header_height() : 0;
}

HWND CListCtrl::GetHeaderCtrl() const {
  const list_view_window* v = view_of(*this);
  // The handle is given even while the header is hidden.
  return v && v->header ? handle_of(v->header) : HWND{};
}

LRESULT HeaderDefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* h = dynamic_cast<header_window*>(window_of(hwnd));
  // Goes to proc directly for the same reason as ListViewDefProc: send would return to the bound
  // object.
  return h ? h->proc(msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT CHeaderCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) { return DefaultProc(msg, wParam, lParam); }
LRESULT CHeaderCtrl::DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  return HeaderDefProc(GetSafeHwnd(), msg, wParam, lParam);
}

bool CListCtrl::RedrawItems(int first, int last) {
  list_view_window* v = view_of(*this);
  if (!v || first > last) return false;
  // The range is only checked for its order; the whole list is repainted.
  v->Refresh(false);
  return true;
}

// Sent as a message so that an overriding WindowProc sees it. It sets a plain flag, so nested
// calls are not counted and the first true turns drawing on again.
void CListCtrl::SetRedraw(bool redraw) { SendMessage(WM_SETREDRAW, redraw ? 1 : 0, 0); }

void CListCtrl::SetFont(const CFont* font) {
  if (list_view_window* v = view_of(*this)) {
    // Keeps only the pointer, so the font object must outlive its use here. Null goes back to the
    // canvas's own font.
    v->font = font;
    v->measured_height = 0;
    v->update_scrollbars();
    v->Refresh(false);
  }
}

const CFont* CListCtrl::GetFont() const {
  const list_view_window* v = view_of(*this);
  return v ? v->font : nullptr;
}

bool CListCtrl::SubclassDlgItem(int id, const CWnd& parent) {
  wxWindow* w = window_of(parent.GetDlgItem(id));
  // Tested before attaching, so a control of another class leaves the object unchanged.
  if (!dynamic_cast<list_view_window*>(w)) return false;
  Attach(w);
  PreSubclassWindow();
  return true;
}

}  // namespace kwin
