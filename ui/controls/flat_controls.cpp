/*
 * Paints and drives a combo box, an edit field, a spin button and a static text in one flat style,
 * with the colours read again at each painting. The window procedures receive a canvas with the
 * paint message and hand it to the paint functions, which pick their colours from the enabled,
 * hover, focus and drop state. The edit and the spin point at each other, and the state of either
 * one highlights both. The combo box and the static can also take the place of a dialog's control,
 * after which the dialog's handle names the new window.
 */
#include "ui/controls/flat_controls.h"

#include <wx/ctrlsub.h>
#include <wx/window.h>

#include <algorithm>

#include "platform/ui/custom_window.h"
#include "platform/ui/dc.h"
#include "platform/ui/parent_frame.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/window_pos.h"
#include "ui/controls/sysconf.h"
#include "ui/controls/wnd_class.h"

namespace Kelo {

using namespace kwin;

namespace {

void frame(canvas& dc, const RECT& r, COLORREF c) {
  const CBrush b(c);
  dc.FrameRect(r, &b);
}

// Nothing is clamped: a rectangle narrower or lower than 2 * d comes out inverted, so callers pass
// rectangles large enough for the inset.
RECT deflated(const RECT& r, int d) { return {r.left + d, r.top + d, r.right - d, r.bottom - d}; }

// Rows of one-pixel widths w[i] starting at x[i] on rows y[i].
void rows(canvas& dc, const int (&x)[3], const int (&y)[3], const int (&w)[3], COLORREF c) {
  for (int i = 0; i < 3; ++i) dc.FillSolidRect(RECT{x[i], y[i], x[i] + w[i], y[i] + 1}, c);
}

// The same as rows() turned by a quarter: one-pixel columns of heights h[i], which form the
// sideways arrows of a horizontal spin.
void columns(canvas& dc, const int (&x)[3], const int (&y)[3], const int (&h)[3], COLORREF c) {
  for (int i = 0; i < 3; ++i) dc.FillSolidRect(RECT{x[i], y[i], x[i] + 1, y[i] + h[i]}, c);
}

// The border of an edit or spin: highlight frame while highlighted, else the
// window colour when enabled and the shadow when disabled.
COLORREF border_of(const flat_colors& c, bool enabled, bool highlighted) {
  // The highlight counts only for an enabled control, so a disabled one shows the shadow colour
  // even while it is hovered.
  if (enabled && highlighted) return c.highlight_frame;
  return enabled ? c.window : c.shadow;
}

}  // namespace

flat_colors flat_colors::current() {
  // The list below fills the struct by position, so its order must follow the field order in the
  // header.
  const KeloSysConf& s = KeloGetSysConf();
  return {s.btn_face, s.btn_shadow, s.window, s.text, s.gray_text, s.highlight,
          s.state_fore_color(1), s.state_back_color(1), s.state_back_color(9)};
}

// --- combo box -------------------------------------------------------------

bool CKeloFlatComboEdit::OnStateChange(std::uint32_t clear, std::uint32_t set) {
  // The combo box is told first, with the same bits, and then the edit field applies them to
  // itself. The edit is a member of the combo box, so the owner reference lives as long as it is
  // needed.
  m_owner.OnChildStateChange(clear, set);
  return CKeloFlatControl_Base<CKeloEditCtrl>::OnStateChange(clear, set);
}

bool CKeloFlatComboBox::PreCreateWindow(CREATESTRUCT& cs) {
  // An owner-draw style chosen by the caller is kept as it is; CBS_HASSTRINGS is added only
  // together with the default one.
  if (!(cs.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))) cs.style |= CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
  // Keeps the combo box's own painting, which fills the whole client area, off the edit field.
  cs.style |= WS_CLIPCHILDREN;
  // The system's combo box class is made as ours, which paints on the canvas.
  std::u16string cls = cs.lpszClass;
  // Window class names compare without regard to case, so an ASCII-lowered copy is tested;
  // "ComboBox" and "COMBOBOX" both match. Other class names go on unchanged.
  for (char16_t& c : cls)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  if (cls == u"combobox") cs.lpszClass = combo_window_class;
  return CKeloCtrl_Base::PreCreateWindow(cs);
}

// A control that is already our kind of combo window is bound directly; any other is replaced
// first. The same handle is subclassed in both cases, and a failed replacement returns false with
// nothing bound.
bool CKeloFlatComboBox::SubclassDlgItem(int id, const CWnd& parent) {
  const HWND h = parent.GetDlgItem(id);
  if (!IsComboWindow(h) && !ReplaceWithComboWindow(h, GetWindowStyle(h) | WS_CLIPCHILDREN)) return false;
  return SubclassWindow(h);
}

void CKeloFlatComboBox::OnInitOnce() {
  const HWND self = GetSafeHwnd();
  if (!IsComboWindow(self)) {
    // The toolkit's combo box is one window with its edit field: its mouse
    // and focus reach this object, the field's filter the edit control.
    RouteControlEvents(self);
    if (!m_keepEdit) m_edit.UseHandle(self);
    return;
  }
  const HWND edit = GetComboEdit(self);
  if (!edit) return;
  // The field reaches up to the drop button and over the full height.
  wxWindow* child = window_of(edit);
  const RECT client = GetClientRect();
  const wxPoint at = child->GetPosition();
  // The field ends 12 pixels before the right edge and the button takes the last 11, which leaves
  // one pixel between them. With a client width of 120 and at.x = 3 the field is 105 wide and ends
  // at 108, while the button starts at 109. The lower limit of 1 keeps a very small combo box from
  // asking for a zero or negative size.
  child->SetSize(at.x, at.y, std::max(client.width() - at.x - 12, 1), std::max(client.height(), 1));
  // With m_keepEdit set the field is left unbound, so GetEditCtrl() then returns an object that
  // has no window from here.
  if (!m_keepEdit) m_edit.SubclassWindow(edit);
}

void CKeloFlatComboBox::measureItem(HWND window, MEASUREITEMSTRUCT& mis) {
  CDC dc;
  LOGFONTW font;
  // Without a font of its own the window is measured with the one the context starts with.
  if (GetWindowLogFont(window, font)) dc.SelectFont(font);
  TEXTMETRICW tm;
  dc.GetTextMetrics(&tm);
  mis.itemHeight = static_cast<UINT>(tm.tmHeight);
}

void CKeloFlatComboBox::MeasureItem(MEASUREITEMSTRUCT& mis) {
  // Row height follows the parent's font; the combo box's own font is used only when there is no
  // parent.
  const HWND parent = GetParent(GetSafeHwnd());
  measureItem(parent ? parent : GetSafeHwnd(), mis);
}

void CKeloFlatComboBox::drawButton(canvas& dc, const RECT& r, bool highlighted) {
  const flat_colors c = flat_colors::current();
  COLORREF fill, edge, arrow;
  if (highlighted) {
    // An open list counts as highlighted too, so the pressed colour stays for as long as m_dropped
    // is set.
    fill = m_dropped ? c.pressed_back : c.hover_back;
    edge = c.highlight_frame;
    arrow = c.hover_text;
  } else {
    fill = c.face;
    edge = c.window;
    // Without a window the button is drawn as enabled.
    const bool enabled = !GetSafeHwnd() || IsWindowEnabled();
    arrow = enabled ? GetSysColor(COLOR_WINDOWTEXT) : c.gray_text;
  }
  dc.FillSolidRect(deflated(r, 1), fill);
  frame(dc, r, edge);
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // The arrow points down: for a button from 109 to 120 and 0 to 20 the centre is (114, 10), and
  // the rows are x 112 to 116 at y 9, 113 to 115 at y 10 and 114 at y 11.
  rows(dc, {cx - 2, cx - 1, cx}, {cy - 1, cy, cy + 1}, {5, 3, 1}, arrow);
}

void CKeloFlatComboBox::paint_frame(canvas& dc, const RECT& client) {
  const flat_colors c = flat_colors::current();
  const bool highlighted = is_highlighted();
  frame(dc, client, highlighted ? c.highlight_frame : c.window);
  const RECT inner = deflated(client, 1);
  dc.FillSolidRect(inner, c.window);
  // Drawn last, because the button's own frame has to cover the control's frame and the field
  // colour in the right 11 pixels.
  drawButton(dc, RECT{client.right - 11, client.top, client.right, client.bottom}, highlighted);
}

void CKeloFlatComboBox::DrawItem(canvas& dc, const RECT& item, const std::u16string& s, bool selected,
                                 bool disabled, bool edit_field) {
  const flat_colors c = flat_colors::current();
  COLORREF text, back;
  // Selection wins over the disabled state, so a selected disabled item is drawn in the highlight
  // colours.
  if (selected) {
    text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    back = GetSysColor(COLOR_HIGHLIGHT);
  } else {
    back = c.window;
    text = disabled ? c.gray_text : GetSysColor(COLOR_WINDOWTEXT);
  }
  RECT out = item;
  int x = item.left + 2;
  if (edit_field) {
    // WM_PAINT runs the default painting under an empty clip region; without removing it here the
    // selection field would not appear.
    dc.SelectClipRgn(nullptr);
    const RECT client = GetSafeHwnd() ? GetClientRect() : item;
    // The background is widened from the item to the whole field inside the frame. A client area
    // of 120 by 22 gives 2 to 108 across and 2 to 20 down, which stops just short of the button.
    out = deflated(RECT{client.left, client.top, client.right - 10, client.bottom}, 2);
    x = item.left;
  }
  LOGFONTW font;
  const bool has_font = GetSafeHwnd() && GetWindowLogFont(GetSafeHwnd(), font);
  // When no font is found the current one is stored, so the SelectFont at the end is harmless in
  // both cases.
  const LOGFONTW old_font = has_font ? dc.SelectFont(font) : dc.GetCurrentFont();
  const COLORREF old_text = dc.SetTextColor(text), old_back = dc.SetBkColor(back);
  // ETO_OPAQUE fills the whole of out with the back colour and ETO_CLIPPED cuts the text at its
  // edge, so no separate fill is needed.
  dc.ExtTextOut(x, item.top, ETO_CLIPPED | ETO_OPAQUE, &out, s);
  dc.SetTextColor(old_text);
  dc.SetBkColor(old_back);
  dc.SelectFont(old_font);
}

LRESULT CKeloFlatComboBox::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case OCM_COMMAND:
      if (HIWORD(wParam) == CBN_DROPDOWN || HIWORD(wParam) == CBN_CLOSEUP) {
        // m_dropped feeds is_highlighted(), so the frame and the button both change with it and
        // the whole control is repainted.
        m_dropped = HIWORD(wParam) == CBN_DROPDOWN;
        if (GetSafeHwnd()) InvalidateRect(GetSafeHwnd(), nullptr, false);
        return 1;  // the parent does not hear of it
      }
      break;
    case WM_CTLCOLORSTATIC: {
      const COLORREF w = flat_colors::current().window;
      // The brush is kept between calls and rebuilt only when the configured window colour has
      // changed.
      if (w != m_brushColor || !m_brush.GetSafeHandle()) {
        m_brush.DeleteObject();
        m_brush.CreateSolidBrush(w);
        m_brushColor = w;
      }
      if (auto* dc = reinterpret_cast<canvas*>(wParam)) dc->SetBkColor(w);
      // The caller receives the address of the member brush, not a copy, so the brush has to stay
      // alive after this call.
      return reinterpret_cast<LRESULT>(&m_brush);
    }
    case WM_PAINT:
      if (auto* dc = reinterpret_cast<canvas*>(wParam)) {
        const RECT client = GetClientRect();
        paint_frame(*dc, client);
        // A native combo box gets just the frame and the button here; the default painting below
        // is for our own combo window.
        if (!IsComboWindow(GetSafeHwnd())) return 1;
        // The default painting with an empty clip region: its frame and
        // button are clipped away, the selection field comes through
        // DrawItem, which removes the clip region.
        dc->SaveDC();
        const RECT inner = deflated(client, 1);
        // Left and right are equal, which makes the intersection empty whatever the clip region
        // was before.
        dc->IntersectClipRect(RECT{inner.left, inner.top, inner.left, inner.bottom});
        DefWindowProc(GetSafeHwnd(), WM_PAINT, wParam, 0);
        dc->RestoreDC(-1);
        return 1;
      }
      break;
    case OCM_DRAWITEM:
      if (auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam); dis && dis->hDC) {
        // The text stays empty for item -1 (no selection) and for an index past the end, so the
        // background is still painted.
        std::u16string text;
        if (auto* items = dynamic_cast<wxItemContainer*>(GetWxWindow());
            items && dis->itemID != static_cast<UINT>(-1) && dis->itemID < items->GetCount()) {
          const wxString s = items->GetString(dis->itemID);
          for (wxUniChar ch : s) text.push_back(static_cast<char16_t>(ch.GetValue()));
        }
        DrawItem(*dis->hDC, dis->rcItem, text, (dis->itemState & ODS_SELECTED) != 0,
                 (dis->itemState & ODS_DISABLED) != 0, (dis->itemState & ODS_COMBOBOXEDIT) != 0);
        return 1;
      }
      return 0;
    case WM_MEASUREITEM:
      if (auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)) MeasureItem(*mis);
      return 1;
    default: break;
  }
  return CKeloCtrl_Base::WindowProc(msg, wParam, lParam);
}

// --- edit and spin ------------------------------------------------------------

CKeloFlatEditCtrl::~CKeloFlatEditCtrl() { SetBuddySpin(nullptr); }

// Links both sides from either end. Each object first drops its old partner, the new partner is
// then freed from its own old one, and finally the partner is asked to link back. That call
// returns to this object while m_linking is set and stops there, which ends the recursion. Passing
// null just unlinks.
void CKeloFlatEditCtrl::SetBuddySpin(CKeloFlatSpinButtonCtrl* spin) {
  if (m_linking || spin == m_spin) return;
  m_linking = true;
  if (m_spin) {
    CKeloFlatSpinButtonCtrl* old = m_spin;
    m_spin = nullptr;
    old->SetBuddyEdit(nullptr);
  }
  if (spin) {
    if (spin->m_edit && spin->m_edit != this) spin->m_edit->SetBuddySpin(nullptr);
    m_spin = spin;
    spin->SetBuddyEdit(this);
  }
  m_linking = false;
}

// The mirror of SetBuddySpin; the two must keep the same order, since each calls the other halfway
// through.
void CKeloFlatSpinButtonCtrl::SetBuddyEdit(CKeloFlatEditCtrl* edit) {
  if (m_linking || edit == m_edit) return;
  m_linking = true;
  if (m_edit) {
    CKeloFlatEditCtrl* old = m_edit;
    m_edit = nullptr;
    old->SetBuddySpin(nullptr);
  }
  if (edit) {
    if (edit->m_spin && edit->m_spin != this) edit->m_spin->SetBuddyEdit(nullptr);
    m_edit = edit;
    edit->SetBuddySpin(this);
  }
  m_linking = false;
}

// Unlinking here keeps the edit from holding a pointer to a destroyed spin.
CKeloFlatSpinButtonCtrl::~CKeloFlatSpinButtonCtrl() { SetBuddyEdit(nullptr); }

// Changes neither size, place nor order: SWP_FRAMECHANGED alone makes the system recompute and
// repaint the non-client frame.
void CKeloFlatEditCtrl::OnFrameChanged() {
  if (GetSafeHwnd())
    SetWindowPos(GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Repaints both partners. It calls the partner's OnFrameChanged, which touches only that control,
// and not its FrameChanged, which would call back here without end.
void CKeloFlatEditCtrl::FrameChanged() {
  OnFrameChanged();
  if (m_spin) m_spin->OnFrameChanged();
}

// The spin's frame lies in its client area, so an invalidation is enough.
void CKeloFlatSpinButtonCtrl::OnFrameChanged() {
  if (GetSafeHwnd()) InvalidateRect(GetSafeHwnd(), nullptr, false);
}

void CKeloFlatSpinButtonCtrl::FrameChanged() {
  OnFrameChanged();
  if (m_edit) m_edit->OnFrameChanged();
}

bool CKeloFlatEditCtrl::OnStateChange(std::uint32_t clear, std::uint32_t set) {
  const bool changed = CKeloFlatControl::OnStateChange(clear, set);
  // Both frames depend on the state of either control, so a real change here has to repaint the
  // buddy as well.
  if (changed) FrameChanged();
  return changed;
}

bool CKeloFlatSpinButtonCtrl::OnStateChange(std::uint32_t clear, std::uint32_t set) {
  const bool changed = CKeloFlatControl::OnStateChange(clear, set);
  if (changed) FrameChanged();
  return changed;
}

COLORREF CKeloFlatEditCtrl::border_color() const {
  const bool enabled = !GetSafeHwnd() || IsWindowEnabled();
  // Hovering or focusing the spin highlights the edit too, but the enabled state is that of the
  // edit alone.
  const bool highlighted = flat_state() != 0 || (m_spin && m_spin->flat_state() != 0);
  return border_of(flat_colors::current(), enabled, highlighted);
}

void CKeloFlatEditCtrl::paint_frame(canvas& dc, const RECT& window, const RECT& client) const {
  const flat_colors c = flat_colors::current();
  const bool enabled = !GetSafeHwnd() || IsWindowEnabled();
  frame(dc, window, border_color());
  const RECT inner = deflated(window, 1);
  // Nothing lies between border and client here. WM_NCPAINT passes exactly this inner rectangle as
  // the client, so from there only the border line is drawn.
  if (inner == client) return;
  dc.SaveDC();
  // The ring is filled as one rectangle with the client area cut out, so the edit's content is not
  // overwritten.
  dc.ExcludeClipRect(client);
  dc.FillSolidRect(inner, enabled ? c.window : c.face);
  dc.RestoreDC(-1);
}

LRESULT CKeloFlatEditCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // Reports the background as erased without painting it, which avoids a flash before the real
    // painting.
    case WM_ERASEBKGND: return 1;
    // A wParam of 1 is the system's value for "the whole frame" and no pointer, so it must be
    // treated like null.
    case WM_NCPAINT:
      // The layer hands over a context for the frame when it has one, and
      // the frame's outer rectangle (the entry sits one pixel inside it).
      if (auto* dc = reinterpret_cast<canvas*>(wParam == 1 ? 0 : wParam)) {
        // Only the size is used: the frame is painted relative to the window's own corner, not in
        // screen coordinates.
        const RECT w = GetWindowRect();
        const RECT window = lParam ? *reinterpret_cast<const RECT*>(lParam) : RECT{0, 0, w.width(), w.height()};
        paint_frame(*dc, window, deflated(window, 1));
      }
      return 0;
    case WM_ENABLE: {
      const LRESULT r = CKeloFlatControl::WindowProc(msg, wParam, lParam);
      // Runs after the base class has handled the change, and reaches the spin because it is drawn
      // grey while its edit is disabled.
      FrameChanged();
      return r;
    }
    case WM_DESTROY: {
      const LRESULT r = CKeloFlatControl::WindowProc(msg, wParam, lParam);
      SetBuddySpin(nullptr);
      return r;
    }
    default: return CKeloFlatControl::WindowProc(msg, wParam, lParam);
  }
}

void CKeloFlatEditCtrl::OnInitOnce() {
  CKeloFlatControl::OnInitOnce();
  // The entry's own frame gives way to ours, painted from the parent.
  SetParentPaintedFrame(GetSafeHwnd());
}

void CKeloFlatSpinButtonCtrl::PreSubclassWindow() {
  CKeloFlatControl::PreSubclassWindow();
  RouteControlEvents(GetSafeHwnd());
}

// The spin is drawn enabled only if both it and its buddy are, and highlighted if either one is
// hovered or focused. A disabled buddy therefore greys it and clears its highlight.
void CKeloFlatSpinButtonCtrl::paint(canvas& dc, const RECT& client, int pressed) const {
  const flat_colors c = flat_colors::current();
  RECT r = client;
  const bool enabled_self = !GetSafeHwnd() || IsWindowEnabled();
  bool enabled = enabled_self;
  bool highlighted = enabled && flat_state() != 0;
  const DWORD style = GetSafeHwnd() ? GetStyle() : 0;
  if (m_edit && enabled_self) {
    const bool buddy_enabled = !m_edit->GetSafeHwnd() || m_edit->IsWindowEnabled();
    if (!buddy_enabled) {
      highlighted = false;
      enabled = false;
    } else if (m_edit->flat_state() != 0) {
      highlighted = true;
    }
    // A spin aligned right sits at the edit's right side, so it gives up its left column, and the
    // other way round for UDS_ALIGNLEFT.
    if (style & UDS_ALIGNRIGHT) r.left += 1;
    if (style & UDS_ALIGNLEFT) r.right -= 1;
  }
  const COLORREF border = border_of(c, enabled, highlighted);
  // The column given up to the buddy is where the edit's frame meets ours:
  // it is painted in the edit's frame colour, not left to the background.
  if (r.left > client.left) dc.FillSolidRect(RECT{client.left, r.top, r.left, r.bottom}, m_edit->border_color());
  // m_edit is set whenever r is smaller than the client, since only the buddy branch above narrows
  // it.
  if (r.right < client.right) dc.FillSolidRect(RECT{r.right, r.top, client.right, r.bottom}, m_edit->border_color());
  frame(dc, r, border);
  r = deflated(r, 1);
  const bool horizontal = (style & UDS_HORZ) != 0;
  RECT first = r, second = r;
  if (horizontal) {
    first.right = second.left = (r.left + r.right) / 2;
  } else {
    // The divider takes the first line of the second half. A 16 by 22 client without a buddy has
    // an inner height from 1 to 21: the first half is 1 to 11, the divider lies at 11 and the
    // second half starts at 12.
    first.bottom = second.top = (r.top + r.bottom) / 2;
  }
  // A pressed half shows only while the control is highlighted, so a disabled spin never looks
  // pressed.
  const bool first_pressed = highlighted && pressed == 1, second_pressed = highlighted && pressed == 2;
  if (horizontal) {
    dc.FillSolidRect(RECT{second.left, second.top, second.left + 1, second.bottom}, border);
    second.left += 1;
  } else {
    dc.FillSolidRect(RECT{second.left, second.top, second.right, second.top + 1}, border);
    second.top += 1;
  }
  dc.FillSolidRect(first, highlighted ? (first_pressed ? c.pressed_back : c.hover_back) : c.face);
  dc.FillSolidRect(second, highlighted ? (second_pressed ? c.pressed_back : c.hover_back) : c.face);
  const COLORREF ink = enabled ? c.text : c.gray_text;
  const auto centre = [](const RECT& h) { return POINT{(h.left + h.right) / 2, (h.top + h.bottom) / 2}; };
  const POINT a = centre(first), b = centre(second);
  if (horizontal) {
    // The first arrow points left and the second right; each starts with its 5-pixel base and ends
    // in a single pixel.
    columns(dc, {a.x + 1, a.x, a.x - 1}, {a.y - 3, a.y - 2, a.y - 1}, {5, 3, 1}, ink);
    columns(dc, {b.x - 1, b.x, b.x + 1}, {b.y - 3, b.y - 2, b.y - 1}, {5, 3, 1}, ink);
  } else {
    rows(dc, {a.x - 2, a.x - 1, a.x}, {a.y, a.y - 1, a.y - 2}, {5, 3, 1}, ink);
    rows(dc, {b.x - 2, b.x - 1, b.x}, {b.y - 1, b.y, b.y + 1}, {5, 3, 1}, ink);
  }
}

LRESULT CKeloFlatSpinButtonCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      if (auto* dc = reinterpret_cast<canvas*>(wParam)) {
        // The paint message brings the pressed half in lParam, with the values that paint()
        // expects.
        paint(*dc, GetClientRect(), static_cast<int>(lParam));
        return 1;
      }
      return 0;
    case WM_DESTROY: {
      const LRESULT r = CKeloFlatControl::WindowProc(msg, wParam, lParam);
      // Unlinked once the base class is done, so the edit no longer consults a spin whose window
      // is gone.
      SetBuddyEdit(nullptr);
      return r;
    }
    default: return CKeloFlatControl::WindowProc(msg, wParam, lParam);
  }
}

// --- static ------------------------------------------------------------------

const char16_t* const CKeloFlatStatic::window_class_name = u"KeloFlatStatic";

// Only a window created by SubclassDlgItem is destroyed here. It is detached first, so that its
// destruction does not run through this half-destroyed object.
CKeloFlatStatic::~CKeloFlatStatic() {
  if (m_ownerDrawn)
    if (wxWindow* w = GetWxWindow()) {
      Detach();
      w->Destroy();
    }
}

UINT CKeloFlatStatic::format_flags(DWORD type, DWORD style) {
  UINT f;
  switch (type) {
    case SS_LEFT: f = DT_WORDBREAK; break;
    case SS_CENTER: f = DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: f = DT_RIGHT | DT_WORDBREAK; break;
    case SS_LEFTNOWORDWRAP: f = DT_EXPANDTABS; break;
    default: f = DT_SINGLELINE; break;
  }
  if (style & SS_NOPREFIX) f |= DT_NOPREFIX;
  if (style & SS_EDITCONTROL) f |= DT_EDITCONTROL;
  // The ellipsis styles are values of a two-bit field, not separate flags: SS_WORDELLIPSIS
  // (0xC000) contains the bits of both others, so testing single bits would pick the wrong format.
  switch (style & SS_ELLIPSISMASK) {
    case SS_ENDELLIPSIS: f |= DT_END_ELLIPSIS; break;
    case SS_PATHELLIPSIS: f |= DT_PATH_ELLIPSIS; break;
    case SS_WORDELLIPSIS: f |= DT_WORD_ELLIPSIS; break;
    default: break;
  }
  return f;
}

void CKeloFlatStatic::PreSubclassWindow() {
  CStatic::PreSubclassWindow();
  // Has to be read while the window still carries its original type, because SubclassDlgItem
  // overwrites it with SS_OWNERDRAW.
  m_type = GetStyle() & SS_TYPEMASK;
}

bool CKeloFlatStatic::SubclassDlgItem(int id, const CWnd& parent) {
  const HWND h = parent.GetDlgItem(id);
  wxWindow* old = window_of(h);
  if (!old) return false;
  KeloRegisterWndClass(window_class_name, nullptr, IDC_ARROW, CS_HREDRAW | CS_VREDRAW);
  // Read before the swap, while h still names the old window.
  const DWORD style = GetWindowStyle(h);
  const wxPoint p = old->GetPosition();
  const wxSize s = old->GetSize();
  wxWindow* w = CreateCustomWindow(window_class_name, old->GetParent(), old->GetId(),
                                   RECT{p.x, p.y, p.x + s.x, p.y + s.y}, old->IsShown() ? WS_VISIBLE : 0);
  if (!w) return false;
  w->SetLabel(old->GetLabel());
  w->SetFont(old->GetFont());
  if (!old->IsThisEnabled()) w->Disable();
  w->MoveAfterInTabOrder(old);
  // From here h names the new window, so the dialog's handle stays usable; only then is the old
  // window destroyed.
  ReplaceWindow(h, w);
  old->Destroy();
  // The original style goes on first so that PreSubclassWindow can take the type from it.
  SetWindowStyleBits(h, style, GetWindowExStyle(h));
  Attach(w);
  PreSubclassWindow();
  // The type is remembered; the window becomes owner-drawn.
  SetWindowStyleBits(h, (style & ~SS_TYPEMASK) | SS_OWNERDRAW, GetWindowExStyle(h));
  m_ownerDrawn = true;
  return true;
}

void CKeloFlatStatic::DrawItem(canvas& dc, const RECT& r) {
  const flat_colors c = flat_colors::current();
  dc.FillSolidRect(r, c.face);
  const bool enabled = !GetSafeHwnd() || IsWindowEnabled();
  const COLORREF old = dc.SetTextColor(enabled ? c.text : c.gray_text);
  const DWORD style = GetSafeHwnd() ? GetStyle() : 0;
  LOGFONTW font;
  const bool has_font = GetSafeHwnd() && GetWindowLogFont(GetSafeHwnd(), font);
  const LOGFONTW old_font = has_font ? dc.SelectFont(font) : dc.GetCurrentFont();
  // The background is already filled, so the text is drawn without a box of its own.
  const int mode = dc.SetBkMode(TRANSPARENT);
  RECT t = r;
  dc.DrawText(GetSafeHwnd() ? GetWindowText() : std::u16string(), &t, format_flags(m_type, style));
  dc.SetBkMode(mode);
  dc.SelectFont(old_font);
  dc.SetTextColor(old);
}

LRESULT CKeloFlatStatic::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Until SubclassDlgItem has made the window owner-drawn, painting and erasing stay with the base
  // class.
  if (msg == WM_PAINT && m_ownerDrawn) {
    if (wxDC* target = paint_dc(GetSafeHwnd())) {
      window_dc dc(*target);
      DrawItem(dc, GetClientRect());
    }
    return 0;
  }
  if (msg == WM_ERASEBKGND && m_ownerDrawn) return 1;
  return CStatic::WindowProc(msg, wParam, lParam);
}

}  // namespace Kelo
