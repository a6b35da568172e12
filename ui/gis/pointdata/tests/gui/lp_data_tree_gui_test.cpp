// A point data item in a tree control: one item named after the data file
// without its suffix, holding the item.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <memory>
#include <string>

#include "ui/controls/tests/gui/gui_support.h"
#include "ui/gis/pointdata/lp_data.h"
#include "ui/gis/shp/tests/shp_test_util.h"
#include "ui/property/tree_ctrl.h"
#include "ui/property/tree_item.h"

namespace lp_data_tree_gui_test {

using namespace Kelo;

// Settings are saved before the load, so the point file is read without an import dialog and the
// test depends on the tree alone.
TEST(LPDataTreeGui, OneItemNamedAfterItsFile) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "point tree", wxPoint(40, 40), wxSize(320, 260));
  wxPanel* panel = new wxPanel(frame);
  frame->Show();
  kv_gui::pump(20);
  kwin::CWnd parent;
  // The wrapper borrows the panel, which belongs to the frame; it is detached below before the
  // frame is destroyed.
  parent.Attach(panel);
  auto tree = std::make_unique<CKeloTreeCtrl>();
  ASSERT_TRUE(tree->Create(kwin::WS_CHILD | kwin::WS_VISIBLE, {0, 0, 300, 200}, parent.GetSafeHwnd(), 4902));
  shp_test::temp_dir dir;

  // The name has two dots to show that just the last suffix is dropped from the item's text.
  shp_test::write_text(dir.file("survey.2024.txt"), "35.5,139.5,127\n");
  LPData::Conf conf;
  conf.cs = CoordinateSystem(cs_geog_grs, 0);
  conf.indices[0] = 0;
  conf.indices[1] = 1;
  conf.indices[2] = 2;
  LPData::save_defs(dir.path("survey.2024.def"), conf);
  intrusive_ptr<LPData> points(new LPData);
  LPData::CLoadState state;
  ASSERT_TRUE(points->load(dir.path("survey.2024.txt"), state, nullptr)) << to_utf8(points->get_error_message());
  CKeloTreeItem item = points->refresh_tree(tree->RootParent());
  ASSERT_TRUE(item);
  EXPECT_EQ(to_utf8(CKeloString(tree->GetItemText(item.TreeItem()).c_str())), "survey.2024");
  // The tree item must hold this very object, compared through its base class pointer.
  EXPECT_EQ(item.GetRawItemPtr(), static_cast<CKeloPropertyItemImpl*>(points.get()));
  EXPECT_FALSE(item.ItemHasChildren());
  // Taken down from the inside out: tree window, wrapper, then frame.
  tree->DestroyWindow();
  parent.Detach();
  frame->Destroy();
  // Lets pending events run, so that the frame's deferred deletion can take place within this
  // test.
  kv_gui::pump(10);
}

}  // namespace lp_data_tree_gui_test
