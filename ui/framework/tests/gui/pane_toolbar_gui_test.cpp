// A tool bar inside a dialog pane: its commands reach the dialog and not
// the frame, its buttons follow the dialog's update handlers, and its gaps
// show the dialog's background.
#include <gtest/gtest.h>
#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <vector>

#include "platform/ui/window.h"
#include "ui/base/menu_ids.h"
#include "ui/controls/kelo_pane_dialog.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/pane_toolbar.h"
#include "ui/framework/toolbar_item.h"

namespace pane_toolbar_gui_test {

using namespace kwin;

namespace {

constexpr int kRun = 44001, kStop = 44002;

class tool_dialog : public Kelo::CKeloPaneDialog {
 public:
  explicit tool_dialog(Kelo::CKeloModule& m) : CKeloPaneDialog(m, true) {}
  std::vector<unsigned> commands;
  LRESULT DialogProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_COMMAND) commands.push_back(static_cast<unsigned>(wParam & 0xFFFF));
    return CKeloPaneDialog::DialogProc(msg, wParam, lParam);
  }
};

}  // namespace

TEST(PaneToolBarGui, CommandsAndUpdatesStopAtTheDialog) {
  wxFrame* window = new wxFrame(nullptr, wxID_ANY, "Pane tool bar", wxPoint(40, 40), wxSize(640, 480));
  {
    Kelo::CKeloFrameWnd frame;
    frame.Attach(window);
    frame.EnableDocking();
    Kelo::CKeloModuleMgr modules{&frame};
    Kelo::CKeloModule module{modules};
    window->Show();
    int frameCommands = 0, frameUpdates = 0;
    window->Bind(wxEVT_TOOL, [&](wxCommandEvent&) { ++frameCommands; });
    window->Bind(
        wxEVT_UPDATE_UI,
        [&](wxUpdateUIEvent& e) {
          ++frameUpdates;
          e.Enable(true);
        },
        kRun, kStop);

    tool_dialog dialog(module);
    ASSERT_EQ(dialog.Create(L"Tools", 160u, true, AFX_DEFAULT_PANE_STYLE, 0, AFX_CBRS_REGULAR_TABS,
                            AFX_DEFAULT_DOCKING_PANE_STYLE),
              1);
    wxWindow* dlg = dialog.GetWxWindow();
    dlg->SetBackgroundColour(wxColour(40, 140, 90));
    auto* bar = new Kelo::CKeloPaneToolBar(dlg, modules);
    const wxBitmap icon = wxArtProvider::GetBitmap(wxART_EXECUTABLE_FILE, wxART_TOOLBAR, wxSize(16, 16));
    bar->AddTool(kRun, "Run", icon);
    bar->AddSeparator();
    bar->AddTool(kStop, "Stop", icon);
    bar->Realize();
    bar->SetSize(0, 0, 200, bar->GetBestSize().y);
    EXPECT_FALSE(bar->AllowShowOnList());
    EXPECT_EQ(bar->CommandTarget(), dlg);

    // The dialog's update handler disables Stop; the frame is not asked.
    dlg->Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(e.GetId() != kStop); }, kRun, kStop);
    ASSERT_TRUE(kv_gui::pump_until([&] { return !bar->GetToolEnabled(kStop); }));
    EXPECT_TRUE(bar->GetToolEnabled(kRun));
    EXPECT_EQ(frameUpdates, 0);

    // A click reaches the dialog as a command, and only the dialog.
    wxCommandEvent click(wxEVT_TOOL, kRun);
    click.SetEventObject(bar);
    bar->ProcessWindowEvent(click);
    EXPECT_EQ(dialog.commands, (std::vector<unsigned>{kRun}));
    EXPECT_EQ(frameCommands, 0);

    // A registered command's button carries the toolkit's id; the dialog
    // hears the command's own.
    Kelo::KeloCommandInfo step;
    step.id = 40123;
    step.name = u"Step";
    bar->AddItems({Kelo::CKeloCustomToolBarItem(&step, {}, nullptr)});
    const int stepTool = Kelo::toolkit_id_of_command(step.id);
    ASSERT_NE(bar->FindTool(stepTool), nullptr);
    wxCommandEvent stepClick(wxEVT_TOOL, stepTool);
    stepClick.SetEventObject(bar);
    bar->ProcessWindowEvent(stepClick);
    EXPECT_EQ(dialog.commands, (std::vector<unsigned>{kRun, step.id}));
    EXPECT_EQ(frameCommands, 0);

    // The bar's background, as its painting draws it, is the dialog's colour.
    const wxSize size = bar->GetClientSize();
    wxBitmap shot(size.x, size.y);
    {
      wxMemoryDC mem(shot);
      mem.SetBackground(*wxWHITE_BRUSH);
      mem.Clear();
      bar->GetArtProvider()->DrawPlainBackground(mem, bar, wxRect(size));
      bar->GetArtProvider()->DrawBackground(mem, bar, wxRect(0, 0, size.x / 2, size.y));
    }
    const wxImage image = shot.ConvertToImage();
    for (const int x : {1, size.x / 4, size.x - 2}) {
      const int y = size.y / 2;
      EXPECT_EQ(wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)), wxColour(40, 140, 90))
          << x;
    }
  }
  window->Destroy();
  kv_gui::pump(10);
}

}  // namespace pane_toolbar_gui_test
