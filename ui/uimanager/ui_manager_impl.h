#pragma once
// Kelo::CKeloUIManagerImpl: the built-in module "uimgr". Its creation builds
// its own image list, puts the location panels on the 3-D view, makes the
// shared panes (property grid, legends, floating overview map) and the wide
// pane's markers; its first post-creation pass has the frame load its tool
// bars; every idle cycle refreshes the location panels (at most every
// 30 ms), moves the wide pane's markers and outline and carries out a
// pending show or hide of the legend pane.
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "draw/gl_view.h"
#include "draw/gls_drawables.h"
#include "kernel/geo/latlon_line.h"
#include "ui/framework/location_value.h"
#include "ui/framework/ui_manager_module.h"
#include "ui/graph/multi_legend_pane.h"
#include "ui/keloview_export.h"
#include "ui/map/index_map_pane.h"
#include "ui/property/property_pane.h"

namespace Kelo {

class KELOVIEW_API CKeloUIManagerImpl : public CKeloUIManager,
                                        public view3d_context_menu_handler,
                                        public view3d_zscale_changed_handler {
 public:
  // Pending changes of the legend pane's visibility.
  enum : std::int32_t { legend_pane_unchanged = 0, legend_pane_show = 1, legend_pane_hide = 2 };
  // The outline is drawn only while the eye is farther than this from the
  // earth's centre, on a sphere of this radius.
  static constexpr double outline_radius = 6370000.0;

  explicit CKeloUIManagerImpl(CKeloModuleMgr& mgr);
  ~CKeloUIManagerImpl() override;

  // Module hooks.
  bool OnCmdMsg(unsigned id, int code) override;
  bool OnUpdateCmdUI(kwin::CCmdUI& ui) override;
  bool OnCreate() override;
  bool OnPostCreate(int pass) override;
  bool OnDestroy() override;
  void OnIdleUpdateCmdUI() override;
  CDefaultImageData GetDefaultImageData() const override;
  const KeloCommandNameDef* GetCommandNameDef() const override;
  unsigned* const* GetControlIds() const override;
  CommandImageDef* GetCommandImageDef() const override;

  // CKeloUIManager.
  void register_profile_data(CKeloProfileData* data) override;
  void unregister_profile_data(CKeloProfileData* data) override;
  const std::vector<CKeloProfileData*>& profile_data() const override { return m_profileData; }
  CKeloPropertyCtrl& property_ctrl() override { return m_propertyPane.prop_ctrl(); }
  CKeloPropertyPane& property_pane() override { return m_propertyPane; }
  CKeloIndexMapCtrl& index_map_ctrl() override { return m_indexMapPane->map_ctrl(); }
  void set_shape_manager(IKeloShapeManager* manager) override { m_shapeManager = manager; }
  IKeloShapeManager* shape_manager() const override { return m_shapeManager; }
  bool add_kml_traversable(IKeloKmlTraversable* traversable) override;
  bool remove_kml_traversable(IKeloKmlTraversable* traversable) override;
  bool traverse_kml(IKeloKmlTraverseHandler* handler) override;
  bool add_legend(const legend_source& source, bool showPane, bool expand, bool select) override;
  bool remove_legend(const legend_source& source, bool hidePane) override;
  bool show_legend(const legend_source& source, bool show) override;
  bool show_legend_pane(bool show) override;
  void redraw_legends() override;
  CKeloMultiLegendPane& legend_pane() override { return *m_legendPane; }
  void set_keep_view_settings(bool keep) override { m_keepViewSettings = keep; }
  bool keep_view_settings() const override { return m_keepViewSettings; }
  const WidePanePrefs& wide_pane_prefs() const override { return m_widePrefs; }
  void set_wide_pane_prefs(const WidePanePrefs& prefs) override;
  wxImageList& item_image_list() override;
  void add_value_panel(glpanel_value* panel) override;
  bool CreateModuleImageList(wxImageList& target, const CDefaultImageData& data) override;

  // The drawing library's callbacks.
  bool on_context_menu(view3d_pane_id pane, const view3d_point& point) override;
  void on_zscale_changed(view3d_pane_id pane, int scale) override;

  // What the idle work keeps.
  CLocationValueMgr& location_values() { return m_locationValues; }
  const std::vector<intrusive_ptr<glpanel_value>>& value_panels() const { return m_panels; }
  const latlon_line_t& view_range() const { return m_viewRange; }
  gls_point& view_point_marker() { return *m_viewPointMarker; }
  gls_point& eye_point_marker() { return *m_eyePointMarker; }
  gls_polyline& view_range_outline() { return *m_viewRangeOutline; }
  std::int32_t pending_legend_change() const { return m_pendingLegend; }
  CKeloIndexMapPane& index_map_pane() { return *m_indexMapPane; }

  // The four ground points seen in the corners of the main pane, from the
  // eye (altitude: distance from the centre) and the pane's viewport and
  // window-to-world matrix; empty when the eye is not above the sphere or
  // a corner misses it.
  static latlon_line_t main_view_outline(const latlonalt& eye, const int (&viewport)[4], const double (&m)[16]);

 protected:
  // The frame's drawing-library view; null before the view window exists.
  virtual glview* active_glview() const;
  // The cursor in the view window's client coordinates; false without one.
  virtual bool cursor_in_view(view3d_point& point) const;
  // Milliseconds of a wrapping 32-bit clock.
  virtual std::uint32_t tick_count() const;

 private:
  bool create_panes();
  void update_panels(glview& view);
  void update_wide_pane(glview& view);
  void apply_legend_change();

  CLocationValueMgr m_locationValues;
  std::vector<intrusive_ptr<glpanel_value>> m_panels;
  std::uint32_t m_lastPanelUpdate = 0;
  std::vector<CKeloProfileData*> m_profileData;
  CKeloPropertyPane m_propertyPane;
  std::unique_ptr<CKeloMultiLegendPane> m_legendPane;
  std::unique_ptr<CKeloIndexMapPane> m_indexMapPane;
  IKeloShapeManager* m_shapeManager = nullptr;
  bool m_keepViewSettings = true;
  std::set<IKeloKmlTraversable*> m_kmlTraversables;
  WidePanePrefs m_widePrefs;
  intrusive_ptr<gls_polyline> m_viewRangeOutline;
  latlon_line_t m_viewRange;
  intrusive_ptr<gls_point> m_viewPointMarker;
  intrusive_ptr<gls_point> m_eyePointMarker;
  std::unique_ptr<wxImageList> m_itemImages;
  std::int32_t m_pendingLegend = legend_pane_unchanged;
  glview* m_callbackView = nullptr;
};

}  // namespace Kelo
