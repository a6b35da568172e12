/*
 * Draws and runs the entry picker that covers one value cell of a property grid. The box holds the
 * entries, the selection and the keyboard focus; the list holds the highlight and scroll position
 * and asks the box to draw its rows. A choice goes to the box as WM_LIST_CHOSEN, is stored, and is
 * reported through OnComboCloseup. Closing then posts WM_LIST_CLOSED so the box can check where
 * the focus went. The list takes its entry count and sizes once, when it opens, so entries belong
 * in the box before that.
 */
#include "ui/property/property_combo.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/popupwin.h>

#include <algorithm>

#include "platform/ui/custom_window.h"
#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_pos.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/wnd_class.h"
#include "ui/property/property_ctrl.h"
#include "ui/property/property_editors.h"
#include "ui/property/property_values.h"

namespace Kelo {

using namespace kwin;

namespace {

constexpr UINT VK_F4 = 0x73, VK_PRIOR = 0x21, VK_NEXT = 0x22;

// Holds no state of its own beyond a reference to the list, which creates this window in Create
// and destroys it in Close. Paint and mouse events are turned straight into calls on the list.
class list_popup : public wxPopupWindow {
 public:
  list_popup(wxWindow* parent, CKeloPropertyComboBoxList& list) : wxPopupWindow(parent, wxBORDER_SIMPLE), m_list(list) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      window_dc canvas(dc);
      m_list.paint(canvas);
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { m_list.OnLButtonDown({e.GetX(), e.GetY()}); });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { m_list.OnMouseMove({e.GetX(), e.GetY()}); });
    // One full wheel step moves the list one row: a rotation of -240 with a delta of 120 adds 2 to
    // the top row. The max keeps a zero delta from dividing by zero.
    Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
      m_list.SetTop(m_list.top() - e.GetWheelRotation() / std::max(e.GetWheelDelta(), 1));
    });
  }

 private:
  CKeloPropertyComboBoxList& m_list;
};

}  // namespace

// ---- the list ---------------------------------------------------------------------

CKeloPropertyComboBoxList::~CKeloPropertyComboBoxList() { Close(); }

HWND CKeloPropertyComboBoxList::GetSafeHwnd() const { return m_window ? handle_of(m_window) : HWND{}; }

// Fails without changing anything when the list is already open or the box has no window. The row
// figures are stored before the size is worked out, because has_scroll_bar compares m_rows with
// m_count.
bool CKeloPropertyComboBoxList::Create(const RECT& boxScreen, int preselect, int count, int maxRows, int widest,
                                       int entryHeight, CKeloPropertyComboBox* box) {
  if (m_open || !box || !box->GetWxWindow()) return false;
  m_box = box;
  m_count = count;
  // At least 1, since the mouse handlers divide by this height.
  m_height = std::max(entryHeight, 1);
  m_rows = std::max(1, std::min(maxRows, count));
  m_hot = preselect >= 0 && preselect < count ? preselect : -1;
  m_top = 0;
  const int scroll = has_scroll_bar() ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  // A 100-pixel box whose widest entry takes 120 gives 124; the 4 matches the text indent used in
  // paint. The 2 added to w and h below is for the popup's border.
  m_width = std::max(boxScreen.width(), widest) + 4;
  const int w = m_width + scroll + 2, h = m_rows * m_height + 2;
  RECT r{boxScreen.left - 5, boxScreen.bottom, boxScreen.left - 5 + w, boxScreen.bottom + h};
  // The list flips above the box only if it would pass the bottom of the work area and fits
  // completely above. If neither side has room it stays below.
  RECT work;
  if (MonitorWorkArea(boxScreen, work) && r.bottom > work.bottom && boxScreen.top - h >= work.top) {
    r.top = boxScreen.top - h;
    r.bottom = boxScreen.top;
  }
  m_screen = r;
  m_window = new list_popup(box->GetWxWindow(), *this);
  // Inside a modal dialog the list still takes the mouse.
  FreeFromModalGrab(m_window);
  m_window->SetSize(r.left, r.top, w, h);
  m_open = true;
  m_window->Show();
  // Puts the preselected entry on the last visible row: entry 14 with 10 rows gives top 5. For
  // entry 3 the result is -6, which SetTop clamps to 0.
  if (m_hot >= 0) SetTop(m_hot - m_rows + 1);
  box->SendMessage(WM_PAINT);  // its button now shows pressed
  InvalidateRect(box->GetSafeHwnd(), nullptr, false);
  return true;
}

// The state is cleared before the window goes, so a nested call returns at once. The closing
// notice is posted, not sent, so the box handles it after the current key or mouse handler has
// finished.
void CKeloPropertyComboBoxList::Close() {
  if (!m_open) return;
  m_open = false;
  wxWindow* w = m_window;
  m_window = nullptr;
  if (w) {
    w->Hide();
    w->Destroy();
  }
  if (m_box && m_box->GetSafeHwnd()) {
    InvalidateRect(m_box->GetSafeHwnd(), nullptr, false);
    m_box->PostMessage(CKeloPropertyComboBox::WM_LIST_CLOSED);
  }
}

void CKeloPropertyComboBoxList::redraw() {
  if (m_window) m_window->Refresh(false);
}

// Clamps instead of rejecting, so key handlers can overshoot; with no entries the result is -1,
// meaning no highlight. It scrolls just far enough to bring the highlight into view.
void CKeloPropertyComboBoxList::SetHot(int index) {
  if (index < 0)
    index = -1;
  else if (index >= m_count)
    index = m_count - 1;
  if (index == m_hot) return;
  m_hot = index;
  if (m_hot >= 0) {
    if (m_hot < m_top)
      SetTop(m_hot);
    else if (m_hot >= m_top + m_rows)
      SetTop(m_hot - m_rows + 1);
  }
  redraw();
}

void CKeloPropertyComboBoxList::SetTop(int top) {
  // With 25 entries and 10 rows the top stays within 0 to 15, so the last page is always full.
  top = std::clamp(top, 0, std::max(0, m_count - m_rows));
  if (top == m_top) return;
  m_top = top;
  redraw();
}

// The box is told synchronously, while the list is still open, and the list closes afterwards. An
// index out of range closes it without a choice.
void CKeloPropertyComboBoxList::choose(int index) {
  CKeloPropertyComboBox* box = m_box;
  if (index >= 0 && index < m_count) box->SendMessage(CKeloPropertyComboBox::WM_LIST_CHOSEN, static_cast<WPARAM>(index));
  Close();
}

// Movement keys change only the highlight; the box's selection changes on Tab, Return or F4, and
// Escape leaves it alone. Tab, Return and F4 with nothing highlighted just close the list.
bool CKeloPropertyComboBoxList::OnKeyDown(UINT key) {
  switch (key) {
    case VK_TAB:
    case VK_RETURN:
    case VK_F4:
      if (m_hot >= 0) {
        choose(m_hot);
        return true;
      }
      Close();
      return true;
    case VK_ESCAPE: Close(); return true;
    // From no highlight (-1), Page Up and Up do nothing, while Down goes to entry 0 and Page Down
    // with 10 rows goes to entry 9.
    case VK_PRIOR:
      if (m_hot > 0) SetHot(std::max(0, m_hot - m_rows));
      return true;
    case VK_NEXT: SetHot(m_hot + m_rows); return true;
    case VK_END: SetHot(m_count - 1); return true;
    case VK_HOME: SetHot(0); return true;
    case VK_UP:
      if (m_hot > 0) SetHot(m_hot - 1);
      return true;
    case VK_DOWN: SetHot(m_hot + 1); return true;
    default: return false;
  }
}

void CKeloPropertyComboBoxList::OnLButtonDown(POINT p) {
  // Anything from m_width rightwards is the scroll bar, which must not pick an entry.
  if (p.x < 0 || p.y < 0 || p.x >= m_width) return;
  const int index = m_top + p.y / m_height;
  if (index >= m_count) return;  // clicks outside the entries are ignored
  choose(index);
}

void CKeloPropertyComboBoxList::OnMouseMove(POINT p) {
  const int index = m_top + p.y / m_height;
  // The p.y test is needed because division truncates towards zero: -3 / 16 is 0 and would
  // highlight the top row. Leaving the entries clears the highlight.
  SetHot(p.y >= 0 && index < m_count ? index : -1);
}

void CKeloPropertyComboBoxList::paint(canvas& dc) const {
  if (!m_box) return;
  dc.SelectFont(m_box->font());
  const int width = m_width;
  for (int i = 0; i < m_rows && m_top + i < m_count; ++i) {
    const int index = m_top + i;
    const RECT row{0, i * m_height, width, (i + 1) * m_height};
    const bool hot = index == m_hot;
    dc.SetTextColor(GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    dc.SetBkColor(GetSysColor(hot ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    dc.FillSolidRect(row, GetSysColor(hot ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    m_box->DrawItem(dc, index, row, 4);
  }
  if (has_scroll_bar()) {
    const int sw = GetSystemMetrics(SM_CXVSCROLL), total = m_rows * m_height;
    dc.FillSolidRect(RECT{width, 0, width + sw, total}, GetSysColor(COLOR_SCROLLBAR));
    // With 10 rows of 16 pixels and 40 entries, total is 160 and the thumb 40; at the last top
    // row, 30, its position is 120, so it ends exactly at the bottom. The minimum of 8 keeps it
    // visible in long lists.
    const int thumb = std::max(8, total * m_rows / m_count);
    const int pos = (total - thumb) * m_top / std::max(1, m_count - m_rows);
    const RECT t{width + 1, pos, width + sw - 1, pos + thumb};
    dc.FillSolidRect(t, GetSysColor(COLOR_BTNFACE));
    dc.Draw3dRect(t, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
  }
}

// ---- the box ----------------------------------------------------------------------

const char16_t* const CKeloPropertyComboBox::window_class_name = u"KeloPropertyComboBox";

CKeloPropertyComboBox::CKeloPropertyComboBox(CKeloPropertyCtrl& grid, CKeloPropertyComboValue& value)
    : m_grid(&grid), m_value(&value) {
  KeloRegisterWndClass(window_class_name, nullptr, IDC_ARROW, CS_HREDRAW | CS_VREDRAW);
}

// Closes while the entries are still alive; the list's own destructor then finds nothing left to
// do.
CKeloPropertyComboBox::~CKeloPropertyComboBox() { m_list.Close(); }

const LOGFONTW& CKeloPropertyComboBox::font() const { return m_font; }

bool CKeloPropertyComboBox::Create(const RECT& rect, HWND parent, UINT id) {
  // The font is copied, so drawing and measuring do not depend on m_grid, which becomes null when
  // the focus is lost.
  m_font = m_grid->font();
  if (!CreateEx(0, window_class_name, u"", WS_CHILD | WS_VISIBLE, rect, parent, static_cast<int>(id))) return false;
  SetFocus(GetSafeHwnd());
  return true;
}

int CKeloPropertyComboBox::AddString(const std::u16string& text, std::int64_t data) {
  m_entries.push_back({text, data});
  // Marks the measured width as stale, so the next OpenList measures again.
  m_widest = -1;
  return GetCount() - 1;
}

// Stores and repaints only; the value is not told. An invalid index leaves the selection as it
// was.
bool CKeloPropertyComboBox::SetCurSel(int index) {
  if (index < 0 || index >= GetCount()) return false;
  m_selected = index;
  if (GetSafeHwnd()) InvalidateRect(GetSafeHwnd(), nullptr, false);
  return true;
}

// An invalid index yields 0, which an entry may also hold as its data, so check the index where
// the difference matters.
std::int64_t CKeloPropertyComboBox::GetItemData(int index) const {
  return index >= 0 && index < GetCount() ? m_entries[static_cast<std::size_t>(index)].data : 0;
}

bool CKeloPropertyComboBox::IsDescendants(HWND window) const {
  return m_list.IsOpen() && window && window == m_list.GetSafeHwnd();
}

void CKeloPropertyComboBox::measure() {
  CDC dc;
  dc.SelectFont(m_font);
  m_widest = 0;
  for (const entry& e : m_entries) m_widest = std::max(m_widest, static_cast<int>(dc.GetTextExtent(e.text).cx));
  // The row height comes from a single space, so it is valid even with no entries.
  m_entryHeight = dc.GetTextExtent(u" ").cy;
}

void CKeloPropertyComboBox::OpenList(int preselect) {
  if (m_list.IsOpen() || !GetSafeHwnd()) return;
  if (m_widest < 0) measure();
  const RECT c = GetClientRect();
  const POINT tl = ClientToScreen(GetSafeHwnd(), {c.left, c.top});
  const RECT screen{tl.x, tl.y, tl.x + c.width(), tl.y + c.height()};
  m_list.Create(screen, preselect, GetCount(), CKeloPropertyComboBoxList::max_rows, m_widest, m_entryHeight, this);
}

// For a rect from 0 to 100 the button covers 87 to 100 and the right edge becomes 86, leaving one
// pixel between text and button. The caller's background colour is put back at the end.
void CKeloPropertyComboBox::DoPaint(canvas& dc, RECT& rect, bool pressed) {
  const COLORREF back = dc.GetBkColor();
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  RECT b{std::max(rect.left, rect.right - 13), rect.top, rect.right, rect.bottom};
  dc.FillSolidRect(b, face);
  RECT e{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1};
  if (pressed)
    dc.Draw3dRect(e, GetSysColor(COLOR_BTNSHADOW), face);
  else
    dc.Draw3dRect(e, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
  const int cx = (b.left + b.right) / 2 + (pressed ? 1 : 0);
  const int cy = (b.top + b.bottom) / 2 + (pressed ? 1 : 0);
  const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
  // Three bars of 5, 3 and 1 pixels form the down arrow, shifted one pixel right and down while
  // pressed.
  dc.FillSolidRect(RECT{cx - 2, cy - 1, cx + 3, cy}, dark);
  dc.FillSolidRect(RECT{cx - 1, cy, cx + 2, cy + 1}, dark);
  dc.FillSolidRect(RECT{cx, cy + 1, cx + 1, cy + 2}, dark);
  rect.right = std::max(rect.left, rect.right - 14);
  dc.SetBkColor(back);
}

// Fills the whole rect with the current background colour, so the caller must set font and colours
// first. The grid's text height is used for centring, or that of the canvas once the grid pointer
// is null.
void CKeloPropertyComboBox::DrawItem(canvas& dc, int index, const RECT& rect, int indent) const {
  if (index < 0 || index >= GetCount()) return;
  TEXTMETRICW tm;
  dc.GetTextMetrics(&tm);
  const int height = m_grid ? m_grid->tm().tmHeight : tm.tmHeight;
  dc.ExtTextOut(rect.left + indent, (rect.top + rect.bottom - height) / 2, ETO_OPAQUE | ETO_CLIPPED, &rect,
                m_entries[static_cast<std::size_t>(index)].text);
}

LRESULT CKeloPropertyComboBox::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      wxDC* paint = paint_dc(GetSafeHwnd());
      if (!paint) return 0;
      window_dc dc(*paint);
      RECT r = GetClientRect();
      dc.FillSolidRect(r, GetSysColor(COLOR_WINDOW));
      // Must come before DrawItem, because it narrows r to the part left for the text.
      DoPaint(dc, r, m_list.IsOpen());
      if (m_selected >= 0 && r.right > r.left) {
        dc.SelectFont(m_font);
        dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
        dc.SetBkColor(GetSysColor(COLOR_WINDOW));
        DrawItem(dc, m_selected, r, 1);
      }
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    // Claims Tab, Return, Escape and the arrows, which dialog navigation would otherwise take
    // before WM_KEYDOWN.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
      SetFocus(GetSafeHwnd());
      // A click opens the list with no highlight, whereas F4 starts at the current selection.
      OpenList(-1);
      return 0;
    case WM_KEYDOWN:
      // An open list sees the key first; only keys it does not handle reach the switch below.
      if (m_list.IsOpen() && m_list.OnKeyDown(static_cast<UINT>(wParam))) return 1;
      switch (wParam) {
        case VK_TAB:
        case VK_RETURN:
        case VK_ESCAPE: return 1;
        case VK_PRIOR:
        case VK_NEXT:
        case VK_END:
        case VK_HOME:
        case VK_UP:
        case VK_DOWN:
          // With the list closed, movement keys belong to the grid. Posting lets this handler
          // return before the grid changes rows, which can close the value being edited.
          if (m_grid) m_grid->PostMessage(WM_KEYDOWN, wParam, lParam);
          return 1;
        case VK_F4: OpenList(m_selected); return 1;
        default: return 0;
      }
    case WM_LIST_CHOSEN: {
      const int index = static_cast<int>(wParam);
      // The selection is stored first, so it is already current when OnComboCloseup runs.
      if (index >= 0 && index < GetCount()) SetCurSel(index);
      if (m_grid) m_value->OnComboCloseup(*m_grid);
      return 0;
    }
    case WM_LIST_CLOSED:
      // If the focus moved elsewhere while the list was open, the grid hears of it now.
      if (m_grid && GetFocus() != GetSafeHwnd()) m_grid->kill_focus(GetFocus());
      return 0;
    case WM_KILLFOCUS: {
      const HWND to{static_cast<std::uint32_t>(wParam)};
      if (to == GetSafeHwnd()) return 0;
      // A move of focus to the box's own list does not count as leaving.
      if (m_list.IsOpen() && to == m_list.GetSafeHwnd()) return 0;
      m_list.Close();
      CKeloPropertyCtrl* grid = m_grid;
      // Cleared before the grid is called, so a nested focus message cannot notify it twice. The
      // local copy is what the calls below use.
      m_grid = nullptr;
      if (grid) {
        grid->invalidate(nullptr, false);
        grid->kill_focus(to);
      }
      return 0;
    }
    default: break;
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}

}  // namespace Kelo
