// A Shapefile layer in a tree control: the layer's item named after its
// file with one child per legend value, expanded; a style change with the
// tree set redraws the layer's item without disturbing the tree.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <memory>
#include <string>
#include <vector>

#define KELO_TEST_DATA_DIR KELO_GUI_TEST_DATA "/../../data"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/gis/shp/shp_shape.h"
#include "ui/gis/shp/tests/shp_test_util.h"
#include "ui/property/tree_ctrl.h"
#include "ui/property/tree_item.h"

namespace shp_tree_gui_test {

using namespace Kelo;
using namespace Kelo::SHP;

std::string text_of(CKeloTreeCtrl& tree, const CKeloTreeItem& item) {
  return to_utf8(CKeloString(tree.GetItemText(item.TreeItem()).c_str()));
}

std::vector<std::string> child_texts(CKeloTreeCtrl& tree, const CKeloTreeItem& item) {
  std::vector<std::string> out;
  for (CKeloTreeItem c = item.GetNextItem(kwin::TVGN_CHILD); c; c = c.GetNextItem(kwin::TVGN_NEXT))
    out.push_back(text_of(tree, c));
  return out;
}

class ShpTreeGui : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "shape tree", wxPoint(40, 40), wxSize(320, 260));
    panel = new wxPanel(frame);
    frame->Show();
    kv_gui::pump(20);
    parent.Attach(panel);
    tree = std::make_unique<CKeloTreeCtrl>();
    ASSERT_TRUE(tree->Create(kwin::WS_CHILD | kwin::WS_VISIBLE | kwin::TVS_HASBUTTONS | kwin::TVS_HASLINES,
                             {0, 0, 300, 200}, parent.GetSafeHwnd(), 4901));
  }
  void TearDown() override {
    tree->DestroyWindow();
    parent.Detach();
    frame->Destroy();
    kv_gui::pump(10);
  }

  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  kwin::CWnd parent;
  std::unique_ptr<CKeloTreeCtrl> tree;
  shp_test::temp_dir dir;
};

TEST_F(ShpTreeGui, LayerItemHoldsItsLegendValues) {
  const std::string base = dir.file("land use");
  shp_test::run("shpcreate '" + base + "' point && shpadd '" + base + "' 1 2 && shpadd '" + base +
                "' 3 4 && shpadd '" + base + "' 5 6");
  shp_test::run("dbfcreate '" + base + "' -s KIND 8 && dbfadd '" + base + "' forest && dbfadd '" + base +
                "' field && dbfadd '" + base + "' forest");
  shp_test::write_text(base + ".atr",
                       "[DefaultAttributes]\nparticularAttributeName=KIND\n"
                       "[KIND]\ncount=3\nvalue0=forest\npointColor0=0,128,0\nvalue1=field\nvalue2=forest\n");
  intrusive_ptr<Shape> layer(new Shape);
  ASSERT_TRUE(layer->load(dir.path("land use.shp"), nullptr));
  layer->init_legend();
  ASSERT_EQ(layer->legend_items().size(), 2u);

  CKeloTreeItem item = layer->refresh_tree(tree->RootParent());
  ASSERT_TRUE(item);
  EXPECT_EQ(text_of(*tree, item), "land use");
  EXPECT_EQ(item.GetRawItemPtr(), static_cast<CKeloPropertyItemImpl*>(layer.get()));
  // Legend values in the map's byte order, each item holding its legend.
  EXPECT_EQ(child_texts(*tree, item), (std::vector<std::string>{"field", "forest"}));
  CKeloTreeItem first = item.GetNextItem(kwin::TVGN_CHILD);
  EXPECT_EQ(first.GetRawItemPtr(), static_cast<CKeloPropertyItemImpl*>(layer->legend_items()[0].get()));
  EXPECT_TRUE(tree->GetItemState(item.TreeItem(), kwin::TVIS_EXPANDED) & kwin::TVIS_EXPANDED);

  // A style change with the tree set marks the layer changed and leaves the
  // tree as it was.
  layer->set_tree_ctrl(*tree);
  layer->set_point_color({1, 2, 3, 255});
  kv_gui::pump(10);
  EXPECT_TRUE(layer->attributes_changed());
  EXPECT_EQ(tree->GetCount(), 3u);
  EXPECT_EQ(tree->RootParent().FindItem(layer.get()).TreeItem(), item.TreeItem());

  // A layer without legend values is one item; one without a file name too.
  intrusive_ptr<Shape> plain(new Shape);
  CKeloTreeItem lone = plain->refresh_tree(tree->RootParent());
  ASSERT_TRUE(lone);
  EXPECT_TRUE(child_texts(*tree, lone).empty());
}

}  // namespace shp_tree_gui_test
