#pragma once
// CStdModule: the std plug-in's module. It owns the plug-in's settings and
// legends, declares the plug-in's commands with their images, answers the
// module manager's hooks and routes the plug-in's commands (the command
// handlers are in std_module_commands.cpp, the legends in std_legends.cpp).
#include <cstdint>
#include <functional>
#include <memory>

#include "draw/gl_view.h"
#include "kernel/data/dataset_manager.h"
#include "plugins/std/std_address.h"
#include "plugins/std/std_favorites.h"
#include "plugins/std/std_legends.h"
#include "plugins/std/std_route.h"
#include "plugins/std/std_settings.h"
#include "ui/framework/menu_dataset.h"
#include "ui/framework/module.h"

class wxMenu;

namespace Kelo {
class CKeloPrintDC;
}

namespace std_plugin {

class std_config_pages;
class CStdShapeMgr;
class CEffectSettingPane;
struct CVehicleSample;

class CStdModule : public Kelo::CKeloModule {
 public:
  static constexpr int dataset_menu_size = 16;

  explicit CStdModule(Kelo::CKeloModuleMgr& mgr, const void* instance = nullptr);
  ~CStdModule() override;

  void OnLoadModule() override;
  void OnBeforeDelete() override;
  bool OnCreate() override;
  bool OnPostCreate(int pass) override;
  bool OnDropFiles(std::vector<CKeloString>& paths) override;
  bool OnViewContextMenu(Kelo::view3d_pane_id pane, Kelo::point2i point) override;
  bool OnDestroy() override;
  bool OnTimer(std::uint64_t id) override;
  void OnInitMenuPopup(kwin::CMenu* menu, unsigned index, int sysMenu) override;
  void OnIdleUpdateCmdUI() override;
  bool OnQueryTerminate() override;
  std::int64_t OnRegisteredMessage(unsigned msg, std::uint64_t wParam, std::int64_t lParam, bool& handled) override;
  bool GetMessageString(unsigned command, CKeloString& text) const override;
  CDefaultImageData GetDefaultImageData() const override;
  const Kelo::resource_mgr* get_resource_mgr() const override;
  bool OnCmdMsg(unsigned id, int code) override;
  bool OnCmdNotify(unsigned id, kwin::NMHDR* header, kwin::LRESULT& result) override;
  bool OnUpdateCmdUI(kwin::CCmdUI& ui) override;
  const Kelo::KeloCommandNameDef* GetCommandNameDef() const override;
  CommandImageDef* GetCommandImageDef() const override;
  kwin::TREEITEM* OnAddConfigPages(Kelo::CKeloPropertySheet& sheet, kwin::TREEITEM* parent) const override;

  // The settings record; null before OnCreate.
  CStdSettings* settings() const { return m_settings.get(); }
  std_legends& legends() { return m_legends; }
  Kelo::CKeloDatasetMenu& texture_menu() { return m_textureMenu; }
  Kelo::CKeloDatasetMenu& vector_menu() { return m_vectorMenu; }
  // The files the user opened in the GUI and their pane (std_shape_mgr.cpp).
  CStdShapeMgr& shapes() const { return *m_shapes; }
  // The configuration dialog's pages of the plug-in (std_config_pages.cpp).
  std_config_pages& config_pages() const { return *m_configPages; }

  // The module manager's active 3-D view; null while there is none.
  virtual Kelo::glview* view() const;

  // Favourites and the ways to a place (std_favorites_module.cpp).
  CFavoriteList& favorites() { return m_favorites; }
  // Moves the active view to a favourite; false for an index outside the list.
  bool GoToFavorite(int index, bool animate);
  // The document the favourites live in (the user configuration).
  virtual Kelo::xml::CConfiguration* FavoritesConfig();
  // The dialogs behind the commands; tests replace them.
  virtual bool AskFavoriteName(CKeloString& name);
  virtual bool EditFavorites(CFavoriteList& copy);
  virtual int ChooseFavorite();
  // The latitude/longitude jump dialog; true on OK with the position.
  virtual bool AskLatLon(Kelo::latlon& position);
  // The application's database while it is open; null otherwise.
  virtual Kelo::SQLiteDatabase* AddressDatabase();
  // The address search dialog from the initial address; true on OK.
  virtual bool AskAddress(Kelo::SQLiteDatabase& db, const CKeloString& initial, AddressRow& result);
  // The route search (std_route.cpp): the options handed to the
  // pathfinder, the drawn route and its marks.
  std::uint32_t& RouteOptions() { return m_routeOptions; }
  route_drawables& Route() { return m_route; }
  void ShowRouteMark(const Kelo::latlonalt& position, bool goal);
  void ClearRouteMark(bool goal);
  void ClearRouteDrawables();
  // The application's dataset manager; tests give their own.
  virtual const Kelo::dataset_manager_ptr& Datasets() const;
  // Rebuilds the favourites entries where the popup holds "favoriteItem" or
  // "favoriteItem1"; other popups stay as they are.
  void FillFavoritesMenu(wxMenu* menu);
  // Takes out the help and online-map entries the configuration does not
  // fill (and sub-menus left empty), and names the help entries by their files.
  void LeaveOutUnconfigured(wxMenu* menu) const;
  // False for such an entry; `label` is the name it shows, when not its caption.
  bool ShowsUnconfigured(unsigned command, CKeloString& label) const;

  // The effect settings pane and its vehicle animation (std_effect_module.cpp):
  // null unless the settings asked for the pane at creation.
  CEffectSettingPane* effect_pane() const { return m_effectPane.get(); }
  CVehicleSample* vehicle_sample() const { return m_vehicleSample.get(); }
  // The vehicle timer's id; 0 when there is none.
  std::uint64_t vehicle_timer() const { return m_vehicleTimer; }
  // Shows the pane when it is hidden and hides it when it is shown; the
  // first time it is shown floating, its frame goes to the bottom left of
  // the main frame's client area.
  void ToggleEffectPane();
  // The ride items of a popup: one per ride choice of the selected vehicle
  // (at most five), else one "none" item.
  void FillRideMenu(wxMenu* menu);
  // Shows a popup menu of the module's configuration at a screen point;
  // false when there is none to show. Tests replace it.
  virtual bool ShowPopup(const char16_t* id, Kelo::point2i screen);

  // The hosted tool-bar fields' notifications: the chosen map scale
  // denominator, vertical scale, ratio and time. The answer is the
  // notification's result (0: accepted).
  int OnScaleNotify(std::int32_t denominator);
  int OnZScaleNotify(std::int32_t scale);
  int OnSurfaceAlphaNotify(double ratio, bool tracking);
  // The date-time field: the moment the view shows, or back to the clock
  // (reset); its right click shows the "globalTime" popup at the cursor.
  int OnGlobalTimeNotify(const Kelo::systime& time, bool reset);
  void OnGlobalTimeMenu();
  // The scale denominator the active pane shows now; 0 when unknown.
  std::int32_t CurrentScale() const;
  // Prints the active pane of the view on one page of the print context.
  static bool PrintView(Kelo::CKeloPrintDC& dc, const Kelo::glview_ptr& view);
  // The zoom level and ground position the online maps are opened at.
  bool OnlineMapPosition(Kelo::latlon& position, int& level) const;

 protected:
  // Reads the settings at creation (the application's documents).
  virtual void LoadSettings(CStdSettings& settings);
  // Shows the About box; tests replace it.
  virtual void RunAboutBox(const std::vector<std::pair<CKeloString, bool>>& credits);
  // Opens a URL or file with the shell; `ended` gets the shell's result
  // (above 32: done) once the opener has ended, on the UI thread, unless
  // the module has gone by then. The program goes on meanwhile.
  virtual void ShellOpen(const CKeloString& target, std::function<void(std::intptr_t)> ended);
  // A warning message box.
  virtual void Warn(const CKeloString& text);
  // A message with a web address to copy (one that could not be opened).
  virtual void ShowAddress(const CKeloString& text, const CKeloString& address);
  // The legends pane's add and remove.
  virtual void AddLegend(const std_legends::sink_ptr& sink);
  virtual void RemoveLegend(const std_legends::sink_ptr& sink);

 private:
  friend struct command_handlers;
  // The site's default texture category and DEM level for the active pane.
  void ApplyDefaultView();
  void FillBlankImages();
  void CreateEffectPane();
  friend class std_legends;

  std::unique_ptr<CStdSettings> m_settings;
  // Held weakly by the answers of openers still running.
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);
  Kelo::CKeloDatasetMenu m_textureMenu{1, false};
  Kelo::CKeloDatasetMenu m_vectorMenu{1, false};
  std_legends m_legends;
  CFavoriteList m_favorites;
  std::uint32_t m_routeOptions = route_option::initial;
  route_drawables m_route;
  std::unique_ptr<std_config_pages> m_configPages;
  std::unique_ptr<CStdShapeMgr> m_shapes;
  // Whether the shape manager's hooks run (the setting, read at creation).
  bool shapes_enabled() const { return m_settings && m_settings->enableShapeManager; }
  bool m_effectPanePlaced = false;
  std::unique_ptr<CEffectSettingPane> m_effectPane;
  std::unique_ptr<CVehicleSample> m_vehicleSample;
  std::uint64_t m_vehicleTimer = 0;
};

}  // namespace std_plugin
