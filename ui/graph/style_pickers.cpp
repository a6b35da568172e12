/*
 * Connects the style popups and swatch drawing of this folder to the hooks that the controls call.
 * A namespace-scope constant runs the installation during static initialisation, which registers
 * one popup function and three drawing functions. When a popup is asked for, the request carries
 * the values both ways: its fields fill the popup, the popup runs modally, and the choice is
 * written back into the same request. Colour, font and marker are written back on IDOK alone, line
 * and fill whatever the result.
 */
#include "ui/graph/style_pickers.h"

#include "ui/controls/swatch_draw_hook.h"
#include "ui/graph/color_picker_dialog.h"
#include "ui/graph/marker_renderer.h"
#include "ui/graph/style_draw.h"
#include "ui/graph/style_panels.h"

namespace Kelo {

using namespace kwin;

namespace {

// Marker swatches have a black outline and a white fill, so only the marker and its size vary from
// cell to cell.
void swatch_marker(canvas& dc, const POINT& centre, int marker, int size) {
  const CKeloMarkerRenderer renderer(static_cast<point_marker_type>(marker), size,
                                     shape_line_style{0, 1, {0, 0, 0, 255}},
                                     shape_fill_style{0, 40, {255, 255, 255, 255}}, 1);
  renderer.Draw(dc, centre);
}

// Installed as the library loads, before any window exists.
const bool installed = (InstallStylePopups(), true);

}  // namespace

// The popup placed at the request's point or along its anchor, run by the
// request's runner when it has one.
template <class Panel, class... Args>
struct placed_popup {
  static Panel make(const style_pick_request& r, Args... args) {
    if (r.anchored) return Panel(r.anchor, r.alignment, args...);
    return Panel(r.screen, args...);
  }
};

// A runner in the request replaces DoModal altogether, and its return value is then taken as the
// dialog result, so it must return IDOK for an accepted choice.
int run_popup(CKeloPropertyPanel& panel, const style_pick_request& r) {
  return static_cast<int>(r.run ? r.run(panel) : panel.DoModal());
}

int RunStylePopup(CWnd* owner, style_pick_kind kind, style_pick_request& r) {
  switch (kind) {
    case style_pick_kind::colour: {
      wxWindow* parent = owner ? owner->GetWxWindow() : nullptr;
      CKeloColorPickerDialog picker = r.anchored ? CKeloColorPickerDialog(r.anchor, parent, r.alignment)
                                                 : CKeloColorPickerDialog(r.screen, parent);
      picker.m_color = {r.colour.red, r.colour.green, r.colour.blue, r.colour.alpha};
      if (r.no_select_button) picker.add_no_select_button();
      // A no_selection flag counts only together with its button; without the button the popup
      // starts with a real colour selected.
      picker.m_noSelection = r.no_select_button && r.no_selection;
      if (r.alpha) picker.add_alpha_slider();
      const int result = run_popup(picker, r);
      if (result == IDOK) {
        r.colour = {picker.m_color.r, picker.m_color.g, picker.m_color.b, picker.m_color.a};
        r.no_selection = picker.m_noSelection;
      }
      return result;
    }
    case style_pick_kind::line: {
      CKeloLineStylePanel panel = placed_popup<CKeloLineStylePanel, CWnd*>::make(r, owner);
      panel.m_style = r.line;
      if (r.null_line) panel.add_null_line();
      panel.enable_alpha(r.alpha);
      const int result = run_popup(panel, r);
      r.line = panel.m_style;  // each accepted choice counts, however it closed
      return result;
    }
    case style_pick_kind::fill: {
      CKeloFillStylePanel panel = placed_popup<CKeloFillStylePanel, CWnd*>::make(r, owner);
      panel.m_style = r.fill;
      panel.enable_alpha(r.alpha);
      const int result = run_popup(panel, r);
      // As with lines, a caller that gets IDCANCEL may still find a changed fill here.
      r.fill = panel.m_style;
      return result;
    }
    case style_pick_kind::font: {
      CKeloFontStylePanel panel = placed_popup<CKeloFontStylePanel, CWnd*>::make(r, owner);
      panel.m_font = r.font;
      const int result = run_popup(panel, r);
      if (result == IDOK) r.font = panel.m_font;
      return result;
    }
    case style_pick_kind::marker: {
      CKeloMarkerStylePanel panel = r.anchored ? CKeloMarkerStylePanel(r.anchor, 0, r.markers, owner)
                                               : CKeloMarkerStylePanel(r.screen, r.markers, owner);
      panel.m_marker = static_cast<point_marker_type>(r.marker);
      const int result = run_popup(panel, r);
      if (result == IDOK) r.marker = panel.m_marker;
      return result;
    }
  }
  // Reached when kind matches none of the cases; the request is then unchanged.
  return IDCANCEL;
}

// Runs before main or while the library loads, so it must not rely on objects in other source
// files that need a constructor run first.
void InstallStylePopups() {
  SetStylePicker(&RunStylePopup);
  swatch_painter p;
  p.polyline = &draw_styled_polyline;
  p.fill = &draw_fill_style_rect;
  p.marker = &swatch_marker;
  SetSwatchPainter(p);
}

}  // namespace Kelo
