/*
 * Brings the std module to life, answers the framework's hooks while it runs and stores its state
 * at the end. Settings exist only from OnCreate on; the shape manager's hooks go through
 * shapes_enabled, which is false without them. OnCreate loads settings and favourites before it
 * chooses the first view, because that choice reads both, and OnDestroy saves both again.
 * OnInitMenuPopup reworks each popup before it shows: unconfigured entries go first, then
 * favourites, rides and datasets are filled in. Dialogs, shell calls and legends sit behind
 * virtual methods that a derived class can replace.
 */
#include "plugins/std/std_module.h"

#include <algorithm>

#include <wx/imaglist.h>
#include <wx/menu.h>

#include "kernel/data/dataset_manager.h"
#include "kernel/data/texture_data.h"
#include "kernel/foundation/message_box.h"
#include "kernel/foundation/text_utils.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/shell_open.h"
#include "plugins/std/std_address_box.h"
#include "plugins/std/std_commands.h"
#include "plugins/std/std_config_pages.h"
#include "plugins/std/std_effect_pane.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "plugins/std/std_shape_mgr.h"
#include "ui/base/menu_ids.h"
#include "ui/framework/about_box.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/menu_frame.h"
#include "ui/framework/module_images.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/ui_manager_module.h"
#include "ui/map/print_map.h"

namespace std_plugin {

using namespace Kelo;

// Legends, configuration pages and shape manager receive a module that is still being built. Their
// constructors may keep the reference but must not count on settings, which are null until
// OnCreate.
CStdModule::CStdModule(CKeloModuleMgr& mgr, const void* instance)
    : CKeloModule(u"Std", mgr, instance),
      m_legends(*this),
      m_configPages(std::make_unique<std_config_pages>(*this)),
      m_shapes(std::make_unique<CStdShapeMgr>(*this)) {
  // The UI manager is given plain pointers to an object this module owns, so OnBeforeDelete has to
  // withdraw them.
  if (CKeloUIManager* ui = ui_mgr()) {
    ui->set_shape_manager(m_shapes.get());
    ui->add_kml_traversable(m_shapes.get());
  }
}

// The UI manager may go before this module: the manager unregisters here,
// while every module still exists.
CStdModule::~CStdModule() = default;

void CStdModule::OnBeforeDelete() {
  if (CKeloUIManager* ui = ui_mgr()) {
    // Cleared only while it is still this module's, so that another shape manager set in the
    // meantime stays.
    if (ui->shape_manager() == m_shapes.get()) ui->set_shape_manager(nullptr);
    ui->remove_kml_traversable(m_shapes.get());
  }
  CKeloModule::OnBeforeDelete();
}

// Asked of the frame on each call and not stored, as the active view can change. Null also when
// the active object is no glview.
glview* CStdModule::view() const {
  CKeloFrameWnd* f = frame();
  return f ? dynamic_cast<glview*>(f->active_view_object()) : nullptr;
}

const resource_mgr* CStdModule::get_resource_mgr() const { return &resources(); }

const KeloCommandNameDef* CStdModule::GetCommandNameDef() const { return cmd::name_table(); }

// The table is shared and writable: OnLoadModule fills it and OnCreate changes its online-map
// rows.
CKeloModule::CommandImageDef* CStdModule::GetCommandImageDef() const { return cmd::image_table(); }

CKeloModule::CDefaultImageData CStdModule::GetDefaultImageData() const {
  return cmd::default_image_data(resource_handle());
}

void CStdModule::OnLoadModule() {
  CKeloModule::OnLoadModule();
  // The image rows take the ids just given.
  cmd::fill_image_table();
}

void CStdModule::LoadSettings(CStdSettings& settings) {
  settings.Load(view());
  // The application shows the user's credit with the data credits.
  KeloApp().SetUserCopyright(settings.userCopyright);
}

namespace {

// Stops at the first pixel that is not transparent. A picture without pixels counts as blank.
bool blank(const wxBitmap& picture) {
  const wxImage image = picture.ConvertToImage();
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      if (!image.IsTransparent(x, y)) return false;
  return true;
}

}  // namespace

void CStdModule::FillBlankImages() {
  wxImageList& list = default_image_list();
  wxImage strip;
  if (!load_bitmap_strip(resource_handle(), cmd::command_bitmap, strip)) return;
  // The smaller of the two counts keeps both reads in range: a list of 40 pictures and a strip of
  // 30 give 30. The division drops an incomplete picture at the strip's end.
  const int count = std::min(image_count(list), strip.GetWidth() / module_image_width);
  for (int i = 0; i < count; ++i) {
    if (!blank(list.GetBitmap(i))) continue;
    // Place i in the list matches place i in the strip, so picture 3 begins three picture widths
    // from the left.
    wxImage own = strip.GetSubImage(wxRect(i * module_image_width, 0, module_image_width, module_image_height));
    // Makes the strip's light grey transparent. It must be set before the bitmap is built, or the
    // picture would show a grey background.
    own.SetMaskColour(192, 192, 192);
    list.Replace(i, wxBitmap(own));
  }
}

bool CStdModule::OnCreate() {
  if (!CKeloModule::OnCreate()) return false;
  // The shared pictures win; where the UI manager has none, the plug-in's
  // own picture of that place stands in.
  FillBlankImages();
  // Comes before all steps below, which read the settings directly or through helpers.
  m_settings = std::make_unique<CStdSettings>(this);
  LoadSettings(*m_settings);
  m_textureMenu.init(dataset_menu_size);
  m_vectorMenu.init(dataset_menu_size);
  if (Kelo::xml::CConfiguration* config = FavoritesConfig()) m_favorites.Load(*config);
  CreateEffectPane();
  // The favourite wins when it is asked for and can be reached. An index outside the list makes
  // GoToFavorite return false, and the default view is used instead.
  if (!m_settings->gotoInitialFavoriteItem || !GoToFavorite(m_favorites.initial, false)) ApplyDefaultView();
  m_legends.Build(view(), resources());
  // Online-map rows without a configured map match no command.
  for (CommandImageDef* row = GetCommandImageDef(); row && row->image >= 0; ++row) {
    const int r = cmd::row_of(row->command);
    if (r < int(cmd::onlineMap1) || r > int(cmd::onlineMap8)) continue;
    // The distance from onlineMap1 is the index into the configured maps. The row of onlineMap3
    // has index 2: with three maps it takes the third one's picture, with two its command becomes
    // 0.
    const std::size_t index = std::size_t(r - int(cmd::onlineMap1));
    if (index < m_settings->onlineMaps.size())
      row->image = m_settings->onlineMaps[index].image;
    else
      row->command = 0;
  }
  return true;
}

void CStdModule::ApplyDefaultView() {
  glview* v = view();
  if (!v || !m_settings) return;
  if (!m_settings->defaultTextureCategory.IsEmpty()) {
    const dataset_manager_ptr& datasets = KeloApp().DatasetMgr();
    const intrusive_ptr<texture_dataset_interface> textures =
        datasets ? datasets->get_texture_dataset() : intrusive_ptr<texture_dataset_interface>();
    const int category = textures ? textures->find_category(m_settings->defaultTextureCategory.GetString()) : -1;
    // Without a texture dataset the category is -1, and the view keeps the texture it has.
    if (category >= 0) v->set_texture_category(category, view3d_active_pane);
  }
  // Applied whether or not a texture category was found.
  v->set_dem_level(m_settings->defaultDemLevel, view3d_active_pane);
}

// True also stands for nothing to do: a later pass, shapes switched off or no frame window. Only a
// pane that could not be made gives false.
bool CStdModule::OnPostCreate(int pass) {
  // Without a main frame there is nothing to dock the pane into.
  if (pass != 0 || !shapes_enabled() || !frame() || !frame()->GetWxWindow()) return true;
  return m_shapes->CreatePane();
}

bool CStdModule::OnDropFiles(std::vector<CKeloString>& paths) {
  return shapes_enabled() ? m_shapes->OpenFiles(paths) : true;
}

// The click counts as handled even if no popup could be shown, since ShowPopup's answer is not
// passed on.
bool CStdModule::OnViewContextMenu(view3d_pane_id pane, point2i point) {
  if (pane != view3d_wide_map_pane) return false;
  ShowPopup(u"wideMapDataset", point);
  return true;
}

bool CStdModule::ShowPopup(const char16_t* id, point2i screen) {
  CKeloFrameWnd* f = frame();
  // The popup needs a window to belong to, so the menu is not even loaded without one.
  wxWindow* owner = f ? f->frame_window() : nullptr;
  if (!owner) return false;
  CKeloApp& app = KeloApp();
  const CKeloMenu menu = load_popup_menu(mgr(), this, get_resource_mgr(), app.menuConfig(), app.globalRes(), id);
  return show_popup_menu(*owner, menu, screen.x, screen.y, false);
}

bool CStdModule::OnDestroy() {
  // Saving reads the view and the UI manager, so it runs before the base class's OnDestroy.
  if (m_settings) m_settings->Save(KeloApp().UserConfig(), view(), ui_mgr());
  if (Kelo::xml::CConfiguration* config = FavoritesConfig()) m_favorites.Save(*config);
  m_legends.RemoveAll();
  return CKeloModule::OnDestroy();
}

bool CStdModule::OnTimer(std::uint64_t id) {
  // An m_vehicleTimer of 0 means no timer, so without the first test an id of 0 would match it.
  if (id != 0 && id == m_vehicleTimer && m_vehicleSample) m_vehicleSample->Tick(view());
  return true;
}

namespace {

// Separators that lead or trail a menu, or follow another, once entries
// were taken out.
void tidy_separators(wxMenu* menu) {
  // Starting with true treats a leading separator like a repeated one. Separator, A, separator,
  // separator, B, separator becomes A, separator, B, separator here, and the second loop takes the
  // last one off.
  bool lastWasSeparator = true;
  for (std::size_t i = 0; i < menu->GetMenuItemCount();) {
    wxMenuItem* item = menu->FindItemByPosition(i);
    if (item->IsSeparator() && lastWasSeparator) {
      // The index stays, because the next item moves into this place.
      menu->Destroy(item);
      continue;
    }
    lastWasSeparator = item->IsSeparator();
    ++i;
  }
  while (menu->GetMenuItemCount() > 0) {
    wxMenuItem* last = menu->FindItemByPosition(menu->GetMenuItemCount() - 1);
    if (!last->IsSeparator()) break;
    menu->Destroy(last);
  }
}

}  // namespace

// True keeps the entry, so without settings everything stays. The label is left alone unless a
// help file gives its own name.
bool CStdModule::ShowsUnconfigured(unsigned command, CKeloString& label) const {
  const int row = cmd::row_of(command);
  if (!m_settings) return true;
  if (row >= int(cmd::showHelp1) && row <= int(cmd::showHelp9)) {
    const pathname& file = m_settings->helpFileNames[row - int(cmd::showHelp1)];
    if (file.empty()) return false;
    // A file is named by its name; a web address keeps the command's caption.
    if (IsHttpScheme(file.string().GetString()) == 0) label = file.unqualified_filename().string();
    return true;
  }
  if (row >= int(cmd::onlineMap1) && row <= int(cmd::onlineMap8))
    return std::size_t(row - int(cmd::onlineMap1)) < m_settings->onlineMaps.size();
  return true;
}

void CStdModule::LeaveOutUnconfigured(wxMenu* menu) const {
  for (std::size_t i = 0; i < menu->GetMenuItemCount();) {
    wxMenuItem* item = menu->FindItemByPosition(i);
    if (wxMenu* sub = item->GetSubMenu()) {
      // The sub-menu is cleaned first, so one that loses its last entry here is removed as well.
      // Each level tidies its own separators at the end of its call.
      LeaveOutUnconfigured(sub);
      if (sub->GetMenuItemCount() == 0) {
        menu->Destroy(item);
        continue;
      }
    } else if (!item->IsSeparator()) {
      CKeloString label;
      // Menu items carry toolkit ids, which must be turned back into commands before a row can be
      // found.
      if (!ShowsUnconfigured(command_of_toolkit_id(item->GetId()), label)) {
        menu->Destroy(item);
        continue;
      }
      if (!label.IsEmpty()) item->SetItemLabel(wxString::FromUTF8(to_utf8(label)));
    }
    ++i;
  }
  tidy_separators(menu);
}

void CStdModule::OnInitMenuPopup(kwin::CMenu* menu, unsigned, int sysMenu) {
  if (sysMenu || !menu || !menu->GetWxMenu()) return;
  wxMenu* wx = menu->GetWxMenu();
  // Help files and online maps the configuration does not name stay out.
  LeaveOutUnconfigured(wx);
  FillFavoritesMenu(wx);
  FillRideMenu(wx);
  const dataset_manager_ptr& datasets = KeloApp().DatasetMgr();
  // Goes from the end to the start, because a dataset entry may grow into several and a vehicle
  // entry may vanish; the positions still to be visited do not shift. The count is taken after the
  // favourites and ride entries are in place.
  for (int i = menu->GetMenuItemCount() - 1; i >= 0; --i) {
    const unsigned id = command_of_toolkit_id(menu->GetMenuItemID(i));
    const int row = cmd::row_of(id);
    // Entries that are not this plug-in's commands are left as they are.
    if (row < 0) continue;
    const KeloCommandInfo* info = mgr().FindCommandInfo(id);
    // The entry's text as the menu configuration made it, access key included.
    const char16_t* caption =
        !info ? nullptr : (info->menuCaption.IsEmpty() ? info->caption : info->menuCaption).GetString();
    // The view's entry and the wide map's share one menu object and one dataset, and differ only
    // in the command id they start from.
    if ((row == int(cmd::viewTexture) || row == int(cmd::wideMapTexture)) && datasets) {
      m_textureMenu.update_menu(wx, unsigned(i), id, datasets->get_texture_dataset(), caption);
    } else if ((row == int(cmd::viewVector) || row == int(cmd::wideMapVector)) && datasets) {
      m_vectorMenu.update_menu(wx, unsigned(i), id, datasets->get_vector_dataset(), caption);
    } else if (row == int(cmd::viewVehicle) && !(m_vehicleSample && m_vehicleSample->HasRoutes())) {
      // Nothing to ride without the effect pane or without routes.
      wx->Destroy(wx->FindItemByPosition(std::size_t(i)));
    }
  }
}

void CStdModule::OnIdleUpdateCmdUI() { m_legends.Update(view()); }

// With the shape manager off nothing here holds up the program's end.
bool CStdModule::OnQueryTerminate() { return shapes_enabled() ? m_shapes->QueryClose() : true; }

std::int64_t CStdModule::OnRegisteredMessage(unsigned msg, std::uint64_t wParam, std::int64_t, bool& handled) {
  handled = false;
  // The test for 0 keeps a notify message that is itself 0 from matching.
  if (!shapes_enabled() || msg == 0 || msg != m_shapes->notify_message()) return 0;
  handled = true;
  // The message is claimed whatever wParam holds, but only 0 loads the waiting files.
  if (wParam == 0) m_shapes->LoadPendingFiles();
  return 0;
}

bool CStdModule::GetMessageString(unsigned command, CKeloString& text) const {
  const dataset_manager_ptr& datasets = KeloApp().DatasetMgr();
  if (!datasets) return false;
  // The first id's own guidance text describes its entry (no data shown);
  // the categories after it take a text of their own that names them.
  struct range {
    unsigned row;
    const CKeloDatasetMenu& menu;
    dataset_ptr dataset;
    unsigned pattern;
  };
  const range ranges[] = {
      {cmd::viewTexture, m_textureMenu, datasets->get_texture_dataset(), text::viewTextureCategory},
      {cmd::viewVector, m_vectorMenu, datasets->get_vector_dataset(), text::viewVectorCategory},
      {cmd::wideMapTexture, m_textureMenu, datasets->get_texture_dataset(), text::wideMapTextureCategory},
      {cmd::wideMapVector, m_vectorMenu, datasets->get_vector_dataset(), text::wideMapVectorCategory},
  };
  for (const range& r : ranges) {
    const unsigned first = cmd::id(r.row);
    // Each menu covers 16 ids, as dataset_menu_size says, and the first is left out. If the first
    // id were 1000, then 1001 to 1015 would match, while 1000 and 1016 would not.
    if (command <= first || command > first + 15) continue;
    return r.menu.get_message_string(command, first, resources().getString(r.pattern).GetString(), text, r.dataset);
  }
  return false;
}

// --- Seams.

void CStdModule::RunAboutBox(const std::vector<std::pair<CKeloString, bool>>& credits) {
  CKeloFrameWnd* f = frame();
  CKeloAboutBox box(f ? f->frame_window() : nullptr);
  for (const auto& [text, body] : credits) box.add_credit(text, body);
  box.DoModal();
}

void CStdModule::ShellOpen(const CKeloString& target, std::function<void(std::intptr_t)> ended) {
  // The opener may end after the module has gone. Only the module owns m_alive, so the weak
  // pointer expires with it and the answer is then dropped without touching the module.
  KeloShellOpenAsync(target.GetString(), [alive = std::weak_ptr<int>(m_alive), ended = std::move(ended)](
                                             std::intptr_t result) {
    if (!alive.expired()) ended(result);
  });
}

void CStdModule::Warn(const CKeloString& text) { KeloMessageBox(text.GetString(), MB_ICONEXCLAMATION); }

void CStdModule::ShowAddress(const CKeloString& text, const CKeloString& address) {
  CKeloFrameWnd* f = frame();
  ShowAddressBox(text, address, f ? f->frame_window() : nullptr);
}

void CStdModule::AddLegend(const std_legends::sink_ptr& sink) {
  if (CKeloUIManager* ui = ui_mgr()) ui->add_legend(sink->connector(), true, true, false);
}

// Uses the connector that AddLegend handed over, so it must be given the same sink.
void CStdModule::RemoveLegend(const std_legends::sink_ptr& sink) {
  if (CKeloUIManager* ui = ui_mgr()) ui->remove_legend(sink->connector(), true);
}

// --- Printing.

bool CStdModule::PrintView(CKeloPrintDC& dc, const glview_ptr& view) {
  if (!view) return false;
  const CKeloPrintMapLayout layout(dc, rect2i{10, 10, 10, 10});
  // The page's own credits, scale bar and compass: the view's picture
  // leaves its screen decorations out, and a page without a scale says
  // nothing of distances.
  constexpr int page_flags = CKeloPrintMapBitmap::acknowledgement_flag | CKeloPrintMapBitmap::scale_flag |
                             CKeloPrintMapBitmap::compass_flag;
  CKeloPrintMapBitmap bitmap(dc, view, layout, page_flags, nullptr, 0, 600);
  // The && chain fixes the order and stops at the first step that fails. The picture is made
  // before the document starts, so a failure there sends nothing to the printer.
  return bitmap.Create(view3d_active_pane) && dc.StartDocW(CKeloPrintDC::GetUntitledString()) && dc.StartPage() &&
         bitmap.Print(dc) && dc.EndPage() && dc.EndDoc();
}

}  // namespace std_plugin
