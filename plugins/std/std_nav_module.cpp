// The commands that move the view to a typed or searched place: the
// latitude/longitude jump and the address search.
#include <numbers>

#include "platform/ui/cmd_ui.h"
#include "plugins/std/std_address_dialog.h"
#include "plugins/std/std_jump.h"
#include "plugins/std/std_module.h"
#include "plugins/std/std_nav_commands.h"
#include "plugins/std/std_resources.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/kelo_app.h"

namespace std_plugin {

using namespace Kelo;

namespace {

// The camera of the active view, its field of view preset; false without.
bool current_camera(CStdModule& m, camera_parameter3d& camera) {
  glview* v = m.view();
  camera.fovy.value = 60;
  return v && v->get_camera(camera, view3d_active_pane);
}

// Looks straight down on the position from the distance to the globe's
// centre.
void look_down_at(CStdModule& m, camera_parameter3d camera, const latlon& p, double distance) {
  glview* v = m.view();
  if (!v) return;
  camera.location = latlonalt(p.lat, p.lon, distance);
  camera.tilt.value = std::numbers::pi / 2;
  camera.heading.value = 0;
  v->move_camera(camera, true, false, 1000, view3d_active_pane, true);
}

}  // namespace

bool CStdModule::AskLatLon(latlon& position) {
  CLatLonJumpDialog d(position, nav::owner_window(*this));
  if (d.DoModal(resources()) != kwin::IDOK) return false;
  position = d.m_position;
  return true;
}

SQLiteDatabase* CStdModule::AddressDatabase() {
  SQLiteDatabase& db = KeloApp().database();
  return db ? &db : nullptr;
}

bool CStdModule::AskAddress(SQLiteDatabase& db, const CKeloString& initial, AddressRow& result) {
  CSearchAddressDialog d(db, nav::owner_window(*this));
  d.m_initialAddress = initial;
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
  if (!current_camera(m, camera)) return;
  latlon p(camera.location.lat, camera.location.lon);
  if (!m.AskLatLon(p)) return;
  look_down_at(m, camera, p, 6372000.0);
}

void search_address(CStdModule& m, unsigned) {
  SQLiteDatabase* db = m.AddressDatabase();
  camera_parameter3d camera;
  if (!db || !m.settings() || !current_camera(m, camera)) return;
  AddressRow r;
  if (!m.AskAddress(*db, m.settings()->initialAddress, r)) return;
  m.settings()->initialAddress = r.code1;
  constexpr double deg = std::numbers::pi / 180;
  look_down_at(m, camera, latlon(r.latitude * deg, r.longitude * deg), address_distance(r.level));
}

void update_search_address(CStdModule& m, kwin::CCmdUI& ui) { ui.Enable(m.AddressDatabase() != nullptr); }

}  // namespace nav

}  // namespace std_plugin
