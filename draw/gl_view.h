#pragma once
// The drawing library's 3-D view as the framework drives it: creation on a
// window, the settings record, rendering into memory, the hit test, the
// camera, viewport and window-to-world matrix of a pane, value panels and the
// handlers the view calls back.
//
// How the view window uses it:
//   intrusive_ptr<glview> v = create_glview(handlers);     // empty: fail
//   view3d_settings s; v->get_settings(s); s.set_flags(...); v->set_settings(s);
//   bool too_old = false;
//   if (!v->create(window, datasets, layers, colors, notify, too_old))
//     -> text 13 when too_old, else text 12
// create() puts an OpenGL canvas over the whole client area of `window`
// (a wxWindow) and keeps it sized to it; key, mouse and context-menu events
// of the canvas are handed on to `window`'s event handler, so the window
// sees them as its own. render() draws the current picture, with every tile
// it needs loaded, into a 32-bit memory surface (rows from the top, bytes
// blue, green, red, 255 per pixel) without touching the window.
// Value panels added with add_panel are updated on every frame and mouse
// move and drawn over the bottom-left corner while settings flag 64 is set.
// Tests without GL use draw/fake/recording_glview.h.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "draw/kelodraw_export.h"
#include "draw/view_panes.h"
#include "draw/view_tools.h"
#include "kernel/data/dataset_manager.h"
#include "kernel/data/layer_manager.h"
#include "kernel/data/view3d.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/value_types.h"
#include "kernel/geo/latlon.h"

class wxWindow;
namespace kwin {
class CDC;
}

namespace Kelo {

class handler_manager;
class glview;

// Colours of the view, RGBA 0..1. The framework sets the panel colours.
struct view3d_colors {
  float panel[4] = {0.0f, 0.0f, 0.0f, 0.5f};
  float panel_text[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float background[4] = {0.04f, 0.07f, 0.16f, 1.0f};
  float overlay_line[4] = {1.0f, 0.9f, 0.1f, 1.0f};
};

// The 88-byte settings record, read and written whole; little-endian.
//   0x00 u8[3] terrain colour where neither imagery nor land use covers it
//              (red, green, blue); 0x03 unused
//   0x04 u16   reserved, 0
//   0x08 u16   tile upload time budget per frame, milliseconds
//   0x0A u16   most tiles built and uploaded per frame
//   0x0C u16   screen-space error limit, quarter pixels: tiles are split
//              while half a mesh cell seen from the eye exceeds it; a
//              tile's mesh then draws every 1st, 2nd or 4th grid line so
//              its cells stay within six times the limit
//   0x0E u8    skirts under tile edges (0 off)
//   0x0F u8    lighting (0 off)
//   0x10 u16   GPU memory cap of the tile cache, MiB
//   0x12 u8    deepest quadtree level (clamped to the tile grid's 20)
//   0x13 u8    depth offset of overlays, units of 1/65536 of the depth range
//   0x14 u8    pane layout, 0: one pane
//   0x18 u32   flags: 8 render to memory through a framebuffer object (read
//              at creation; else through the window's back buffer),
//              64 draw the value panels
//   0x20 f64   largest near-clip distance, metres
//   0x28 f64   duration of animated camera moves, milliseconds
//   0x30 f32   share of diffuse light (the rest is ambient)
//   0x34 u8    draw vector overlays (0 off)
// All other bytes are kept as written.
struct KELODRAW_API view3d_settings {
  static constexpr size_t size = 88;
  static constexpr uint32_t flag_framebuffer = 8;
  static constexpr uint32_t flag_panels = 64;
  uint8_t bytes[size] = {};

  view3d_settings();  // the defaults the view starts with
  uint8_t u8(size_t offset) const { return bytes[offset]; }
  uint16_t u16(size_t offset) const;
  uint32_t u32(size_t offset) const;
  float f32(size_t offset) const;
  double f64(size_t offset) const;
  void set_u8(size_t offset, uint8_t v) { bytes[offset] = v; }
  void set_u16(size_t offset, uint16_t v);
  void set_u32(size_t offset, uint32_t v);
  void set_f32(size_t offset, float v);
  void set_f64(size_t offset, double v);
  uint32_t flags() const { return u32(0x18); }
  void set_flags(uint32_t f) { set_u32(0x18, f); }
};

// A pane's camera: the eye (latitude and longitude geocentric, altitude the
// distance from the earth's centre in metres), the earth-centred target and
// the vertical field of view the caller presets.
struct view3d_camera {
  latlonalt eye{0, 0, -1};
  point_3<double> target{0, 0, 0};
  degree_2<double> fovy{60};
};

// A 32-bit memory surface: rows from the top, stride bytes apart, each pixel
// blue, green, red, alpha.
struct view3d_surface {
  uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  double pixel_aspect = 1;  // width : height of a pixel as the picture is shown
};

// The font a panel measures its texts with.
class KELODRAW_API glfont_impl {
 public:
  virtual ~glfont_impl();
  // Width and height of the text (the first `length` units; -1: all).
  virtual size2i get_extent(const char16_t* text, int length = -1) const = 0;
};

// What a panel formats its values with.
struct glpanel_format {
  int decimals_hint = -1;
};

// What a panel's update sees: the view, the pane, the mouse.
struct glpanel_context {
  const glview* view = nullptr;
  view3d_pane_id pane = view3d_active_pane;
  view3d_point mouse{0, 0};
  bool mouse_valid = false;
  latlonalt mouse_position{0, 0, -1};  // valid with mouse_valid
};

// A panel drawn over the view: a title row and rows of caption and value.
class KELODRAW_API glpanel_value : public reference_counter_impl<glpanel_value> {
 public:
  virtual ~glpanel_value();
  virtual int row_count() const = 0;
  virtual bool caption(int row, CKeloString& text) const = 0;
  virtual bool value(int row, CKeloString& text, const glpanel_format& format) const = 0;
  virtual bool extra_value(int row, CKeloString& text) const;
  virtual size2i caption_extent(const glfont_impl& font) const = 0;
  virtual size2i value_extent(const glfont_impl& font, int row) const = 0;
  virtual size2i extra_value_extent(const glfont_impl& font, int row) const;
  virtual bool is_caption(int row) const { return row == 0; }
  // True when the contents changed.
  virtual bool update(const glpanel_context& context) = 0;

  // Degrees, minutes and seconds of an angle's size: "135°30'15.25\"".
  static CKeloString angle2str(double radians);
  // The widest text angle2str gives.
  static CKeloString max_angle_str();
  static CKeloString format(const glpanel_format& context, const char16_t* fmt, ...);
};

class view3d_context_menu_handler {
 public:
  virtual bool on_context_menu(view3d_pane_id pane, const view3d_point& point) = 0;

 protected:
  ~view3d_context_menu_handler() = default;
};

class view3d_zscale_changed_handler {
 public:
  virtual void on_zscale_changed(view3d_pane_id pane, int scale) = 0;

 protected:
  ~view3d_zscale_changed_handler() = default;
};

class KELODRAW_API glview : public view3d {
 public:
  ~glview() override;

  // Makes the GL canvas on the window and starts drawing the datasets.
  // False when there is no usable OpenGL; gl_too_old is then set when GL
  // exists but is older than 3.3 core.
  virtual bool create(wxWindow* window, dataset_manager_interface* datasets, layer_manager_impl* layers,
                      const view3d_colors& colors, world_notify_handler* notify, bool& gl_too_old) = 0;
  virtual bool is_created() const = 0;
  virtual void get_settings(view3d_settings& settings) const = 0;
  virtual void set_settings(const view3d_settings& settings) = 0;
  // The current picture at the size into the surface (at most its size).
  virtual bool render(view3d_surface& surface, const size2i& size, int dpi) = 0;
  // Loads and uploads what arrived; redraws when something changed.
  virtual void idle() = 0;
  // False when a menu loop starts, true when it ends.
  virtual void menu_loop(bool ended) = 0;
  // The ground position under a client point (altitude: metres above the
  // ellipsoid) and the pane there; false off the globe.
  virtual bool hit_test(const view3d_point& point, latlonalt& position, view3d_pane_id& pane) const = 0;
  // -2: the active pane.
  virtual bool get_camera(view3d_camera& camera, view3d_pane_id pane) const = 0;
  using view3d::get_camera;
  virtual bool get_viewport(int& left, int& top, int& right, int& bottom, view3d_pane_id pane) const = 0;
  // Row-major: world (homogeneous) = m * (x, y, depth 0..1, 1).
  virtual bool get_window_to_world(double (&m)[16], view3d_pane_id pane) const = 0;
  virtual void add_panel(const intrusive_ptr<glpanel_value>& panel) = 0;
  virtual void redraw_panels() = 0;
  virtual bool is_pane_shown(view3d_pane_id pane) const = 0;
  virtual void set_context_menu_handler(view3d_context_menu_handler* handler) = 0;
  virtual void set_zscale_handler(view3d_zscale_changed_handler* handler) = 0;

  // The land-use colour table: entries 0 to 16 colour the land-use classes,
  // 17 to 41 the GLCC codes 0 to 24; read and written whole.
  static constexpr size_t landuse_color_count = 42;
  using landuse_color_table = std::array<color_4<unsigned char>, landuse_color_count>;
  static const landuse_color_table& default_landuse_colors();
  virtual void get_landuse_colors(landuse_color_table& table) const { table = default_landuse_colors(); }
  virtual void set_landuse_colors(const landuse_color_table&) {}
  // The elevation colouring (display flag 0x800000): ground without a
  // picture takes the colour of its elevation, interpolated between stops
  // of rising elevation (metres); land use is then not drawn. At most 32
  // stops are used.
  struct elevation_color {
    double elevation = 0;
    color_4<unsigned char> color{0, 0, 0, 255};
  };
  static const std::vector<elevation_color>& default_elevation_colors();
  virtual void set_elevation_colors(const std::vector<elevation_color>&) {}
  // How a pane shows land use: 0 none, 5 GLCC, 9 and 12 land-use classes.
  virtual int landuse_kind(view3d_pane_id) const { return 0; }
  virtual void set_landuse_kind(int, view3d_pane_id) {}

  // The split pane that -2 names (the last one clicked). By default the
  // split pane whose rectangle is that of -2; 0 when none is.
  virtual view3d_pane_id active_pane() const;
  // Lets go of every tile the view and the datasets hold, so what is shown
  // is read again from its sources.
  virtual void reload() {}
  // The 3-D buildings of a vector category in a pane.
  virtual bool is_building_shown(int /*category*/, view3d_pane_id) const { return false; }
  virtual void show_building(int /*category*/, bool /*visible*/, view3d_pane_id) {}
  // The moment the view shows. False when the view keeps no time; current
  // is true while it follows the clock (time is then now).
  virtual bool get_global_time(systime& /*time*/, bool& /*current*/) const { return false; }
  virtual void set_global_time(const systime&) {}
  // The moment the view shows; now when it keeps none or follows the clock.
  systime shown_time() const {
    systime time = systime::current_time();
    bool current = true;
    if (!get_global_time(time, current) || current) time = systime::current_time();
    return time;
  }
  // Back to following the clock.
  virtual void reset_global_time() {}

  // What the map tools, printing and movie output call; the defaults
  // (draw/gl_view_tools.cpp) work over the operations above.
  // The mouse capture of the view's window, as the map tools take it.
  virtual bool set_capture();
  virtual bool release_capture();
  virtual bool has_capture() const;
  // The pane's client rectangle, right and bottom exclusive.
  virtual bool get_view_rect(rect2i& rect, view3d_pane_id pane) const;
  // The terrain under a client point of the pane; false where there is none.
  virtual bool screen_to_latlonalt(const point2i& point, latlonalt& position, view3d_pane_id pane) const;
  virtual bool screen_to_terrain(const point2i& point, latlon& position, view3d_pane_id pane) const;
  // The latitude-longitude span (radians) of some pixels at the view's
  // reference distance, or at an altitude.
  virtual double pixel_span(double pixels, view3d_pane_id pane) const;
  virtual double pixel_span_at(double pixels, double altitude, view3d_pane_id pane) const;
  // What lies under a client point; false when nothing does.
  virtual bool hit_test(const point2i& point, ht_primitive_id& id, view3d_pane_id pane) const;
  // One scroll step toward a screen direction (x right, y up); source is
  // who asks (a scroll hook).
  virtual void scroll_toward(double dx, double dy, const void* source);
  // Text panels 0 (guidance) and 1 (information).
  virtual void set_panel_text(int panel, const char16_t* text, size_t length);
  virtual void clear_panel_text(int panel);
  CKeloString panel_text(int panel) const;
  // The credit the user gave for the map, shown in the view's bottom-right
  // corner (pictures for pages and movies leave it to them).
  void set_credit_text(const CKeloString& text);
  const CKeloString& credit_text() const { return m_credit_text; }
  // view3d_display_params::show_flags (display_flag_compass, ...).
  virtual uint32_t display_flags() const;
  virtual bool get_status_panel_info(int position, view3d_status_panel_info& info) const;
  // The current picture of the pane (-2 the current one, -1 every pane) at
  // the size into the context, at the context's resolution; the report
  // says what was drawn. The picture shows the moment of the draw time
  // (the sun and whatever else is drawn by time) in place of the moment
  // the view shows; the time argument (null: none) is taken and not
  // otherwise read.
  // False when the size is not positive or larger than the context, or for
  // an unknown pane.
  virtual bool renderToBitmap(const size2i& size, render_bitmap_context& context, render_bitmap_info& info,
                              const systime& draw_time, const systime* time, view3d_pane_id pane);
  // The same into the 32-bit bitmap selected into the device context,
  // width x height of it, at the resolution. False as above, and when the
  // context holds no 32-bit bitmap of at least that size. Defined with the
  // device contexts in the UI library (ui/map/render_to_dc.cpp).
  bool renderToBitmap(kwin::CDC& dc, int width, int height, int dpi, render_bitmap_info& info,
                      const systime& draw_time, const systime* time, view3d_pane_id pane);

 protected:
  // The window whose mouse capture the view takes; none by default.
  virtual wxWindow* capture_window() const { return nullptr; }
  // Bit i set: acknowledgement text i of the dataset with that id is shown.
  virtual uint32_t acknowledgement_mask(int dataset_id) const;
  // The report of a render at the size of the pane (-2, -1: every pane).
  void fill_render_report(const size2i& size, view3d_pane_id pane, render_bitmap_info& info) const;

 private:
  CKeloString m_panel_text[2];
  CKeloString m_credit_text;
  bool m_tool_capture = false;
};

using glview_ptr = intrusive_ptr<glview>;

// A new, not yet created view; the handler manager may be null.
KELODRAW_API glview_ptr create_glview(handler_manager* handlers);

}  // namespace Kelo
