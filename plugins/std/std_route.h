#pragma once
// The route search: picking a start and a goal on the 3-D view, the road
// route between them drawn as coloured segments with two marks, and the
// search options as command bits.
#include <cstdint>

#include "draw/gls_drawables.h"
#include "kernel/data/drm_path.h"
#include "kernel/data/drm_pathfinder.h"
#include "ui/map/auto_scroll_hook.h"
#include "ui/map/view_controller.h"

namespace std_plugin {

class CStdModule;

// The option bits the commands change; the rest go to the pathfinder as
// they are.
namespace route_option {
constexpr std::uint32_t impassable = 0x1, highway = 0x8, tollroad = 0x10, by_time = 0x40000000;
constexpr std::uint32_t initial = 0xC0000018;
}  // namespace route_option

// The route and its marks on the map.
struct route_drawables {
  Kelo::intrusive_ptr<Kelo::gls_colored_linesegs> line;
  Kelo::intrusive_ptr<Kelo::gls_icon> start, goal;
  bool line_visible() const { return line && line->is_visible(); }
};

// The route line's width in pixels.
constexpr float route_line_width = 3;

// Collects the route's segments into a new route line on the view; the
// line shows once the last segment is in.
class route_shape_helper : public Kelo::drm_path_shape_helper {
 public:
  route_shape_helper(Kelo::view3d* view, route_drawables& d) : m_view(view), m_d(d) {}
  void begin_segments() override;
  void end_segments() override;
  void add_segment(const Kelo::latlon& p1, const Kelo::drm_color& c1, const Kelo::latlon& p2,
                   const Kelo::drm_color& c2) override;

 private:
  Kelo::view3d* m_view;
  route_drawables& m_d;
};

enum class route_result { found, no_start, no_goal, no_route };
// Searches and, when found, draws the route between the positions on the
// view (none: the line is kept off every view).
route_result find_route(const Kelo::drm_pathfinder& finder, const Kelo::latlonalt& start,
                        const Kelo::latlonalt& goal, std::uint32_t options, route_drawables& drawables,
                        Kelo::view3d* view = nullptr);

// Picks a start or a goal: a click on the ground, Return to take the
// position as it is; Backspace, Escape or the right button cancel.
// escapeHeld: the Escape that stopped a search is still on its way; its
// presses are passed over until it is released.
class CDrmLinkSelectController : public Kelo::CKeloController {
 public:
  CDrmLinkSelectController(CStdModule& module, Kelo::latlonalt& position, bool escapeHeld = false);

 protected:
  bool OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  bool OnKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  bool OnLButtonDown(std::uint32_t keys, Kelo::point2i point) override;
  bool OnLButtonUp(std::uint32_t keys, Kelo::point2i point) override;
  bool OnLButtonDblClk(std::uint32_t keys, Kelo::point2i point) override;
  bool OnRButtonDown(std::uint32_t keys, Kelo::point2i point) override;
  bool OnSetCursor(Kelo::view_window* window, std::uint32_t hit, std::uint32_t message) override;

 private:
  void finish();
  Kelo::latlonalt& m_position;
  Kelo::CKeloAutoScrollHook m_hook;
  bool m_escapeHeld;
};

// Waits for Return to search; Backspace, Escape or the right button go back.
class WaitController : public Kelo::CKeloController {
 public:
  explicit WaitController(CStdModule& module);

 protected:
  bool OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  bool OnRButtonDown(std::uint32_t keys, Kelo::point2i point) override;

 private:
  Kelo::CKeloAutoScrollHook m_hook;
};

class CSearchRouteHandler : public Kelo::CKeloHandler {
 public:
  explicit CSearchRouteHandler(CStdModule& module);
  ~CSearchRouteHandler() override;
  bool FindRoute(const Kelo::latlonalt& start, const Kelo::latlonalt& goal);

 protected:
  void handler_main() override;

 private:
  // Escape held down stops a search that runs long.
  static bool stop_requested(std::uint64_t self);

  CStdModule& m_module;
  Kelo::latlonalt m_start, m_goal;
  Kelo::drm_pathfinder m_finder;
  bool m_keepRoute = false;
  bool m_stopped = false;
};

}  // namespace std_plugin
