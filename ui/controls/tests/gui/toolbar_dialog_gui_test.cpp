// The tool-bar dialog lists the frame's titled panes and tool bars with
// their visibility; OK shows or hides what changed, Cancel nothing.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "platform/ui/dock_manager.h"
#include "ui/controls/kelo_pane.h"
#include "ui/controls/tests/gui/gui_hosts.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/toolbar_dialog.h"

namespace toolbar_dialog_gui_test {

using namespace kwin;

namespace {

// Runs the tool-bar dialog modally over a frame with four panes and one tool bar, then compares
// the list it shows and the visibility it leaves behind. This pane class only lets a test choose
// whether the pane is offered to the dialog. The run helper queues the user's actions and the
// closing button before DoModal blocks, so the checks on panes and bar come after it has returned.
class titled_pane : public Kelo::CKeloDockablePane {
 public:
  titled_pane(Kelo::CKeloModule& m, bool listed = true) : CKeloDockablePane(m), m_listed(listed) {}
  bool ShowInToolBarDialog() const override { return m_listed; }

 private:
  bool m_listed;
};

struct docking_frame : kv_gui::docking_frame {
  docking_frame() : kv_gui::docking_frame("Bars", wxPoint(20, 20), wxSize(640, 480)) {}
};

// Runs the dialog; `act` works on it once it shows, then presses `button`.
std::intptr_t run(Kelo::CKeloToolBarDialog& dlg, const std::function<void()>& act, int button) {
  // The queued call is run by the event loop inside DoModal. Capturing dlg by reference is sound
  // because run does not return before the dialog ends, and without the button message it would
  // not end.
  wxTheApp->CallAfter([&dlg, act, button] {
    act();
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(button), BN_CLICKED), 0);
  });
  return dlg.DoModal();
}

}  // namespace

TEST(ToolBarDialogGui, ListsPanesAndBarsAndAppliesTheChecks) {
  docking_frame f;
  titled_pane layers(f.module), untitled(f.module), hidden_from_list(f.module, false), legend(f.module);
  ASSERT_TRUE(layers.Create(u"Layers", RECT{0, 0, 150, 200}));
  ASSERT_TRUE(untitled.Create(u"", RECT{0, 0, 150, 200}));
  ASSERT_TRUE(hidden_from_list.Create(u"Secret", RECT{0, 0, 150, 200}));
  ASSERT_TRUE(legend.Create(u"Legend", RECT{0, 0, 150, 200}));
  // One listed pane starts hidden, so the list has an unchecked row and OK has something to show.
  legend.ShowPane(false, false, false);
  CBasePane bar;
  ASSERT_TRUE(bar.AddToDock(new wxPanel(f.window, wxID_ANY, wxDefaultPosition, wxSize(200, 24)), u"Standard", true));
  bar.SetWindowText(u"Standard");
  f.frame.AddToolBar(&bar);

  {
    Kelo::CKeloToolBarDialog dlg(f.modules, f.window);
    std::vector<std::u16string> texts;
    std::vector<bool> checks;
    const auto result = run(
        dlg,
        [&] {
          CListCtrl& list = dlg.List();
          for (int i = 0; i < list.GetItemCount(); ++i) {
            texts.push_back(list.GetItemText(i));
            checks.push_back(list.GetCheck(i));
          }
          // Uncheck Layers with a click on its box.
          RECT box;
          // A failed ASSERT leaves only this lambda; run still presses the button, so the test
          // cannot hang in the dialog.
          ASSERT_TRUE(list.GetCheckBoxRect(0, box));
          wxMouseEvent click(wxEVT_LEFT_DOWN);
          click.SetPosition(wxPoint(box.left + 3, box.top + 3));
          list.GetWxWindow()->ProcessWindowEvent(click);
          EXPECT_FALSE(list.GetCheck(0));
          list.SetCheck(1, true);  // Legend
        },
        IDCANCEL);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Layers", u"Legend", u"Standard"}))
        << "untitled and unlisted panes are missing; tool bars follow the panes";
    EXPECT_EQ(checks, (std::vector<bool>{true, false, true}));
  }
  EXPECT_TRUE(layers.IsVisible()) << "Cancel changes nothing";
  EXPECT_FALSE(legend.IsVisible());

  // A second dialog is built after the first is gone, so its checks start from the unchanged
  // visibility.
  Kelo::CKeloToolBarDialog dlg(f.modules, f.window);
  const auto result = run(
      dlg,
      [&] {
        // The rows follow the order checked above: 0 is Layers, 1 is Legend and 2 is Standard.
        dlg.List().SetCheck(0, false);
        dlg.List().SetCheck(1, true);
        dlg.List().SetCheck(2, false);
      },
      IDOK);
  EXPECT_EQ(result, IDOK);
  EXPECT_FALSE(layers.IsVisible());
  EXPECT_TRUE(legend.IsVisible());
  EXPECT_FALSE(bar.IsVisible());
  // The bar is destroyed before the frame, which was given its address and must drop it first.
  f.frame.RemoveToolBar(&bar);
}

}  // namespace toolbar_dialog_gui_test
