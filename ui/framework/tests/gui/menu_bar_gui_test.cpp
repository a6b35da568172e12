// Menus from the menu configuration in a plain frame: ids, captions and
// images of the registered commands, a command chosen with the action
// simulator reaching its handler, inhibited commands, and the shared menu
// handle.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <set>
#include <string>

#include "kernel/foundation/tests/temp_tree.h"
#include "ui/base/menu_ids.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/framework/menu_frame.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/toolbar_images.h"

namespace menu_bar_gui_test {

using namespace Kelo;

namespace {

// Menu items carry toolkit ids, not the registered command numbers, so expected values are
// converted before comparing.
int tk(unsigned command) { return toolkit_id_of_command(command); }

// Supplies the command names that the XML refers to by module='Menus'. The inhibited set is read
// on every query, so a test can change it while the menu is in use.
class menu_module : public CKeloModule {
 public:
  menu_module(CKeloModuleMgr& mgr, const KeloCommandNameDef* table) : CKeloModule(u"Menus", mgr), m_table(table) {}
  const KeloCommandNameDef* GetCommandNameDef() const override { return m_table; }
  const resource_mgr* get_resource_mgr() const override { return nullptr; }
  bool IsCommandInhibited(unsigned command) const override { return inhibited.count(command) != 0; }
  std::set<unsigned> inhibited;

 private:
  const KeloCommandNameDef* m_table;
};

wxBitmap square(const wxColour& colour) {
  wxImage image(16, 16);
  image.SetRGB(wxRect(0, 0, 16, 16), colour.Red(), colour.Green(), colour.Blue());
  return wxBitmap(image);
}

// Member order matters: table takes the addresses of the three ids, and module is built from mgr
// and table. Destruction runs backwards, so module goes before the manager it refers to.
struct menu_world {
  // Zero until registration writes the real ids through the pointers in table; the row of nulls
  // ends the table.
  unsigned open = 0, save = 0, print = 0;
  const KeloCommandNameDef table[4] = {
      {&open, u"Open", nullptr}, {&save, u"Save", nullptr}, {&print, u"Print", nullptr}, {nullptr, nullptr, nullptr}};
  CKeloModuleMgr mgr;
  menu_module module{mgr, table};
  kelo_test::temp_tree tree;
  xml::CConfiguration menus, captions;

  menu_world() {
    // Has to come before the image is set below, which needs the registered value of open.
    mgr.post_load_modules();
    tree.file("menu.xml",
              "<configuration><menuBar>"
              "<popup caption='File' mnemonic='F'><item module='Menus' command='Open' mnemonic='O'/><separator/>"
              "<item module='Menus' command='Save' mnemonic='*S'/></popup>"
              "<popup id='tools'><popup caption='More'><item module='Menus' command='Print'/></popup></popup>"
              "</menuBar><menuCaptions><string id='tools'>Tools</string></menuCaptions>"
              "<popupMenus><popup id='context'><item module='Menus' command='Print'/></popup></popupMenus>"
              "</configuration>");
    // Left empty, so the caption "Tools" can only come from the menuCaptions element in the menu
    // file itself.
    tree.file("captions.xml", "<configuration/>");
    xml::LoadErrorInfo error;
    EXPECT_TRUE(menus.loadDocument(tree.path("menu.xml"), &error, false, false, u"configuration"));
    EXPECT_TRUE(captions.loadDocument(tree.path("captions.xml"), &error, false, false, u"configuration"));
    // Only Open gets a picture, which lets a test tell items with an image from those without.
    command_images().set(open, square(*wxRED));
  }
  // The image table outlives this object, so it is emptied to keep the picture out of the next
  // test.
  ~menu_world() { command_images().clear(); }
};

}  // namespace

TEST(MenuBarGui, CarriesTheRegisteredIdsCaptionsAndImages) {
  menu_world w;
  CKeloMenuBar* bar = load_menu_bar(w.mgr, w.menus, w.captions);
  ASSERT_NE(bar, nullptr);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "menus", wxPoint(40, 40), wxSize(400, 300));
  // The frame owns the bar from here and deletes it with itself.
  frame->SetMenuBar(bar);
  ASSERT_EQ(bar->GetMenuCount(), 2u);
  EXPECT_EQ(bar->GetMenuLabel(0), "&File");
  EXPECT_EQ(bar->GetMenuLabel(1), "Tools");
  wxMenu* file = bar->GetMenu(0);
  ASSERT_EQ(file->GetMenuItemCount(), 3u);
  EXPECT_EQ(file->FindItemByPosition(0)->GetId(), tk(w.open));
  EXPECT_EQ(file->FindItemByPosition(0)->GetItemLabel(), "&Open");
  EXPECT_TRUE(file->FindItemByPosition(1)->IsSeparator());
  // The mnemonic 'O' marks a letter within the caption, giving "&Open", while the starred '*S' is
  // added after it in brackets.
  EXPECT_EQ(file->FindItemByPosition(2)->GetItemLabel(), "Save(&S)");
  EXPECT_TRUE(file->FindItemByPosition(0)->GetBitmap().IsOk());
  EXPECT_FALSE(file->FindItemByPosition(2)->GetBitmap().IsOk());
  // The search goes into sub-menus: Print sits two levels down, under Tools and More.
  wxMenuItem* print = bar->FindItem(tk(w.print));
  ASSERT_NE(print, nullptr);
  EXPECT_EQ(print->GetItemLabelText(), "Print");
  frame->Destroy();
  // Destroy is deferred, so events are pumped to let the frame go while the menu world still
  // exists.
  kv_gui::pump(20);
}

TEST(MenuBarGui, NoMenuBarElementGivesNoMenuBar) {
  menu_world w;
  // The file holds no element of that name; the next case has no document loaded at all.
  EXPECT_EQ(load_menu_bar(w.mgr, w.menus, w.captions, u"otherBar"), nullptr);
  EXPECT_EQ(load_menu_bar(w.mgr, xml::CConfiguration(), w.captions), nullptr);
}

TEST(MenuBarGui, ChosenCommandReachesItsHandlerAndInhibitedOnesAreDisabled) {
  menu_world w;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "menus", wxPoint(40, 40), wxSize(400, 300));
  frame->SetMenuBar(load_menu_bar(w.mgr, w.menus, w.captions));
  int chosen = 0;
  frame->Bind(wxEVT_MENU, [&](wxCommandEvent& e) { chosen = e.GetId(); });
  frame->Bind(wxEVT_UPDATE_UI, [&](wxUpdateUIEvent& e) {
    // An event the inhibition did not answer is skipped, so other handlers can still deal with it.
    if (!apply_command_inhibition(w.mgr, e)) e.Skip();
  });
  frame->Show();
  frame->Raise();
  ASSERT_TRUE(kv_gui::pump_until([&] { return frame->IsShownOnScreen(); }));
  // The simulator sends real input to the screen, so the window gets time to settle after it
  // appears.
  kv_gui::pump(200);

  w.module.inhibited = {w.save};
  // Asks for the item states now instead of waiting for an idle pass, so the new inhibition is
  // visible to the checks that follow.
  frame->GetMenuBar()->UpdateMenus();
  EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(tk(w.save)));
  EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(tk(w.open)));

  // Open the first menu with a click on its title, then take its first item.
  wxMenuBar* bar = frame->GetMenuBar();
  // Twelve pixels in and halfway down falls on the first title, "File".
  const wxPoint title = bar->ClientToScreen(wxPoint(12, bar->GetSize().y / 2));
  wxUIActionSimulator sim;
  sim.MouseMove(title);
  kv_gui::pump(50);
  sim.MouseClick();
  // Each pump lets the previous input take effect; a key sent before the menu is open would not
  // reach it.
  kv_gui::pump(300);
  // Down selects the first item, Open, and Return chooses it.
  sim.Char(WXK_DOWN);
  kv_gui::pump(100);
  sim.Char(WXK_RETURN);
  EXPECT_TRUE(kv_gui::pump_until([&] { return chosen != 0; }, 2000));
  EXPECT_EQ(chosen, tk(w.open));
  frame->Destroy();
  kv_gui::pump(20);
}

TEST(MenuBarGui, PopupMenusLoadFromTheConfiguration) {
  menu_world w;
  CKeloMenu menu = load_popup_menu(w.mgr, &w.module, nullptr, w.menus, w.captions, u"context");
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu.hMenu()->GetMenuItemCount(), 1u);
  EXPECT_EQ(menu.hMenu()->FindItemByPosition(0)->GetId(), tk(w.print));
  // An unknown id gives an empty menu value that tests false.
  EXPECT_FALSE(load_popup_menu(w.mgr, &w.module, nullptr, w.menus, w.captions, u"missing"));
}

namespace {
// The counter lives in the test, because it is read after the menu has been deleted.
struct counted_menu : wxMenu {
  explicit counted_menu(int& deleted) : m_deleted(deleted) {}
  ~counted_menu() override { ++m_deleted; }
  int& m_deleted;
};
}  // namespace

TEST(MenuBarGui, SharedMenuIsDestroyedWithItsLastHolder) {
  int deleted = 0;
  auto* raw = new counted_menu(deleted);
  // Other menus may already be in the table, so the checks compare against this starting count.
  const std::size_t before = shared_menu_count();
  {
    CKeloMenu first(raw);
    {
      CKeloMenu second;
      second = raw;  // found in the table: shared, not a second owner
      EXPECT_EQ(first.use_count(), 2);
      EXPECT_EQ(shared_menu_count(), before + 1);
      // A copy adds a holder. When the block ends, second and third let go and the count falls
      // from 3 to 1, so nothing is deleted.
      CKeloMenu third = second;
      EXPECT_EQ(third.use_count(), 3);
    }
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(first.hMenu(), raw);
    // A move hands the hold over without adding one: the count stays 1 and first is left empty.
    CKeloMenu moved = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(first.GetMenuItemCount(), -1) << "a moved-from value views no menu";
    EXPECT_EQ(moved.use_count(), 1);
    EXPECT_EQ(deleted, 0);
    // The held menu is the hooks' view of it as it stands.
    raw->Append(wxID_OPEN, "Open");
    const kwin::CMenu& view = moved;
    EXPECT_EQ(view.GetWxMenu(), raw);
    EXPECT_EQ(view.GetMenuItemID(0), wxID_OPEN);
    CKeloMenu other;
    // From here other is the sole holder, so the menu is deleted when it leaves the block, exactly
    // once although three values held it in turn.
    other = std::move(moved);
    EXPECT_EQ(other.GetMenuItemCount(), 1);
    EXPECT_EQ(moved.GetWxMenu(), nullptr);
  }
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(shared_menu_count(), before);
  CKeloMenu empty;
  // The cast selects the assignment from a raw menu pointer, here with null.
  empty = static_cast<wxMenu*>(nullptr);
  EXPECT_EQ(empty.hMenu(), nullptr);
}

}  // namespace menu_bar_gui_test
