// The commands that move the view to a typed or searched place: the
// latitude/longitude jump and the address search.
#include <numbers>

#include "platform/ui/cmd_ui.h"
#include "plugins/std/std_address_dialog.h"
#include "plugins/std/std_commands.h"
#include "plugins/std/std_jump.h"
#include "plugins/std/std_module.h"
#include "plugins/std/std_nav_commands.h"
#include "plugins/std/std_resources.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/handler_mgr.h"
#include "ui/framework/kelo_app.h"

namespace std_plugin {

using namespace Kelo;

namespace {

// The camera of the active view, its field of view preset; false without.
bool current_camera(CStdModule& m, camera_parameter3d& camera) {
  glview* v = m.view();
  // Set before the view is asked, so the field holds a value even when there is no view.
  camera.fovy.value = 60;
  return v && v->get_camera(camera, view3d_active_pane);
}

// Looks straight down on the position from the distance to the globe's
// centre.
void look_down_at(CStdModule& m, camera_parameter3d camera, const latlon& p, double distance) {
  glview* v = m.view();
  if (!v) return;
  // The camera is a copy of the caller's. Location, tilt and heading are replaced here and the
  // rest, such as the field of view, goes on unchanged.
  camera.location = latlonalt(p.lat, p.lon, distance);
  camera.tilt.value = std::numbers::pi / 2;
  camera.heading.value = 0;
  v->move_camera(camera, true, false, 1000, view3d_active_pane, true);
}

}  // namespace

// The position goes both ways: it fills the dialog at the start and is overwritten after OK, so a
// cancelled dialog leaves the caller's value as it was.
bool CStdModule::AskLatLon(latlon& position) {
  CLatLonJumpDialog d(position, nav::owner_window(*this));
  if (d.DoModal(resources()) != kwin::IDOK) return false;
  position = d.m_position;
  return true;
}

SQLiteDatabase* CStdModule::AddressDatabase() {
  SQLiteDatabase& db = KeloApp().database();
  // The application hands out a reference in any case, so the object's own test decides. Null is
  // the one sign the search command and its enabling look for.
  return db ? &db : nullptr;
}

const dataset_manager_ptr& CStdModule::Datasets() const { return KeloApp().DatasetMgr(); }

bool CStdModule::AskAddress(SQLiteDatabase& db, const CKeloString& initial, AddressRow& result) {
  CSearchAddressDialog d(db, nav::owner_window(*this));
  d.m_initialAddress = initial;
  // OK alone is not enough, as the dialog can close without a chosen row; the caller's result then
  // stays untouched.
  if (d.DoModal(resources()) != kwin::IDOK || !d.HasResult()) return false;
  result = d.m_result;
  return true;
}

namespace nav {

wxWindow* owner_window(const CStdModule& m) {
  CKeloFrameWnd* f = m.frame();
  return f ? f->frame_window() : nullptr;
}

void latlon_jump(CStdModule& m, unsigned) {
  camera_parameter3d camera;
  // The dialog opens with the place under the camera. Pressing OK without typing keeps that
  // latitude and longitude but still turns the view straight down at the fixed distance.
  if (!current_camera(m, camera)) return;
  latlon p(camera.location.lat, camera.location.lon);
  if (!m.AskLatLon(p)) return;
  look_down_at(m, camera, p, 6372000.0);
}

void search_address(CStdModule& m, unsigned) {
  SQLiteDatabase* db = m.AddressDatabase();
  camera_parameter3d camera;
  // Tested before the dialog opens, so the user is not asked for an address that could not be
  // shown.
  if (!db || !m.settings() || !current_camera(m, camera)) return;
  AddressRow r;
  if (!m.AskAddress(*db, m.settings()->initialAddress, r)) return;
  // Remembered only after a successful search; the next dialog starts with this code.
  m.settings()->initialAddress = r.code1;
  constexpr double deg = std::numbers::pi / 180;
  // The rows hold degrees while latlon takes radians: a latitude of 45 becomes about 0.785. The
  // row's level picks the viewing distance.
  look_down_at(m, camera, latlon(r.latitude * deg, r.longitude * deg), address_distance(r.level));
}

void update_search_address(CStdModule& m, kwin::CCmdUI& ui) { ui.Enable(m.AddressDatabase() != nullptr); }

namespace {
CSearchRouteHandler* active_route_handler(CStdModule& m) {
  CKeloHandlerMgr* handlers = module_handler_mgr(m);
  // The cast gives null both for no active handler and for a handler of another kind, so callers
  // need just one test.
  return handlers ? dynamic_cast<CSearchRouteHandler*>(handlers->active_handler()) : nullptr;
}

// The option commands' bits, as their rows follow "searchRouteByLength".
struct option_row {
  std::uint32_t bit;
  bool toggle;
  bool set;  // for the two choices: the bit set or cleared
};
// The order must match the command ids, since option_of uses the id's offset as the index. The
// first two rows share one bit: the first clears it, the second sets it.
constexpr option_row option_rows[] = {{route_option::by_time, false, false},
                                      {route_option::by_time, false, true},
                                      {route_option::highway, true, false},
                                      {route_option::tollroad, true, false},
                                      {route_option::impassable, true, false}};
const option_row* option_of(unsigned id) {
  // An id below the first command wraps round to a huge unsigned number, so the one comparison
  // rejects ids on both sides. An id two above the first gives row 2, the highway option.
  const unsigned n = id - cmd::id(cmd::searchRouteByLength);
  return n < std::size(option_rows) ? &option_rows[n] : nullptr;
}
}  // namespace

void search_route(CStdModule& m, unsigned) {
  CKeloHandlerMgr* handlers = module_handler_mgr(m);
  if (!handlers) return;
  // The command works as a switch: given during a route search it ends that search instead of
  // starting a second one.
  if (active_route_handler(m))
    handlers->terminate_handler();
  else
    handlers->start(new CSearchRouteHandler(m));
}

void update_search_route(CStdModule& m, kwin::CCmdUI& ui) {
  CKeloHandlerMgr* handlers = module_handler_mgr(m);
  ui.Enable(handlers && (!handlers->active_handler() || handlers->is_handler_terminatable()));
  ui.SetCheck(active_route_handler(m) ? 1 : 0);
}

void route_option(CStdModule& m, unsigned id) {
  const option_row* r = option_of(id);
  if (!r) return;
  std::uint32_t& options = m.RouteOptions();
  // Choosing by length with the options at 0xC0000018 clears by_time and gives 0x80000018;
  // choosing it again changes nothing, whereas a toggle row flips its bit each time.
  if (r->toggle)
    options ^= r->bit;
  else
    options = r->set ? options | r->bit : options & ~r->bit;
}

void update_route_option(CStdModule& m, kwin::CCmdUI& ui) {
  const option_row* r = option_of(ui.m_nID);
  if (!r) return;
  const bool on = (m.RouteOptions() & r->bit) != 0;
  // The row that clears the bit shows its check when the bit is off, so exactly one of the two
  // choices is checked.
  ui.SetCheck((r->toggle || r->set) ? on : !on);
}

void clear_route(CStdModule& m, unsigned) { m.ClearRouteDrawables(); }

// Follows the line and not the marks: pins placed before a route is found do not enable the
// command.
void update_clear_route(CStdModule& m, kwin::CCmdUI& ui) { ui.Enable(m.Route().line_visible()); }

}  // namespace nav

}  // namespace std_plugin
