/*
 * Runs the route search as a dialogue on the 3-D view. CSearchRouteHandler starts one controller
 * after another to pick a start, pick a goal and wait for Return, then find_route looks up the
 * nearest road nodes, searches the path and has it drawn through route_shape_helper. The line and
 * the two marks live in the module's route_drawables, so they can outlast the handler; its
 * destructor removes them unless a route was found. The flag m_stopped links the finder's stop
 * callback with the step that follows.
 */
#include "plugins/std/std_route.h"

#include "plugins/std/std_module.h"

#include "kernel/foundation/binary_resource.h"
#include "kernel/imaging/image_buffer.h"
#include "kernel/xml/handler_view.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "ui/controls/cursors.h"
#include "ui/controls/map_tool_services.h"
#include "ui/framework/handler_mgr.h"

#include <wx/utils.h>

#include <utility>

namespace std_plugin {

using namespace Kelo;

namespace {
constexpr std::uint32_t key_back = 8, key_enter = 13, key_escape = 27;
constexpr std::uint32_t tip_milliseconds = 3000;

constexpr unsigned route_start_png = 162, route_goal_png = 163;
// The pins are 24 x 32 with their point at the bottom middle.
constexpr point2i route_mark_offset{-12, 0}, route_mark_text_offset{14, 22};


std::uint32_t packed(const drm_color& c) {
  // Red takes the lowest byte and alpha the highest: opaque red, 255 0 0 255, becomes 0xFF0000FF.
  // Each part is widened before its shift, as an alpha of 128 or more would not fit a signed int.
  return std::uint32_t(c.red) | std::uint32_t(c.green) << 8 | std::uint32_t(c.blue) << 16 |
         std::uint32_t(c.alpha) << 24;
}
}  // namespace

// --- The route line.

void route_shape_helper::begin_segments() {
  // Replaces the line of an earlier search in the drawables. It stays hidden while segments
  // arrive, so no half-built route is shown.
  m_d.line = new gls_colored_linesegs;
  m_d.line->create();
  m_d.line->set_visible(false);
  m_d.line->set_width(route_line_width);
}

void route_shape_helper::add_segment(const latlon& p1, const drm_color& c1, const latlon& p2, const drm_color& c2) {
  if (m_d.line) m_d.line->add_segment(m_view, latloncolor(p1, packed(c1)), latloncolor(p2, packed(c2)));
}

void route_shape_helper::end_segments() {
  if (m_d.line) m_d.line->set_visible(true);
}

route_result find_route(const drm_pathfinder& finder, const latlonalt& start, const latlonalt& goal,
                        std::uint32_t options, route_drawables& drawables, view3d* view) {
  drm_node_id from, to;
  // The options already count when the nodes are chosen, not just for the path. The start is
  // looked up first, so when neither end has a node the result is no_start.
  if (!finder.find_nearest_node(latlon(start.lat, start.lon), options, from)) return route_result::no_start;
  if (!finder.find_nearest_node(latlon(goal.lat, goal.lon), options, to)) return route_result::no_goal;
  drm_path path(finder);
  if (!finder.find_path(from, to, options, path)) return route_result::no_route;
  // Made only after a path was found; a failed search leaves the drawables as they were.
  route_shape_helper helper(view, drawables);
  path.create_colored_linesegs(helper);
  return route_result::found;
}

// --- Module side: marks, clearing, options.

void CStdModule::ShowRouteMark(const latlonalt& position, bool goal) {
  // A reference to the pointer itself, so that the assignment below stores the new mark in
  // m_route.
  intrusive_ptr<gls_icon>& mark = goal ? m_route.goal : m_route.start;
  if (mark) {
    // An existing mark is only moved; its text and picture were set when it was made.
    mark->set_position(view(), position);
  } else {
    mark = new gls_icon;
    // The pin's point on the position, the text beside its head.
    mark->create(position, route_mark_offset);
    mark->set_text(u16(resources().getString(goal ? text::goalPoint : text::startPoint)));
    mark->set_text_color(1, 1, 1, 1);
    mark->set_background_color(0, 0, 0, 0.5f);
    mark->set_text_offset(route_mark_text_offset);
    image_buffer picture;
    const binary_resource png(resource_handle(), goal ? route_goal_png : route_start_png, "PNG");
    // Without a readable picture the mark is still finished and shown with its text.
    if (png && picture.load(png, 0)) mark->set_image(picture);
    mark->finish(view());
  }
  mark->set_visible(true);
}

void CStdModule::ClearRouteMark(bool goal) { (goal ? m_route.goal : m_route.start) = nullptr; }

// Assigning an empty set drops the line and both marks together.
void CStdModule::ClearRouteDrawables() { m_route = route_drawables(); }

// --- Controllers.

CDrmLinkSelectController::CDrmLinkSelectController(CStdModule& module, latlonalt& position, bool escapeHeld)
    : CKeloController(module), m_position(position), m_hook(module, this, true), m_escapeHeld(escapeHeld) {}

// The common end of a click, a double click and Return. It passes false as the first argument of
// terminate to accept the position, where the cancelling paths pass true.
void CDrmLinkSelectController::finish() {
  release_capture();
  m_hook.enable(false);
  terminate(false, false);
}

bool CDrmLinkSelectController::OnKeyDown(std::uint32_t key, std::uint32_t, std::uint32_t) {
  // Swallowed before the cancel test below, else the key still held from stopping the search would
  // also cancel the goal step.
  if (key == key_escape && m_escapeHeld) return true;
  if (key == key_back || key == key_escape) {
    terminate(true, false);
    return true;
  }
  if (key == key_enter) {
    finish();
    return true;
  }
  return false;
}

bool CDrmLinkSelectController::OnKeyUp(std::uint32_t key, std::uint32_t, std::uint32_t) {
  // From here on a new press of Escape cancels as usual.
  if (key == key_escape) m_escapeHeld = false;
  return false;
}

bool CDrmLinkSelectController::OnLButtonDown(std::uint32_t, point2i point) {
  if (!pt_in_view(point)) return true;
  const glview_ptr& view = active_view3d();
  latlonalt picked;
  // A point that gives no position on the globe beeps and keeps the controller running with
  // m_position unchanged.
  if (!view || !view->screen_to_latlonalt(point, picked, view3d_active_pane)) {
    tool_services().beep();
    return false;
  }
  // Writes straight into the handler's start or goal through the reference, so it has to come
  // before finish.
  m_position = picked;
  finish();
  return true;
}

bool CDrmLinkSelectController::OnLButtonUp(std::uint32_t, point2i) { return false; }

bool CDrmLinkSelectController::OnLButtonDblClk(std::uint32_t, point2i point) {
  // Picks nothing new; it accepts the position already stored.
  if (pt_in_view(point)) finish();
  return true;
}

bool CDrmLinkSelectController::OnRButtonDown(std::uint32_t, point2i) {
  terminate(true, false);
  return true;
}

bool CDrmLinkSelectController::OnSetCursor(view_window*, std::uint32_t, std::uint32_t) {
  tool_services().set_cursor(LoadArrowNormalCursor());
  return true;
}

WaitController::WaitController(CStdModule& module) : CKeloController(module), m_hook(module, this, true) {}

bool WaitController::OnKeyDown(std::uint32_t key, std::uint32_t, std::uint32_t) {
  if (key == key_back || key == key_escape) {
    terminate(true, false);
    return true;
  }
  if (key == key_enter) {
    terminate(false, false);
    return true;
  }
  return false;
}

bool WaitController::OnRButtonDown(std::uint32_t, point2i) {
  terminate(true, false);
  return true;
}

// --- The handler.

CSearchRouteHandler::CSearchRouteHandler(CStdModule& module) : CKeloHandler(module), m_module(module) {
  // Without datasets the finder stays default-constructed. The callback gets this object's address
  // as a number, so the handler must stay at its address for as long as the finder may call back.
  if (const dataset_manager_ptr& datasets = module.Datasets()) {
    m_finder = drm_pathfinder(*datasets);
    m_finder.find_init();
    m_finder.set_stop_func(&CSearchRouteHandler::stop_requested, reinterpret_cast<std::uint64_t>(this));
  }
}

bool CSearchRouteHandler::stop_requested(std::uint64_t self) {
  auto* h = reinterpret_cast<CSearchRouteHandler*>(self);
  const view_window* window = h->hwnd();
  // Once Escape has been seen the flag stays set, and later calls keep answering true even after
  // the key is released.
  if (window && window->is_key_down(key_escape)) h->m_stopped = true;
  return h->m_stopped;
}

CSearchRouteHandler::~CSearchRouteHandler() {
  if (!m_keepRoute) m_module.ClearRouteDrawables();
}

bool CSearchRouteHandler::FindRoute(const latlonalt& start, const latlonalt& goal) {
  // Cleared first, or a stop left from an earlier search would end this one at its first query.
  m_stopped = false;
  route_result r;
  {
    wxBusyCursor searching;
    r = find_route(m_finder, start, goal, m_module.RouteOptions(), m_module.Route(), m_module.view());
  }
  // Indexed by route_result, so the order must match the enum: no_goal is 2 and gives
  // goalNotFound. Entry 0 stands for found and is never looked up.
  const unsigned tips[] = {0, text::startNotFound, text::goalNotFound, text::routeNotFound};
  if (r == route_result::found) return true;
  // A search the user stopped gets no message, since nothing was shown to be unreachable.
  if (m_stopped) return false;
  show_information(resources().getString(tips[int(r)]));
  set_information_timeout(tip_milliseconds);
  return false;
}

void CSearchRouteHandler::handler_main() {
  // Accepting moves one step forward and cancelling one step back, removing the mark of the step
  // returned to. Cancelling the goal, for example, clears the start mark and asks for the start
  // again; cancelling the start step ends the handler.
  enum { start_step, goal_step, search_step } step = start_step;
  m_module.ClearRouteDrawables();
  for (;;) {
    if (step == start_step) {
      set_guidance(resources().getString(text::searchRouteStart));
      CDrmLinkSelectController c(m_module, m_start);
      if (!start(c)) return;
      m_module.ShowRouteMark(m_start, false);
      step = goal_step;
    } else if (step == goal_step) {
      set_guidance(resources().getString(text::searchRouteGoal));
      // Reads the flag and clears it in one go, so only the first goal step after a stopped search
      // ignores the held Escape.
      CDrmLinkSelectController c(m_module, m_goal, std::exchange(m_stopped, false));
      if (!start(c)) {
        m_module.ClearRouteMark(false);
        step = start_step;
        continue;
      }
      m_module.ShowRouteMark(m_goal, true);
      step = search_step;
    } else {
      set_guidance(resources().getString(text::searchRouteEnter));
      WaitController c(m_module);
      if (!start(c)) {
        m_module.ClearRouteMark(true);
        step = goal_step;
        continue;
      }
      if (FindRoute(m_start, m_goal)) {
        // Must be set before returning, as the destructor otherwise clears the route just drawn.
        m_keepRoute = true;
        return;
      }
      if (m_stopped) {
        // Stopped with Escape: as Escape before the search, back to the goal.
        m_module.ClearRouteMark(true);
        step = goal_step;
        continue;
      }
      // No route was found, so marks and line go and the picking starts over. The stored positions
      // remain, and Return takes them again.
      m_module.ClearRouteDrawables();
      step = start_step;
    }
  }
}

}  // namespace std_plugin
