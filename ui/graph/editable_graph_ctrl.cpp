/*
 * Joins the graph editor to a real window. Input handlers pass keys and mouse events to
 * CKeloEditableGraphEditor, and the window services give it capture, timer, cursor, tooltip and
 * focus. Painting normally goes through the base control, but while a rubber band is dragged
 * paint_band composes the frame itself from the cached picture. Printing and the clipboard export
 * draw through the editor's print path instead of the cached picture. init_control has to run once
 * the window exists, because the tooltip is created on its handle.
 */
#include "ui/graph/editable_graph_ctrl.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/image.h>
#include <wx/window.h>

#include <algorithm>

#include "platform/ui/cursor.h"
#include "platform/ui/custom_window.h"
#include "platform/ui/dc.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/drawing_surfaces.h"
#include "ui/controls/mem_dc.h"
#include "ui/controls/print_dialogs.h"

namespace Kelo {

using namespace kwin;

CKeloEditableGraphCtrl::CKeloEditableGraphCtrl(IKeloEditableGraph& owner) : CKeloEditableGraphEditor(owner) {
  register_class();
}

CKeloEditableGraphCtrl::~CKeloEditableGraphCtrl() = default;

void CKeloEditableGraphCtrl::init_control() {
  // The flag is added to the present style, so the window's other style bits survive.
  if (wxWindow* w = GetWxWindow()) w->SetWindowStyleFlag(w->GetWindowStyleFlag() | wxCLIP_CHILDREN);
  m_origin = {0, 0};
  m_pitch = {100, 100};
  m_scale = {1.0, 1.0};
  m_right_origin = 0;
  m_right_pitch = 0.1;
  m_right_scale = 1.0;
  calc_font_size(get_memdc(), -1);
  set_client_size(client_size().cx, client_size().cy);
  m_tooltip.create(GetSafeHwnd());
}

// Draws the whole client area, background first, so nothing of an earlier picture remains. The
// context is marked as not printing, and its graph area comes from the screen layout.
void CKeloEditableGraphCtrl::draw_control(CKeloMemDC& dc) const {
  const SIZE size = client_size();
  dc.FillSolidRect(RECT{0, 0, size.cx, size.cy}, GetSysColor(COLOR_WINDOW));
  dc.SetBkMode(TRANSPARENT);
  KeloEGraphDrawContext ctx;
  ctx.dc = &dc;
  ctx.client = {0, 0, size.cx, size.cy};
  ctx.size = size;
  ctx.graph_area = screen_graph_area();
  ctx.printing = 0;
  draw(ctx);
}

// --- input ----------------------------------------------------------------------------

bool CKeloEditableGraphCtrl::on_keydown(std::uint64_t key, std::int64_t) {
  return CKeloEditableGraphEditor::on_keydown(key);
}

bool CKeloEditableGraphCtrl::on_keyup(std::uint64_t key, std::int64_t) {
  return CKeloEditableGraphEditor::on_keyup(key);
}

bool CKeloEditableGraphCtrl::on_lbutton_down(std::uint32_t flags, const POINT& point) {
  return CKeloEditableGraphEditor::on_lbutton_down(flags, point);
}

bool CKeloEditableGraphCtrl::on_lbutton_up(std::uint32_t flags, const POINT& point) {
  return CKeloEditableGraphEditor::on_lbutton_up(flags, point);
}

bool CKeloEditableGraphCtrl::on_mouse_move(std::uint32_t flags, const POINT& point) {
  return CKeloEditableGraphEditor::on_mouse_move(flags, point);
}

// The point stays in screen coordinates when handed on, because the partner converts it with its
// own window handle. A linked partner of another type cannot take the wheel, and the event is
// reported as not handled.
bool CKeloEditableGraphCtrl::on_mouse_wheel(std::uint32_t flags, std::int16_t delta, POINT screen) {
  // A partner that does not lead hands its wheel to the one that does.
  if (m_link && !m_link_flag) {
    if (auto* partner = dynamic_cast<CKeloEditableGraphCtrl*>(m_link)) {
      if (partner != this) return partner->on_mouse_wheel(flags, delta, screen);
    }
    return false;
  }
  return wheel_zoom(delta, ScreenToClient(GetSafeHwnd(), screen));
}

bool CKeloEditableGraphCtrl::on_setcursor(HWND window, UINT hitTest, UINT message) {
  if (apply_cursor_rule()) return true;
  return CKeloControlBase::on_setcursor(window, hitTest, message);
}

bool CKeloEditableGraphCtrl::on_timer(std::uint64_t id) {
  // Timers with other ids belong to the base control and must reach it.
  if (id != auto_scroll_timer) return CKeloControlBase::on_timer(id);
  on_auto_scroll_timer();
  return true;
}

// --- window services -------------------------------------------------------------------------

void CKeloEditableGraphCtrl::capture_mouse(bool capture) {
  if (capture)
    SetCapture(GetSafeHwnd());
  else
    ReleaseCapture();
}

void CKeloEditableGraphCtrl::set_auto_scroll_timer(bool on) {
  if (on)
    start_timer(auto_scroll_timer, 1);
  else
    stop_timer(auto_scroll_timer);
}

void CKeloEditableGraphCtrl::show_cursor(HICON cursor) {
  wxWindow* w = GetWxWindow();
  if (!w) return;
  const wxCursor* c = ToolkitCursor(cursor);
  // Without a matching toolkit cursor, wxNullCursor returns the window to its default one.
  w->SetCursor(c ? *c : wxNullCursor);
}

void CKeloEditableGraphCtrl::show_tooltip(const CKeloToolTipCtrl::tooltip_info& info) {
  // The tooltip has no window before init_control has run, so calls up to then do nothing.
  if (m_tooltip.GetSafeHwnd()) m_tooltip.set_tooltip_info(info, false);
}

void CKeloEditableGraphCtrl::hide_tooltip(int delay_ms) {
  if (m_tooltip.GetSafeHwnd()) m_tooltip.hide(true, delay_ms);
}

bool CKeloEditableGraphCtrl::key_held(UINT vk) const { return IsKeyDown(vk); }

void CKeloEditableGraphCtrl::take_focus() {
  if (GetSafeHwnd()) SetFocus(GetSafeHwnd());
}

void CKeloEditableGraphCtrl::suspend_redraw(bool suspend) { SetRedraw(!suspend); }

// --- painting ------------------------------------------------------------------------------------

RECT CKeloEditableGraphCtrl::rubber_band() const {
  // An empty rectangle means that no band is being dragged: scrolling modes and the dragging of a
  // selected point have none. Keep this condition the same as the one for WM_PAINT in WindowProc.
  if (!(m_dragging && m_cursor_mode < cursor_scroll && m_hover.kind != hit_info::selected_point)) return {0, 0, 0, 0};
  const KeloEGraphDrawContext ctx(*this);
  const SIZE size = client_size();
  // The start is kept in graph coordinates, so it moves with the graph during auto scroll, while
  // m_current is already in pixels.
  POINT start = g2p(ctx, m_drag_start);
  // A start that scrolled out of view stays pinned to the client edge.
  if (m_drag_start.x < m_origin.x) start.x = 0;
  else if (m_drag_start.x > p2g_x(ctx, size.cx)) start.x = size.cx;
  // Graph y grows upwards: a start below the origin is pinned to the bottom edge, size.cy, and one
  // above the view to 0.
  if (m_drag_start.y < m_origin.y) start.y = size.cy;
  else if (m_drag_start.y > p2g_y(ctx, 0)) start.y = 0;
  // Ordering the corners lets the drag go in any direction: a start at (200, 50) and a pointer at
  // (120, 90) give left 120, top 50, right 200, bottom 90.
  return {std::min(start.x, m_current.x), std::min(start.y, m_current.y), std::max(start.x, m_current.x),
          std::max(start.y, m_current.y)};
}

void CKeloEditableGraphCtrl::paint_band() {
  CKeloMemDC& picture = get_memdc();
  // A plain pointer move reuses the cached picture; it is drawn again only when the view scrolls
  // or its content is out of date.
  if (m_auto_scroll || m_redraw_pending || needs_drawing()) {
    draw_control(picture);
    m_redraw_pending = false;
  }
  const SIZE size = client_size();
  // The band is blended onto a copy, so the cached picture stays free of it and can serve the next
  // move.
  CKeloScreenDC copy;
  if (!copy.create(size)) return;
  copy.BitBlt(0, 0, size.cx, size.cy, &picture, 0, 0, SRCCOPY);
  const RECT area = screen_graph_area();
  RECT band = rubber_band();
  CKeloAlphaDC alpha;
  if (alpha.create(size)) {
    const COLORREF hi = GetSysColor(COLOR_HIGHLIGHT);
    // Moves each channel a sixth of the way to white: 0 becomes 42, 120 becomes 142 and 255 stays
    // 255.
    auto light = [](unsigned c) { return (5 * c + 255) / 6; };
    const COLORREF fill = RGB(light(hi & 0xFF), light((hi >> 8) & 0xFF), light((hi >> 16) & 0xFF));
    alpha.FillSolidRect(RECT{0, 0, size.cx, size.cy}, 0xC0C0C0);
    alpha.SaveDC();
    // The clip keeps the fill and the frame inside the graph area; RestoreDC removes it again.
    alpha.IntersectClipRect(area);
    alpha.FillSolidRect(band, fill);
    CBrush frame(hi);
    alpha.FrameRect(band, &frame);
    alpha.RestoreDC(-1);
    // The part of the band that lies in both the graph area and the client area. If nothing is
    // left, the blend is skipped and the picture is shown without a band.
    const RECT r{std::max({int(band.left), int(area.left), 0}), std::max({int(band.top), int(area.top), 0}),
                 std::min({int(band.right), int(area.right), int(size.cx)}),
                 std::min({int(band.bottom), int(area.bottom), int(size.cy)})};
    if (r.right > r.left && r.bottom > r.top && alpha.fill_alpha(200, 0xC0C0C0, r)) {
      BLENDFUNCTION blend;
      blend.SourceConstantAlpha = 200;
      blend.AlphaFormat = AC_SRC_ALPHA;
      copy.AlphaBlend(r.left, r.top, r.width(), r.height(), &alpha, r.left, r.top, r.width(), r.height(), blend);
    }
  }
  // The finished frame reaches the window in a single copy, which avoids flicker between picture
  // and band.
  if (wxDC* target = paint_dc(GetSafeHwnd())) {
    window_dc dc(*target);
    dc.BitBlt(0, 0, size.cx, size.cy, &copy, 0, 0, SRCCOPY);
  }
}

LRESULT CKeloEditableGraphCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      if (m_dragging && m_cursor_mode < cursor_scroll && m_hover.kind != hit_info::selected_point) {
        paint_band();
        // The frame is complete here, so the base control must not paint over it.
        return 0;
      }
      break;
    case WM_SIZE:
      // The new size is stored before the base control handles the message; the low word is the
      // width and the high word the height.
      set_client_size(int(LOWORD(std::uintptr_t(lParam))), int(HIWORD(std::uintptr_t(lParam))));
      break;
    default: break;
  }
  return CKeloControlBase::WindowProc(msg, wParam, lParam);
}

// --- printing and the clipboard ---------------------------------------------------------------------

bool CKeloEditableGraphCtrl::print(CKeloPrintDialog& dialog, const CKeloString& document, const CKeloString& title,
                                   bool show_dialog) {
  // Stays false if the job never calls the drawing function, for instance after a cancelled
  // dialog. Success needs both a sent job and a drawn page.
  bool drawn = false;
  const bool sent = run_print_job(
      dialog.dialog_data(), document,
      [&](CKeloPrintDC& printer) { drawn = CKeloEditableGraphEditor::print(printer, document, title); }, show_dialog,
      GetWxWindow());
  return sent && drawn;
}

// Shared by the SVG and the bitmap, so both clipboard formats show the same picture at client
// size.
void CKeloEditableGraphCtrl::draw_picture(canvas& dc) {
  const SIZE size = client_size();
  draw_print(dc, 96, RECT{0, 0, size.cx, size.cy}, size);
}

namespace {

// Cairo delivers the document in pieces, so each call appends; the closure is the string in
// picture_svg, which must outlive the surface.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string CKeloEditableGraphCtrl::picture_svg() {
  const SIZE size = client_size();
  std::string out;
  cairo_surface_t* surface = cairo_svg_surface_create_for_stream(append_bytes, &out, size.cx, size.cy);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    // Cairo returns a surface object even on failure, and it still has to be released.
    cairo_surface_destroy(surface);
    return {};
  }
  cairo_t* cr = cairo_create(surface);
  {
    canvas c(cr);
    draw_picture(c);
  }
  cairo_destroy(cr);
  // Finishing writes the rest of the document into the string, so the status and the text are only
  // complete after this call.
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok ? out : std::string();
}

bool CKeloEditableGraphCtrl::picture_image(image_canvas& out) {
  // The drawing is laid out for the client size, so an image of any other size is refused
  // untouched.
  if (out.width() != client_size().cx || out.height() != client_size().cy) return false;
  out.FillSolidRect(RECT{0, 0, out.width(), out.height()}, RGB(255, 255, 255));
  draw_picture(out);
  return true;
}

bool CKeloEditableGraphCtrl::copy_metafile() {
  const SIZE size = client_size();
  const std::string svg = picture_svg();
  // Each side is at least 1 so that the image can be made; for an empty client area picture_image
  // then finds a different size and the copy fails.
  image_canvas image(std::max(int(size.cx), 1), std::max(int(size.cy), 1));
  if (svg.empty() || !picture_image(image)) return false;
  wxImage bitmap(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      // The pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x336699 gives
      // 0x33, 0x66, 0x99.
      const std::uint32_t p = image.pixel(x, y);
      bitmap.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
  auto* vector = new wxCustomDataObject(wxDataFormat(svg_format));
  vector->SetData(svg.size(), svg.data());
  auto* both = new wxDataObjectComposite;
  // The composite owns what is added to it. The SVG is marked as the preferred format, and the
  // bitmap serves programs that cannot read it.
  both->Add(vector, true);
  both->Add(new wxBitmapDataObject(wxBitmap(bitmap)));
  if (!wxTheClipboard->Open()) {
    // The clipboard has not received the composite yet, so it is freed here together with both
    // formats.
    delete both;
    return false;
  }
  const bool set = wxTheClipboard->SetData(both);
  if (!set) delete both;
  wxTheClipboard->Close();
  return set;
}

}  // namespace Kelo
