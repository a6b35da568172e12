// A project shown in a tree control: the refresh builds one node per item
// with its check state, renaming follows the item, expansion and selection
// come back after a refresh, commands go to the selected item and its
// ancestors, and closing empties the tree and drops the work folder.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/tests/gui/gui_support.h"
#include "ui/framework/item_mgr.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/project.h"
#include "ui/property/tree_ctrl.h"
#include "ui/property/tree_item.h"

namespace project_tree_gui_test {

using namespace Kelo;

namespace {

// Checks that a small project and the live tree control showing it stay in step. The fixture
// builds the model first, a root with a folder holding leaf a and a sibling leaf b, then attaches
// the tree and refreshes once, so a test starts from a filled control. Tests change the model
// through the item collections, passing the tree when the control should follow, and find nodes
// again by item pointer. Leaves and folders write to one shared log, which shows the route a
// command took.
class gui_leaf : public CKeloProjectItemImpl {
 public:
  using CKeloProjectItemImpl::CKeloProjectItemImpl;
  const char16_t* TagName() const override { return u"Leaf"; }
  bool UpdateTreeItemStateWhenInsert() const override { return true; }
  bool OnCmdMsg(unsigned id, int, void*) override {
    // Logged before the answer is decided, so items that refuse a command show up in the route
    // too.
    handled.push_back(to_utf8(Name()));
    return id == answer;
  }
  // With the default 0 a leaf refuses commands 7 and 9, which then move on to its parent.
  unsigned answer = 0;
  // Static, so it outlives a single test; clear it before each routing check.
  static inline std::vector<std::string> handled;
};

class gui_folder : public CKeloProjectItemMgrImpl {
 public:
  gui_folder(CKeloProjectItemImpl* parent, const CKeloString& name)
      : CKeloProjectItemMgrImpl(parent, name), items(this, nullptr) {
    // The collection is a member, constructed after the base class, so it can only be registered
    // from the constructor body.
    Add(items);
  }
  const char16_t* TagName() const override { return u"Folder"; }
  bool OnCmdMsg(unsigned id, int, void*) override {
    // Uses the leaf's log so that one list shows the order across both types.
    gui_leaf::handled.push_back(to_utf8(Name()));
    return id == 7;
  }
  CKeloProjectItemCollection items;
};

class gui_project : public CKeloProjectImpl {
 public:
  explicit gui_project(CKeloModule& module) : CKeloProjectImpl(module, u"Plan", 0), items(this, nullptr) {
    Add(items);
  }
  // Closing here, not in the base destructor, means the overrides and the items member still exist
  // while it runs. It must also bear a second call, since one test closes the project itself.
  ~gui_project() override { CloseProject(); }
  const char16_t* TagName() const override { return u"Project"; }
  const char16_t* WorkDataFolderPrefix() const override { return u"kelogui"; }
  CKeloProjectItemCollection items;
};

std::string text_of(CKeloTreeCtrl& tree, const CKeloTreeItem& item) {
  return to_utf8(CKeloString(tree.GetItemText(item.TreeItem()).c_str()));
}

std::vector<std::string> child_texts(CKeloTreeCtrl& tree, const CKeloTreeItem& item) {
  std::vector<std::string> out;
  // Direct children only, in display order; the walk ends when a lookup gives an item that tests
  // false, so a node without children yields an empty list.
  for (CKeloTreeItem c = item.GetNextItem(kwin::TVGN_CHILD); c; c = c.GetNextItem(kwin::TVGN_NEXT))
    out.push_back(text_of(tree, c));
  return out;
}

class ProjectTreeGui : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "project tree", wxPoint(40, 40), wxSize(320, 260));
    panel = new wxPanel(frame);
    frame->Show();
    kv_gui::pump(20);
    parent.Attach(panel);
    tree = std::make_unique<CKeloTreeCtrl>();
    // A fatal failure here skips the test body but still runs TearDown, with project still null.
    ASSERT_TRUE(tree->Create(kwin::WS_CHILD | kwin::WS_VISIBLE | kwin::TVS_HASBUTTONS | kwin::TVS_HASLINES,
                             {0, 0, 300, 200}, parent.GetSafeHwnd(), 79));
    project = std::make_unique<gui_project>(module);
    folder = new gui_folder(project.get(), u"folder");
    // The null tree means only the model grows here. The intrusive pointer takes over the new
    // item, and the fixture keeps a plain pointer for lookups.
    project->items.AddObject(nullptr, intrusive_ptr<CKeloProjectItemImpl>(folder), true, false);
    a = new gui_leaf(folder, u"a");
    folder->items.AddObject(nullptr, intrusive_ptr<CKeloProjectItemImpl>(a), true, false);
    b = new gui_leaf(project.get(), u"b");
    project->items.AddObject(nullptr, intrusive_ptr<CKeloProjectItemImpl>(b), true, false);
    // The tree has to be attached before the refresh, which fills it from the items added above.
    project->SetProjectTree(tree.get());
    project->RefreshTree();
  }
  void TearDown() override {
    // The project goes first because closing it empties the tree, so the control must still exist.
    // The wrapper then lets go of the panel before the frame destroys it.
    project.reset();
    tree->DestroyWindow();
    parent.Detach();
    frame->Destroy();
    // A top-level window is deleted later, from the event loop, so events must run once more.
    kv_gui::pump(10);
  }
  // Looked up afresh on each call, because node handles from before a refresh can't be relied on.
  CKeloTreeItem node(CKeloProjectItemImpl* item) { return tree->GetRootItem().FindItem(item); }

  CKeloModuleMgr mgr;
  // Declared after mgr, which its constructor needs, and before project, which is built on it.
  CKeloModule module{mgr};
  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  kwin::CWnd parent;
  std::unique_ptr<CKeloTreeCtrl> tree;
  std::unique_ptr<gui_project> project;
  gui_folder* folder = nullptr;
  gui_leaf* a = nullptr;
  gui_leaf* b = nullptr;
};

TEST_F(ProjectTreeGui, RefreshShowsEveryItemAndRenameFollows) {
  CKeloTreeItem root = tree->GetRootItem();
  EXPECT_EQ(text_of(*tree, root), "Plan");
  EXPECT_EQ(child_texts(*tree, root), (std::vector<std::string>{"folder", "b"}));
  EXPECT_EQ(child_texts(*tree, node(folder)), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(tree->GetItemState(root.TreeItem(), kwin::TVIS_EXPANDED) & kwin::TVIS_EXPANDED);
  // The state image index sits in bits 12 to 15, so a state of 0x2000 would give 2. No update call
  // came before, so the refresh itself set it.
  EXPECT_EQ(tree->GetItemState(node(a).TreeItem(), kwin::TVIS_STATEIMAGEMASK) >> 12, unsigned(PROJECT_STATE_VISIBLE));
  a->SetVisible(false);
  CKeloTreeItem na = node(a);
  // Hiding changes the item; this call carries the new state to its node.
  a->UpdateTreeItemState(na);
  EXPECT_EQ(tree->GetItemState(na.TreeItem(), kwin::TVIS_STATEIMAGEMASK) >> 12, unsigned(PROJECT_STATE_HIDDEN));

  a->Rename(u"renamed");
  EXPECT_TRUE(project->RenameTree(a));
  EXPECT_EQ(text_of(*tree, node(a)), "renamed");

  // Inserted at the front, at the end and in between.
  gui_leaf* first = new gui_leaf(project.get(), u"first");
  project->items.InsertObject(tree.get(), intrusive_ptr<CKeloProjectItemImpl>(first), project->items.begin(), true,
                              true, false);
  gui_leaf* last = new gui_leaf(project.get(), u"last");
  project->items.AddObject(tree.get(), intrusive_ptr<CKeloProjectItemImpl>(last), false, true);
  gui_leaf* middle = new gui_leaf(project.get(), u"middle");
  // At this point the order is first, folder, b, last, so position 2 is just before b.
  project->items.InsertObject(tree.get(), intrusive_ptr<CKeloProjectItemImpl>(middle),
                              std::next(project->items.begin(), 2), true, true, false);
  EXPECT_EQ(child_texts(*tree, root), (std::vector<std::string>{"first", "folder", "middle", "b", "last"}));
  // The later insertion of middle must leave the selection on last.
  EXPECT_EQ(tree->GetSelectedItem(), node(last));
  EXPECT_TRUE(project->IsModified());

  EXPECT_TRUE(project->items.RemoveObject(tree.get(), middle, true, true));
  EXPECT_EQ(child_texts(*tree, root), (std::vector<std::string>{"first", "folder", "b", "last"}));
}

TEST_F(ProjectTreeGui, ExpansionAndSelectionComeBackAfterARefresh) {
  node(folder).Expand();
  node(a).Select();
  // Gives back the selected item rather than a node, so the result is still usable after the
  // refresh.
  CKeloProjectItemImpl* selected = project->SaveTreeExpansion();
  EXPECT_EQ(selected, a);
  project->RefreshTree();
  // Added after the save, so nothing was recorded for it and the restore must leave it collapsed.
  gui_folder* later = new gui_folder(project.get(), u"later");
  project->items.AddObject(tree.get(), intrusive_ptr<CKeloProjectItemImpl>(later), true, false);
  // Without a child there would be nothing to expand, and the collapsed check would prove little.
  later->items.AddObject(tree.get(), intrusive_ptr<CKeloProjectItemImpl>(new gui_leaf(later, u"x")), true, false);
  node(later).Collapse();
  project->RestoreTreeExpansion(selected);
  EXPECT_TRUE(tree->GetItemState(node(folder).TreeItem(), kwin::TVIS_EXPANDED) & kwin::TVIS_EXPANDED);
  EXPECT_FALSE(tree->GetItemState(node(later).TreeItem(), kwin::TVIS_EXPANDED) & kwin::TVIS_EXPANDED);
  EXPECT_EQ(tree->GetSelectedItem(), node(a));
}

TEST_F(ProjectTreeGui, CommandsGoToTheSelectedItemAndItsAncestors) {
  gui_leaf::handled.clear();
  node(a).Select();
  // Leaf a refuses 7 and the folder accepts it, so the route stops there with true.
  EXPECT_TRUE(project->OnCmdMsg(7, 0, nullptr));
  EXPECT_EQ(gui_leaf::handled, (std::vector<std::string>{"a", "folder"}));
  gui_leaf::handled.clear();
  // Nobody accepts 9: the same two are asked, the sibling b is not, and the result is false.
  EXPECT_FALSE(project->OnCmdMsg(9, 0, nullptr));
  EXPECT_EQ(gui_leaf::handled, (std::vector<std::string>{"a", "folder"}));
  gui_leaf::handled.clear();
  // Without a tree there is no selection to start from, so even 7 reaches nobody.
  project->SetProjectTree(nullptr);
  EXPECT_FALSE(project->OnCmdMsg(7, 0, nullptr));
  EXPECT_TRUE(gui_leaf::handled.empty());
  project->SetProjectTree(tree.get());
}

TEST_F(ProjectTreeGui, ClosingEmptiesTheTreeAndDropsTheWorkFolder) {
  // The path is copied into a string now, so it can still be checked once the project has closed.
  std::string work = project->WorkDataFolder(false)->path().native();
  ASSERT_FALSE(work.empty());
  EXPECT_TRUE(std::filesystem::is_directory(work));
  project->CloseProject();
  EXPECT_FALSE(tree->GetRootItem());
  EXPECT_FALSE(std::filesystem::exists(work));
  EXPECT_EQ(a->Project(), nullptr);
  EXPECT_FALSE(project->IsActiveProject());
}

}  // namespace

}  // namespace project_tree_gui_test
