#pragma once
// Kelo::CKeloUIManager: the built-in module "uimgr" as the other modules
// reach it (ui_mgr()). The module manager makes it first, so its module id
// is 1 and it is the first module of every walk. It owns the shared panes
// (property grid, legends, overview map), builds every module's image list,
// keeps the wide pane's markers and a few registries plug-ins fill. The
// implementation is Kelo::CKeloUIManagerImpl (ui_manager_impl.h).
#include <vector>

#include "kernel/foundation/value_types.h"
#include "kernel/xml/xml_value_forms.h"
#include "ui/framework/module.h"
#include "ui/keloview_export.h"

class wxImageList;

namespace Kelo {

class CKeloIndexMapCtrl;
class CKeloLegendConnectorImpl;
class CKeloMultiLegendPane;
class CKeloProfileData;
class CKeloPropertyCtrl;
class CKeloPropertyPane;
class IKeloKmlTraversable;
class IKeloKmlTraverseHandler;
class IKeloShapeManager;
class glpanel_value;
template <class T>
class intrusive_ptr;

// What the wide (overview) pane of the 3-D view shows of the main view:
// the colours of the view point and eye point markers and the style of the
// outline of the ground the main view sees.
struct WidePanePrefs {
  color_4<unsigned char> view_point_color{255, 0, 0, 128};
  color_4<unsigned char> eye_point_color{0, 255, 0, 128};
  shape_line_style view_range_style{0, 1, {0, 0, 255, 128}};
};

class KELOVIEW_API CKeloUIManager : public CKeloModule {
 public:
  CKeloUIManager(const CKeloString& name, CKeloModuleMgr& mgr, const void* instance);
  ~CKeloUIManager() override;

  virtual void register_profile_data(CKeloProfileData* data) = 0;
  // Takes a value out of the list before it goes away.
  virtual void unregister_profile_data(CKeloProfileData* data) = 0;
  virtual const std::vector<CKeloProfileData*>& profile_data() const = 0;
  virtual CKeloPropertyCtrl& property_ctrl() = 0;
  virtual CKeloPropertyPane& property_pane() = 0;
  virtual CKeloIndexMapCtrl& index_map_ctrl() = 0;
  virtual void set_shape_manager(IKeloShapeManager* manager) = 0;
  virtual IKeloShapeManager* shape_manager() const = 0;
  // False when already registered or null.
  virtual bool add_kml_traversable(IKeloKmlTraversable* traversable) = 0;
  // False when not registered.
  virtual bool remove_kml_traversable(IKeloKmlTraversable* traversable) = 0;
  // Offers the handler to each traversable until one answers false; false
  // only for a null handler.
  virtual bool traverse_kml(IKeloKmlTraverseHandler* handler) = 0;
  // The legend operations answer false while the legend pane has no
  // window. Showing and hiding the pane waits for the next idle update.
  virtual bool add_legend(const intrusive_ptr<CKeloLegendConnectorImpl>& source, bool showPane, bool expand,
                          bool select) = 0;
  virtual bool remove_legend(const intrusive_ptr<CKeloLegendConnectorImpl>& source, bool hidePane) = 0;
  virtual bool show_legend(const intrusive_ptr<CKeloLegendConnectorImpl>& source, bool show) = 0;
  virtual bool show_legend_pane(bool show) = 0;
  virtual void redraw_legends() = 0;
  virtual CKeloMultiLegendPane& legend_pane() = 0;
  // Plug-ins load and save their view settings and the wide-pane
  // preferences only while this is true.
  virtual void set_keep_view_settings(bool keep) = 0;
  virtual bool keep_view_settings() const = 0;
  virtual const WidePanePrefs& wide_pane_prefs() const = 0;
  virtual void set_wide_pane_prefs(const WidePanePrefs& prefs) = 0;
  // The icons of item trees, loaded on first use.
  virtual wxImageList& item_image_list() = 0;
  // A panel the idle update refreshes.
  virtual void add_value_panel(glpanel_value* panel) = 0;
  // Builds a module's default image list; true and an empty list when the
  // data names neither a bitmap nor copies; false when the bitmap does not
  // load.
  virtual bool CreateModuleImageList(wxImageList& target, const CDefaultImageData& data) = 0;
};

}  // namespace Kelo
