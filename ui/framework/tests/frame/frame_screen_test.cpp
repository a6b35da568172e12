// The main frame as a user first sees it, everything from XML: the menu bar
// and the tool bars of a menu configuration, dialog panes made from dialog
// templates (one rewritten from a module's resource texts) docked on two
// sides, the 3-D view window and the status bar. A screenshot of the frame
// is compared with a reviewed reference picture.
//
// The view is the drawing library's recording view here, which draws
// nothing; a test that shows terrain sets the fixture's view_factory to null
// (the OpenGL view) and gives the application its datasets before load().
#include <gtest/gtest.h>
#include <wx/aui/auibar.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "draw/fake/recording_glview.h"
#include "draw/gl_view_impl.h"
#include "frame_support.h"
#include "kernel/foundation/tests/sanitized_build.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "platform/ui/cmd_ui.h"
#include "platform/ui/dock_manager.h"
#include "platform/ui/tabbed_pane.h"
#include "platform/ui/window_ops.h"
#include "ui/base/menu_ids.h"
#include "ui/controls/kelo_pane_dialog.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/resource_fixture.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/menu_check_item.h"
#include "ui/framework/menu_frame.h"
#include "ui/framework/menu_handle.h"
#include "ui/framework/toolbar_images.h"
#include "ui/framework/toolbar_mgr.h"
#include "ui/framework/view_wnd.h"

namespace frame_screen_test {

using namespace frame_test;
using Kelo::CKeloFrameWnd;

constexpr unsigned kLayersPane = 4100, kDepthPane = 4101, kLogPane = 4102;
constexpr int kLayersLabel = 4110;

const Kelo::resource_id_name_pair pane_dialogs[] = {
    {kLayersPane, u"layersPane"}, {kDepthPane, u"depthPane"}, {kLogPane, u"logPane"}, {0, nullptr}};
const Kelo::resource_id_name_pair pane_controls[] = {{kLayersLabel, u"layersLabel"}, {0, nullptr}};
const Kelo::resource_initialize_data pane_data = {kv_test::test_strings, 1, 1, pane_dialogs, 4, pane_controls, 2};

int tk(unsigned command) { return Kelo::toolkit_id_of_command(command); }

// A dialog pane on the side (and group) its layout names.
class xml_pane : public Kelo::CKeloPaneDialog {
 public:
  xml_pane(Kelo::CKeloModule& m, Kelo::PaneLayoutInfo info) : CKeloPaneDialog(m, true), m_info(info) {}
  Kelo::PaneLayoutInfo LayoutInfo() override { return m_info; }

 private:
  Kelo::PaneLayoutInfo m_info;
};

// Makes its panes in its creation, as modules do, and asks for the tool
// bars afterwards, as the UI manager does.
class pane_module : public Kelo::CKeloModule {
 public:
  pane_module(Kelo::CKeloModuleMgr& mgr, const Kelo::resource_mgr* texts)
      : CKeloModule(u"framepanes", mgr), m_texts(texts) {}
  std::vector<std::unique_ptr<xml_pane>> panes;

  bool OnCreate() override {
    using namespace kwin;
    const DWORD bottom = (AFX_DEFAULT_PANE_STYLE & ~CBRS_ALIGN_ANY) | CBRS_ALIGN_BOTTOM;
    const struct {
      const wchar_t* title;
      unsigned id;
      Kelo::PaneLayoutInfo layout;
      DWORD style;
    } made[] = {{L"Layers", kLayersPane, 0, AFX_DEFAULT_PANE_STYLE},
                {L"Depth", kDepthPane, Kelo::PANE_LAYOUT_SECOND_GROUP, AFX_DEFAULT_PANE_STYLE},
                {L"Log", kLogPane, 2, bottom}};
    for (const auto& m : made) {
      panes.push_back(std::make_unique<xml_pane>(*this, m.layout));
      if (!panes.back()->Create(m_texts, m.title, m.id, true, m.style, 0, AFX_CBRS_REGULAR_TABS,
                                AFX_DEFAULT_DOCKING_PANE_STYLE))
        return false;
    }
    return true;
  }
  bool OnPostCreate(int pass) override {
    if (pass == 0 && frame()) frame()->load_toolbars();
    return true;
  }
  bool OnDestroy() override {
    panes.clear();
    return CKeloModule::OnDestroy();
  }

 private:
  const Kelo::resource_mgr* m_texts;
};

Kelo::glview_ptr recording_view(Kelo::handler_manager*) { return Kelo::glview_ptr(new Kelo::draw::recording_glview); }

// A 16-pixel tool image: a frame and a mark of the colour.
wxBitmap tool_image(const wxColour& colour, bool round) {
  wxImage image(16, 16);
  image.SetRGB(wxRect(0, 0, 16, 16), 240, 240, 240);
  for (int y = 2; y < 14; ++y)
    for (int x = 2; x < 14; ++x) {
      const int dx = 2 * x - 15, dy = 2 * y - 15;
      if (!round || dx * dx + dy * dy <= 144) image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
    }
  return wxBitmap(image);
}

std::string text_of(const wxString& s) { return std::string(s.utf8_str()); }

class FrameScreen : public testing::Test {
 protected:
  void SetUp() override {
    m_dir = std::make_unique<kelo_test::temp_tree>();
    texts = std::make_unique<kv_test::resource_texts>(
        "<resources><dialogs><dialog id='layersPane'>"
        "<control id='layersLabel' caption='Layers shown'/></dialog></dialogs></resources>",
        pane_data);
    ASSERT_TRUE(texts->loaded);
    modules.set_plugin_folder(KELO_FRAME_PLUGIN_DIR);
    modules.set_dde_folder(Kelo::from_utf8(m_dir->root()));
    probe = modules.load_module(u"frameprobe");
    ASSERT_NE(probe, nullptr);
    panes = new pane_module(modules, texts->mgr.get());
    modules.add_module(panes);
    modules.post_load_modules();
    Kelo::xml::LoadErrorInfo error;
    ASSERT_TRUE(Kelo::KeloApp().menuConfig().loadDocument(Kelo::pathname(Kelo::from_utf8(KELO_FRAME_TEST_DATA "/frame_menu.xml")),
                                                          &error, false, false, u"configuration"));
    Kelo::command_images().set(id(u"ProbeRun"), tool_image(wxColour(30, 140, 60), false));
    Kelo::command_images().set(id(u"ProbeChecked"), tool_image(wxColour(40, 80, 200), true));
    Kelo::command_images().set(id(u"ProbeInhibited"), tool_image(wxColour(200, 50, 40), false));
    Kelo::command_images().set(id(u"ProbePrompt"), tool_image(wxColour(220, 160, 20), true));
    Kelo::command_images().set(id(u"ProbeLock"), tool_image(wxColour(110, 60, 150), false));
    frame = std::make_unique<probe_frame>(modules);
  }
  void TearDown() override {
    frame.reset();
    pump(20);
    Kelo::KeloApp().menuConfig().closeDocument(true);
    Kelo::command_images().clear();
    texts.reset();
  }

  // Loads the frame with its own view window and shows it at a fixed size.
  bool load() {
    const Kelo::CKeloView::view_factory previous = Kelo::CKeloView::set_view_factory(view_factory);
    frame->SetInitialPaneSize(0, 170);
    frame->SetInitialPaneSize(2, 70);
    const bool loaded = frame->LoadFrame();
    Kelo::CKeloView::set_view_factory(previous);
    if (!loaded) return false;
    frame->SetWindowTitle(u"Frame");
    window()->SetSize(20, 20, 720, 520);
    window()->Show();
    pump_until([this] { return window()->IsShownOnScreen(); });
    pump(150);
    return true;
  }
  wxFrame* window() const { return frame->frame_window(); }
  // The frame drawn afresh and grabbed, against the reviewed picture.
  testing::AssertionResult shot_matches(const std::string& name, int levels, double share) {
    window()->Refresh();
    window()->Update();
    pump(200);
    const wxSize size = window()->GetSize();
    kwin::image_canvas shot(size.x, size.y);
    // No window manager: no decorations around the frame.
    const wxPoint origin = window()->GetScreenPosition();
    if (!kv_test::grab_screen(origin.x, origin.y, shot, scratch("grab.png")))
      return testing::AssertionFailure() << "no screenshot";
    return kv_test::matches_golden(shot, KELO_FRAME_TEST_DATA, name, levels, share);
  }
  // The popup menu opened at `at` (screen), grabbed once it shows and then
  // closed with Escape, against the reviewed picture.
  testing::AssertionResult open_menu_matches(const Kelo::CKeloMenu& menu, const wxPoint& at, const wxSize& size,
                                             const std::string& name) {
    kwin::image_canvas shot(size.x, size.y);
    bool grabbed = false;
    wxTimer grab;
    grab.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      grabbed = kv_test::grab_screen(at.x, at.y, shot, scratch("menu.png"));
      wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    grab.StartOnce(500);
    frame->ShowPopupMenu(menu, at.x, at.y);
    pump(50);
    if (!grabbed) return testing::AssertionFailure() << "no screenshot of the open menu";
    return kv_test::matches_golden(shot, KELO_FRAME_TEST_DATA, name, 8, 0.01);
  }
  unsigned id(const char16_t* name) const { return modules.FindCommandInfo(probe, name)->id; }
  wxAuiPaneInfo& pane_of(wxWindow* w) { return frame->DockManager()->GetPane(w); }
  std::string scratch(const std::string& name) const { return m_dir->at(name); }
  // What the plug-in saw, each call ended by ';'.
  bool recorded(const std::u16string& what) const {
    CKeloString text;
    probe->GetMessageString(0xFFFF, text);
    return std::u16string(text.GetString()).find(what + u";") != std::u16string::npos;
  }

  // Null: the drawing library's OpenGL view (it draws under Xvfb).
  Kelo::CKeloView::view_factory view_factory = &recording_view;
  std::unique_ptr<kv_test::resource_texts> texts;
  Kelo::CKeloModuleMgr modules;
  Kelo::CKeloModule* probe = nullptr;
  pane_module* panes = nullptr;
  std::unique_ptr<probe_frame> frame;

 private:
  std::unique_ptr<kelo_test::temp_tree> m_dir;
};

TEST_F(FrameScreen, MenuBarFromTheConfigurationCarriesTheRegisteredCommands) {
  ASSERT_TRUE(load());
  wxMenuBar* bar = window()->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(static_cast<wxMenuBar*>(frame->menu_bar()), bar);
  ASSERT_EQ(bar->GetMenuCount(), 2u);
  EXPECT_EQ(bar->GetMenuLabel(0), "&File");
  EXPECT_EQ(bar->GetMenuLabel(1), "View");
  wxMenu* file = bar->GetMenu(0);
  ASSERT_EQ(file->GetMenuItemCount(), 3u);
  EXPECT_EQ(file->FindItemByPosition(0)->GetId(), tk(id(u"ProbeRun")));
  EXPECT_TRUE(file->FindItemByPosition(0)->GetBitmap().IsOk());
  EXPECT_TRUE(file->FindItemByPosition(1)->IsSeparator());

  // A chosen item reaches the plug-in; the inhibited one is disabled.
  wxCommandEvent chosen(wxEVT_MENU, tk(id(u"ProbeRun")));
  chosen.SetEventObject(window());
  window()->ProcessWindowEvent(chosen);
  EXPECT_TRUE(recorded(u"run"));
  bar->UpdateMenus();
  EXPECT_FALSE(bar->IsEnabled(tk(id(u"ProbeInhibited"))));
  EXPECT_TRUE(bar->IsEnabled(tk(id(u"ProbeRun"))));

  // Loading again replaces the bar; a configuration without one keeps it.
  EXPECT_TRUE(frame->load_menubar(u"menuBar"));
  EXPECT_NE(window()->GetMenuBar(), nullptr);
  EXPECT_EQ(static_cast<wxMenuBar*>(frame->menu_bar()), window()->GetMenuBar());
  EXPECT_FALSE(frame->load_menubar(u"noSuchBar"));
  EXPECT_EQ(static_cast<wxMenuBar*>(frame->menu_bar()), window()->GetMenuBar());
  // Popup menus need a menu.
  EXPECT_FALSE(frame->ShowPopupMenu(Kelo::CKeloMenu(), 100, 100));
}

TEST_F(FrameScreen, ToolBarsAreLaidOutOnTheirSidesAndAnswerThroughTheFrame) {
  ASSERT_TRUE(load());
  const auto& bars = frame->toolbars().Bars();
  ASSERT_EQ(bars.size(), 2u);
  Kelo::CKeloToolBar* top = bars[0];
  Kelo::CKeloToolBar* bottom = bars[1];
  EXPECT_EQ(text_of(pane_of(top).caption), "Standard");
  EXPECT_EQ(pane_of(top).dock_direction, wxAUI_DOCK_TOP);
  EXPECT_EQ(pane_of(bottom).dock_direction, wxAUI_DOCK_BOTTOM);
  EXPECT_TRUE(bottom->left_aligned());
  EXPECT_NE(top->FindTool(tk(id(u"ProbeRun"))), nullptr);
  EXPECT_NE(top->drop_down(id(u"ProbeRun")), nullptr);
  EXPECT_TRUE(top->GetToolRect(tk(id(u"ProbeRun"))).GetWidth() > 0) << "shown";

  // The inhibited command's button is disabled at idle time.
  EXPECT_TRUE(pump_until([&] {
    wxTheApp->ProcessIdle();
    return !top->GetToolEnabled(tk(id(u"ProbeInhibited")));
  }));
  EXPECT_TRUE(top->GetToolEnabled(tk(id(u"ProbeRun"))));

  // In a state request of a button: another command's image; the hosted
  // control of the request.
  const unsigned checked = id(u"ProbeChecked"), run = id(u"ProbeRun"), ratio = id(u"ProbeRatio");
  wxUpdateUIEvent onTop(tk(checked));
  onTop.SetEventObject(top);
  kwin::CCmdUI request(onTop);
  EXPECT_TRUE(frame->update_toolbar_image(&request, run));
  EXPECT_EQ(top->shown_image(checked), run);
  kwin::CCmdUI byHand(checked, nullptr);
  EXPECT_FALSE(frame->update_toolbar_image(&byHand, run));
  EXPECT_FALSE(frame->update_toolbar_image(nullptr, run));

  wxWindow* host = bottom->item_host(ratio);
  ASSERT_NE(host, nullptr);
  wxUpdateUIEvent onHost(tk(ratio));
  onHost.SetEventObject(host);
  kwin::CCmdUI hosted(onHost);
  EXPECT_EQ(frame->GetCustomCmdItem(&hosted), bottom->custom_item(ratio));
  EXPECT_NE(frame->GetCustomCmdItem(&hosted), nullptr);
  EXPECT_EQ(frame->GetCustomCmdItem(&request), nullptr) << "a button";
  EXPECT_EQ(frame->GetCustomCmdItem(&byHand), nullptr);

  // A click on a button reaches the plug-in through the frame.
  wxCommandEvent click(wxEVT_TOOL, tk(run));
  click.SetEventObject(top);
  top->ProcessWindowEvent(click);
  EXPECT_TRUE(recorded(u"run"));
}

TEST_F(FrameScreen, FrameMakesTheViewWindowAndDocksTheXmlPanes) {
  ASSERT_TRUE(load());
  Kelo::CKeloView* view = frame->view_window();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetWxWindow()->GetParent(), window());
  EXPECT_EQ(view->GetWxWindow()->GetId(), CKeloFrameWnd::view_id);
  EXPECT_EQ(frame->active_view_object(), view->view3d());
  EXPECT_EQ(frame->handler_mgr(), &view->handler_mgr());
  ASSERT_NE(view->view3d(), nullptr);
  EXPECT_TRUE(view->view3d()->is_created());

  ASSERT_EQ(frame->GetPanes().size(), 3u);
  ASSERT_EQ(panes->panes.size(), 3u);
  // The template rewritten from the resource texts serves the first pane.
  EXPECT_EQ(kwin::GetWindowText(panes->panes[0]->GetDlgItem(kLayersLabel)), u"Layers shown");
  const wxRect client(window()->GetClientSize());
  const wxRect viewRect = view->GetWxWindow()->GetRect();
  for (const auto& p : panes->panes) {
    wxWindow* w = p->GetContainer()->GetWxWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->IsShownOnScreen());
  }
  const wxRect left = panes->panes[0]->GetContainer()->GetWxWindow()->GetRect();
  const wxRect log = panes->panes[2]->GetContainer()->GetWxWindow()->GetRect();
  EXPECT_LT(left.GetRight(), viewRect.GetLeft()) << "left of the view";
  EXPECT_GT(log.GetTop(), viewRect.GetBottom()) << "below the view";
  EXPECT_TRUE(client.Contains(left));
}

TEST_F(FrameScreen, ScreenshotMatchesTheReviewedPicture) {
  ASSERT_TRUE(load());
  pump_until([&] {
    wxTheApp->ProcessIdle();
    return !frame->toolbars().Bars().front()->GetToolEnabled(tk(id(u"ProbeInhibited")));
  });
  EXPECT_TRUE(shot_matches("frame_screen", 8, 0.01));
}

// The frame with the OpenGL view over a real DEM (Luxembourg's 30" grid):
// terrain fills the view window between the panes.
TEST_F(FrameScreen, ScreenshotWithTerrainMatchesTheReviewedPicture) {
  Kelo::world world;
  world.initialize();
  Kelo::KeloApp().DatasetMgr() =
      world.load_dataset(Kelo::pathname(Kelo::from_utf8(KELO_FRAME_DEM_DATA "/dataset.ini")), nullptr);
  ASSERT_TRUE(Kelo::KeloApp().DatasetMgr());
  view_factory = nullptr;
  const bool loaded = load();
  struct release_datasets {
    ~release_datasets() { Kelo::KeloApp().DatasetMgr() = Kelo::dataset_manager_ptr(); }
  } release;
  ASSERT_TRUE(loaded);
  Kelo::view3d* view = frame->active_view_object();
  ASSERT_NE(view, nullptr);
  Kelo::lookat_parameter3d look;
  constexpr double deg = 3.14159265358979323846 / 180;
  look.target = Kelo::latlonalt(49.75 * deg, 6.1 * deg, 300);
  look.tilt.value = 35 * deg;
  look.heading.value = 15 * deg;
  look.range = 110000;
  ASSERT_TRUE(view->move_lookat(look, false, true, -2));
  view->set_z_scale(4, -2);
  // Until a frame drew terrain and the view asks for no more (the tiles
  // have come and been drawn): a slow build takes longer, not another picture.
  auto* gl = dynamic_cast<Kelo::draw::glview_impl*>(view);
  ASSERT_NE(gl, nullptr);
  EXPECT_TRUE(pump_until(
      [&] {
        wxTheApp->ProcessIdle();
        return gl->last_stats().tiles > 0 && gl->settled();
      },
      20000 * kelo_test::k_sanitizer_slowdown));
  EXPECT_TRUE(shot_matches("frame_terrain", 12, 0.02));
}

// An open menu with check items with and without pictures and plain picture
// items. A picture item shows its check in its picture, framed when checked
// and plain when not, with no empty box beside it; an item without one is
// the toolkit's check item. Turning the toggle over swaps both checks.
TEST_F(FrameScreen, OpenMenuShowsChecksInPicturesAndBeforeBareItems) {
  Kelo::command_images().set(id(u"ProbeToggle"), tool_image(wxColour(20, 150, 150), false));
  ASSERT_TRUE(load());
  Kelo::CKeloApp& app = Kelo::KeloApp();
  const Kelo::CKeloMenu menu =
      Kelo::load_popup_menu(modules, probe, nullptr, app.menuConfig(), app.globalRes(), u"checks");
  ASSERT_TRUE(menu);
  const wxPoint at = window()->GetScreenPosition() + wxPoint(260, 140);
  const wxSize size(220, 200);
  EXPECT_TRUE(open_menu_matches(menu, at, size, "menu_checks"));

  wxMenu* m = menu.hMenu();
  ASSERT_EQ(m->GetMenuItemCount(), 6u);
  struct {
    size_t pos;
    bool picture, checkable, checked;
  } const before[] = {{0, true, true, true}, {1, true, true, false}, {2, true, false, false},
                      {4, false, true, true}, {5, true, false, false}};
  for (const auto& c : before) {
    wxMenuItem* item = m->FindItemByPosition(c.pos);
    auto* pictured = dynamic_cast<Kelo::picture_check_item*>(item);
    SCOPED_TRACE(c.pos);
    EXPECT_TRUE(item->GetBitmap().IsOk() == c.picture);
    EXPECT_EQ(pictured != nullptr || item->IsCheckable(), c.checkable);
    if (pictured) {
      EXPECT_EQ(pictured->check_shown(), c.checked);
    } else if (item->IsCheckable()) {
      EXPECT_EQ(item->IsChecked(), c.checked);
    }
  }

  // Turned over: the toggle's picture is framed and the bare item is clear.
  wxCommandEvent toggle(wxEVT_MENU, tk(id(u"ProbeToggle")));
  toggle.SetEventObject(window());
  window()->ProcessWindowEvent(toggle);
  EXPECT_TRUE(open_menu_matches(menu, at, size, "menu_checks_toggled"));
  EXPECT_TRUE(dynamic_cast<Kelo::picture_check_item*>(m->FindItemByPosition(1))->check_shown());
  EXPECT_TRUE(dynamic_cast<Kelo::picture_check_item*>(m->FindItemByPosition(0))->check_shown());
  EXPECT_FALSE(m->FindItemByPosition(4)->IsChecked());
}

}  // namespace frame_screen_test
