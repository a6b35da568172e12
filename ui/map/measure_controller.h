#pragma once
// Kelo::CKeloMeasureController: the user draws a polyline, a polygon or an
// axis-aligned rectangle on the 3-D view; every side shows its geodesic
// length, a total follows the cursor, and the line can be mirrored on the
// overview map. The Info (owned by the caller) keeps the vertices, the
// sides and the shapes; the handler reads calc_distance or calc_area.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "draw/gls_drawables.h"
#include "draw/gls_text.h"
#include "kernel/geo/latlon.h"
#include "kernel/geo/latlon_line.h"
#include "kernel/xml/xml_value_forms.h"
#include "ui/map/auto_scroll_hook.h"

namespace Kelo {

class CKeloIndexMapCtrl;

// One measured side: its length in metres and its label on the view.
class KELOVIEW_API CKeloDistanceInfo {
 public:
  CKeloDistanceInfo() = default;
  explicit CKeloDistanceInfo(double distance) : m_distance(distance) {}
  CKeloDistanceInfo(const intrusive_ptr<view3d>& view, const color_4<float>& color, const color_4<float>& back_color,
                    double distance, const latlon& position, bool with_label);

  double distance() const { return m_distance; }
  const intrusive_ptr<gls_text>& label() const { return m_label; }
  void clear();

 private:
  double m_distance = 0;
  intrusive_ptr<gls_text> m_label;
};

class KELOVIEW_API CKeloMeasureController : public CKeloController {
 public:
  enum : int {
    NoTotalLabel = 0x01,
    NoRectangle = 0x02,
    RectangleFirst = 0x04,
    PolygonCheck = 0x08,
    NoSideLabels = 0x10,
    InitialLine = 0x20,
    ShowOnOverview = 0x40,
    LatLonRectangle = 0x80,
    MeshLevelMask = 0x300,
    EscapeForces = 0x400,
    SelfCrossCheck = 0x800,
    UtmRectangle = 0x1000,
  };

  class KELOVIEW_API Info {
   public:
    CKeloModule* module;
    latlon_line_t points;
    std::vector<CKeloDistanceInfo> distances;
    intrusive_ptr<gls_polyline> polyline;
    color_4<float> label_color;
    color_4<float> label_back_color;
    bool closed;
    size_t min_count;
    size_t max_count;  // 0: no limit
    int flags;
    CKeloIndexMapCtrl* overview = nullptr;
    int pane_mask;
    unsigned utm_zone;

    Info(CKeloModule& module, int flags, const shape_line_style& style, const color_4<float>& label_color,
         const color_4<float>& label_back_color, bool closed, size_t min_count, size_t max_count, bool extrude,
         double extrude_height, int pane_mask, unsigned utm_zone);
    Info(CKeloModule& module, int flags, const latlon_line_t& initial, const shape_line_style& style,
         const color_4<float>& label_color, const color_4<float>& label_back_color, bool closed, size_t min_count,
         size_t max_count, bool extrude, double extrude_height, int pane_mask, unsigned utm_zone);
    Info(const Info&) = delete;
    Info& operator=(const Info&) = delete;
    virtual ~Info();

    // The line shown: the points and the cursor, or a given line.
    virtual void update_line(const intrusive_ptr<view3d>& view, const latlon& cursor);
    virtual void update_line(const intrusive_ptr<view3d>& view, const latlon_line_t& line);
    virtual void clear_line();
    virtual void set_line_close(bool closed);
    // Hooks for derived descriptions.
    virtual void OnAddPoint(const latlon& location);
    virtual void OnRemovePoint();
    virtual void OnSetPoints(const latlon_line_t& points);
    virtual void OnClearPoints();

    void clear();
    double calc_distance() const;
    // The geodesic area; `valid` receives the spheroid's distortion flag:
    // true when a vertex lies where the local plane's scale exceeds 1.0002,
    // so that the area is approximate.
    double calc_area(bool& valid) const;
    void update_line(const intrusive_ptr<view3d>& view) { update_line(view, points); }
    void init_index_map_ctrl();

   private:
    void init(const shape_line_style& style, bool extrude);
  };

  CKeloMeasureController(Info& info, bool show_guidance);
  ~CKeloMeasureController() override;

  const Info& info() const { return m_info; }
  bool set_rect_mode(bool on);
  bool rect_mode() const { return m_rect_mode; }
  int corner_count() const { return m_corner_count; }
  const CKeloDistanceInfo& current() const { return m_current; }
  const CKeloDistanceInfo& total() const { return m_total; }

  // Snaps to the nearest node of the regional grid mesh (levels 0x100,
  // 0x200, 0x300); other values leave the location alone.
  static void normalize_mic_mesh(latlon& location, int level_bits);
  bool check_no_self_cross_polyline(const latlon& location) const { return check_polygon(location); }

 protected:
  bool OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  bool OnKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  bool OnLButtonDown(std::uint32_t flags, point2i point) override;
  bool OnLButtonUp(std::uint32_t flags, point2i point) override;
  bool OnLButtonDblClk(std::uint32_t flags, point2i point) override;
  bool OnRButtonDown(std::uint32_t flags, point2i point) override;
  bool OnMouseMove(std::uint32_t flags, point2i point) override;
  bool OnCancelMode() override;
  bool OnSetCursor(view_window* window, std::uint32_t hit, std::uint32_t message) override;
  void OnUpdateEffect(point2i cursor) override;

  virtual void update_guidance();
  virtual bool add(const point2i& point);
  virtual bool add_core(const point2i& point, const latlon& location);
  virtual bool remove(const point2i& point);
  virtual bool term();
  virtual bool on_term_finalize();
  virtual bool check_polygon() const;
  virtual bool check_polygon(const latlon& location) const;
  virtual bool check_polygon_core(const latlon_line_t& points) const;
  virtual bool check_polygon_core(const latlon_line_t& points, const latlon& location) const;
  virtual bool fixup_rect(rect_2<double>& rect) const;
  virtual void after_move();
  virtual bool can_terminate() const;
  virtual bool normalize_point(latlon& location, bool clamp);

 private:
  bool has_flag(int bit) const { return (m_info.flags & bit) != 0; }
  bool shape_in_progress() const { return m_rect_mode ? m_corner_count > 0 : !m_info.points.empty(); }
  bool ctrl_down() const;
  bool to_location(const point2i& point, latlon& location) const;
  void switch_rect_mode(bool on);
  void move(const point2i& point);
  bool add_corner(const latlon& location);
  bool line_from_diagonal(latlon a, latlon b);
  bool rectangle_passes_check() const;
  void update_distance(const latlon& from, const latlon& to, const point2i* cursor, bool commit);
  CKeloDistanceInfo side(double length, const latlon& label_at) const;
  // The rubber band, the total and the line off the view.
  void clear_shown();
  bool common_end();
  void finish_capture();

  Info& m_info;
  CKeloDistanceInfo m_current;
  CKeloDistanceInfo m_total;
  CKeloAutoScrollHook m_hook;
  latlon m_corners[2]{};
  int m_corner_count = 0;
  bool m_rect_mode = false;
  bool m_pressing = false;
};

}  // namespace Kelo
