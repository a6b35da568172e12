/*
 * Runs the map mode that shows balloons for KML objects. The handler starts a controller, which
 * turns clicks and cursor updates into hit tests over the loaded documents. Both go through
 * hittest_KmlObjs, so the finger cursor appears by the same test that a click uses. The walks over
 * the documents are small traversal classes handed to the UI manager.
 */
#include "plugins/std/std_attribute_search.h"

#include <wx/toplevel.h>
#include <wx/window.h>

#include "draw/gls_compound.h"
#include "plugins/std/std_module.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "plugins/std/std_shape_mgr.h"
#include "plugins/std/std_tool_toggle.h"
#include "ui/controls/cursors.h"
#include "ui/controls/map_tool_services.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/kml_traverse.h"
#include "ui/framework/ui_manager_module.h"
#include "ui/framework/view_wnd.h"
#include "ui/gis/kml/kml_document.h"
#include "ui/property/property_ctrl.h"

namespace std_plugin {

using namespace Kelo;

namespace {

constexpr std::uint32_t key_back = 8, key_escape = 27;
constexpr double globe_radius = 6370000.0;

void clear_property_grid(CStdModule& m) {
  if (CKeloUIManager* ui = m.ui_mgr()) ui->property_ctrl().SetProperty({});
}

// Finds the first document with a drawable under the point.
class hit_handler : public IKeloKmlTraverseHandler {
 public:
  // Keeps references only, so the hit information and the set must outlive the traversal.
  hit_handler(const gls_hittest_info& info, std::set<const void*>& hits) : m_info(info), m_hits(hits) {}
  bool OnTraverse(const intrusive_ptr<KML::Kml>& document) override {
    // True asks the traversal for the next document; false stops it at the first hit.
    if (!document->hittest(m_info, m_hits)) return true;
    found = document;
    return false;
  }
  intrusive_ptr<KML::Kml> found;

 private:
  const gls_hittest_info& m_info;
  std::set<const void*>& m_hits;
};

// Hides every document's balloon.
class hide_balloons : public IKeloKmlTraverseHandler {
 public:
  bool OnTraverse(const intrusive_ptr<KML::Kml>& document) override {
    document->hide_balloon();
    return true;
  }
};

// Whether the main frame (or nothing of this program) is the active window.
bool main_window_active(CStdModule& m) {
  wxWindow* active = wxGetActiveWindow();
  CKeloFrameWnd* frame = m.frame();
  // With no active window of this program, or no frame yet, the answer is true; only another
  // window of ours, such as a dialog, makes it false.
  if (!active || !frame || !frame->frame_window()) return true;
  return wxGetTopLevelParent(active) == frame->frame_window();
}

}  // namespace

// --- The handler.

CSearchAttributeHandler::CSearchAttributeHandler(CStdModule& module) : CKeloHandler(module), m_module(module) {}

CSearchAttributeHandler::~CSearchAttributeHandler() = default;

// Each pass uses a fresh controller. The property grid is cleared after each one, the last
// included, before a false from start leaves the loop.
void CSearchAttributeHandler::handler_main() {
  set_guidance(resources().getString(text::searchAttribute));
  for (;;) {
    CSearchAttributeController controller(*this);
    const bool ended = start(controller);
    clear_property_grid(m_module);
    if (!ended) return;
  }
}

// --- The controller.

CSearchAttributeController::CSearchAttributeController(CSearchAttributeHandler& handler)
    : CKeloController(handler.std_module()), m_handler(handler) {}

CSearchAttributeController::~CSearchAttributeController() = default;

intrusive_ptr<KML::Kml> CSearchAttributeController::hittest_KmlObjs(point2i point, std::set<const void*>& hits) const {
  const glview_ptr& view = active_view3d();
  CKeloUIManager* ui = m_handler.std_module().ui_mgr();
  if (!view || !ui) return {};
  const view3d_point at{point.x, point.y};
  const view3d_pane_id pane = view->pane_at(at);
  // The documents' drawables are placed in radians on the globe.
  const double tolerance = 2 * view->pixels_to_metres(4, pane) / globe_radius;
  latlonalt ground;
  // Without a ground position under the point there is nothing to compare the drawables with, so
  // the result is null.
  if (!view->pick(at, ground, pane)) return {};
  gls_hittest_info info;
  info.point = point;
  info.position = latlon(ground.lat, ground.lon);
  info.tolerance = tolerance;
  info.view = view.get();
  info.ground_height = ground.alt;
  hit_handler walk(info, hits);
  ui->traverse_kml(&walk);
  return walk.found;
}

// Opens the balloon of the first document hit and passes on the set of drawables found, so that
// the document knows which were clicked. A click outside the view or on no object returns false.
bool CSearchAttributeController::OnLButtonDown(std::uint32_t, point2i point) {
  if (!pt_in_view(point)) return false;
  // The drawing library reports no objects of its own (kind 4) here, so
  // every click goes to the documents.
  std::set<const void*> hits;
  const intrusive_ptr<KML::Kml> document = hittest_KmlObjs(point, hits);
  if (!document) return false;
  CStdModule& m = m_handler.std_module();
  CKeloFrameWnd* frame = m.frame();
  CKeloView* window = frame ? frame->view_window() : nullptr;
  document->show_balloon(window ? window->GetSafeHwnd() : kwin::HWND{}, kwin::POINT{point.x, point.y}, hits,
                         &m.shapes());
  return true;
}

// The hit test walks the documents, so the cheaper checks come first. The set is needed only for
// the call; whether a document was found decides the cursor.
bool CSearchAttributeController::OnSetCursor(view_window*, std::uint32_t, std::uint32_t) {
  if (!main_window_active(m_handler.std_module())) return false;
  const point2i cursor = get_cursor_pos();
  if (!pt_in_view(cursor)) return false;
  std::set<const void*> hits;
  if (!hittest_KmlObjs(cursor, hits)) return false;
  tool_services().set_cursor(LoadFingerCursor());
  return true;
}

// Backspace and Escape both end the controller; other keys are left unhandled.
bool CSearchAttributeController::OnKeyDown(std::uint32_t key, std::uint32_t, std::uint32_t) {
  if (key != key_back && key != key_escape) return false;
  terminate(true, false);
  return true;
}

// Hides the balloons of all documents the traversal reaches, then has the cursor chosen anew. With
// the cursor outside the view neither happens and open balloons stay.
void CSearchAttributeController::OnUpdateEffect(point2i cursor) {
  if (!pt_in_view(cursor)) return;
  if (CKeloUIManager* ui = m_handler.std_module().ui_mgr()) {
    hide_balloons walk;
    ui->traverse_kml(&walk);
  }
  CallOnSetCursor();
}

// --- The command.

void toggle_search_attribute(CStdModule& m) { toggle_handler<CSearchAttributeHandler>(m); }
// Names the same handler class as the toggle above, so that the command's shown state and its
// action concern the same mode.
void update_search_attribute(CStdModule& m, kwin::CCmdUI& ui) { update_handler_state<CSearchAttributeHandler>(m, ui); }

}  // namespace std_plugin
