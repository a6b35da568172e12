#pragma once
// Kelo::CKeloIndexMapCtrl: the overview map. The whole earth in one of
// fifteen world projections, re-projected pixel by pixel from the world
// image onto a virtual canvas that the window pans over (drag) and zooms
// (wheel); a graticule, a cross at the place the 3-D view looks at, and a
// line drawn along great circles. A reference click re-centres the
// projection; a location click tells the parent (WM_NOTIFY, NM_CLICK).
#include <cstdint>
#include <functional>

#include "kernel/geo/latlon.h"
#include "kernel/geo/latlon_line.h"
#include "kernel/imaging/image_buffer.h"
#include "kernel/xml/xml_value_forms.h"
#include "platform/ui/canvas.h"
#include "platform/ui/window.h"
#include "ui/controls/dib_section.h"
#include "ui/keloview_export.h"
#include "ui/map/index_map_projection.h"
#include "ui/map/index_map_render.h"

namespace Kelo {

// What a location click sends: the header and the client point.
struct NMINDEXMAPCLICK {
  kwin::NMHDR hdr;
  kwin::POINT point{0, 0};
};

class KELOVIEW_API CKeloIndexMapCtrl : public kwin::CWnd {
 public:
  enum : int {
    flag_location = 0x01,
    flag_graticule = 0x02,
    flag_reproject = 0x04,
    flag_reference = 0x08,
    flag_redraw_line = 0x10,
    flag_line_closed = 0x20,
    flag_location_mode = 0x40,
    flag_panning = 0x80,
    flag_fit = 0x100,
  };
  enum image_state_t : int { image_not_loaded = 0, image_loaded = 1, image_failed = 2 };

  CKeloIndexMapCtrl();
  ~CKeloIndexMapCtrl() override;

  int Create(unsigned long style, const kwin::RECT& rect, kwin::CWnd* parent, unsigned id);

  ProjectionType get_projection_type() const { return m_projection; }
  // False for a value outside the fifteen.
  bool set_projection_type(int type);
  bool is_reference_enabled() const { return m_projection != projGoode; }
  bool set_reference_mode(bool on);
  bool is_reference_mode() const { return (m_flags & flag_reference) != 0; }
  bool set_location_mode(bool on);
  bool is_location_mode() const { return (m_flags & flag_location_mode) != 0; }
  void reset_mode() { m_flags &= ~(flag_reference | flag_location_mode); }
  bool show_latlon_line(bool show);
  bool is_latlon_line_visible() const { return (m_flags & flag_graticule) != 0; }
  bool enable_location(bool show);
  bool is_location_enabled() const { return (m_flags & flag_location) != 0; }
  // False for a latitude beyond the poles.
  bool set_location(const latlon& location);
  const latlon& location() const { return m_location; }
  // False before the first rendering or off the earth.
  bool get_location_from_point(const kwin::POINT& point, latlon& out) const;

  // The line shown over the map.
  bool set_line(const latlon_line_t& line);
  bool clear_line();
  bool set_line_close(bool closed);
  bool set_line_style(const shape_line_style& style);
  const latlon_line_t& line() const { return m_line; }
  bool is_line_closed() const { return (m_flags & flag_line_closed) != 0; }
  const shape_line_style& line_style() const { return m_lineStyle; }

  // Draws the client area of this size onto the target as a paint does.
  void paint(kwin::canvas& target, kwin::SIZE client);

  // The mouse, as the window's messages give it (public for tests without
  // a window).
  void on_size(int width, int height);
  void on_mouse_wheel(int delta);
  void on_lbutton_down(kwin::POINT point);
  void on_mouse_move(kwin::POINT point);
  void on_lbutton_up(kwin::POINT point);
  bool on_set_cursor(unsigned hit);

  // What tests and the pane read.
  int flags() const { return m_flags; }
  const latlon& center() const { return m_center; }
  kwin::SIZE world_size() const { return m_worldSize; }
  kwin::POINT offset() const { return m_offset; }
  kwin::POINT pending_offset() const { return m_pendingOffset; }
  image_state_t image_state() const { return m_imageState; }
  // Pixels re-projected by the last paint.
  std::uint64_t reprojected_pixels() const { return m_reprojected; }
  bool has_surface() const { return m_surface.GetSafeHandle() != nullptr; }

  // How the world image is loaded (the library's resource by default).
  using image_loader = std::function<bool(image_buffer&)>;
  static image_loader set_world_image_loader(image_loader loader);

 protected:
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  index_map_layout layout() const;
  std::unique_ptr<proj_map> create() const;
  bool setup_render();
  void render_all(const proj_map& map);
  void scroll_surface(const proj_map& map, int dx, int dy);
  void render_latlon_line(const proj_map& map);
  bool render_line(const proj_map& map);
  void draw_line_seg(kwin::canvas& dc, const proj_map& map, bool straight, const latlon& a, const latlon& b,
                     int depth) const;
  void OnReference(kwin::POINT point);
  void OnLocation(kwin::POINT point);
  void invalidate();
  bool has_capture() const;
  bool toggle_flag(int bits);
  bool set_flag(int bits, bool on);

  kwin::SIZE m_worldSize{0, 0};
  kwin::POINT m_offset{0, 0};
  kwin::POINT m_pendingOffset{0, 0};
  kwin::SIZE m_clientSize{0, 0};
  image_buffer m_worldImage;
  CKeloDIBSection m_surface;
  CKeloDIBSection m_lineBitmap;
  latlon m_location{0, 0};
  latlon m_center{0.7853981633974483, 0};
  ProjectionType m_projection = projLatLon;
  image_state_t m_imageState = image_not_loaded;
  latlon_line_t m_line;
  latlon_line_t m_arcLine;
  shape_line_style m_lineStyle{0, 2, {0, 0, 255, 255}};
  int m_flags = flag_graticule | flag_reproject;
  kwin::POINT m_dragPoint{0, 0};
  kwin::POINT m_dragOffset{0, 0};
  bool m_headlessCapture = false;
  std::uint64_t m_reprojected = 0;
};

}  // namespace Kelo
