// The tree pane: its tree made with the pane (style, id, no client edge,
// the UI font), filling the pane, the image lists and folder images handed
// on, activation told to the pane's window as code 1001, and the pane that
// owns a tree of its own class which is its own handler.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <vector>

#include "platform/ui/window_class.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"
#include "ui/property/tree_pane.h"

namespace tree_pane_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

// A tree that is its own model: every item checked.
class checked_tree : public CKeloTreeCtrl {
 public:
  using CKeloTreeCtrl::CKeloTreeCtrl;
  int GetTreeItemState(const CKeloTreeItem&) override { return 2; }
};

class recording_pane : public CKeloTreePaneT<checked_tree> {
 public:
  using CKeloTreePaneT::CKeloTreePaneT;
  std::vector<NMHDR> notices;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_NOTIFY) notices.push_back(*reinterpret_cast<const NMHDR*>(lParam));
    return CKeloTreePaneT::WindowProc(msg, wParam, lParam);
  }
};

}  // namespace

TEST(TreePaneGui, TreeFillsThePaneAndActivationIsTold) {
  wxFrame* window = new wxFrame(nullptr, wxID_ANY, "Tree pane", wxPoint(20, 20), wxSize(640, 480));
  CKeloFrameWnd frame;
  CKeloModuleMgr modules{&frame};
  CKeloModule module{modules};
  frame.Attach(window);
  frame.EnableDocking();
  window->Show();
  // The lists outlive the pane, as a host's do.
  CImageList normal, state;
  normal.Create(16, 16);
  state.Create(16, 16);
  {
    recording_pane pane(module);
    EXPECT_FALSE(pane);
    ASSERT_TRUE(pane.Create(u"Project", RECT{0, 0, 220, 300}, 4711));
    ASSERT_TRUE(pane);
    kv_gui::pump(50);
    CKeloTreeCtrl& tree = pane.TreeCtrl();
    EXPECT_EQ(tree.GetDlgCtrlID(), 4711);
    EXPECT_EQ(tree.GetStyle() & 0xFFFF, 0x0127u) << "buttons, lines, lines at root, selection shown, check boxes";
    EXPECT_FALSE(tree.GetExStyle() & WS_EX_CLIENTEDGE);
    EXPECT_EQ(tree.GetExtendedStyle(), TVS_EX_DOUBLEBUFFER);
    EXPECT_EQ(tree.GetClientRect().width() > 0, true);
    const RECT client = pane.GetClientRect();
    const RECT w = tree.GetWindowRect();
    EXPECT_EQ(w.width(), client.width());
    EXPECT_EQ(w.height(), client.height());

    pane.SetImageList(&normal, &state, 3, 2);
    EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL), &normal);
    EXPECT_EQ(tree.GetImageList(TVSIL_STATE), &state);
    EXPECT_EQ(tree.OpenFolderIndex(), 3);
    EXPECT_EQ(tree.CloseFolderIndex(), 2);
    pane.SetImageList(nullptr, nullptr, 5, 4);
    EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL), &normal) << "a null list leaves it";
    EXPECT_EQ(tree.CloseFolderIndex(), 4);

    // The member tree is its own handler.
    const CKeloTreeItem item = tree.RootParent().InsertItem(u"Rivers", static_cast<const CKeloPropertyItemImpl*>(nullptr));
    EXPECT_TRUE(tree.UpdateState(item));
    EXPECT_EQ(item.GetState(), 1);

    pane.OnPaneActivate();
    ASSERT_EQ(pane.notices.size(), 1u);
    EXPECT_EQ(pane.notices[0].code, KELO_TREE_PANE_ACTIVATE);
    EXPECT_EQ(pane.notices[0].idFrom, 4711u);
    EXPECT_EQ(pane.notices[0].hwndFrom, tree.GetSafeHwnd());
  }
  window->Destroy();
  kv_gui::pump(10);
}

}  // namespace tree_pane_gui_test
