// A KML document in a tree control: items named after the features (the
// file name for an unnamed root), reused on a refresh, children hidden by
// their list style, radio folders that keep one item visible, and the
// folder's open state.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/dom/dom.h"
#include "kernel/foundation/kelo_string.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/gis/kml/kml_document.h"
#include "ui/property/tree_ctrl.h"
#include "ui/property/tree_item.h"

namespace kml_tree_gui_test {

using namespace Kelo;
using namespace Kelo::KML;

// The fixture parses this text straight into a Document, hands it to a Kml and builds an empty
// tree control on a panel. The test then refreshes that tree twice, comparing item texts with the
// XML and reading the radio and visibility flags from the features. Its steps share one document,
// so each relies on the changes made by those before it.
const char* const kTree =
    "<Document>"
    "<Style id='radio'><ListStyle><listItemType>radioFolder</listItemType></ListStyle></Style>"
    "<Style id='hide'><ListStyle><listItemType>checkHideChildren</listItemType></ListStyle></Style>"
    "<Folder><name>Choice</name><open>1</open><styleUrl>#radio</styleUrl>"
    "<Placemark><name>A</name><Point><coordinates>1,2</coordinates></Point></Placemark>"
    "<Placemark><name>B</name><Point><coordinates>1,2</coordinates></Point></Placemark>"
    "<Placemark><name>C</name><Point><coordinates>1,2</coordinates></Point></Placemark></Folder>"
    "<Folder><name>Hidden children</name><styleUrl>#hide</styleUrl>"
    "<Placemark><name>D</name></Placemark></Folder>"
    "<Folder><Placemark><name>E</name></Placemark></Folder>"
    "</Document>";

std::string text_of(CKeloTreeCtrl& tree, const CKeloTreeItem& item) {
  return to_utf8(CKeloString(tree.GetItemText(item.TreeItem()).c_str()));
}

// Collects direct children only, first child and then its siblings. An item without children gives
// an empty list, which is how the test sees that D has no item.
std::vector<std::string> child_texts(CKeloTreeCtrl& tree, const CKeloTreeItem& item) {
  std::vector<std::string> out;
  for (CKeloTreeItem c = item.GetNextItem(kwin::TVGN_CHILD); c; c = c.GetNextItem(kwin::TVGN_NEXT))
    out.push_back(text_of(tree, c));
  return out;
}

class KmlTreeGui : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "kml tree", wxPoint(40, 40), wxSize(320, 260));
    panel = new wxPanel(frame);
    frame->Show();
    kv_gui::pump(20);
    parent.Attach(panel);
    // Made before the first ASSERT because TearDown still runs after a failed SetUp and calls
    // through this pointer.
    tree = std::make_unique<CKeloTreeCtrl>();
    ASSERT_TRUE(tree->Create(kwin::WS_CHILD | kwin::WS_VISIBLE | kwin::TVS_HASBUTTONS | kwin::TVS_HASLINES,
                             {0, 0, 300, 200}, parent.GetSafeHwnd(), 78));
    dom::document doc = dom::document::create();
    ASSERT_TRUE(doc.load_memory(kTree, std::char_traits<char>::length(kTree)));
    intrusive_ptr<Document> root(new Document);
    root->parse(doc.root_element());
    kml = new Kml;
    // The feature is assigned directly, so no file is read. The Document has no name element, and
    // the path set next supplies the root's text, "sample.kml".
    kml->feature() = root;
    kml->set_filename(pathname(u"/data/maps/sample.kml"));
  }
  void TearDown() override {
    tree->DestroyWindow();
    // The panel belongs to the frame, so the wrapper lets go of it before the frame is destroyed.
    parent.Detach();
    frame->Destroy();
    kv_gui::pump(10);
  }
  // The casts are unchecked, so i must index a container below the root. Index 0 is Choice
  // although two Style elements precede it in the XML.
  Container& folder(size_t i) { return static_cast<Container&>(*static_cast<Container&>(*kml->feature()).children[i]); }

  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  kwin::CWnd parent;
  std::unique_ptr<CKeloTreeCtrl> tree;
  // Not reset in TearDown, so the features are still held when the tree window whose items point
  // at them is destroyed.
  intrusive_ptr<Kml> kml;
};

TEST_F(KmlTreeGui, ItemsFollowTheFeaturesAndAreReusedOnARefresh) {
  EXPECT_EQ(to_utf8(kml->root_name()), "sample.kml");
  CKeloTreeItem root = kml->refresh_tree(tree->RootParent());
  ASSERT_TRUE(root);
  EXPECT_EQ(text_of(*tree, root), "sample.kml");
  EXPECT_EQ(root.GetRawItemPtr(), static_cast<CKeloPropertyItemImpl*>(kml->feature().get()));
  // The third folder has no name and shows an empty text, since the file name stands in for the
  // root alone.
  EXPECT_EQ(child_texts(*tree, root), (std::vector<std::string>{"Choice", "Hidden children", ""}));
  CKeloTreeItem choice = root.GetNextItem(kwin::TVGN_CHILD);
  EXPECT_EQ(child_texts(*tree, choice), (std::vector<std::string>{"A", "B", "C"}));
  CKeloTreeItem hidden = choice.GetNextItem(kwin::TVGN_NEXT);
  EXPECT_TRUE(child_texts(*tree, hidden).empty());
  // Choice carries open set to 1 in the XML.
  EXPECT_TRUE(tree->GetItemState(choice.TreeItem(), kwin::TVIS_EXPANDED) & kwin::TVIS_EXPANDED);

  // Radio folder: the marks are radio items and only the last stays shown.
  for (const auto& mark : folder(0).children) EXPECT_TRUE(mark->IsRadio());
  EXPECT_FALSE(folder(0).children[0]->visibility);
  EXPECT_FALSE(folder(0).children[1]->visibility);
  EXPECT_TRUE(folder(0).children[2]->visibility);
  EXPECT_TRUE(folder(0).IsRadio());  // its own list style makes it a radio item too
  EXPECT_FALSE(folder(2).children[0]->IsRadio());

  // Showing A hides C; hiding never touches the others.
  EXPECT_TRUE(kml->set_visible(intrusive_ptr<CKeloShapeItemImpl>(folder(0).children[0].get()), true));
  EXPECT_TRUE(folder(0).children[0]->visibility);
  EXPECT_FALSE(folder(0).children[2]->visibility);
  EXPECT_FALSE(kml->set_visible(intrusive_ptr<CKeloShapeItemImpl>(folder(0).children[0].get()), false));
  // This placemark is not in the document, so the call fails even though it asks to show it.
  intrusive_ptr<Placemark> stranger(new Placemark);
  EXPECT_FALSE(kml->set_visible(intrusive_ptr<CKeloShapeItemImpl>(stranger.get()), true));

  // A refresh reuses what is there and appends what is new.
  intrusive_ptr<Placemark> added(new Placemark);
  added->name = u"New";
  folder(2).children.push_back(added);
  // B already has an item, so the new name stays in the feature and the item's text does not
  // change.
  folder(0).children[1]->name = u"Renamed";
  const CKeloTreeItem again = kml->refresh_tree(tree->RootParent());
  // The handle is the same, so choice and hidden, taken before the refresh, can still be used
  // below.
  EXPECT_EQ(again.TreeItem(), root.TreeItem());
  // That is 1 + 3 + 3 + 2; an item for D would make it ten.
  EXPECT_EQ(tree->GetCount(), 9u);  // root, three folders, A B C, E and New
  EXPECT_EQ(child_texts(*tree, choice), (std::vector<std::string>{"A", "B", "C"}));  // text kept
  CKeloTreeItem unnamed = hidden.GetNextItem(kwin::TVGN_NEXT);
  EXPECT_EQ(child_texts(*tree, unnamed), (std::vector<std::string>{"E", "New"}));

  // With neither a feature nor a file name there is no root item and the name is empty.
  intrusive_ptr<Kml> empty(new Kml);
  EXPECT_FALSE(empty->refresh_tree(tree->RootParent()));
  EXPECT_EQ(to_utf8(empty->root_name()), "");
}

}  // namespace kml_tree_gui_test
