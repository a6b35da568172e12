// The tree of drawable items: check boxes and radio buttons bound to the
// items' visibility, icons brought into line with the items as they are
// painted, and a glyph in the item's colour for items without an icon; a
// Shapefile layer's legend values as the tree draws them.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Defined ahead of the project headers, so that code in them which uses the macro finds it. The
// path joins on by literal concatenation, so KELO_GUI_TEST_DATA has to be a string literal.
#define KELO_TEST_DATA_DIR KELO_GUI_TEST_DATA "/../../data"
#define SHAPE_TREE_GOLDEN KELO_GUI_TEST_DATA "/../../../../gis/shp/tests/gui/golden"
#include "platform/ui/canvas.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tree_check_images.h"
#include "ui/graph/shape_item_tree_ctrl.h"
#include "ui/gis/shp/shp_shape.h"
#include "ui/gis/shp/tests/shp_test_util.h"

namespace shape_item_tree_gui_test {

using namespace Kelo;
using namespace Kelo::SHP;

// A shape item whose answers the test sets.
class fake_shape : public CKeloShapeItemImpl {
 public:
  explicit fake_shape(const char16_t* name) { Rename(name); }
  const char16_t* TagName() const override { return u"fake"; }
  // The question is recorded before the answer is decided, so asked_open grows even for an item
  // that gives no icon. A non-negative icon is looked up in the record: with the fixture's record,
  // entry 3 yields image 1. A negative one is passed on as it is.
  bool IconImageIndex(bool open, const IconIndices& icons, int& index) const override {
    asked_open.push_back(open);
    if (!answers_icon) return false;
    index = icon < 0 ? icon : icons.index[icon];
    return true;
  }
  // Without a glyph both outputs stay untouched, so a caller may read them only after a true
  // result.
  bool GeometryTypeAndColor(GeometryType& t, uint32_t& c) const override {
    if (!has_glyph) return false;
    t = type;
    c = color;
    return true;
  }
  bool IsVisible() const override { return visible; }
  bool IsRadio() const override { return radio; }
  // A refusal is silent, so a caller learns the outcome only by reading IsVisible() again.
  void UpdateVisible(bool v) override {
    if (!refuses) visible = v;
  }

  bool answers_icon = true;
  int icon = 0;  // an entry of the icon record, or a negative index
  bool has_glyph = false;
  GeometryType type = geometry_polygon;
  uint32_t color = 0x0000FF;
  bool visible = true;
  bool radio = false;
  bool refuses = false;
  // Mutable because IconImageIndex is const. It holds one entry per question, newest last, which
  // is why the tests look at back().
  mutable std::vector<bool> asked_open;
};

// A property item that is not a shape item, for the cases where the tree has no visibility to ask
// about.
class plain_item : public CKeloPropertyItemImpl {
 public:
  explicit plain_item(const char16_t* name) { Rename(name); }
  const char16_t* TagName() const override { return u"plain"; }
};

// Four 16 x 16 icons in plain colours.
void make_icons(kwin::CImageList& list) {
  list.Create(16, 16);
  // The icons are added in this order, so they become images 0 to 3, the numbers the fixture's
  // icon record refers to.
  for (std::uint32_t colour : {0xFFE0B040u, 0xFFF0D070u, 0xFF3070C0u, 0xFF808080u}) {
    // 256 is 16 x 16 pixels, row by row. All start as zero, and the loops fill columns 2 to 13 of
    // rows 3 to 13, leaving a border.
    std::vector<std::uint32_t> px(256, 0);
    for (int y = 3; y < 14; ++y)
      for (int x = 2; x < 14; ++x) px[std::size_t(y * 16 + x)] = colour;
    list.Add(kwin::CreateIconFromPixels(16, 16, px.data()));
  }
}

// The window's client area as the X server shows it.
bool grab(kwin::CWnd& w, kwin::image_canvas& out, const std::string& scratch) {
  // The grab works in screen coordinates, so the client area's corner is converted first.
  const wxPoint origin = w.GetWxWindow()->ClientToScreen(wxPoint(0, 0));
  return kv_test::grab_screen(origin.x, origin.y, out, scratch);
}

class ShapeItemTreeGui : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "shape items", wxPoint(40, 40), wxSize(320, 260));
    panel = new wxPanel(frame);
    frame->Show();
    kv_gui::pump(20);
    parent.Attach(panel);
    MakeTreeCheckImages(states);
    make_icons(normal);
    // Each position is an icon entry and each value an image in the normal list: entry 1 gives
    // image 1, entry 2 gives image 0. Values must stay within the four images that make_icons
    // adds.
    icons = IconIndices{{0, 1, 0, 1, 3, 2, 2, 2, 2, 2}};
    tree = std::make_unique<CKeloShapeItemTreeCtrl>();
    // The tree is its own item handler, so the state calls in the tests exercise the control's own
    // answers.
    tree->SetItemHandler(tree.get());
    tree->SetIconIndices(&icons);
    ASSERT_TRUE(tree->Create(kwin::WS_CHILD | kwin::WS_VISIBLE | kwin::WS_BORDER | kwin::TVS_HASBUTTONS |
                                 kwin::TVS_HASLINES | kwin::TVS_LINESATROOT | kwin::TVS_CHECKBOXES,
                             {0, 0, 300, 240}, parent.GetSafeHwnd(), 4401));
    tree->SetImageList(&states, kwin::TVSIL_STATE);
    tree->SetImageList(&normal, kwin::TVSIL_NORMAL);
  }
  // The tree's window goes first and the wrapper lets go of the panel before the frame takes the
  // panel down with it. wxWidgets delays deleting a top-level window, so the events are pumped
  // afterwards.
  void TearDown() override {
    tree->DestroyWindow();
    parent.Detach();
    frame->Destroy();
    kv_gui::pump(10);
  }
  // Icons are brought into line only during painting, so a test must call this before it looks at
  // images or at asked_open. Update() paints at once what Refresh() has marked.
  void repaint() {
    tree->GetWxWindow()->Refresh();
    tree->GetWxWindow()->Update();
    kv_gui::pump(60);
  }
  int image_of(const CKeloTreeItem& item) const {
    int image = 0, selected = 0;
    tree->GetItemImage(item.TreeItem(), image, selected);
    return image;
  }

  // Both belong to wxWidgets: the panel is the frame's child, and Destroy() on the frame ends
  // both.
  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  kwin::CWnd parent;
  kwin::CImageList states, normal;
  IconIndices icons{};
  // Declared last and so destroyed first, while the image lists and icon record it was given by
  // address still exist.
  std::unique_ptr<CKeloShapeItemTreeCtrl> tree;
};

TEST_F(ShapeItemTreeGui, ChecksFollowVisibility) {
  intrusive_ptr<fake_shape> shown(new fake_shape(u"shown")), hidden(new fake_shape(u"hidden")),
      radio_on(new fake_shape(u"radio on")), radio_off(new fake_shape(u"radio off")), stubborn(new fake_shape(u"stubborn"));
  intrusive_ptr<plain_item> plain(new plain_item(u"plain"));
  hidden->visible = false;
  radio_on->radio = radio_off->radio = true;
  radio_off->visible = false;
  const CKeloTreeItem root = tree->RootParent();
  // Expected states: 2 and 1 for a shown and a hidden check box, 6 and 5 for a radio button on and
  // off, 0 for an item without visibility and for the root.
  struct row {
    CKeloTreeItem item;
    int state;
  } rows[] = {{root.InsertItem(shown), 2},    {root.InsertItem(hidden), 1}, {root.InsertItem(radio_on), 6},
              {root.InsertItem(radio_off), 5}, {root.InsertItem(plain), 0}, {tree->RootParent(), 0}};
  for (const row& r : rows) EXPECT_EQ(tree->GetTreeItemState(r.item), r.state);
  EXPECT_EQ(tree->PreventPropagationMode(rows[0].item), 0);

  // Setting asks the item to change and answers what it shows now.
  EXPECT_FALSE(tree->SetTreeItemState(rows[0].item, true, false));
  EXPECT_FALSE(shown->visible);
  const CKeloTreeItem refusing = root.InsertItem(stubborn);
  stubborn->refuses = true;
  // The first flag is the state before, the second the one asked for. The item ignores the request
  // to hide, so the answer is still true.
  EXPECT_TRUE(tree->SetTreeItemState(refusing, true, false));
  EXPECT_TRUE(tree->SetTreeItemState(rows[4].item, true, false)) << "not a shape item: as it was";
  // The old state comes back whichever way it is asked: true for true to false above, false for
  // false to true here.
  EXPECT_FALSE(tree->SetTreeItemState(rows[4].item, false, true));

  // The check images written follow: shown is now unchecked, the radio
  // items keep their circles.
  for (const CKeloTreeItem& i : {rows[0].item, rows[2].item, rows[3].item}) tree->UpdateState(i);
  EXPECT_EQ(rows[0].item.GetState(), 0);
  // The state image's index sits in bits 12 to 15, hence the shift. The radio items' images are 5
  // and 4, one below the 6 and 5 that GetTreeItemState gives.
  EXPECT_EQ(tree->GetItemState(rows[2].item.TreeItem(), kwin::TVIS_STATEIMAGEMASK) >> 12, 5u);
  EXPECT_EQ(tree->GetItemState(rows[3].item.TreeItem(), kwin::TVIS_STATEIMAGEMASK) >> 12, 4u);
}

TEST_F(ShapeItemTreeGui, IconsFollowTheItemsAsPainted) {
  intrusive_ptr<fake_shape> folder(new fake_shape(u"folder")), child(new fake_shape(u"child")),
      lone(new fake_shape(u"lone")), silent(new fake_shape(u"silent")), no_glyph(new fake_shape(u"no glyph"));
  folder->icon = 2;  // the closed folder when not open, see below
  child->icon = 3;
  lone->icon = 1;
  silent->answers_icon = false;
  no_glyph->icon = -1;
  const CKeloTreeItem root = tree->RootParent();
  // Every item starts with image 0, so another number later must have come from painting.
  const CKeloTreeItem f = root.InsertItem(folder, 0, 0), c = f.InsertItem(child, 0, 0), l = root.InsertItem(lone, 0, 0),
                      s = root.InsertItem(silent, 0, 0), n = root.InsertItem(no_glyph, 0, 0);
  repaint();
  // Collapsed with a child, and without children: asked with open false.
  ASSERT_FALSE(folder->asked_open.empty());
  EXPECT_FALSE(folder->asked_open.back());
  ASSERT_FALSE(lone->asked_open.empty());
  EXPECT_FALSE(lone->asked_open.back());
  EXPECT_EQ(image_of(f), icons.index[2]);
  // The visible change of the first painting: entry 1 of the record turns the inserted image 0
  // into 1.
  EXPECT_EQ(image_of(l), icons.index[1]);
  EXPECT_EQ(image_of(s), 0) << "no answer keeps the image";
  EXPECT_EQ(image_of(n), 0) << "a negative index keeps the image for the glyph";
  // Expanding turns the folder's question to open and brings the child into view, so the child is
  // painted and gets entry 3, image 1.
  f.Expand();
  repaint();
  EXPECT_TRUE(folder->asked_open.back());
  EXPECT_EQ(image_of(c), icons.index[3]);

  // Without an icon record nothing is asked or changed.
  tree->SetIconIndices(nullptr);
  // Entry 0 would give image 0 if the item were asked, so the image staying at 1 shows that it was
  // not.
  lone->icon = 0;
  lone->asked_open.clear();
  repaint();
  EXPECT_TRUE(lone->asked_open.empty());
  EXPECT_EQ(image_of(l), icons.index[1]);
}

TEST_F(ShapeItemTreeGui, GlyphsInTheirBoxes) {
  // Each glyph over a grey background in a 16 x 20 box, drawn alone.
  const GeometryType types[] = {geometry_point, geometry_line_string, geometry_polygon, geometry_linear_ring,
                                geometry_multi_geometry, geometry_point_marker};
  kwin::image_canvas c(6 * 20, 20);
  // Each box starts 2 pixels into its 20-pixel cell and is 16 wide: for i = 2 it covers x from 42
  // to 57.
  for (int i = 0; i < 6; ++i)
    CKeloShapeItemTreeCtrl::DrawGlyph(c, kwin::RECT{i * 20 + 2, 0, i * 20 + 18, 20}, types[i], kwin::RGB(0, 160, 0),
                                      kwin::RGB(230, 230, 230));
  // Points and empty collections: only the background.
  for (int i : {0, 4})
    for (int y = 0; y < 20; ++y)
      for (int x = i * 20 + 2; x < i * 20 + 18; ++x) ASSERT_EQ(c.pixel(x, y), 0xE6E6E6u) << i << " " << x << "," << y;
  // x is cell start, box margin and offset: 40 + 2 + 7 = 49. The green 160 is 0xA0 in the middle
  // byte.
  EXPECT_EQ(c.pixel(2 * 20 + 2 + 7, 7), 0x00A000u) << "inside the polygon";
  EXPECT_EQ(c.pixel(5 * 20 + 10, 10), 0x00A000u) << "the dot's centre";
  EXPECT_EQ(c.pixel(1 * 20 + 2 + 1, 5), 0x00A000u) << "a vertex dot of the line";
  EXPECT_TRUE(kv_test::matches_golden(c, SHAPE_TREE_GOLDEN, "shape_item_glyphs"));
}

TEST_F(ShapeItemTreeGui, ShapefileLegendAsDrawn) {
  shp_test::temp_dir dir;
  const std::string zones = dir.file("zones"), rivers = dir.file("rivers"), wells = dir.file("wells");
  // Three separate triangles, each closed by repeating its first point.
  shp_test::run("shpcreate '" + zones + "' polygon && shpadd '" + zones + "' 0 0 1 0 1 1 0 0 && shpadd '" + zones +
                "' 2 0 3 0 3 1 2 0 && shpadd '" + zones + "' 4 0 5 0 5 1 4 0");
  // Table rows belong to shapes by order, so the triangles are high, low and medium, while the
  // .atr file lists its values in another order.
  shp_test::run("dbfcreate '" + zones + "' -s RISK 8 && dbfadd '" + zones + "' high && dbfadd '" + zones +
                "' low && dbfadd '" + zones + "' medium");
  shp_test::write_text(zones + ".atr",
                       "[DefaultAttributes]\nparticularAttributeName=RISK\n"
                       "[RISK]\ncount=3\nvalue0=high\nfillColor0=220,0,0\nvalue1=medium\nfillColor1=240,170,0\n"
                       "value2=low\nfillColor2=0,170,60\n");
  shp_test::run("shpcreate '" + rivers + "' arc && shpadd '" + rivers + "' 0 0 1 1 2 0");
  shp_test::write_text(rivers + ".atr", "[DefaultAttributes]\nlineColor=0,80,220\n");
  shp_test::run("shpcreate '" + wells + "' point && shpadd '" + wells + "' 1 1");
  shp_test::write_text(wells + ".atr", "[DefaultAttributes]\npointColor=120,0,160\n");
  std::vector<intrusive_ptr<Shape>> layers;
  for (const char* name : {"zones.shp", "rivers.shp", "wells.shp"}) {
    intrusive_ptr<Shape> layer(new Shape);
    ASSERT_TRUE(layer->load(dir.path(name), nullptr)) << name;
    // The legend has to exist before refresh_tree, which makes one child item per legend value.
    layer->init_legend();
    layers.push_back(layer);
  }
  // Fatal on failure, because the second legend value is indexed further down.
  ASSERT_EQ(layers[0]->legend_items().size(), 3u);
  tree->SetFont(kwin::MakeLogFont(u"MS UI Gothic", 9));
  std::vector<CKeloTreeItem> items;
  for (const auto& layer : layers) items.push_back(layer->refresh_tree(tree->RootParent()));
  for (const CKeloTreeItem& i : items) tree->UpdateState(i);
  const CKeloTreeItem first = items[0].GetNextItem(kwin::TVGN_CHILD);
  EXPECT_EQ(to_utf8(CKeloString(tree->GetItemText(first.TreeItem()).c_str())), "high");

  // Hiding one value leaves the layer mixed; hiding all hides the layer.
  layers[0]->set_visible(layers[0]->legend_items()[1].get(), false);
  // Updating the child's item is enough: the layer's item is mixed, state 2, without an update of
  // its own.
  tree->UpdateState(first.GetNextItem(kwin::TVGN_NEXT));
  EXPECT_EQ(items[0].GetState(), 2);
  EXPECT_TRUE(layers[0]->IsVisible());
  layers[2]->set_visible(false);
  tree->UpdateState(items[2]);
  EXPECT_EQ(items[2].GetState(), 0);

  tree->SelectItem(items[1].TreeItem());
  tree->GetWxWindow()->SetSize(300, 240);
  // Painting may itself change an item's image, so a second pass lets the picture show the settled
  // icons.
  repaint();
  repaint();
  kwin::image_canvas shot(300, 240);
  ASSERT_TRUE(grab(*tree, shot, ::testing::TempDir() + "shape_tree_grab.png"));
  EXPECT_TRUE(kv_test::matches_golden(shot, SHAPE_TREE_GOLDEN, "shape_item_tree", 8, 0.01));
}

}  // namespace shape_item_tree_gui_test
