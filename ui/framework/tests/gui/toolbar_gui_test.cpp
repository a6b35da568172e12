// Tool bars from the menu configuration in a plain frame with a docking
// manager: ids, images and tips of the buttons, gaps, drop-downs, hosted
// controls, a click reaching the frame, and states set through update-UI
// events (inhibited commands, a hosted control disabled, another image).
#include <gtest/gtest.h>
#include <wx/aui/framemanager.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <set>
#include <string>

#include "kernel/foundation/tests/temp_tree.h"
#include "ui/base/menu_ids.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/framework/menu_frame.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/toolbar_cmd_items.h"
#include "ui/framework/toolbar_images.h"
#include "ui/framework/toolbar_mgr.h"

namespace toolbar_gui_test {

using namespace Kelo;

namespace {

// Loads tool bars from a small XML configuration into a real frame and checks the buttons, the
// docking and the reaction to events. The bar_world fixture registers commands, gives some of them
// images, writes and loads the XML, then lays out the bars; tests reach them by index, the main
// bar at 0 and the time bar at 1. Command numbers are filled in at run time, so toolkit ids are
// looked up through this function. Images live in a registry shared by the whole program, so only
// one fixture should exist at a time.
int tk(unsigned command) { return toolkit_id_of_command(command); }

class bar_module : public CKeloModule {
 public:
  // Only the pointer is kept, so the table must outlive the module.
  bar_module(CKeloModuleMgr& mgr, const KeloCommandNameDef* table) : CKeloModule(u"Bars", mgr), m_table(table) {}
  const KeloCommandNameDef* GetCommandNameDef() const override { return m_table; }
  const resource_mgr* get_resource_mgr() const override { return nullptr; }
  // A command without a registered image reports -1; this is how Zoom ends up without a button.
  int OnQueryItemImageIndex(unsigned command) const override { return command_images().has(command) ? 0 : -1; }
  bool IsCommandInhibited(unsigned command) const override { return inhibited.count(command) != 0; }
  // Tests change this set while the frame is running, and the next update events pick it up.
  std::set<unsigned> inhibited;

 private:
  const KeloCommandNameDef* m_table;
};

wxBitmap square(unsigned char r, unsigned char g, unsigned char b) {
  wxImage image(16, 16);
  image.SetRGB(wxRect(0, 0, 16, 16), r, g, b);
  return wxBitmap(image);
}

// The squares are one solid colour, so a single pixel from the middle is enough to tell them
// apart. The bitmap must be at least 9 pixels wide and high.
wxColour centre_of(const wxBitmap& bitmap) {
  const wxImage image = bitmap.ConvertToImage();
  return wxColour(image.GetRed(8, 8), image.GetGreen(8, 8), image.GetBlue(8, 8));
}

// Member order matters: the table stores the addresses of the command numbers, and the module
// takes both the manager and the table, so each must be declared before its user.
struct bar_world {
  unsigned open = 0, save = 0, zoom = 0, ratio = 0, when = 0;
  // The third column names the class of a hosted control, null meaning a plain button. The row of
  // nulls ends the table.
  const KeloCommandNameDef table[6] = {{&open, u"Open", nullptr},
                                       {&save, u"Save", nullptr},
                                       {&zoom, u"Zoom", nullptr},
                                       {&ratio, u"Ratio", u"CKeloRatioCmdItem"},
                                       {&when, u"When", u"CKeloDateTimeCmdItem"},
                                       {nullptr, nullptr, nullptr}};
  CKeloModuleMgr mgr;
  bar_module module{mgr, table};
  kelo_test::temp_tree tree;
  xml::CConfiguration menus, captions;
  wxFrame* frame = nullptr;
  wxAuiManager aui;
  CKeloCustomToolBarMgr bars;

  bar_world() {
    // Must come first: the lookups and image registrations below use the command numbers, which
    // are still 0 before this.
    mgr.post_load_modules();
    // Only Ratio and Save get a caption; Open stays without one so that the fallback for its tip
    // can be checked.
    mgr.FindCommandInfo(ratio)->caption = u"Ratio";
    mgr.FindCommandInfo(save)->caption = u"Save all";
    // Images have to be registered before the bars load, because a button without one is left out
    // then. Zoom gets none on purpose.
    command_images().set(open, square(255, 0, 0));
    command_images().set(save, square(0, 0, 255));
    // Covers one case per element: a drop-down through menuId, a sized gap, a plain separator, a
    // hosted control, a bar whose only command has no image, and a bar docked at the bottom left.
    // The main bar takes its title from toolBarCaptions by id.
    tree.file("menu.xml",
              "<configuration><toolBars>"
              "<toolBar id='main' align='top'><item module='Bars' command='Open' menuId='more'/>"
              "<separator space='8'/><item module='Bars' command='Save'/><item module='Bars' command='Zoom'/>"
              "<separator/><item module='Bars' command='Ratio'/></toolBar>"
              "<toolBar caption='Nothing'><item module='Bars' command='Zoom'/></toolBar>"
              "<toolBar caption='Time' align='bottomLeft'><item module='Bars' command='When'/></toolBar>"
              "</toolBars><toolBarCaptions><string id='main'>Main bar</string></toolBarCaptions>"
              "<popupMenus><popup id='more'><item module='Bars' command='Save'/></popup></popupMenus>"
              "</configuration>");
    tree.file("captions.xml", "<configuration/>");
    xml::LoadErrorInfo error;
    // Expectations rather than assertions, since googletest's fatal assertions can't be used in a
    // constructor.
    EXPECT_TRUE(menus.loadDocument(tree.path("menu.xml"), &error, false, false, u"configuration"));
    EXPECT_TRUE(captions.loadDocument(tree.path("captions.xml"), &error, false, false, u"configuration"));
    frame = new wxFrame(nullptr, wxID_ANY, "bars", wxPoint(30, 30), wxSize(600, 300));
    aui.SetManagedWindow(frame);
    EXPECT_TRUE(bars.load_toolbars(*frame, aui, mgr, menus, captions));
    // This only sets the pane positions; the manager moves the windows when Update runs.
    bars.LayoutBars(aui, frame->GetClientSize().x);
    aui.Update();
  }
  ~bar_world() {
    // The manager must let go of the frame before the frame is destroyed.
    aui.UnInit();
    frame->Destroy();
    // Runs the delayed deletion of the frame before the shared images are cleared.
    kv_gui::pump(20);
    command_images().clear();
  }
  // Needed only by tests that use the pointer or wait for update events; the others read the bars
  // without showing the frame.
  void show() {
    frame->Show();
    frame->Raise();
    EXPECT_TRUE(kv_gui::pump_until([&] { return frame->IsShownOnScreen(); }));
    kv_gui::pump(150);
  }
};

}  // namespace

// Names match exactly, case included, once outer blanks are removed: " bottomLeft " works, while
// "Bottom" and "bottomleft" fall back to top and not left-aligned, as do "left" and an empty text.
TEST(ToolBarGui, AlignValues) {
  const struct {
    const char16_t* align;
    bool bottom, left;
  } cases[] = {{u"top", false, false},       {u"topLeft", false, true},      {u"bottom", true, false},
               {u"bottomLeft", true, true},  {u" bottomLeft ", true, true},  {u"Bottom", false, false},
               {u"", false, false},          {u"left", false, false},        {u"bottomleft", false, false}};
  for (const auto& c : cases) {
    const toolbar_alignment a = parse_toolbar_align(c.align);
    EXPECT_EQ(a.bottom(), c.bottom) << to_utf8(CKeloString(c.align));
    EXPECT_EQ(a.leftAligned, c.left) << to_utf8(CKeloString(c.align));
    // The style follows the top or bottom side alone; left alignment is kept apart from it.
    EXPECT_EQ(a.style, c.bottom ? 0x8200u : 0x2800u);
  }
}

TEST(ToolBarGui, BarsCarryTheRegisteredIdsImagesAndControls) {
  bar_world w;
  ASSERT_EQ(w.bars.Bars().size(), 2u);  // the bar of image-less buttons is not made
  CKeloToolBar* main = w.bars.Bars()[0];
  EXPECT_EQ(main->GetLabel(), "Main bar");
  // Open, an 8-pixel gap, Save, a separator, the ratio control.
  ASSERT_EQ(main->GetToolCount(), 5u);
  // Zoom takes no slot, so the indexes run 0 Open, 1 gap, 2 Save, 3 separator, 4 Ratio.
  EXPECT_EQ(main->FindToolByIndex(0)->GetId(), tk(w.open));
  EXPECT_EQ(main->FindToolByIndex(1)->GetSpacerPixels(), 8);
  EXPECT_EQ(main->FindToolByIndex(2)->GetId(), tk(w.save));
  EXPECT_EQ(main->FindToolByIndex(3)->GetKind(), wxITEM_SEPARATOR);
  // A hosted control sits inside a host window, and the host is what the tool bar holds.
  EXPECT_EQ(main->FindToolByIndex(4)->GetWindow(), main->item_host(w.ratio));
  EXPECT_EQ(centre_of(main->GetToolBitmap(tk(w.open))), *wxRED);
  EXPECT_EQ(centre_of(main->GetToolBitmap(tk(w.save))), *wxBLUE);
  EXPECT_EQ(main->GetToolShortHelp(tk(w.open)), "Open");
  // No caption: the button has no text and the tip is the name; with one,
  // the tip is the caption and the text the name.
  EXPECT_EQ(main->GetToolLabel(tk(w.open)), "");
  EXPECT_EQ(main->GetToolLabel(tk(w.save)), "Save");
  EXPECT_EQ(main->GetToolShortHelp(tk(w.save)), "Save all");
  EXPECT_TRUE(main->GetToolDropDown(tk(w.open)));
  ASSERT_NE(main->drop_down(w.open), nullptr);
  // The menuId 'more' leads to the popup whose only entry is Save, so the drop-down starts with
  // that id.
  EXPECT_EQ(main->drop_down(w.open)->hMenu()->FindItemByPosition(0)->GetId(), tk(w.save));
  // The cast succeeds only if the class named in the command table was really created.
  auto* ratio = dynamic_cast<CKeloRatioCmdItem*>(main->custom_item(w.ratio));
  ASSERT_NE(ratio, nullptr);
  ASSERT_NE(ratio->Ctrl().GetWxWindow(), nullptr);
  EXPECT_EQ(ratio->Ctrl().GetWxWindow()->GetId(), tk(w.ratio));
  EXPECT_EQ(ratio->Ctrl().GetLabel(), u"Ratio");
  // The host is as wide as the control needs for its caption, so changing the caption text changes
  // this width.
  EXPECT_EQ(main->item_host(w.ratio)->GetSize().x, CKeloRatioCtrl::CalcWidth(u"Ratio"));

  CKeloToolBar* time = w.bars.Bars()[1];
  EXPECT_TRUE(time->alignment().bottom());
  EXPECT_TRUE(time->left_aligned());
  EXPECT_EQ(w.aui.GetPane(time).dock_direction, wxAUI_DOCK_BOTTOM);
  EXPECT_EQ(w.aui.GetPane(main).dock_direction, wxAUI_DOCK_TOP);
  EXPECT_NE(dynamic_cast<CKeloDateTimeCmdItem*>(time->custom_item(w.when)), nullptr);

  // Ratio is on one bar only, so the second call finds nothing more and gives null.
  CKeloCustomCmdItemEnumerator items(w.bars, w.ratio);
  EXPECT_EQ(items.GetNext(), ratio);
  EXPECT_EQ(items.GetNext(), nullptr);
}

TEST(ToolBarGui, ClickReachesTheFrameAndUpdatesSetTheStates) {
  bar_world w;
  int clicked = 0;
  CKeloCustomCmdItem* updatedItem = nullptr;
  bool disableRatio = false, checked = false;
  w.frame->Bind(wxEVT_TOOL, [&](wxCommandEvent& e) { clicked = e.GetId(); });
  w.frame->Bind(wxEVT_UPDATE_UI, [&](wxUpdateUIEvent& e) {
    // Has to come first and return: the Enable(true) at the end would otherwise switch an
    // inhibited command on again.
    if (apply_command_inhibition(w.mgr, e)) return;
    if (e.GetId() == tk(w.ratio)) {
      // The lookup may give null, so only a found item is kept and a later miss can't wipe it.
      if (CKeloCustomCmdItem* item = w.bars.GetCustomCmdItem(e)) updatedItem = item;
      e.Enable(!disableRatio);
      return;
    }
    // Runs on each update of Save, so its button goes from its own blue image to Open's red one.
    if (e.GetId() == tk(w.save)) w.bars.UpdateToolBarImage(e, w.open);
    if (e.GetId() == tk(w.open) || e.GetId() == tk(w.save)) e.Check(checked);
    // Handled and not inhibited: enabled (an unhandled update changes nothing).
    e.Enable(true);
  });
  w.show();
  CKeloToolBar* main = w.bars.Bars()[0];

  wxUIActionSimulator sim;
  const wxRect saveRect = main->GetToolRect(tk(w.save));
  // The tool's rectangle is relative to the bar, while the simulator needs screen coordinates;
  // half the width and height aims at the middle.
  sim.MouseMove(main->ClientToScreen(saveRect.GetPosition() + wxPoint(saveRect.width / 2, saveRect.height / 2)));
  kv_gui::pump(50);
  sim.MouseClick();
  EXPECT_TRUE(kv_gui::pump_until([&] { return clicked != 0; }, 2000));
  EXPECT_EQ(clicked, tk(w.save));

  // Save's button shows Open's image through its update handler.
  EXPECT_TRUE(kv_gui::pump_until([&] { return centre_of(main->GetToolBitmap(tk(w.save))) == *wxRED; }, 2000));
  EXPECT_EQ(main->shown_image(w.save), w.open);

  // Two separate ways of disabling are tried together: Open through the module's inhibited set,
  // Ratio through the handler's own Enable call.
  w.module.inhibited = {w.open};
  disableRatio = true;
  // Asks for the control's own enabled flag below, which ignores whether its parents are enabled.
  wxWindow* ratioWindow = dynamic_cast<CKeloRatioCmdItem*>(main->custom_item(w.ratio))->Ctrl().GetWxWindow();
  EXPECT_TRUE(kv_gui::pump_until(
      [&] { return !main->GetToolEnabled(tk(w.open)) && !ratioWindow->IsThisEnabled(); }, 2000));
  // Inhibiting Open must not spill over to Save on the same bar.
  EXPECT_TRUE(main->GetToolEnabled(tk(w.save)));
  EXPECT_EQ(updatedItem, main->custom_item(w.ratio));

  // Nothing is re-enabled by hand; the next updates have to bring both back.
  w.module.inhibited.clear();
  disableRatio = false;
  EXPECT_TRUE(kv_gui::pump_until(
      [&] { return main->GetToolEnabled(tk(w.open)) && ratioWindow->IsThisEnabled(); }, 2000));

  // The handlers' checks show on a plain button and on one with a drop-down
  // (the toolkit checks only check items, and those have no drop-down).
  auto shows_check = [&](unsigned command) {
    // Reads the state bit of the item directly, because that is where the check of a non-check
    // item shows.
    return (main->FindTool(tk(command))->GetState() & wxAUI_BUTTON_STATE_CHECKED) != 0;
  };
  EXPECT_FALSE(shows_check(w.open));
  EXPECT_FALSE(shows_check(w.save));
  checked = true;
  EXPECT_TRUE(kv_gui::pump_until([&] { return shows_check(w.open) && shows_check(w.save); }, 2000));
  // Showing a check must not cost Open its drop-down arrow.
  EXPECT_TRUE(main->GetToolDropDown(tk(w.open)));
  checked = false;
  EXPECT_TRUE(kv_gui::pump_until([&] { return !shows_check(w.open) && !shows_check(w.save); }, 2000));
}

// A button left lit (its leave dropped while the program was busy) goes
// dark once the bar is idle and the pointer is elsewhere; under the pointer
// it stays lit. Looked at after the bar's idle updates have come twice.
TEST(ToolBarGui, ALitButtonGoesDarkWhenThePointerIsElsewhere) {
  bar_world w;
  w.show();
  CKeloToolBar* main = w.bars.Bars()[0];
  // Points at the bar's own item, so no tools may be added or removed while the test runs.
  wxAuiToolBarItem* save = main->FindTool(tk(w.save));
  int updates = 0;
  w.frame->Bind(wxEVT_UPDATE_UI, [&](wxUpdateUIEvent& e) {
    if (e.GetId() == tk(w.save)) ++updates;
    // Only counts; skipping leaves the event to any other handler.
    e.Skip();
  });
  const wxRect saveRect = main->GetToolRect(tk(w.save));
  // The first point lies 40 pixels beyond the frame's bottom right corner, the second in the
  // middle of Save.
  const struct {
    const char* pointer;
    wxPoint at;  // on the screen
    bool lit;
  } rows[] = {{"elsewhere", w.frame->GetScreenRect().GetBottomRight() + wxPoint(40, 40), false},
              {"over the button", main->ClientToScreen(saveRect.GetPosition() + saveRect.GetSize() / 2), true}};
  wxUIActionSimulator sim;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.pointer);
    sim.MouseMove(row.at);
    // The move reaches the system with a delay, so wait until the pointer is really there. The
    // short pump after it lets enter and leave events pass before the lit state is set by hand.
    EXPECT_TRUE(kv_gui::pump_until([&] { return wxGetMousePosition() == row.at; }, 2000));
    kv_gui::pump(50);
    // Stands in for a missed leave event by setting the lit bit directly, whatever the pointer is
    // doing.
    save->SetState(save->GetState() | wxAUI_BUTTON_STATE_HOVER);
    main->Refresh();
    // Taken after the bit is set, so only later updates count: from 5, the wait ends at 7.
    const int before = updates;
    EXPECT_TRUE(kv_gui::pump_until([&] { return updates >= before + 2; }, 2000)) << "no idle updates";
    EXPECT_EQ((save->GetState() & wxAUI_BUTTON_STATE_HOVER) != 0, row.lit);
  }
}

TEST(ToolBarGui, LeftAlignedAndOverlongBarsStartNewRows) {
  bar_world w;
  CKeloToolBar* main = w.bars.Bars()[0];
  std::vector<CKeloCustomToolBarItem> items;
  items.emplace_back(w.mgr.FindCommandInfo(w.save), menu_tree{}, nullptr);
  // New bars are appended, so Second becomes index 2 and Third index 3, behind the main and time
  // bars.
  ASSERT_TRUE(w.bars.Create(*w.frame, w.aui, w.mgr, u"Second", items, parse_toolbar_align(u"top")));
  ASSERT_TRUE(w.bars.Create(*w.frame, w.aui, w.mgr, u"Third", items, parse_toolbar_align(u"topLeft")));
  // An empty item list is refused and adds no bar, so the count below stays at 4.
  EXPECT_FALSE(w.bars.Create(*w.frame, w.aui, w.mgr, u"None", {}, parse_toolbar_align(u"top")));
  ASSERT_EQ(w.bars.Bars().size(), 4u);
  auto row = [&](size_t i) { return w.aui.GetPane(w.bars.Bars()[i]).dock_row; };
  // Wide enough for the main bar and Second together, so only the left alignment of Third starts a
  // new row.
  w.bars.LayoutBars(w.aui, 2000);
  EXPECT_EQ(row(0), 0);
  EXPECT_EQ(row(2), 0);  // fits beside the first
  EXPECT_EQ(row(3), 1);  // left-aligned: a row of its own
  // Too narrow for two bars side by side.
  w.bars.LayoutBars(w.aui, main->GetBestSize().x + 1);
  EXPECT_EQ(row(0), 0);
  EXPECT_EQ(row(2), 1);
  EXPECT_EQ(row(3), 2);
  // Rows are counted separately for each side, so the bars at the top don't shift this one.
  EXPECT_EQ(w.aui.GetPane(w.bars.Bars()[1]).dock_row, 0);  // the bottom bar alone
}

}  // namespace toolbar_gui_test
