/*
 * Runs the shared user interface of the frame: it docks the property, legend and overview-map
 * panes, feeds the value panels of the active 3D view and marks the main camera's target, eye and
 * visible ground in the wide map pane. OnCreate builds images, panes and markers, and the first
 * OnPostCreate pass loads the tool bars. From then on the idle hook moves everything that follows
 * the camera. Legend calls change the list at once but only note the wanted pane visibility, which
 * the next idle pass applies. OnDestroy takes back the view callbacks.
 */
#include "ui/framework/ui_manager_impl.h"

#include <wx/imaglist.h>
#include <wx/window.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "kernel/geo/globe.h"
#include "platform/ui/canvas.h"
#include "platform/ui/window_class.h"
#include "ui/framework/frame_view.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/keloview_resources.h"
#include "ui/framework/module_images.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/shared_pane_factory.h"
#include "ui/gis/kml/kml_traverse.h"
#include "ui/graph/graph_style.h"
#include "ui/graph/multi_legend_ctrl.h"

using namespace kwin;

namespace Kelo {

namespace {

constexpr int own_bitmap = 102, item_bitmap = 103;
// The library's texts: the captions of the property and overview-map panes.
constexpr unsigned property_pane_text = 177, index_map_pane_text = 221;
constexpr int property_icon = 1, legend_setting_image = 2, legend_icon = 3;
// Window styles of the class library's panes that the toolkit has no use for.
constexpr DWORD CBRS_BORDER_LEFT = 0x0100, CBRS_BORDER_RIGHT = 0x0400, CBRS_BORDER_BOTTOM = 0x0800,
                CBRS_FLOAT_MULTI = 0x0040;
constexpr DWORD pane_window_styles = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_FLOAT_MULTI;
constexpr DWORD regular_tabs = 32, docking_behaviour = 15;

// Command ids, filled when the UI manager's commands are registered.
unsigned cmd_ids[21];
// GetControlIds hands out the addresses of these two; create_panes reads the values, so they have
// to be filled before OnCreate.
unsigned legend_ctrl_id_value, index_map_ctrl_id_value;

color_4<float> as_floats(const color_4<unsigned char>& c) {
  return {c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f};
}

bool same(const color_4<unsigned char>& a, const color_4<unsigned char>& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

bool same(const shape_line_style& a, const shape_line_style& b) {
  return a.code1 == b.code1 && a.code2 == b.code2 && same(a.color, b.color);
}

// The order of points counts: the same corners from another start are a different line. Two empty
// lines are equal.
bool same(const latlon_line_t& a, const latlon_line_t& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}


// The legend that "legendSetting" opens from the menu bar and the tool bar:
// the topmost one of the legend pane whose setting is not disabled.
CKeloMultiLegendCtrl::connector_list* ui_manager_settable_legend(const CKeloMultiLegendCtrl& legends) {
  // Topmost means first in items(). Only the front connector of an item is asked, after the test
  // that there is one.
  for (const CKeloMultiLegendCtrl::legend_item& item : legends.items())
    if (!item.connectors.empty() && !item.connectors.front()->is_disable_setting())
      return const_cast<CKeloMultiLegendCtrl::connector_list*>(&item.connectors);
  return nullptr;
}

}  // namespace

CKeloUIManagerImpl::CKeloUIManagerImpl(CKeloModuleMgr& mgr)
    : CKeloUIManager(u"uimgr", mgr, keloview_module()),
      m_propertyPane(*this),
      m_legendPane(make_legend_pane(*this)),
      m_indexMapPane(make_index_map_pane(*this)),
      m_viewRangeOutline(new gls_polyline),
      m_viewPointMarker(new gls_point),
      m_eyePointMarker(new gls_point) {
  // The location panels go into the common list, so they are attached and updated like those from
  // add_value_panel.
  for (const intrusive_ptr<glpanel_value>& p : m_locationValues.panels()) m_panels.push_back(p);
  m_widePrefs.view_range_style.code2 = 3;
}

CKeloUIManagerImpl::~CKeloUIManagerImpl() = default;

// --- Hooks.

bool CKeloUIManagerImpl::OnCmdMsg(unsigned id, int code) {
  if (m_indexMapPane->GetWxWindow() && m_indexMapPane->OnCmdMsg(id, code)) return true;
  // cmd_ids is zero until registration, so without the test for 0 a command id of 0 would match
  // the unfilled slot.
  if (id != 0 && id == cmd_ids[18] && code == CKeloFrameWnd::CN_COMMAND) {
    if (CKeloMultiLegendCtrl::connector_list* group = ui_manager_settable_legend(m_legendPane->control())) {
      // Held: the dialog's receivers may remove legends meanwhile.
      CKeloMultiLegendCtrl::connector_list members = *group;
      const legend_connector_ptr first = members.front();
      first->setting(&members);
    }
    // Handled even when no legend can be set, so the base class does not see this command.
    return true;
  }
  return CKeloUIManager::OnCmdMsg(id, code);
}

bool CKeloUIManagerImpl::OnUpdateCmdUI(CCmdUI& ui) {
  if (m_indexMapPane->GetWxWindow() && m_indexMapPane->OnUpdateCmdUI(ui)) return true;
  if (ui.m_nID != 0 && ui.m_nID == cmd_ids[18]) {
    ui.Enable(m_legendPane->GetWxWindow() && ui_manager_settable_legend(m_legendPane->control()) != nullptr);
    return true;
  }
  return CKeloUIManager::OnUpdateCmdUI(ui);
}

bool CKeloUIManagerImpl::OnCreate() {
  // The images come first because create_panes takes the pane icons from this list.
  if (!CreateModuleImageList(default_image_list(), GetDefaultImageData())) return false;
  glview* view = active_glview();
  if (view)
    for (const intrusive_ptr<glpanel_value>& p : m_panels) view->add_panel(p);
  // Without a frame there is nothing to dock into (a manager run without
  // windows); the panes are left unmade.
  if (frame() && !create_panes()) return false;
  if (view) {
    view->set_context_menu_handler(this);
    view->set_zscale_handler(this);
    // Remembered so that OnDestroy can tell whether the active view is the one that got the
    // handlers.
    m_callbackView = view;
  }
  // A mask with the single bit of the pane id: an id of 2 would give 4. Both markers and the
  // outline share it.
  const uint32_t wide_pane = 1u << view3d_wide_map_pane;
  for (gls_point* marker : {m_viewPointMarker.get(), m_eyePointMarker.get()}) {
    const bool view_point = marker == m_viewPointMarker.get();
    marker->create(gls_render_order_2, view_point ? 24 : 16);
    marker->set_pane_mask(wide_pane);
    marker->set_marker_type(marker_plus);
    const color_4<unsigned char> colour = view_point ? m_widePrefs.view_point_color : m_widePrefs.eye_point_color;
    marker->set_color(as_floats(colour), color_4<float>{0, 0, 0, 0});
  }
  m_viewRangeOutline->create(false, gls_render_order_0);
  // main_view_outline returns the four corners without repeating the first, so the line has to be
  // closed here.
  m_viewRangeOutline->set_close(true);
  m_viewRangeOutline->set_pane_mask(wide_pane);
  m_viewRangeOutline->set_linestyle(m_widePrefs.view_range_style);
  return true;
}

// Makes the three panes in turn; the first Create that fails ends it, and OnCreate then fails too.
// A missing icon is no failure.
bool CKeloUIManagerImpl::create_panes() {
  const resource_mgr& texts = keloview_resources();
  HICON icon = nullptr;

  const int gridId = static_cast<int>(new_control_id());
  if (!m_propertyPane.Create(texts.getString(property_pane_text).GetString(), RECT{0, 0, 300, 400}, gridId,
                             pane_window_styles | CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT, 0, true, regular_tabs,
                             docking_behaviour))
    return false;
  if ((icon = module_icon(default_image_list(), property_icon))) m_propertyPane.SetIcon(icon);
  m_propertyPane.EnableDocking(CBRS_ALIGN_ANY);
  m_propertyPane.DockToFrame();

  m_legendPane->set_legend_ctrl_id(legend_ctrl_id_value);
  if (!m_legendPane->Create(m_legendPane->pane_caption().GetString(), RECT{0, 0, 300, 400},
                            pane_window_styles | CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT, 0, true, regular_tabs,
                            docking_behaviour))
    return false;
  m_legendPane->EnableDocking(CBRS_ALIGN_ANY);
  if ((icon = module_icon(default_image_list(), legend_icon))) m_legendPane->SetIcon(icon);
  // Starts hidden; apply_legend_change shows it once a legend call has asked for it.
  m_legendPane->ShowPane(false, false, false);
  m_legendPane->DockToFrame();

  m_indexMapPane->set_map_ctrl_id(index_map_ctrl_id_value);
  // Passed as a function so that the active view is looked up at each call instead of being fixed
  // now. It captures this and must not be called after the manager is gone.
  m_indexMapPane->set_view_source([this] { return active_glview(); });
  // The styles are spelled out because pane_window_styles contains WS_VISIBLE, which this
  // initially hidden pane leaves out.
  if (!m_indexMapPane->Create(texts.getString(index_map_pane_text).GetString(), RECT{0, 0, 360, 180},
                              WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM |
                                  CBRS_FLOAT_MULTI,
                              0, true, regular_tabs, docking_behaviour))
    return false;
  m_indexMapPane->EnableDocking(CBRS_ALIGN_ANY);
  // Left, top, right, bottom: a floating size of 480 by 240 at (200, 200).
  m_indexMapPane->FloatPane(RECT{200, 200, 680, 440});
  m_indexMapPane->ShowPane(false, false, false);
  return true;
}

bool CKeloUIManagerImpl::OnPostCreate(int pass) {
  // Later passes do nothing, so the tool bars are not loaded a second time.
  if (pass != 0) return true;
  if (CKeloFrameWnd* f = frame()) f->load_toolbars();
  // The legend pane's pattern menu names the setting command by its menu caption.
  if (const KeloCommandInfo* info = mgr().FindCommandInfo(cmd_ids[18])) {
    // The plain caption steps in for an empty menu caption; if both are empty, the pattern menu
    // keeps its present text.
    const CKeloString& text = info->menuCaption.IsEmpty() ? info->caption : info->menuCaption;
    if (!text.IsEmpty()) legend_setting_caption().assign(text.GetString(), size_t(text.GetLength()));
  }
  return true;
}

bool CKeloUIManagerImpl::OnDestroy() {
  // Its own module configuration is never saved.
  if (m_callbackView && m_callbackView == active_glview()) {
    // The stored pointer is used only after it matched the active view, since it may name a view
    // that has been closed.
    m_callbackView->set_context_menu_handler(nullptr);
    m_callbackView->set_zscale_handler(nullptr);
  }
  m_callbackView = nullptr;
  return true;
}

void CKeloUIManagerImpl::OnIdleUpdateCmdUI() {
  if (glview* view = active_glview()) {
    const std::uint32_t now = tick_count();
    // At least 30 ms lie between panel updates. The unsigned difference survives a wrap of the
    // counter: from 0xFFFFFFF0 to 0x10 it gives 32, so the update is due.
    if (static_cast<std::uint32_t>(now - m_lastPanelUpdate) >= 30) {
      m_lastPanelUpdate = now;
      update_panels(*view);
    }
    // Not held to the 30 ms: it runs on each idle pass while the wide pane is shown.
    if (view->is_pane_shown(view3d_wide_map_pane)) update_wide_pane(*view);
  }
  m_indexMapPane->follow_view();
  apply_legend_change();
}

void CKeloUIManagerImpl::update_panels(glview& view) {
  glpanel_context context;
  context.view = &view;
  view3d_point point;
  // Without a cursor position the context keeps its defaults. With one, pane is what hit_test left
  // in it, starting from the active pane, even on a miss.
  if (cursor_in_view(point)) {
    context.mouse = point;
    view3d_pane_id pane = view3d_active_pane;
    context.mouse_valid = view.hit_test(point, context.mouse_position, pane);
    context.pane = pane;
  }
  bool changed = false;
  // The |= calls update on every panel, where || would stop at the first change. One redraw then
  // serves them all.
  for (const intrusive_ptr<glpanel_value>& p : m_panels) changed |= p->update(context);
  if (changed) view.redraw_panels();
}

// Turns each window corner into a world point and cuts the ray from the eye through it with a
// sphere of outline_radius around the origin. The result has four points or none: one corner that
// misses the sphere, looking past the horizon, empties it.
latlon_line_t CKeloUIManagerImpl::main_view_outline(const latlonalt& eye, const int (&vp)[4], const double (&m)[16]) {
  latlon_line_t outline;
  // eye.alt is compared with a radius and scales the unit vector below, so it is the distance from
  // the centre, not a height above ground. The negated test also turns away NaN.
  if (!(eye.alt > outline_radius)) return outline;
  vector_3<double> unit{};
  bl2g(eye, unit);
  const double ox = unit.x * eye.alt, oy = unit.y * eye.alt, oz = unit.z * eye.alt;
  // vp holds two opposite corners, not a size. They are listed around the rectangle so that the
  // outline does not cross itself: {0, 0, 800, 600} gives (0,0), (800,0), (800,600), (0,600).
  const int corners[4][2] = {{vp[0], vp[1]}, {vp[2], vp[1]}, {vp[2], vp[3]}, {vp[0], vp[3]}};
  for (const auto& c : corners) {
    const double in[4] = {double(c[0]), double(c[1]), 0.5, 1.0};
    double out[4];
    // Row-major matrix times (x, y, 0.5, 1). The depth 0.5 only picks some point on the ray, whose
    // direction is what counts.
    for (int r = 0; r < 4; ++r) out[r] = m[4 * r] * in[0] + m[4 * r + 1] * in[1] + m[4 * r + 2] * in[2] + m[4 * r + 3];
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A w that is tiny or negative becomes NaN, which runs through to disc and fails the test
    // there.
    const double w = out[3] < 1e-10 ? nan : out[3];
    const double px = out[0] / w, py = out[1] / w, pz = out[2] / w;
    const double dx = px - ox, dy = py - oy, dz = pz - oz;
    // Coefficients of a*t*t + b*t + cc = 0, where t = 0 is the eye and t = 1 the unprojected
    // corner.
    const double a = dx * dx + dy * dy + dz * dz, b = 2 * (ox * dx + oy * dy + oz * dz),
                 cc = ox * ox + oy * oy + oz * oz - outline_radius * outline_radius;
    const double disc = b * b - 4 * a * cc;
    // Written negated so that NaN ends here too; a > 0 keeps the divisions below from dividing by
    // zero.
    if (!(disc >= 0) || !(a > 0)) return {};
    const double root = std::sqrt(disc);
    const double t1 = (-b - root) / (2 * a), t2 = (-b + root) / (2 * a);
    // Takes the smallest t that is not negative, the near side of the globe. With the eye at
    // distance 3, radius 1 and a unit step towards the centre, a = 1, b = -6, cc = 8 and disc = 4,
    // so t1 = 2 beats t2 = 4. A globe behind the eye leaves t at -1.
    double t = -1;
    if (t1 >= 0) t = t1;
    if (t2 >= 0 && (t < 0 || t2 < t)) t = t2;
    if (!(t >= 0)) return {};
    latlonalt ground;
    g2bl(point_3<double>{ox + t * dx, oy + t * dy, oz + t * dz}, ground);
    outline.push_back(ground);
  }
  return outline;
}

void CKeloUIManagerImpl::update_wide_pane(glview& view) {
  view3d_camera camera;
  if (!view.get_camera(camera, view3d_active_pane)) return;
  latlonalt target;
  g2bl(camera.target, target);
  m_viewPointMarker->set_point(&view, target);
  // Altitude 0 drops the height of the eye, so the marker stands at the camera's latitude and
  // longitude.
  m_eyePointMarker->set_point(&view, latlonalt(camera.eye, 0.0));
  latlon_line_t outline;
  int vp[4] = {0, 0, 0, 0};
  double m[16];
  if (camera.eye.alt > outline_radius && view.get_viewport(vp[0], vp[1], vp[2], vp[3], view3d_active_pane) &&
      view.get_window_to_world(m, view3d_active_pane))
    outline = main_view_outline(camera.eye, vp, m);
  // The line is set again only when a corner changed; a view that stays without an outline is not
  // cleared on each pass.
  if (same(outline, m_viewRange)) return;
  m_viewRange = outline;
  if (outline.empty())
    m_viewRangeOutline->clear();
  else
    m_viewRangeOutline->set_line(&view, outline);
}

void CKeloUIManagerImpl::apply_legend_change() {
  if (m_pendingLegend == legend_pane_unchanged || !m_legendPane->GetWxWindow()) return;
  const bool show = m_pendingLegend == legend_pane_show;
  // Reset before ShowPane, so that a request raised while the pane changes is kept for the next
  // idle pass.
  m_pendingLegend = legend_pane_unchanged;
  if (m_legendPane->IsVisible() != show) m_legendPane->ShowPane(show, false, false);
}

CKeloModule::CDefaultImageData CKeloUIManagerImpl::GetDefaultImageData() const {
  return {keloview_module(), own_bitmap, nullptr, 0};
}

// Ties each name to the address of its slot. The position matters: slot 18 is used by number for
// legendSetting elsewhere in this code. A new command needs a larger cmd_ids and a row before the
// null row that ends the table.
const KeloCommandNameDef* CKeloUIManagerImpl::GetCommandNameDef() const {
  static const KeloCommandNameDef table[] = {
      {&cmd_ids[0], u"projLatLon", nullptr},        {&cmd_ids[1], u"projMercator", nullptr},
      {&cmd_ids[2], u"projMiller", nullptr},        {&cmd_ids[3], u"projAzEq", nullptr},
      {&cmd_ids[4], u"projAitoff", nullptr},        {&cmd_ids[5], u"projWagnerix", nullptr},
      {&cmd_ids[6], u"projLambertAzEa", nullptr},   {&cmd_ids[7], u"projLambertConic", nullptr},
      {&cmd_ids[8], u"projHammer", nullptr},        {&cmd_ids[9], u"projMollweide", nullptr},
      {&cmd_ids[10], u"projSinusoidal", nullptr},   {&cmd_ids[11], u"projEckertIV", nullptr},
      {&cmd_ids[12], u"projEckertVI", nullptr},     {&cmd_ids[13], u"projBonne", nullptr},
      {&cmd_ids[14], u"projGoode", nullptr},        {&cmd_ids[15], u"projLatLonLine", nullptr},
      {&cmd_ids[16], u"projLocation", nullptr},     {&cmd_ids[17], u"projReference", nullptr},
      {&cmd_ids[18], u"legendSetting", nullptr},    {&cmd_ids[19], u"graph.setAxisRange", nullptr},
      {&cmd_ids[20], u"graph.resetAxisRange", nullptr}, {nullptr, nullptr, nullptr}};
  return table;
}

unsigned* const* CKeloUIManagerImpl::GetControlIds() const {
  static unsigned* const ids[] = {&index_map_ctrl_id_value, &legend_ctrl_id_value, nullptr};
  return ids;
}

CKeloModule::CommandImageDef* CKeloUIManagerImpl::GetCommandImageDef() const {
  // Built on first use, once the command ids are known.
  static CommandImageDef table[] = {{cmd_ids[18], legend_setting_image, -1}, {0, -1, -1}};
  // The initialiser runs only on the first call; writing the id each time picks up one registered
  // later.
  table[0].command = cmd_ids[18];
  return table;
}

// --- Registries.

void CKeloUIManagerImpl::register_profile_data(CKeloProfileData* data) { m_profileData.push_back(data); }
// Removes every equal entry, so data registered twice is gone after one call.
void CKeloUIManagerImpl::unregister_profile_data(CKeloProfileData* data) { std::erase(m_profileData, data); }

// False for null and for an object that is already in the set.
bool CKeloUIManagerImpl::add_kml_traversable(IKeloKmlTraversable* traversable) {
  return traversable && m_kmlTraversables.insert(traversable).second;
}

bool CKeloUIManagerImpl::remove_kml_traversable(IKeloKmlTraversable* traversable) {
  return m_kmlTraversables.erase(traversable) != 0;
}

bool CKeloUIManagerImpl::traverse_kml(IKeloKmlTraverseHandler* handler) {
  if (!handler) return false;
  // Walks a copy, so Traverse may add or remove entries. An object removed meanwhile is still
  // visited if its turn is to come, and must live until the walk ends.
  const std::set<IKeloKmlTraversable*> all = m_kmlTraversables;
  for (IKeloKmlTraversable* t : all)
    if (!t->Traverse(*handler)) break;
  // True also when a Traverse stopped the walk early or nothing is registered.
  return true;
}

// --- Legends.

bool CKeloUIManagerImpl::add_legend(const legend_source& source, bool showPane, bool expand, bool select) {
  if (!m_legendPane->GetWxWindow()) return false;
  m_legendPane->AddLegend(source.get(), expand, select);
  if (showPane) m_pendingLegend = legend_pane_show;
  return true;
}

bool CKeloUIManagerImpl::remove_legend(const legend_source& source, bool hidePane) {
  if (!m_legendPane->GetWxWindow()) return false;
  m_legendPane->RemoveLegend(source.get());
  // Hides the pane only after its last legend. The latest request wins: an add_legend with
  // showPane before the next idle pass leaves it shown.
  if (hidePane && m_legendPane->GetLegendCount() == 0) m_pendingLegend = legend_pane_hide;
  return true;
}

bool CKeloUIManagerImpl::show_legend(const legend_source& source, bool show) {
  if (!m_legendPane->GetWxWindow()) return false;
  return m_legendPane->ShowLegend(source.get(), show);
}

bool CKeloUIManagerImpl::show_legend_pane(bool show) {
  if (!m_legendPane->GetWxWindow()) return false;
  m_pendingLegend = show ? legend_pane_show : legend_pane_hide;
  // True means that the request was taken; the pane itself changes in the idle pass.
  return true;
}

void CKeloUIManagerImpl::redraw_legends() {
  kwin::CWnd& ctrl = m_legendPane->legend_ctrl();
  if (!ctrl.GetWxWindow() || m_legendPane->GetLegendCount() == 0) return;
  m_legendPane->set_redraw();
  // A null rectangle covers the whole control, and false leaves the background unerased.
  InvalidateRect(ctrl.GetSafeHwnd(), nullptr, false);
}

// --- Wide pane, images, panels.

void CKeloUIManagerImpl::set_wide_pane_prefs(const WidePanePrefs& prefs) {
  if (!same(prefs.view_point_color, m_widePrefs.view_point_color))
    m_viewPointMarker->set_color(as_floats(prefs.view_point_color), color_4<float>{0, 0, 0, 0});
  if (!same(prefs.eye_point_color, m_widePrefs.eye_point_color))
    m_eyePointMarker->set_color(as_floats(prefs.eye_point_color), color_4<float>{0, 0, 0, 0});
  if (!same(prefs.view_range_style, m_widePrefs.view_range_style))
    m_viewRangeOutline->set_linestyle(prefs.view_range_style);
  // Replaced last, because the comparisons above need the old values to find what changed.
  m_widePrefs = prefs;
}

wxImageList& CKeloUIManagerImpl::item_image_list() {
  // Built on the first call; later calls return the same list.
  if (!m_itemImages) {
    m_itemImages = std::make_unique<wxImageList>();
    const CDefaultImageData items{keloview_module(), item_bitmap, nullptr, 0};
    build_module_image_list(*m_itemImages, items, nullptr);
  }
  return *m_itemImages;
}

void CKeloUIManagerImpl::add_value_panel(glpanel_value* panel) {
  // Fills the list only. OnCreate hands the listed panels to the view, so add a panel before that.
  if (panel) m_panels.emplace_back(panel);
}

bool CKeloUIManagerImpl::CreateModuleImageList(wxImageList& target, const CDefaultImageData& data) {
  return build_module_image_list(target, data, &default_image_list());
}

// --- View callbacks and seams.

bool CKeloUIManagerImpl::on_context_menu(view3d_pane_id pane, const view3d_point& point) {
  // No exception may pass into the calling view; a failure counts as a menu not shown.
  try {
    return mgr().OnViewContextMenu(pane, point2i{point.x, point.y});
  } catch (...) {
    return false;
  }
}

void CKeloUIManagerImpl::on_zscale_changed(view3d_pane_id pane, int scale) {
  try {
    mgr().OnZScaleChanged(pane, scale);
  } catch (...) {
  }
}

glview* CKeloUIManagerImpl::active_glview() const {
  CKeloFrameWnd* f = frame();
  // The cast gives null for a missing view object and for one of another type, so callers need a
  // single test.
  return f ? dynamic_cast<glview*>(f->active_view_object()) : nullptr;
}

bool CKeloUIManagerImpl::cursor_in_view(view3d_point& point) const {
  CKeloFrameWnd* f = frame();
  CKeloFrameView* v = f ? f->active_view() : nullptr;
  wxWindow* w = v ? v->window() : nullptr;
  if (!w) return false;
  // The point may lie outside the window, even at negative coordinates; true only says that there
  // is a window.
  const wxPoint p = w->ScreenToClient(wxGetMousePosition());
  point = {p.x, p.y};
  return true;
}

std::uint32_t CKeloUIManagerImpl::tick_count() const {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  // Cut to 32 bits, the count wraps after about 49.7 days. The steady clock ignores changes of the
  // system time.
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

}  // namespace Kelo
