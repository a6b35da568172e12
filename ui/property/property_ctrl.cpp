/*
 * Shows the properties of one item as a two-column grid of labels and values, and lets one value
 * at a time be edited in place. SetProperty turns the item's map into visible rows; selecting a
 * row activates its value, which then receives mouse, key and size events until deactivate closes
 * it. Geometry derives from the top row, column widths and client rectangle, so painting, hit
 * testing and editor placement agree. Values call back through before_edit, validate, before_apply
 * and after_edit, which run the item's hook and then the grid's. Moving the selection, scrolling
 * or losing the focus closes the active value first.
 */
#include "ui/property/property_ctrl.h"

#include <wx/tooltip.h>
#include <wx/window.h>

#include <algorithm>
#include <exception>

#include "kernel/xml/resource_mgr.h"
#include "platform/ui/custom_window.h"
#include "platform/ui/dc.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/base/ui_config.h"
#include "ui/controls/dialog_keys.h"
#include "ui/controls/wnd_class.h"

namespace Kelo {

using namespace kwin;

namespace {

using kwin::point_of;

// The right and bottom edges are outside, so adjoining rectangles never both claim a point.
bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Weighted mean per channel, rounded down: 240 with weight 3 and 255 with weight 1 give 975 / 4 =
// 243. The weights must not add up to zero.
COLORREF blend(COLORREF a, int wa, COLORREF b, int wb) {
  const int d = wa + wb;
  auto ch = [&](unsigned x, unsigned y) { return static_cast<unsigned>((int(x) * wa + int(y) * wb) / d); };
  return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b)));
}

COLORREF grid_line_color() { return blend(GetSysColor(COLOR_BTNFACE), 3, GetSysColor(COLOR_WINDOW), 1); }

CKeloString label_of(const Kelo_PROPERTY_MAP_ENTRY& row) {
  return row.resource ? row.resource->getString(row.id) : CKeloString();
}

// Runs one hook; false when it threw.
template <class F>
bool guarded(F&& f) {
  // Whatever the hook throws is swallowed here, so a failing property hook cannot unwind through
  // the grid's message handling. Callers decide what a failure means.
  try {
    f();
    return true;
  } catch (const CKeloPropException&) {
  } catch (const std::exception&) {
  } catch (...) {
  }
  return false;
}

}  // namespace

// ---- column split tracker -------------------------------------------------------

bool CResizePropertyCtrlHeader::near_split(int x) const {
  // With a first column of 100 pixels, x from 97 to 103 grabs the split.
  return m_grid && std::abs(x - m_grid->column_width(0)) <= 3;
}

bool CResizePropertyCtrlHeader::OnLButtonDown(std::uint32_t, POINT point) {
  if (!m_grid || !near_split(point.x)) return false;
  m_dragging = true;
  // Capture keeps the moves coming when the pointer leaves the grid during the drag.
  SetCapture(m_window->GetSafeHwnd());
  return true;
}

// Losing the capture to another window ends the drag at the next move, without changing the width.
bool CResizePropertyCtrlHeader::OnMouseMove(std::uint32_t, POINT point) {
  if (!m_dragging) return false;
  if (GetCapture() == m_window->GetSafeHwnd())
    m_grid->set_column_width(point.x);
  else
    m_dragging = false;
  return m_dragging;
}

bool CResizePropertyCtrlHeader::OnLButtonUp(std::uint32_t, POINT) {
  if (!m_dragging) return false;
  m_dragging = false;
  if (GetCapture() == m_window->GetSafeHwnd()) ReleaseCapture();
  return true;
}

bool CResizePropertyCtrlHeader::OnSetCursor(HWND window, std::uint32_t hitTest, std::uint32_t) {
  const HWND self = m_window->GetSafeHwnd();
  // During a drag the sizing cursor stays wherever the pointer is; otherwise the pointer must be
  // in the grid's client area and near the split.
  bool show = m_dragging;
  if (!show && window == self && hitTest == HTCLIENT && m_grid)
    show = near_split(ScreenToClient(self, GetCursorPos()).x);
  if (!show) return false;
  if (wxWindow* w = m_window->GetWxWindow()) w->SetCursor(wxCursor(wxCURSOR_SIZEWE));
  return true;
}

// ---- the grid ---------------------------------------------------------------------

const char16_t* const CKeloPropertyCtrl::window_class_name = u"KeloPropertyCtrl";

CKeloPropertyCtrl::CKeloPropertyCtrl() : m_tracker(this) {
  KeloRegisterWndClass(window_class_name, nullptr, IDC_ARROW, CS_DBLCLKS);
  m_tracker.set_grid(this);
  // Font and metrics are set here already, so row and header geometry can be computed before the
  // window exists.
  m_font = uiConfig().UIFont().LogFont();
  measure_font();
}

CKeloPropertyCtrl::~CKeloPropertyCtrl() = default;

bool CKeloPropertyCtrl::Create(DWORD style, const RECT& rect, HWND parent, UINT id) {
  return CreateEx(0, window_class_name, u"", style, rect, parent, static_cast<int>(id));
}

bool CKeloPropertyCtrl::PreCreateWindow(CREATESTRUCT& cs) {
  cs.lpszClass = window_class_name;
  return CKeloCtrl_Base<CWnd>::PreCreateWindow(cs);
}

void CKeloPropertyCtrl::OnInitOnce() {
  // The header style bit is chosen from the header texts at this moment, which is why
  // set_header_text refuses changes once there is a window.
  SetWindowStyleBits(GetSafeHwnd(), (GetStyle() & ~(WS_VISIBLE | WS_DISABLED)) | WS_CHILD | WS_CLIPCHILDREN |
                                        WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                                        (m_header[0].empty() && m_header[1].empty() ? LVS_NOCOLUMNHEADER : 0),
                     GetExStyle() & ~WS_EX_CLIENTEDGE);
  measure_font();
  update_client();
  resize_columns(m_client.width());
}

void CKeloPropertyCtrl::measure_font() {
  CDC dc;
  dc.SelectFont(m_font);
  dc.GetTextMetrics(&m_tm);
}

void CKeloPropertyCtrl::update_client() { m_client = GetSafeHwnd() ? GetClientRect() : RECT{}; }

// With both texts empty there is no header and rows start at the top of the client area. One text
// is enough to show it.
int CKeloPropertyCtrl::header_height() const {
  return m_header[0].empty() && m_header[1].empty() ? 0 : m_tm.tmHeight + 8;
}

void CKeloPropertyCtrl::resize_columns(int width) {
  // The second column takes the remainder, so rounding never leaves a gap: width 301 at ratio 0.4
  // gives 120 and 181.
  const int w0 = static_cast<int>(width * m_ratio + 0.5);
  const int w1 = width - w0;
  if (w0 == m_width0 && w1 == m_width1) return;
  m_width0 = w0;
  m_width1 = w1;
  invalidate_row(-1);
  if (GetSafeHwnd()) UpdateWindow(GetSafeHwnd());
}

void CKeloPropertyCtrl::set_column_width(int x) {
  const int w = m_client.width();
  // At 64 pixels or less there is no room for two columns of more than 32, and below 64 the
  // clamp's bounds would cross, which std::clamp does not allow.
  if (w <= 64) return;
  const int w0 = std::clamp(x, 32, w - 32);
  // Keeping the ratio and not the pixel width lets the split keep its proportion when the window
  // is resized.
  m_ratio = static_cast<double>(w0) / w;
  resize_columns(w);
  // Lets the active value fit its editor to the new column width once the message arrives.
  PostMessage(WM_DELAYED_SIZE);
}

// Unlike a drag, this sets no 32-pixel minimum: a ratio of 0 or 1 hides one column completely.
void CKeloPropertyCtrl::set_column0_ratio(double ratio) {
  m_ratio = std::clamp(ratio, 0.0, 1.0);
  resize_columns(m_client.width());
}

bool CKeloPropertyCtrl::set_header_text(int column, const std::u16string& text) {
  if ((column != 0 && column != 1) || GetSafeHwnd()) return false;
  m_header[column] = text;
  return true;
}

void CKeloPropertyCtrl::set_margin(int labelLeft, int labelRight, int valueLeft, int valueRight) {
  m_labelLeft = labelLeft;
  m_labelRight = labelRight;
  m_valueLeft = valueLeft;
  m_valueRight = valueRight;
  invalidate_row(-1);
}

const Kelo_PROPERTY_MAP_ENTRY* CKeloPropertyCtrl::row_entry(int row) const {
  return row >= 0 && row < row_count() ? m_rows[static_cast<std::size_t>(row)] : nullptr;
}

// Null for a bad row or when no item is shown. Callers exclude caption rows before asking.
CKeloPropertyValue* CKeloPropertyCtrl::row_value(int row) const {
  const Kelo_PROPERTY_MAP_ENTRY* e = row_entry(row);
  return e && m_item ? m_item->ValueOf(*e) : nullptr;
}

// Not clipped: a row scrolled above m_top gets a rectangle that starts above the header's lower
// edge, and visible_in later sorts such rows out.
RECT CKeloPropertyCtrl::cell_rect(int row, int column) const {
  const int top = header_height() + (row - m_top) * row_height;
  const int left = column == 0 ? 0 : m_width0;
  return {left, top, left + (column == 0 ? m_width0 : m_width1), top + row_height};
}

RECT CKeloPropertyCtrl::value_rect(int row, bool button) const {
  const RECT cell = cell_rect(row, 1);
  // The extra pixel at left and top keeps the contents off the grid lines; 20 pixels at the right
  // are reserved when the value has a button.
  RECT r{cell.left + m_valueLeft + 1, cell.top + 1, cell.right - m_valueRight - (button ? 20 : 0), cell.bottom};
  r.left = std::max(r.left, m_client.left);
  r.right = std::min(r.right, m_client.right);
  return r;
}

RECT CKeloPropertyCtrl::label_rect(int row) const {
  const RECT cell = cell_rect(row, 0);
  RECT r{cell.left + m_labelLeft + 1, cell.top + 1, cell.right - m_labelRight, cell.bottom};
  r.left = std::max(r.left, m_client.left);
  r.right = std::min(r.right, m_client.right);
  return r;
}

namespace {
// A row partly covered by the header or cut off at the bottom still counts as visible.
bool visible_in(const RECT& r, const RECT& client, int headerHeight) {
  return !empty(r) && r.bottom > client.top + headerHeight && r.top < client.bottom;
}
}  // namespace

// An empty result means there is nowhere to place an editor: no active value, or its row is
// scrolled out of view.
RECT CKeloPropertyCtrl::get_item_rect() const {
  if (!m_active) return {};
  const RECT r = value_rect(m_active.index, m_active.value->IsNeedButton(m_active.flags, m_active.extra));
  return visible_in(r, m_client, header_height()) ? r : RECT{};
}

RECT CKeloPropertyCtrl::get_item_edit_rect() const {
  RECT r = get_item_rect();
  if (empty(r)) return r;
  // Centres one line of text in the cell: top 21, bottom 40 and a text height of 14 give 23 to 37.
  r.top = (r.top + r.bottom - m_tm.tmHeight) / 2;
  r.bottom = r.top + m_tm.tmHeight;
  return r;
}

RECT CKeloPropertyCtrl::get_item_button_rect() const {
  if (!m_active) return {};
  const RECT cell = cell_rect(m_active.index, 1);
  // For a cell ending at 200 the button spans 180 to 196, the same place where draw_row paints it.
  return {std::max(cell.left, cell.right - 20), cell.top, cell.right - 4, cell.bottom};
}

// Row and column may be written even when the result is false, as for a point below the last row,
// so use them only after a true result.
bool CKeloPropertyCtrl::hit_test(POINT p, int& row, int& column) const {
  const int hh = header_height();
  if (p.y < hh || p.x < 0 || p.x >= m_width0 + m_width1) return false;
  row = m_top + (p.y - hh) / row_height;
  column = p.x < m_width0 ? 0 : 1;
  return row < row_count();
}

// ---- showing an item ------------------------------------------------------------

bool CKeloPropertyCtrl::hook_visible(CKeloPropertyValue* value) const {
  bool visible = true;
  // A hook that throws shows the row.
  if (!guarded([&] { visible = m_item->OnPropIsVisible(CKeloPropertyExchange(*value)); })) visible = true;
  return visible;
}

bool CKeloPropertyCtrl::hook_enabled(CKeloPropertyValue* value) const {
  return m_item && m_item->OnPropIsEnabled(CKeloPropertyExchange(*value));
}

// Calling it again with the same item rebuilds the rows, which is how a changed visibility hook
// takes effect.
void CKeloPropertyCtrl::SetProperty(const intrusive_ptr<CKeloPropertyItemImpl>& item) {
  if (!GetSafeHwnd()) return;
  // Must come first: the closing value still needs the old item and rows.
  deactivate(false);
  m_focused = -1;
  m_top = 0;
  m_rows.clear();
  if (item.get() != m_item.get()) m_item = item;
  if (m_item) {
    // The map ends at the entry whose offset is -1. Captions skip the visibility hook, since they
    // have no value to pass to it.
    for (const Kelo_PROPERTY_MAP_ENTRY* row = m_item->GetPropertyMap().entries; row->offset != -1; ++row) {
      if (row->flags & PROP_HIDDEN) continue;
      if (!(row->flags & PROP_CAPTION) && !hook_visible(m_item->ValueOf(*row))) continue;
      m_rows.push_back(row);
    }
  }
  invalidate_row(-1);
}

// Without a value the whole grid is repainted, otherwise only that value's cell. False means the
// item is not the one shown, or no row holds the value.
bool CKeloPropertyCtrl::refresh_item(const CKeloPropertyItemImpl* item, const CKeloPropertyValue* value) {
  if (!item || item != m_item.get()) return false;
  if (!value) {
    invalidate_row(-1);
    return true;
  }
  for (int i = 0; i < row_count(); ++i)
    if (!(m_rows[static_cast<std::size_t>(i)]->flags & PROP_CAPTION) && row_value(i) == value) {
      const RECT r = cell_rect(i, 1);
      InvalidateRect(GetSafeHwnd(), &r, true);
      return true;
    }
  return false;
}

bool CKeloPropertyCtrl::select_item(const CKeloPropertyItemImpl* item, const CKeloPropertyValue* value) {
  if (!item || item != m_item.get() || !value) return false;
  for (int i = 0; i < row_count(); ++i)
    if (!(m_rows[static_cast<std::size_t>(i)]->flags & PROP_CAPTION) && row_value(i) == value) {
      select_row(i);
      return true;
    }
  return false;
}

void CKeloPropertyCtrl::enable_prop(bool enable) {
  if (enable == m_enabled) return;
  m_enabled = enable;
  if (!enable) deactivate(false);
  invalidate_row(-1);
}

// ---- the active row -------------------------------------------------------------

void CKeloPropertyCtrl::activate(CKeloPropertyValue* value, std::uint32_t flags, std::int64_t extra, int row) {
  // Activating the value that is already active does nothing, and a nested call during OnActivate
  // is ignored.
  if (m_activating || (m_active && m_active.value == value)) return;
  deactivate(false);
  if ((flags & (PROP_DISABLED | PROP_NO_ACTIVATE)) || !m_enabled || !hook_enabled(value)) return;
  m_activating = true;
  // The active state is filled in before OnActivate, so a value that asks for its item rectangle
  // there gets the right one. While m_activating is set, kill_focus does nothing, so an editor can
  // take the focus without closing itself.
  m_active.init(value, flags, extra, row);
  value->OnActivate(*this);
  m_activating = false;
}

// Returns the value only if it is active afterwards; captions, rows out of view and disabled
// values give null.
CKeloPropertyValue* CKeloPropertyCtrl::activate_row(int row) {
  const Kelo_PROPERTY_MAP_ENTRY* e = row_entry(row);
  if (!e || !m_item || (e->flags & PROP_CAPTION)) return nullptr;
  CKeloPropertyValue* value = m_item->ValueOf(*e);
  if (m_active && m_active.value != value) deactivate(false);
  if (!visible_in(value_rect(row, value->IsNeedButton(e->flags, e->extra)), m_client, header_height())) return nullptr;
  activate(value, e->flags, e->extra, row);
  return m_active.value == value ? value : nullptr;
}

void CKeloPropertyCtrl::deactivate(bool cancel) {
  // OnDeactivate can move the focus, and so lead back here through kill_focus; the flag stops that
  // second pass.
  if (m_deactivating || !m_active) return;
  if (m_pressedRow >= 0) release_button();
  m_deactivating = true;
  CKeloPropertyValue* value = m_active.value;
  m_active.value = nullptr;  // get_item_rect is empty while the value closes
  value->OnDeactivate(*this, cancel);
  // If OnDeactivate has led to another value being activated, its state must survive, so the
  // clearing is skipped.
  if (!m_active.value) m_active.clear();
  m_deactivating = false;
}

void CKeloPropertyCtrl::selection_changed(int row, bool selected) {
  const Kelo_PROPERTY_MAP_ENTRY* e = row_entry(row);
  CKeloPropertyValue* value = e && !(e->flags & PROP_CAPTION) && m_item ? m_item->ValueOf(*e) : nullptr;
  if (selected) {
    // Selecting a caption also lands here with a null value, which closes the editor of the
    // earlier row.
    if (!m_active || m_active.value != value) deactivate(false);
    if (value && visible_in(value_rect(row, value->IsNeedButton(e->flags, e->extra)), m_client, header_height()))
      activate(value, e->flags, e->extra, row);
  } else if (m_active && m_active.index == row && m_focused != row) {
    deactivate(false);
  }
}

void CKeloPropertyCtrl::select_row(int row) {
  if (row < 0 || row >= row_count()) return;
  // Scrolling comes first because activation is refused for rows out of view, and because it
  // closes the open editor while its row is still the focused one.
  ensure_visible(row);
  if (row == m_focused) return;
  const int old = m_focused;
  m_focused = row;
  invalidate_row(old);
  invalidate_row(row);
  if (old >= 0) selection_changed(old, false);
  selection_changed(row, true);
}

void CKeloPropertyCtrl::release_button() {
  const int row = m_pressedRow;
  // Cleared before the capture is released, so the resulting WM_CAPTURECHANGED finds no pressed
  // row and does not call back in.
  m_pressedRow = -1;
  m_pressed = false;
  invalidate_row(row);
  if (GetCapture() == GetSafeHwnd()) ReleaseCapture();
}

// A negative row means the whole window, so passing the old m_focused of -1 is valid.
void CKeloPropertyCtrl::invalidate_row(int row) {
  if (!GetSafeHwnd()) return;
  if (row < 0) {
    InvalidateRect(GetSafeHwnd(), nullptr, false);
    return;
  }
  RECT r = cell_rect(row, 0);
  r.right = m_client.right;
  InvalidateRect(GetSafeHwnd(), &r, false);
}

void CKeloPropertyCtrl::ensure_visible(int row) {
  const int visible = std::max(1, (m_client.height() - header_height()) / row_height);
  if (row < m_top)
    scroll_to(row);
  else if (row >= m_top + visible)
    scroll_to(row - visible + 1);
}

void CKeloPropertyCtrl::scroll_to(int top) {
  const int visible = std::max(1, (m_client.height() - header_height()) / row_height);
  // The limit keeps the last page full; if all rows fit, the top can only be 0.
  top = std::clamp(top, 0, std::max(0, row_count() - visible));
  if (top == m_top) return;
  deactivate(false);  // scrolling closes the editor, applying it
  m_top = top;
  invalidate_row(-1);
}

bool CKeloPropertyCtrl::is_descendants(HWND window) const {
  if (!window || !IsWindow(window)) return false;
  // Starts at the parent, so the grid's own window is not its own descendant; callers that need
  // that case test it separately.
  for (HWND h = GetParent(window); h; h = GetParent(h))
    if (h == GetSafeHwnd()) return true;
  // A popup need not be a child window of the grid, so the active value is asked about windows of
  // its own.
  if (m_active && m_active.value->IsDescendants(*this, window)) return true;
  if (m_modal)
    for (HWND h = window; h; h = GetParent(h))
      if (h == m_modal) return true;
  return false;
}

// Focus that moves to an editor, its popup or the current modal window leaves the value open.
// Anything else closes it, without cancelling.
void CKeloPropertyCtrl::kill_focus(HWND window) {
  if (m_activating || is_descendants(window)) return;
  if (m_active) invalidate_row(m_active.index);
  deactivate(false);
}

// Remembers the window that was set before and restores it at the end, so scopes can nest if they
// end in reverse order.
CKeloPropertyCtrl::modal_scope::modal_scope(CKeloPropertyCtrl& grid, const void*) : m_grid(grid), m_previous(grid.m_modal) {}
CKeloPropertyCtrl::modal_scope::~modal_scope() { m_grid.m_modal = m_previous; }

// ---- the edit protocol ------------------------------------------------------------

void CKeloPropertyCtrl::before_edit(const CKeloPropertyExchange& px) {
  if (!m_item) return;
  // The item's hook runs before the grid's. If it throws, the grid's is skipped and the edit goes
  // on.
  guarded([&] {
    m_item->OnPropBeforeEdit(px);
    on_before_edit(px);
  });
}

void CKeloPropertyCtrl::after_edit(const CKeloPropertyExchange& px) {
  if (!m_item) return;
  guarded([&] {
    m_item->OnPropAfterEdit(px);
    on_after_edit(px);
  });
}

void CKeloPropertyCtrl::before_apply(const CKeloPropertyExchange& px) {
  if (!m_item) return;
  guarded([&] {
    m_item->OnPropBeforeApply(px);
    on_before_apply(px);
  });
}

// Anything short of full success is a refusal: no item, a false from either check, or an
// exception. That includes one thrown by on_after_propvalidate, after both checks have passed. The
// grid's check runs only if the item's accepted.
bool CKeloPropertyCtrl::validate(const CKeloPropertyExchange& px) {
  if (!m_item) return false;
  bool ok = false;
  if (!guarded([&] {
        ok = m_item->OnPropValidate(px) && on_propvalidate(px);
        if (ok) on_after_propvalidate(px);
      }))
    return false;
  return ok;
}

void CKeloPropertyCtrl::button_clicked(const CKeloPropertyExchange& px) {
  if (m_item) m_item->OnPropClicked(px);
}

void CKeloPropertyCtrl::invalidate(const RECT* rect, bool erase) {
  if (GetSafeHwnd()) InvalidateRect(GetSafeHwnd(), rect, erase);
}

bool CKeloPropertyCtrl::on_propvalidate(const CKeloPropertyExchange&) { return true; }
void CKeloPropertyCtrl::on_after_propvalidate(const CKeloPropertyExchange&) {}
void CKeloPropertyCtrl::on_before_edit(const CKeloPropertyExchange&) {}
void CKeloPropertyCtrl::on_after_edit(const CKeloPropertyExchange&) {}
void CKeloPropertyCtrl::on_label_color(const CKeloPropertyValue*, bool, COLORREF&, COLORREF&) {}
void CKeloPropertyCtrl::on_before_apply(const CKeloPropertyExchange&) {}

// ---- texts and tooltips -------------------------------------------------------------

std::uint32_t CKeloPropertyCtrl::draw_flags(int row) const {
  const Kelo_PROPERTY_MAP_ENTRY* e = row_entry(row);
  if (!e) return 0;
  std::uint32_t flags = e->flags;
  // Adds the disabled state for drawing only; the flags stored in the map stay as they are.
  // Captions are left out because they have no value to ask.
  if (!(flags & PROP_CAPTION) && (!m_enabled || !hook_enabled(row_value(row)))) flags |= PROP_DISABLED;
  return flags;
}

bool CKeloPropertyCtrl::cell_text(int row, int column, std::u16string& out) const {
  const Kelo_PROPERTY_MAP_ENTRY* e = row_entry(row);
  out.clear();
  if (!e) return false;
  if (column == 0) {
    out = std::u16string(label_of(*e).view());
    return true;
  }
  if (e->flags & PROP_CAPTION) return false;
  CKeloString buffer;
  const char16_t* text = row_value(row)->GetDisplayText(draw_flags(row), e->extra, buffer, nullptr);
  // Copied while buffer is still in scope, so the result does not depend on its lifetime.
  out = text ? text : u"";
  return true;
}

bool CKeloPropertyCtrl::needs_tooltip(int row, int column, std::u16string& text) const {
  if (!cell_text(row, column, text) || text.empty()) return false;
  RECT inner = column == 0 ? label_rect(row) : value_rect(row, false);
  if (column == 0) inner.right -= 3;
  CDC dc;
  dc.SelectFont(m_font);
  // The huge width means lines break only where the text itself does. A long line then fails the
  // width test and a text of several lines the height test, and either one calls for a tooltip.
  RECT r{0, 0, 0x7FFF, 0};
  dc.DrawText(text, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  return r.width() > inner.width() || r.height() > inner.height();
}

void CKeloPropertyCtrl::update_tooltip(POINT p) {
  int row = -1, column = -1;
  if (!hit_test(p, row, column)) row = column = -1;
  // Measuring and resetting the tooltip happen only when the pointer enters another cell, not on
  // every move.
  if (row == m_tipRow && column == m_tipColumn) return;
  m_tipRow = row;
  m_tipColumn = column;
  wxWindow* w = GetWxWindow();
  if (!w) return;
  std::u16string text;
  if (row >= 0 && needs_tooltip(row, column, text)) {
    wxString s;
    for (char16_t c : text) s += wxUniChar(static_cast<unsigned>(c));
    m_tipText = text;
    w->SetToolTip(s);
  } else {
    m_tipText.clear();
    w->UnsetToolTip();
  }
}

// ---- drawing ----------------------------------------------------------------------

bool CKeloPropertyCtrl::row_has_focus(int row, bool focus) const { return focus && row == m_focused; }

void CKeloPropertyCtrl::draw_header(canvas& dc) const {
  const int hh = header_height();
  if (!hh) return;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (int c = 0; c < 2; ++c) {
    const int left = c == 0 ? 0 : m_width0;
    RECT r{left, 0, left + (c == 0 ? m_width0 : m_width1), hh};
    dc.FillSolidRect(r, face);
    dc.Draw3dRect(r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    RECT text{r.left + 6, r.top, r.right - 6, r.bottom};
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    // Transparent mode keeps the text from painting over the header face. Opaque is restored for
    // whatever is drawn next.
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(m_header[c], &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    dc.SetBkMode(OPAQUE);
  }
}

// The row must exist, since its entry is used unchecked; paint loops only over valid rows.
void CKeloPropertyCtrl::draw_row(canvas& dc, int row, bool focus) const {
  const Kelo_PROPERTY_MAP_ENTRY* e = row_entry(row);
  const bool focused = row_has_focus(row, focus);
  const COLORREF line = grid_line_color();
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  const RECT c0 = cell_rect(row, 0), c1 = cell_rect(row, 1);
  CBrush lineBrush;
  lineBrush.CreateSolidBrush(line);
  TEXTMETRICW tm;

  // A group header spans both columns and returns early. A caption without this flag continues
  // below as an ordinary label with an empty value cell.
  if (e->flags & PROP_GROUP_HEADER) {
    const RECT whole{0, c0.top, c1.right, c0.bottom};
    dc.FillSolidRect(whole, line);
    LOGFONTW bold = m_font;
    bold.lfWeight = 700;
    const LOGFONTW old = dc.SelectFont(bold);
    dc.GetTextMetrics(&tm);
    const std::u16string text(label_of(*e).view());
    const int x = c0.left + m_labelLeft + 1 + 4;
    const int y = (whole.top + whole.bottom - tm.tmHeight) / 2;
    RECT clip{x, whole.top, whole.right - m_labelRight, whole.bottom};
    dc.SetTextColor(blend(window, 1, GetSysColor(COLOR_BTNSHADOW), 4));
    dc.SetBkColor(line);
    dc.ExtTextOut(x, y, ETO_OPAQUE | ETO_CLIPPED, &clip, text);
    if (focused) {
      const SIZE s = dc.GetTextExtent(text);
      // The focus frame hugs the text with 3 pixels around it, but is cut to the row so that it
      // cannot mark the neighbours.
      RECT f{x - 3, y - 3, std::min<int>(x + s.cx + 3, clip.right), y + tm.tmHeight + 3};
      f.top = std::max(f.top, whole.top);
      f.bottom = std::min(f.bottom, whole.bottom);
      dc.DrawFocusRect(f);
    }
    dc.SelectFont(old);
    return;
  }

  // Label cell.
  COLORREF text = GetSysColor(COLOR_WINDOWTEXT), back = window;
  if (focused) {
    text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    back = GetSysColor(COLOR_HIGHLIGHT);
  }
  CKeloPropertyValue* value = (e->flags & PROP_CAPTION) ? nullptr : row_value(row);
  // The hook may replace both colours, so it runs after the defaults are chosen and before
  // anything is drawn with them.
  if (value) const_cast<CKeloPropertyCtrl*>(this)->on_label_color(value, focused, text, back);
  dc.FillSolidRect(c0, window);
  // The frame starts one pixel up and to the left, so neighbouring cells share a single line. The
  // inner rectangle below leaves out the last pixel column and row to keep that line visible.
  dc.FrameRect(RECT{c0.left - 1, c0.top - 1, c0.right, c0.bottom}, &lineBrush);
  {
    const RECT inner{c0.left, c0.top, c0.right - 1, c0.bottom - 1};
    dc.GetTextMetrics(&tm);
    const RECT lr = label_rect(row);
    dc.SetTextColor(text);
    dc.SetBkColor(back);
    dc.ExtTextOut(lr.left + 4, (inner.top + inner.bottom - tm.tmHeight) / 2, ETO_OPAQUE | ETO_CLIPPED, &inner,
                  std::u16string(label_of(*e).view()));
  }

  // Value cell.
  dc.FillSolidRect(c1, window);
  dc.FrameRect(RECT{c1.left - 1, c1.top - 1, c1.right, c1.bottom}, &lineBrush);
  if (!value) return;
  const std::uint32_t flags = draw_flags(row);
  RECT vr = value_rect(row, false);
  // Only the focused row shows its button, and its value must then be drawn in the narrower
  // rectangle taken at the end of this block.
  if (focused && value->IsNeedButton(flags, e->extra)) {
    const RECT b{std::max(c1.left, c1.right - 20), c1.top, c1.right - 4, c1.bottom - 1};
    // Blanks a 4-pixel strip between the value and the button.
    dc.FillSolidRect(RECT{b.left - 4, b.top, b.left, b.bottom}, window);
    const bool pressed = m_pressed && m_pressedRow == row;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    RECT r = b;
    dc.FillSolidRect(r, face);
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    if (pressed)
      dc.Draw3dRect(r, GetSysColor(COLOR_BTNSHADOW), face);
    else
      dc.Draw3dRect(r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    RECT t{r.left + 1 + (pressed ? 1 : 0), r.top + 1 + (pressed ? 1 : 0), r.right - 1 + (pressed ? 1 : 0),
           r.bottom - 1 + (pressed ? 1 : 0)};
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(u"...", &t, DT_SINGLELINE | DT_CENTER | DT_BOTTOM | DT_NOPREFIX);
    dc.SetBkMode(OPAQUE);
    vr = value_rect(row, true);
  }
  dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  dc.SetBkColor(window);
  value->DrawItem(*const_cast<CKeloPropertyCtrl*>(this), dc, vr, flags, e->extra, focused);
}

void CKeloPropertyCtrl::paint(canvas& dc, bool focus) const {
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  dc.FillSolidRect(RECT{0, 0, std::max(m_client.right, 1), std::max(m_client.bottom, 1)}, window);
  dc.SelectFont(m_font);
  const int hh = header_height();
  dc.SaveDC();
  // Keeps rows, whose frames start one pixel above their cell, from drawing into the header. The
  // clip is undone before the header is painted.
  dc.IntersectClipRect(RECT{0, hh, m_client.right, m_client.bottom});
  for (int row = m_top; row < row_count(); ++row) {
    if (cell_rect(row, 0).top >= m_client.bottom) break;
    draw_row(dc, row, focus);
    // DrawItem of a value may have left another font selected.
    dc.SelectFont(m_font);
  }
  dc.RestoreDC(-1);
  draw_header(dc);
}

// ---- input ------------------------------------------------------------------------

void CKeloPropertyCtrl::on_lbutton_down(std::uint32_t flags, POINT p) {
  // The order matters: the column split wins over everything, then the header swallows the click,
  // then the active value's button, and only then the cell below the pointer.
  if (m_tracker.OnLButtonDown(flags, p)) return;
  if (p.y < header_height()) return;
  if (m_item && m_active && m_active.value->IsNeedButton(m_active.flags, m_active.extra) &&
      inside(get_item_button_rect(), p)) {
    m_pressedRow = m_active.index;
    m_pressed = true;
    invalidate_row(m_pressedRow);
    SetCapture(GetSafeHwnd());
    return;
  }
  int row = -1, column = -1;
  const bool hit = hit_test(p, row, column);
  // Taken before select_row, which can itself activate the value. The comparison further down
  // tells the value whether this same click opened it.
  CKeloPropertyValue* before = m_active.value;
  if (hit) select_row(row);
  // If activation has already put the focus into an editor, taking it back here would disturb the
  // edit.
  if (GetFocus() != GetSafeHwnd() && !is_descendants(GetFocus())) SetFocus(GetSafeHwnd());
  if (m_item && hit && column == 1) {
    if (CKeloPropertyValue* value = activate_row(row)) value->OnLButtonDown(*this, flags, p, value != before);
  }
}

void CKeloPropertyCtrl::on_mouse_move(std::uint32_t flags, POINT p) {
  if (m_tracker.dragging()) {
    m_tracker.OnMouseMove(flags, p);
    return;
  }
  update_tooltip(p);
  if (m_pressedRow >= 0) {
    // The button follows the pointer, looking raised outside its rectangle and pressed again
    // inside. If the capture or the active row is gone, the press is dropped.
    if (GetCapture() == GetSafeHwnd() && m_active && m_pressedRow == m_active.index) {
      const bool in = inside(get_item_button_rect(), p);
      if (in != m_pressed) {
        m_pressed = in;
        invalidate_row(m_pressedRow);
      }
      return;
    }
    release_button();
  }
  if (m_active) m_active.value->OnMouseMove(*this, flags, p);
}

void CKeloPropertyCtrl::on_lbutton_up(std::uint32_t flags, POINT p) {
  if (m_tracker.OnLButtonUp(flags, p)) return;
  if (m_pressedRow < 0) {
    if (m_active) m_active.value->OnLButtonUp(*this, flags, p);
    return;
  }
  // Worked out before release_button, which resets the pressed state and the capture that this
  // test reads. Letting go outside the button is no click.
  const bool click = m_pressed && m_active && m_pressedRow == m_active.index && GetCapture() == GetSafeHwnd();
  release_button();
  if (click) m_active.value->OnButtonClicked(*this, m_active.flags, m_active.extra);
}

bool CKeloPropertyCtrl::on_key_down(std::uint32_t key) {
  // The active value sees keys first, so an editor can use arrows or Return itself; dialog keys
  // and row movement get what it leaves.
  if (m_active && m_active.value->OnKeyDown(*this, key, 1, 0)) return true;
  if (key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE) return KeloProcessDialogKeys(this, key);
  const int page = std::max(1, (m_client.height() - header_height()) / row_height);
  int row = m_focused;
  switch (key) {
    case VK_UP: row = std::max(0, m_focused - 1); break;
    // Without rows this gives -1, which select_row ignores; the key still counts as handled.
    case VK_DOWN: row = std::min(row_count() - 1, m_focused + 1); break;
    case 0x21: row = std::max(0, m_focused - page); break;
    case 0x22: row = std::min(row_count() - 1, m_focused + page); break;
    case VK_HOME: row = 0; break;
    case VK_END: row = row_count() - 1; break;
    default: return false;
  }
  if (m_focused < 0 && row_count() > 0 && (key == VK_DOWN || key == VK_UP)) row = 0;
  select_row(row);
  return true;
}

LRESULT CKeloPropertyCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      wxDC* paintDc = paint_dc(GetSafeHwnd());
      if (!paintDc) return 0;
      window_dc dc(*paintDc);
      const HWND focus = GetFocus();
      // Focus inside an editor or its popup counts as the grid's own, so the selected row keeps
      // its highlight during an edit.
      paint(dc, focus == GetSafeHwnd() || is_descendants(focus));
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
      update_client();
      // The columns are laid out when the posted message arrives, not inside the size message.
      PostMessage(WM_DELAYED_SIZE);
      return 0;
    case WM_DELAYED_SIZE:
      update_client();
      resize_columns(m_client.width());
      // A value scrolled out of view has no rectangle to size itself to.
      if (m_active && !empty(get_item_rect())) m_active.value->OnSize(*this);
      return 0;
    case WM_LBUTTONDOWN:
    // The class is registered with CS_DBLCLKS, so the second press of a quick pair arrives as a
    // double click and must act like a normal press.
    case WM_LBUTTONDBLCLK: on_lbutton_down(static_cast<std::uint32_t>(wParam), point_of(lParam)); return 0;
    case WM_LBUTTONUP: on_lbutton_up(static_cast<std::uint32_t>(wParam), point_of(lParam)); return 0;
    case WM_MOUSEMOVE: on_mouse_move(static_cast<std::uint32_t>(wParam), point_of(lParam)); return 0;
    case WM_MOUSEWHEEL: {
      // The cast restores the sign. A delta of 120 scrolls up 3 rows and -120 scrolls down 3.
      const int delta = static_cast<std::int16_t>(HIWORD(wParam));
      scroll_to(m_top - delta / 40);
      return 1;
    }
    case WM_CAPTURECHANGED:
      if (m_pressedRow >= 0 && GetCapture() != GetSafeHwnd()) release_button();
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
    case WM_KEYDOWN: return on_key_down(static_cast<std::uint32_t>(wParam)) ? 1 : 0;
    case WM_CHAR:
      return m_active && m_active.value->OnChar(*this, static_cast<std::uint32_t>(wParam), 1, 0) ? 1 : 0;
    case WM_SETFOCUS:
      // Losing the focus closed the editor but kept the selected row, so returning opens it again.
      if (m_focused >= 0) activate_row(m_focused);
      invalidate_row(m_focused);
      return 0;
    case WM_KILLFOCUS:
      kill_focus(HWND{static_cast<std::uint32_t>(wParam)});
      invalidate_row(m_focused);
      return 0;
    case WM_SETCURSOR: {
      // The split cursor comes first, then the active value's choice over its own cell, and
      // otherwise the default cursor is restored.
      if (m_tracker.OnSetCursor(HWND{static_cast<std::uint32_t>(wParam)}, LOWORD(lParam), HIWORD(lParam))) return 1;
      int row = -1, column = -1;
      const POINT p = ScreenToClient(GetSafeHwnd(), GetCursorPos());
      if (hit_test(p, row, column) && column == 1 && m_active && m_active.index == row &&
          m_active.value->OnSetCursor(*this, HWND{static_cast<std::uint32_t>(wParam)}, LOWORD(lParam), HIWORD(lParam)))
        return 1;
      if (wxWindow* w = GetWxWindow()) w->SetCursor(wxNullCursor);
      return 0;
    }
    case WM_SETFONT:
      // Here wParam carries a pointer to a CFont, not a font handle; null leaves the font
      // unchanged.
      if (const auto* f = reinterpret_cast<const CFont*>(wParam)) {
        m_font = f->LogFont();
        measure_font();
        invalidate_row(-1);
      }
      return 0;
    case WM_DESTROY:
      // Destruction cancels the open edit, whereas scrolling or a focus change passes false.
      deactivate(true);
      return 0;
    default: break;
  }
  return CKeloCtrl_Base<CWnd>::WindowProc(msg, wParam, lParam);
}

}  // namespace Kelo
