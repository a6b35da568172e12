// The module's favourites: the start-up load, the moves to a favourite, the
// favourites menu and the commands that add, edit and choose favourites.
#include <wx/menu.h>
#include <wx/utils.h>

#include "kernel/data/dataset_view_categories.h"
#include "platform/ui/cmd_ui.h"
#include "plugins/std/std_commands.h"
#include "plugins/std/std_favorite_dialogs.h"
#include "plugins/std/std_favorite_edit_dialog.h"
#include "plugins/std/std_module.h"
#include "plugins/std/std_nav_commands.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "ui/base/menu_ids.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/module_mgr.h"

namespace std_plugin {

using namespace Kelo;

namespace {

// Without a dataset manager no category is known and none is switched.
class no_categories : public view_category_source {
 public:
  const char16_t* texture_category_name(int) const override { return nullptr; }
  int find_texture_category(const char16_t*) const override { return -1; }
  int vector_category_count() const override { return 0; }
  const char16_t* vector_category_name(int) const override { return nullptr; }
  int find_vector_category(const char16_t*) const override { return -1; }
  bool is_vector_category_invisible(int) const override { return false; }
  void show_vector(view3d&, int, int, view3d_pane_id, bool) override {}
};

// Runs f with a category source that lives on this function's stack, so f must not keep a
// reference to it. Both branches pass the same base type, which lets the two returns agree on one
// deduced type.
template <class F>
auto with_categories(F&& f) {
  if (const dataset_manager_ptr& datasets = KeloApp().DatasetMgr()) {
    dataset_view_categories source(*datasets);
    return f(static_cast<view_category_source&>(source));
  }
  no_categories none;
  return f(static_cast<view_category_source&>(none));
}

}  // namespace

xml::CConfiguration* CStdModule::FavoritesConfig() { return &KeloApp().UserConfig(); }

bool CStdModule::GoToFavorite(int index, bool animate) {
  // Also catches the -1 that ChooseFavorite returns, so callers can pass its result on unchecked.
  if (index < 0 || std::size_t(index) >= m_favorites.items.size()) return false;
  glview* v = view();
  if (!v) return false;
  wxBusyCursor wait;
  const CKeloViewParameter& target = m_favorites.items[std::size_t(index)].view;
  // The result of MoveTo is dropped: true from this method means that the index and the view were
  // there, not that the move succeeded.
  with_categories([&](view_category_source& s) { return target.MoveTo(s, *v, animate, view3d_active_pane); });
  return true;
}

// Replaces the favourites in a menu that already holds at least one of their entries. The first
// such entry marks the place; all of them are deleted and the current list is inserted there. A
// menu without any is left as it is.
void CStdModule::FillFavoritesMenu(wxMenu* menu) {
  if (!menu) return;
  const unsigned others = cmd::id(cmd::favoriteItem), first = cmd::id(cmd::favoriteItem1);
  if (first == 0) return;
  int at = -1;
  for (std::size_t i = 0; i < menu->GetMenuItemCount(); ++i) {
    const unsigned id = command_of_toolkit_id(menu->FindItemByPosition(i)->GetId());
    if (id == others || (id >= first && id < first + unsigned(CFavoriteList::menu_size))) {
      at = int(i);
      break;
    }
  }
  if (at < 0) return;
  // Runs from the "others" id up to the sixteenth favourite, with every id between them, so the
  // "others" id must not be higher than the first favourite's. The inner loop removes an id that
  // occurs more than once.
  for (unsigned id = others; id < first + unsigned(CFavoriteList::menu_size); ++id)
    while (menu->FindItem(toolkit_id_of_command(id))) menu->Delete(toolkit_id_of_command(id));

  CKeloString othersCaption;
  // A menu caption is used as it stands, so its ampersands keep their menu meaning. A plain
  // caption or the resource text has them doubled first.
  if (const KeloCommandInfo* info = mgr().FindCommandInfo(others)) {
    if (!info->menuCaption.IsEmpty())
      othersCaption = info->menuCaption;
    else
      othersCaption = escape_menu_text(info->caption.IsEmpty() ? resources().getString(text::others) : info->caption);
  } else {
    othersCaption = escape_menu_text(resources().getString(text::others));
  }
  // The deletions may have shortened the menu. If five items had favourites at 2 to 4, two items
  // remain and inserting at 2 appends.
  std::size_t pos = std::min<std::size_t>(std::size_t(at), menu->GetMenuItemCount());
  for (const CFavoriteList::menu_entry& e : m_favorites.MenuEntries(othersCaption, resources().getString(text::none))) {
    const unsigned id = e.item < 0 ? others : first + unsigned(e.item);
    menu->Insert(pos++, toolkit_id_of_command(id), wxString::FromUTF8(to_utf8(e.text)));
  }
}

bool CStdModule::AskFavoriteName(CKeloString& name) {
  CFavoriteNameDialog d(m_favorites, nav::owner_window(*this));
  if (d.DoModal(resources()) != kwin::IDOK) return false;
  name = d.m_name;
  return true;
}

// Gives -1 both when the dialog is cancelled and when the chosen name is not in the list.
int CStdModule::ChooseFavorite() {
  CSelectFavoriteDialog d(m_favorites, nav::owner_window(*this));
  if (d.DoModal(resources()) != kwin::IDOK) return -1;
  return m_favorites.Find(d.m_name);
}

// The dialog works on the caller's copy, so the module's own list is unchanged until the caller
// takes the copy over. The dataset pointer passed on may be null.
bool CStdModule::EditFavorites(CFavoriteList& copy) {
  const dataset_manager_ptr& datasets = KeloApp().DatasetMgr();
  CFavoriteEditDialog d(copy, datasets.get(), m_settings && m_settings->gotoInitialFavoriteItem,
                        nav::owner_window(*this));
  return d.DoModal(resources()) == kwin::IDOK;
}

namespace nav {

void add_favorite(CStdModule& m, unsigned) {
  glview* v = m.view();
  if (!v) return;
  CKeloViewParameter current;
  current.EnableIoExtraInfo(true);
  // The view is captured before the name is asked for, so what is stored is the view at the time
  // of the command. If the capture fails, no name is requested.
  if (!with_categories([&](view_category_source& s) { return current.Init(s, *v, view3d_active_pane); })) return;
  CKeloString name;
  if (!m.AskFavoriteName(name)) return;
  m.favorites().Store(name, current);
}

void edit_favorite(CStdModule& m, unsigned) {
  CFavoriteList copy = m.favorites();
  // Assigning the whole list carries over the initial index and the modified flag along with the
  // items, so Save later sees the state the dialog left. Cancelling drops the copy.
  if (m.EditFavorites(copy)) m.favorites() = std::move(copy);
}

void favorite_item(CStdModule& m, unsigned id) { m.GoToFavorite(int(id - cmd::id(cmd::favoriteItem1)), true); }

void update_favorite_item(CStdModule& m, kwin::CCmdUI& ui) {
  // Unsigned arithmetic: an id below the first favourite's wraps to a huge number and is disabled
  // like one past the end of the list.
  const unsigned n = ui.m_nID - cmd::id(cmd::favoriteItem1);
  ui.Enable(n < m.favorites().items.size());
}

void choose_favorite(CStdModule& m, unsigned) { m.GoToFavorite(m.ChooseFavorite(), true); }

}  // namespace nav

}  // namespace std_plugin
