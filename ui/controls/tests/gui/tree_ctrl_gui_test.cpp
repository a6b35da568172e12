// The tree control of property items: item handles, three-state checks
// combined through a handler, the toggle request from the mouse and Space,
// the redraw guard, drag and drop decided by the property items (drop,
// refusal, cancel, auto-scroll on the test clock) and custom-drawn icons.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/timer.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/cursors.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/property/property_item.h"
#include "ui/property/tree_ctrl.h"

namespace tree_ctrl_gui_test {

using namespace Kelo;
using namespace kwin;

// A property item whose drag answers are set by the test.
class test_item : public CKeloPropertyItemImpl {
 public:
  explicit test_item(const char16_t* name) { Rename(name); }
  const char16_t* TagName() const override { return u"testItem"; }
  // False makes OnBeginDrag refuse, and the tree then never enters the dragging state.
  bool may_drag = true;
  // The answer to each drag move. In the drag test 2 gives the move cursor, 1 the copy cursor and
  // 0 the forbidden sign.
  std::uint32_t effect = 2;
  bool accept_drop = true;
  CTreeItem select_after;
  // Gets one entry per OnDragMove, null when the pointer is over no item, so back() is the answer
  // to the latest mouse move.
  std::vector<HTREEITEM> targets_seen;
  int drops = 0;
  bool OnBeginDrag() override { return may_drag; }
  std::uint32_t OnDragMove(KeloDragInfo& info) override {
    targets_seen.push_back(info.dropTarget.TreeItem());
    return effect;
  }
  bool OnDrop(KeloDragInfo& info) override {
    ++drops;
    // Filled in even when the drop is then refused, so a test can check that the tree ignores it
    // in that case.
    info.selectAfterDrop = select_after;
    return accept_drop;
  }
};

class icon_item : public test_item, public IKeloCustomDrawTreeItem {
 public:
  using test_item::test_item;
  // Gets one rectangle per paint of the icon; a window may be painted more than once, so the tests
  // read the last one.
  std::vector<RECT> boxes;
  void DrawTreeItemIcon(canvas* dc, const RECT& box) override {
    boxes.push_back(box);
    dc->FillSolidRect(box, RGB(200, 0, 0));
  }
};

// The model: flags per item, a switch for accepting changes, prevent modes.
class fake_handler : public IKeloTreeCtrl_ItemHandler {
 public:
  // As the tests use them, the low two bits hold 1 for unchecked and 2 for checked, 4 marks a
  // radio button and 8 a hidden box. An item without an entry reads as 0, and operator[] then adds
  // that entry.
  std::map<HTREEITEM, int> flags;
  // Bit 0 keeps a change from reaching the ancestors, bit 1 keeps the downward pass away from the
  // children; 0 prevents nothing.
  std::map<HTREEITEM, int> prevent;
  bool accept = false;
  // Every request is noted, accepted or not, so a test can see whether the tree asked at all.
  std::vector<std::pair<HTREEITEM, bool>> asked;
  int GetTreeItemState(const CKeloTreeItem& item) override { return flags[item.TreeItem()]; }
  bool SetTreeItemState(const CKeloTreeItem& item, bool current, bool requested) override {
    asked.emplace_back(item.TreeItem(), requested);
    // Returning the current state is how a refusal is told; the flags stay untouched.
    if (!accept) return current;
    int& f = flags[item.TreeItem()];
    // Replaces only the low two bits and keeps the radio and hidden bits: 4 | 1 = 5 asked to be
    // checked becomes 4 | 2 = 6.
    f = (f & ~3) | (requested ? 2 : 1);
    return requested;
  }
  int PreventPropagationMode(const CKeloTreeItem& item) override { return prevent[item.TreeItem()]; }
};

// The parent: records every toggle request.
class parent_window : public CWnd {
 public:
  std::vector<KeloTreeCheckRequest> requests;
  LRESULT WindowProc(UINT msg, WPARAM, LPARAM lParam) override {
    if (msg == WM_NOTIFY) {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
      // The code is checked on the plain header first, since only this notification carries the
      // longer structure. The request is copied because lParam points to the sender's data, which
      // need not outlive the call.
      if (hdr->code == KELO_TREE_CHECK_REQUEST) requests.push_back(*reinterpret_cast<const KeloTreeCheckRequest*>(lParam));
    }
    return 0;
  }
};

// Counts what reaches the toolkit's own handling.
class counting_tree : public CKeloTreeCtrl {
 public:
  using CKeloTreeCtrl::CKeloTreeCtrl;
  std::vector<std::pair<UINT, WPARAM>> defaults;
  std::vector<bool> redraw_messages;
  // Sees only what the tree control passes on, notes it and forwards it unchanged, so counting
  // does not alter the behaviour under test.
  LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_KEYDOWN || msg == WM_CHAR) defaults.emplace_back(msg, w);
    if (msg == WM_SETREDRAW) redraw_messages.push_back(w != 0);
    return CKeloTreeCtrl::DefWindowProc(msg, w, l);
  }
};

// Seven 16 x 16 state pictures (0 unused): boxes and radio circles, empty,
// ticked and half-filled.
void make_state_images(CImageList& list) {
  list.Create(16, 16);
  // Picture 0 is added fully transparent, so that the list index equals the state image number. 1
  // to 3 are boxes and 4 to 6 radio circles, each in the order empty, ticked, half-filled.
  for (int i = 0; i < 7; ++i) {
    std::vector<std::uint32_t> px(256, 0);
    if (i > 0) {
      for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 14; ++x) {
          const bool radio = i >= 4;
          // The centre of 16 pixels lies at 7.5, so doubling keeps the offsets whole: x = 2 gives
          // 4 - 15 = -11. The limits are doubled too, so 144 is a radius of 6 pixels and 100 one
          // of 5, with the ring in between.
          const int dx = 2 * x - 15, dy = 2 * y - 15;  // doubled offsets from the centre
          const int d2 = dx * dx + dy * dy;
          if (radio && d2 > 144) continue;
          const bool edge = radio ? d2 > 100 : (x == 2 || x == 13 || y == 2 || y == 13);
          std::uint32_t c = edge ? 0xFF404040u : 0xFFFFFFFFu;
          // Brings both families to 0, 1 and 2: picture 2 gives 2 - 1 = 1 and picture 5 gives 5 -
          // 4 = 1, so both are ticked.
          const int check = radio ? i - 4 : i - 1;
          if (!edge && check == 1 && x >= 5 && x <= 10 && y >= 5 && y <= 10) c = 0xFF202020u;
          if (!edge && check == 2 && x >= 5 && x <= 10 && y >= 5 && y <= 10) c = 0xFFA0A0A0u;
          px[static_cast<std::size_t>(y * 16 + x)] = c;
        }
    }
    list.Add(CreateIconFromPixels(16, 16, px.data()));
  }
}

class TreeCtrlGui : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "tree", wxPoint(40, 40), wxSize(320, 260));
    panel = new wxPanel(frame);
    frame->Show();
    kv_gui::pump(20);
    parent.Attach(panel);
    make_state_images(states);
  }
  void TearDown() override {
    // A test may have installed a clock from its own stack, which is gone by now, so the default
    // comes back before anything else runs.
    set_ui_clock(nullptr);
    // The tree's window is a child of the panel, so it goes before the panel is detached and the
    // frame destroyed.
    if (tree) tree->DestroyWindow();
    parent.Detach();
    frame->Destroy();
    kv_gui::pump(10);
  }
  counting_tree& make_tree(IKeloTreeCtrl_ItemHandler* handler, DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER |
                                                                             TVS_HASBUTTONS | TVS_HASLINES |
                                                                             TVS_LINESATROOT | TVS_CHECKBOXES) {
    tree = std::make_unique<counting_tree>(handler);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function must return
    // a reference. The id 77 comes back as idFrom in the check requests.
    EXPECT_TRUE(tree->Create(style, {0, 0, 300, 200}, parent.GetSafeHwnd(), 77));
    tree->SetImageList(&states, TVSIL_STATE);
    return *tree;
  }
  CKeloTreeItem add(const CKeloTreeItem& under, const char16_t* text) {
    // The cast picks the overload that takes a property item; the tree item gets a text but no
    // property item behind it.
    CKeloTreeItem made = under.InsertItem(text, static_cast<const CKeloPropertyItemImpl*>(nullptr));
    return made;
  }
  // The state image number sits in bits 12 to 15 of the item state, so 0x3000 gives 3. The shift
  // back is the reverse of the "<< 12" used when a test sets an image.
  int image(const CKeloTreeItem& item) const {
    return static_cast<int>(tree->GetItemState(item.TreeItem(), TVIS_STATEIMAGEMASK) >> 12);
  }

  wxFrame* frame = nullptr;
  wxPanel* panel = nullptr;
  parent_window parent;
  CImageList states;
  std::unique_ptr<counting_tree> tree;
};

TEST_F(TreeCtrlGui, ItemHandlesInsertFindAndNames) {
  counting_tree& t = make_tree(nullptr);
  intrusive_ptr<test_item> rivers(new test_item(u"Rivers")), gauge(new test_item(u"Gauge 3"));
  // The first number is the image for the selected folder and the second the normal one, as the
  // values read back below show.
  t.SetFolderImage(5, 4);
  const CKeloTreeItem root = t.RootParent();
  const CKeloTreeItem folder = root.InsertFolder(rivers);
  const CKeloTreeItem leaf = folder.InsertItem(gauge, 2, 3);
  ASSERT_TRUE(folder && leaf);
  EXPECT_EQ(t.GetItemText(folder.TreeItem()), u"Rivers");
  int img = 0, sel = 0;
  ASSERT_TRUE(t.GetItemImage(folder.TreeItem(), img, sel));
  EXPECT_EQ(img, 4);
  EXPECT_EQ(sel, 5);
  EXPECT_EQ(leaf.GetRawItemPtr(), gauge.get());
  // The one reference is the test's own pointer. The tree holds a plain pointer, so a property
  // item must live as long as its tree item is used.
  EXPECT_EQ(rivers->get_ref_count(), 1) << "the tree keeps no reference";
  EXPECT_EQ(root.FindItem(gauge), leaf);
  intrusive_ptr<test_item> elsewhere(new test_item(u"Elsewhere"));
  EXPECT_FALSE(root.FindItem(elsewhere));
  EXPECT_EQ(leaf.GetNextItem(TVGN_PARENT), folder);
  EXPECT_EQ(t.GetRootItem(), folder);
  gauge->Rename(u"Gauge 4");
  // Rename changes only the property item; the tree shows the new name after UpdateName has copied
  // it over.
  EXPECT_TRUE(leaf.UpdateName(gauge));
  EXPECT_EQ(t.GetItemText(leaf.TreeItem()), u"Gauge 4");
  // Null handles answer nothing and change nothing.
  const CKeloTreeItem none;
  EXPECT_FALSE(none.InsertItem(gauge));
  EXPECT_EQ(none.GetState(), -1);
  EXPECT_FALSE(none.SetCheck(true));
  // Here the root handle is good and the property item is null, and that alone is enough to refuse
  // the insertion.
  EXPECT_FALSE(root.InsertItem(static_cast<const CKeloPropertyItemImpl*>(nullptr)));
  // The KML cache reads the same tree.
  const CKeloTreeItemCache cache(&t, folder.TreeItem());
  EXPECT_EQ(cache.find(gauge.get()), leaf.TreeItem());
  EXPECT_TRUE(folder.DeleteChildren());
  EXPECT_FALSE(folder.ItemHasChildren());
  EXPECT_TRUE(t.DeleteAllItems());
  EXPECT_EQ(t.GetCount(), 0u);
}

// Walking siblings one by one gives the tree's present order even when
// items come and go between the steps, under one parent or two in turn.
TEST_F(TreeCtrlGui, SiblingWalksFollowChangesBetweenSteps) {
  counting_tree& t = make_tree(nullptr);
  const HTREEITEM rivers = t.InsertItem(u"Rivers"), roads = t.InsertItem(u"Roads");
  // The expected order of the children for each parent. Every change below is made both here and
  // in the tree, then the two are compared.
  std::map<HTREEITEM, std::vector<HTREEITEM>> model;
  for (const HTREEITEM parent : {rivers, roads})
    for (const char16_t* name : {u"a", u"b", u"c", u"d", u"e"}) model[parent].push_back(t.InsertItem(name, parent));
  // Each step walks one parent's children up to the position, makes the
  // change there, then every next sibling must match the model.
  struct step {
    const char* what;
    bool roads;
    std::size_t at;
    std::function<void(std::vector<HTREEITEM>&, HTREEITEM parent)> change;
  };
  // Stops on child n, counted from 0, or gives null when the children run out before that. It
  // moves by single sibling steps on purpose, since those steps are what the test is about.
  const auto walk_to = [&](HTREEITEM parent, std::size_t n) {
    HTREEITEM h = t.GetChildItem(parent);
    for (std::size_t i = 0; i < n && h; ++i) h = t.GetNextSiblingItem(h);
    return h;
  };
  // The steps run in order on the same tree, each starting from what the last one left. For rivers
  // the children go from a b c d e to f a b c d e, f b c d e, f b c g d e and f b g d e; later h
  // and then i to n are appended.
  const step steps[] = {
      {"insert first", false, 2,
       [&](auto& m, HTREEITEM p) { m.insert(m.begin(), t.InsertItem(u"f", p, TVI_FIRST)); }},
      {"delete before", false, 3,
       [&](auto& m, HTREEITEM) {
         t.DeleteItem(m[1]);
         m.erase(m.begin() + 1);
       }},
      {"insert after", false, 2,
       [&](auto& m, HTREEITEM p) { m.insert(m.begin() + 3, t.InsertItem(u"g", p, m[2])); }},
      {"delete the next", false, 1,
       [&](auto& m, HTREEITEM) {
         t.DeleteItem(m[2]);
         m.erase(m.begin() + 2);
       }},
      {"other parent", true, 3, [&](auto&, HTREEITEM) { walk_to(rivers, 2); }},
      {"delete the last", true, 3,
       [&](auto& m, HTREEITEM) {
         // The walk stands on d, index 3 of five, so deleting e turns the current item into the
         // last one and its next sibling must be null.
         t.DeleteItem(m.back());
         m.pop_back();
       }},
      {"append", false, 4, [&](auto& m, HTREEITEM p) { m.push_back(t.InsertItem(u"h", p)); }},
      {"delete the parent", true, 3,
       [&](auto&, HTREEITEM p) {
         t.DeleteItem(p);
         // Erasing the entry destroys the very vector that was passed as the first argument, so
         // this lambda leaves that argument unnamed and never touches it.
         model.erase(p);
       }},
      // New items may take the freed places of the walk's parent and child.
      {"append after a parent went", false, 1,
       [&](auto& m, HTREEITEM p) {
         for (const char16_t* name : {u"i", u"j", u"k", u"l", u"m", u"n"}) m.push_back(t.InsertItem(name, p));
       }},
  };
  for (const step& s : steps) {
    const HTREEITEM parent = s.roads ? roads : rivers;
    const HTREEITEM here = walk_to(parent, s.at);
    // A null here would mean that the tree has fewer children than the step counts on, and the
    // checks after it would say nothing.
    ASSERT_TRUE(here) << s.what;
    s.change(model[parent], parent);
    // First the step from where the walk stands.
    for (const auto& [p, children] : model) {
      // The item is looked up under every parent. After "delete the parent" it no longer belongs
      // to any list, and this first check is then passed over.
      const auto it = std::find(children.begin(), children.end(), here);
      if (it != children.end()) {
        // Asked before any other query, because the full walks below would move the tree's place
        // away from the item.
        EXPECT_EQ(t.GetNextSiblingItem(here), it + 1 != children.end() ? *(it + 1) : nullptr) << s.what;
      }
    }
    for (const auto& [p, children] : model) {
      // front() on an empty vector is undefined, so a parent without children is left out.
      if (children.empty()) continue;
      EXPECT_EQ(t.GetChildItem(p), children.front()) << s.what;
      for (std::size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(t.GetNextSiblingItem(children[i]), i + 1 < children.size() ? children[i + 1] : nullptr)
            << s.what << ": child " << i;
      // Backwards too: each step starts away from the walk's place.
      for (std::size_t i = children.size(); i-- > 0;)
        EXPECT_EQ(t.GetNextSiblingItem(children[i]), i + 1 < children.size() ? children[i + 1] : nullptr)
            << s.what << ": child " << i << " backwards";
    }
  }
  // Rivers and roads were the only top-level items, in that order, so rivers is the last one now.
  EXPECT_EQ(t.GetNextSiblingItem(rivers), nullptr) << "roads is gone";
}

TEST_F(TreeCtrlGui, StateConversions) {
  // Pairs of input and expected state for the static conversion: 4 and 5 both give 3, while 0, 9
  // and 10 give -1 for no state.
  const int cases[][2] = {{0, -1}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 3}, {6, 4}, {7, 5}, {9, -1}, {10, -1}};
  for (const auto& c : cases) EXPECT_EQ(CKeloTreeCtrl::TIStateToState(c[0]), c[1]) << c[0];
  counting_tree& t = make_tree(nullptr);
  const CKeloTreeItem a = add(t.RootParent(), u"a");
  // Reading an item back goes by its image, and there radio and box share the same answers: images
  // 2 and 5 both read as 1, checked, and no image reads as -1.
  const int read_back[][2] = {{0, -1}, {1, 0}, {2, 1}, {3, 2}, {4, 0}, {5, 1}, {6, 2}};
  for (const auto& r : read_back) {
    t.SetItemState(a.TreeItem(), static_cast<UINT>(r[0]) << 12, TVIS_STATEIMAGEMASK);
    EXPECT_EQ(a.GetState(), r[1]) << "image " << r[0];
  }
}

TEST_F(TreeCtrlGui, PropagationThroughTheHandler) {
  fake_handler h;
  counting_tree& t = make_tree(&h);
  const CKeloTreeItem root = t.RootParent();
  const CKeloTreeItem p = add(root, u"parent"), c1 = add(p, u"one"), c2 = add(p, u"two");

  // A handler's 3 reads as unchecked, 4 as radio unchecked.
  h.flags = {{p.TreeItem(), 3}, {c1.TreeItem(), 4}, {c2.TreeItem(), 0}};
  // The update starts at the child and goes on to the parent, so both images are set by this one
  // call.
  ASSERT_TRUE(t.UpdateState(c1));
  EXPECT_EQ(image(c1), 4) << "radio unchecked";
  EXPECT_EQ(image(p), 1) << "a radio-unchecked child leaves the parent unchecked";

  // All children checked: refused gives mixed, accepted gives checked.
  h.flags = {{p.TreeItem(), 1}, {c1.TreeItem(), 2}, {c2.TreeItem(), 2}};
  ASSERT_TRUE(t.UpdateState(p));
  // The parent holds 1 while both children hold 2, so the tree asks the handler to check it. The
  // refusal leaves parent and children at odds, which is shown as mixed.
  EXPECT_EQ(image(p), 3);
  EXPECT_EQ(h.asked, (std::vector<std::pair<HTREEITEM, bool>>{{p.TreeItem(), true}}));
  // From here a request also changes the model: the parent's flag goes from 1 to 2, and its image
  // follows.
  h.accept = true;
  ASSERT_TRUE(t.UpdateState(p));
  EXPECT_EQ(image(p), 2);
  EXPECT_EQ(image(c1), 2);
  // Children that disagree make the parent mixed whatever it holds.
  h.flags[c2.TreeItem()] = 1;
  // The parent's flag is still 2 from the accepted request, but one child now holds 1, so the way
  // up ends in mixed.
  ASSERT_TRUE(t.UpdateState(c2));
  EXPECT_EQ(image(c2), 1);
  EXPECT_EQ(image(p), 3);
  // Refusing again keeps the handler from rewriting the flags that the next part sets up.
  h.accept = false;

  // Radio children, one chosen: checked downward, mixed upward.
  h.flags = {{p.TreeItem(), 1}, {c1.TreeItem(), 4 | 2}, {c2.TreeItem(), 4 | 1}};
  // Flags 4 | 2 and 4 | 1 give the images 5 and 4. Going down, one chosen radio button is enough
  // for the parent to be checked, even though the handler accepts no change.
  ASSERT_TRUE(t.UpdateState(p));
  EXPECT_EQ(image(p), 2);
  EXPECT_EQ(image(c1), 5 + 0) << "radio checked";
  // The same flags taken upward: one child checked and one not counts as disagreement, so the
  // parent turns from 2 to 3.
  ASSERT_TRUE(t.UpdateChildState(p));
  EXPECT_EQ(image(p), 3) << "the upward pass knows no radio rule";

  // A hidden checked box: counts downward, not upward.
  h.flags = {{p.TreeItem(), 1}, {c1.TreeItem(), 8 | 2}, {c2.TreeItem(), 0}};
  h.accept = true;
  // The second child has flag 0 and does not count, so the hidden checked one alone decides and
  // the accepted request makes the parent checked.
  ASSERT_TRUE(t.UpdateState(p));
  EXPECT_EQ(image(c1), 0) << "no image for a hidden box";
  EXPECT_EQ(image(p), 2);
  // The accepted request has just written 2 into the model; without this reset the upward result
  // would be 2 for the wrong reason.
  h.flags[p.TreeItem()] = 1;
  // Going up, neither the hidden child nor the one with flag 0 counts, so the parent keeps its own
  // flag 1.
  ASSERT_TRUE(t.UpdateState(c2));
  EXPECT_EQ(image(p), 1);
  h.accept = false;
}

TEST_F(TreeCtrlGui, PreventModesAndNoHandler) {
  fake_handler h;
  counting_tree& t = make_tree(&h);
  const CKeloTreeItem top = add(t.RootParent(), u"top"), mid = add(top, u"mid"), leaf = add(mid, u"leaf");
  h.flags = {{top.TreeItem(), 1}, {mid.TreeItem(), 1}, {leaf.TreeItem(), 2}};
  t.SetItemState(top.TreeItem(), 3u << 12, TVIS_STATEIMAGEMASK);

  // Bit 0 on the toggled item: it and its subtree change, its ancestors not.
  h.prevent[mid.TreeItem()] = 1;
  // The leaf is checked and mid holds 1; the handler refuses the change, so mid turns mixed.
  ASSERT_TRUE(t.UpdateState(mid));
  EXPECT_EQ(image(leaf), 2);
  EXPECT_EQ(image(mid), 3);
  EXPECT_EQ(image(top), 3) << "untouched";
  // Bit 1: the downward pass leaves the children alone.
  h.prevent[mid.TreeItem()] = 2;
  // The model still says 2 for the leaf, so an image that stays at 1 proves that the downward pass
  // did not visit it.
  t.SetItemState(leaf.TreeItem(), 1u << 12, TVIS_STATEIMAGEMASK);
  ASSERT_TRUE(t.UpdateState(mid));
  EXPECT_EQ(image(leaf), 1) << "not recomputed";
  EXPECT_EQ(image(mid), 1) << "no child counted";

  // Without a handler nothing is computed.
  t.SetItemHandler(nullptr);
  EXPECT_FALSE(t.UpdateState(top));
  EXPECT_FALSE(t.UpdateChildState(top));
  // The leaf's image still differs from the model's 2, so a silent recomputation would show here.
  EXPECT_EQ(image(leaf), 1);
}

TEST_F(TreeCtrlGui, ToggleRequestsFromSpaceAndClicks) {
  fake_handler h;
  counting_tree& t = make_tree(&h);
  const CKeloTreeItem a = add(t.RootParent(), u"Alpha"), b = add(t.RootParent(), u"Beta");
  h.flags = {{a.TreeItem(), 1}, {b.TreeItem(), 3}};
  t.UpdateState(a);
  // Set by hand because the handler's 3 would be read as unchecked. The toggle request takes its
  // current state from the image.
  t.SetItemState(b.TreeItem(), 3u << 12, TVIS_STATEIMAGEMASK);  // mixed
  t.SelectItem(a.TreeItem());

  // One press arrives as two messages, WM_KEYDOWN and WM_CHAR, yet it must give one request and
  // let neither message through.
  t.SendMessage(WM_KEYDOWN, VK_SPACE, 1);
  t.SendMessage(WM_CHAR, u' ', 1);
  ASSERT_EQ(parent.requests.size(), 1u);
  EXPECT_EQ(parent.requests[0].hdr.code, KELO_TREE_CHECK_REQUEST);
  EXPECT_EQ(parent.requests[0].hdr.idFrom, 77u);
  EXPECT_EQ(parent.requests[0].item, a.TreeItem());
  EXPECT_EQ(parent.requests[0].currentState, 0);
  // Unchecked (0) asks for 1; the mixed item below (2) asks for 0. The tree only asks and leaves
  // the change to its parent window.
  EXPECT_EQ(parent.requests[0].requestedCheck, 1);
  EXPECT_TRUE(t.defaults.empty()) << "Space never reaches the tree";

  // A real click on the state icon of the mixed item: current 2, requested 0.
  RECT label;
  ASSERT_TRUE(t.GetItemRect(b.TreeItem(), &label, true));
  int state_x = -1;
  // Tries each pixel left of the label until the hit test names the state icon, then goes 3
  // further to be inside its edge: a first hit at x = 20 gives 23. The result stays -1 when
  // nothing is found.
  for (int x = 0; x < label.left && state_x < 0; ++x) {
    UINT flags = 0;
    if (t.HitTest(POINT{x, (label.top + label.bottom) / 2}, &flags) && (flags & TVHT_ONITEMSTATEICON)) state_x = x + 3;
  }
  ASSERT_GE(state_x, 0) << "the state icon is hit-tested";
  // The simulator moves the real cursor and so needs screen coordinates, while the hit test worked
  // in client coordinates.
  const POINT at = ClientToScreen(t.GetSafeHwnd(), POINT{state_x, (label.top + label.bottom) / 2});
  wxUIActionSimulator sim;
  sim.MouseMove(at.x, at.y);
  kv_gui::pump(30);
  sim.MouseClick();
  ASSERT_TRUE(kv_gui::pump_until([&] { return parent.requests.size() >= 2; }));
  EXPECT_EQ(parent.requests[1].item, b.TreeItem());
  EXPECT_EQ(parent.requests[1].currentState, 2);
  EXPECT_EQ(parent.requests[1].requestedCheck, 0);
  EXPECT_EQ(t.GetSelectedItem(), b) << "the clicked item is selected";

  // Space typed for real on the focused tree.
  t.GetWxWindow()->SetFocus();
  // The focus change has to be handled before the key is typed, or the key would go to another
  // window.
  kv_gui::pump(20);
  sim.Char(' ');
  ASSERT_TRUE(kv_gui::pump_until([&] { return parent.requests.size() >= 3; }));
  // Space acts on the selected item, and the click above moved the selection to Beta.
  EXPECT_EQ(parent.requests[2].item, b.TreeItem());
}

TEST_F(TreeCtrlGui, SpaceWithoutCheckBoxesGoesToTheTree) {
  counting_tree& t = make_tree(nullptr, WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS);
  t.SelectItem(add(t.RootParent(), u"only").TreeItem());
  t.SendMessage(WM_KEYDOWN, VK_SPACE, 1);
  t.SendMessage(WM_CHAR, u' ', 1);
  EXPECT_TRUE(parent.requests.empty());
  // The same two messages as in the test with check boxes, but now both reach the default
  // handling, in their order, and no request is sent.
  EXPECT_EQ(t.defaults, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, VK_SPACE}, {WM_CHAR, u' '}}));
}

TEST_F(TreeCtrlGui, NestedRedrawGuards) {
  counting_tree& t = make_tree(nullptr);
  {
    CKeloTreeCtrl::CDisableRedraw outer(&t);
    EXPECT_FALSE(t.IsRedrawEnabled());
    {
      CKeloTreeCtrl::CDisableRedraw inner(&t);
    }
    EXPECT_FALSE(t.IsRedrawEnabled()) << "the inner guard switched nothing";
  }
  EXPECT_TRUE(t.IsRedrawEnabled());
  // Two guards were alive, but only one pair of messages was sent: off by the outer one, on again
  // when it ended. The inner guard found redrawing off already and so left it off.
  EXPECT_EQ(t.redraw_messages, (std::vector<bool>{false, true}));
  // A guard on no tree must be harmless both when it is made and when it ends.
  CKeloTreeCtrl::CDisableRedraw none(nullptr);
}

namespace {

// Builds the notification the system sends when a drag starts, with the pointer 3 pixels into the
// label at half its height. The caller sends it as OCM_NOTIFY, the form reflected back to the
// control.
NMTREEVIEW begin_drag(CKeloTreeCtrl& t, HTREEITEM item) {
  NMTREEVIEW nm;
  nm.hdr.hwndFrom = t.GetSafeHwnd();
  nm.hdr.code = TVN_BEGINDRAG;
  nm.itemNew.hItem = item;
  RECT r;
  t.GetItemRect(item, &r, true);
  nm.ptDrag = {r.left + 3, (r.top + r.bottom) / 2};
  return nm;
}

// The same point as in begin_drag, packed as a mouse message carries it: x in the low word, y in
// the high word.
LPARAM at(const RECT& r) { return MAKELPARAM(static_cast<unsigned>(r.left + 3), static_cast<unsigned>((r.top + r.bottom) / 2)); }

}  // namespace

TEST_F(TreeCtrlGui, DragAndDropDecidedByTheItems) {
  counting_tree& t = make_tree(nullptr);
  intrusive_ptr<test_item> source(new test_item(u"Source")), target(new test_item(u"Target")),
      fixed(new test_item(u"Fixed"));
  fixed->may_drag = false;
  const CKeloTreeItem s = t.RootParent().InsertItem(source), d = t.RootParent().InsertItem(target),
                      f = t.RootParent().InsertItem(fixed);
  d.InsertItem(u"child", static_cast<const CKeloPropertyItemImpl*>(nullptr));
  // Handed back by OnDrop later; the tree then selects Target in place of the dragged item.
  source->select_after = CTreeItem(t, d.TreeItem());

  // Refused starts leave the tree alone.
  NMTREEVIEW refuse = begin_drag(t, f.TreeItem());
  // The answer 1 refuses the drag and 0, as for the next item, lets it start.
  EXPECT_EQ(t.SendMessage(OCM_NOTIFY, 0, reinterpret_cast<LPARAM>(&refuse)), 1);
  EXPECT_FALSE(t.IsDragging());

  const DWORD style_before = t.GetStyle();
  NMTREEVIEW nm = begin_drag(t, s.TreeItem());
  EXPECT_EQ(t.SendMessage(OCM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm)), 0);
  ASSERT_TRUE(t.IsDragging());
  EXPECT_TRUE(t.GetStyle() & TVS_NOTOOLTIPS);
  // The capture brings mouse moves and the button release to the tree even when the pointer is
  // outside it.
  EXPECT_EQ(GetCapture(), t.GetSafeHwnd());
  EXPECT_TRUE(drag_image_visible());

  RECT over;
  ASSERT_TRUE(t.GetItemRect(d.TreeItem(), &over, true));
  t.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(over));
  // The dragged item is the one that is asked; the item under the pointer is only passed to it as
  // the target.
  EXPECT_EQ(source->targets_seen.back(), d.TreeItem());
  EXPECT_EQ(t.DropEffect(), 2u);
  EXPECT_EQ(t.GetDropHilightItem(), d.TreeItem());
  EXPECT_EQ(t.DragCursor(), LoadArrowNormalMoveCursor());
  EXPECT_FALSE(t.ScrollTimerRunning());
  // Right of every label: no target; the item still answers.
  source->effect = 0;
  // x = 295 lies inside the 300 wide tree but past the labels, and over.top + 2 is still in
  // Target's row, so it is the label that makes a target and not the row.
  t.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(295, static_cast<unsigned>(over.top + 2)));
  EXPECT_EQ(source->targets_seen.back(), nullptr);
  EXPECT_EQ(t.DragCursor(), LoadSystemCursor(IDC_NO));
  EXPECT_EQ(t.GetDropHilightItem(), nullptr);
  source->effect = 1;
  t.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(over));
  EXPECT_EQ(t.DragCursor(), LoadArrowNormalCopyCursor());

  t.SendMessage(WM_LBUTTONUP, 0, at(over));
  EXPECT_EQ(source->drops, 1);
  EXPECT_FALSE(t.IsDragging());
  EXPECT_FALSE(drag_image_visible());
  EXPECT_EQ(t.GetStyle(), style_before) << "the tooltip bit is back";
  EXPECT_NE(GetCapture(), t.GetSafeHwnd());
  // Target was given a child at the start, since an item without children could not be expanded.
  EXPECT_TRUE(t.GetItemState(d.TreeItem(), TVIS_EXPANDED)) << "the target opens";
  EXPECT_EQ(t.GetSelectedItem(), d) << "the item the drop chose";
  EXPECT_EQ(t.GetDropHilightItem(), nullptr);
  EXPECT_EQ(t.DragCursor(), nullptr);

  // A refused drop: the dragged item stays selected and highlighted.
  source->accept_drop = false;
  nm = begin_drag(t, s.TreeItem());
  t.SendMessage(OCM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
  // The rectangle from the first drag still fits: opening Target puts its child below it and
  // leaves its own row in place.
  t.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(over));
  t.SendMessage(WM_LBUTTONUP, 0, at(over));
  EXPECT_EQ(source->drops, 2);
  // select_after still names Target, but a refused drop does not use it.
  EXPECT_EQ(t.GetSelectedItem(), s);
  EXPECT_TRUE(t.GetItemState(s.TreeItem(), TVIS_SELECTED));
}

TEST_F(TreeCtrlGui, CancelRestoresSelectionAndTooltips) {
  counting_tree& t = make_tree(nullptr);
  intrusive_ptr<test_item> source(new test_item(u"Source")), target(new test_item(u"Target"));
  const CKeloTreeItem s = t.RootParent().InsertItem(source), d = t.RootParent().InsertItem(target);
  const DWORD style_before = t.GetStyle();
  // The three ways out run on one tree in turn, so each must also leave it ready for the next
  // drag.
  for (UINT how : {WM_KEYDOWN, WM_RBUTTONDOWN, WM_CANCELMODE}) {
    NMTREEVIEW nm = begin_drag(t, s.TreeItem());
    t.SendMessage(OCM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
    RECT over;
    t.GetItemRect(d.TreeItem(), &over, true);
    t.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(over));
    ASSERT_TRUE(t.IsDragging());
    // Only the key message carries a key code; the other two are sent with 0.
    t.SendMessage(how, how == WM_KEYDOWN ? VK_ESCAPE : 0, 0);
    EXPECT_FALSE(t.IsDragging()) << how;
    EXPECT_EQ(t.GetStyle(), style_before) << how;
    EXPECT_EQ(t.GetSelectedItem(), s) << how;
    EXPECT_EQ(t.GetDropHilightItem(), nullptr) << how;
    EXPECT_EQ(source->drops, 0);
  }
}

TEST_F(TreeCtrlGui, AutoScrollOutsideTheClientArea) {
  manual_clock clock;
  // Installed before the tree is made, so that its scroll timer runs on this clock from the start.
  // TearDown takes it out again.
  set_ui_clock(&clock);
  counting_tree& t = make_tree(nullptr);
  intrusive_ptr<test_item> source(new test_item(u"Source"));
  std::vector<CKeloTreeItem> items;
  // All 40 items share one property item, which is enough here. They are far more than a tree 200
  // high can show, so there is something to scroll.
  for (int i = 0; i < 40; ++i) items.push_back(t.RootParent().InsertItem(source));
  t.EnsureVisible(items[20].TreeItem());
  // The toolkit applies the scroll from its own events: wait until the top
  // line stays put, or a slow run measures the line step from a tree still moving.
  HTREEITEM top = nullptr;
  kv_gui::pump_until([&] {
    const HTREEITEM now = t.GetFirstVisibleItem();
    // True only when two looks in a row give the same top line and it is no longer the first item.
    // top starts as null, so at least two rounds are needed.
    const bool same = now == top && now != items[0].TreeItem();
    top = now;
    kv_gui::pump(20);
    return same;
  });
  const HTREEITEM first = t.GetFirstVisibleItem();
  ASSERT_NE(first, items[0].TreeItem()) << "scrolled down";
  NMTREEVIEW nm = begin_drag(t, items[20].TreeItem());
  t.SendMessage(OCM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
  ASSERT_TRUE(t.IsDragging());

  // The pointer 10 pixels above the tree: a line every 100 ms.
  wxUIActionSimulator sim;
  POINT above = ClientToScreen(t.GetSafeHwnd(), POINT{40, -10});
  // The real cursor is moved as well as the message sent, so that both give the same position
  // above the tree.
  sim.MouseMove(above.x, above.y);
  kv_gui::pump(30);
  // The high word is read as a signed 16-bit number: -10 becomes 0xFFF6, which reads back as -10.
  t.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, static_cast<unsigned>(-10) & 0xFFFF));
  EXPECT_TRUE(t.ScrollTimerRunning());
  EXPECT_EQ(t.ScrollTimerInterval(), 100);
  EXPECT_EQ(t.DragCursor(), LoadSystemCursor(IDC_NO)) << "outside the client area the item is not asked";
  // At 99 ms nothing is due and one more makes the 100, so the interval is tested on both sides.
  clock.advance(99);
  EXPECT_EQ(DispatchDueTimers(), 0);
  clock.advance(1);
  EXPECT_EQ(DispatchDueTimers(), 1);
  const HTREEITEM after_one = t.GetFirstVisibleItem();
  // All items are on the top level, so the previous sibling is exactly the line above.
  EXPECT_EQ(after_one, t.GetNextItem(first, TVGN_PREVIOUS)) << "one line up";
  EXPECT_EQ(t.ScrollTimerInterval(), 100);

  // More than 30 pixels above: every 50 ms.
  above = ClientToScreen(t.GetSafeHwnd(), POINT{40, -45});
  sim.MouseMove(above.x, above.y);
  kv_gui::pump(30);
  clock.advance(100);
  // The tick already under way still takes its 100 ms; the shorter interval is in force after it,
  // and the next step needs only 50.
  EXPECT_EQ(DispatchDueTimers(), 1);
  EXPECT_EQ(t.ScrollTimerInterval(), 50);
  clock.advance(50);
  EXPECT_EQ(DispatchDueTimers(), 1);

  // Back inside: the move itself (the tree holds the capture) or the next
  // tick stops the timer.
  const POINT inside = ClientToScreen(t.GetSafeHwnd(), POINT{40, 50});
  sim.MouseMove(inside.x, inside.y);
  kv_gui::pump(30);
  const HTREEITEM settled = t.GetFirstVisibleItem();
  clock.advance(50);
  // The count is not checked, because the move may already have stopped the timer and then nothing
  // is due.
  DispatchDueTimers();
  EXPECT_FALSE(t.ScrollTimerRunning());
  EXPECT_EQ(t.GetFirstVisibleItem(), settled) << "no scrolling inside";
  clock.advance(500);
  EXPECT_EQ(DispatchDueTimers(), 0);
  // Ends the drag while the test's clock and property item still exist.
  t.DragCancel();
}

TEST_F(TreeCtrlGui, CustomDrawnIconsAfterTheRow) {
  counting_tree& t = make_tree(nullptr);
  intrusive_ptr<icon_item> painted(new icon_item(u"Painted"));
  intrusive_ptr<test_item> plain(new test_item(u"Plain"));
  const CKeloTreeItem p = t.RootParent().InsertItem(painted), q = t.RootParent().InsertItem(plain);
  (void)q;
  t.GetWxWindow()->Refresh();
  t.GetWxWindow()->Update();
  // Painting is left to the event loop, so the test waits for the first recorded box before it
  // reads one.
  ASSERT_TRUE(kv_gui::pump_until([&] { return !painted->boxes.empty(); }));
  RECT label;
  ASSERT_TRUE(t.GetItemRect(p.TreeItem(), &label, true));
  const RECT box = painted->boxes.back();
  // The icon box is 16 wide and ends 2 pixels before the label: a label at 40 gives 22 to 38. It
  // takes the label's full height.
  EXPECT_EQ(box.left, label.left - 18);
  EXPECT_EQ(box.right, label.left - 2);
  EXPECT_EQ(box.top, label.top);
  EXPECT_EQ(box.bottom, label.bottom);
}

namespace {

// The window's client area as the X server shows it, on a canvas for the
// comparison.
bool grab(CWnd& w, image_canvas& out, const std::string& scratch) {
  // Takes the client area's corner, not the window's, so that the border stays out of the picture.
  const wxPoint origin = w.GetWxWindow()->ClientToScreen(wxPoint(0, 0));
  return kv_test::grab_screen(origin.x, origin.y, out, scratch);
}

// Three filled rectangles with a dark outline, told apart by colour. The test below uses 0 for a
// folder, 1 for a selected folder and 2 for the other items.
void make_folder_images(CImageList& list) {
  list.Create(16, 16);
  for (std::uint32_t colour : {0xFFE0B040u, 0xFFF0D070u, 0xFF3070C0u}) {
    std::vector<std::uint32_t> px(256, 0);
    for (int y = 4; y < 14; ++y)
      for (int x = 1; x < 15; ++x) px[static_cast<std::size_t>(y * 16 + x)] = (y == 4 || y == 13 || x == 1 || x == 14) ? 0xFF604010u : colour;
    list.Add(CreateIconFromPixels(16, 16, px.data()));
  }
}

}  // namespace

TEST_F(TreeCtrlGui, CheckedTreeAsDrawn) {
  fake_handler h;
  counting_tree& t = make_tree(&h);
  CImageList normal;
  make_folder_images(normal);
  t.SetImageList(&normal, TVSIL_NORMAL);
  t.SetFolderImage(1, 0);
  // A fixed face and size, so that the text does not depend on the default font of the machine.
  t.SetFont(MakeLogFont(u"MS UI Gothic", 9));
  intrusive_ptr<test_item> rain(new test_item(u"Rainfall")), river(new test_item(u"Rivers")),
      r1(new test_item(u"Upper reach")), r2(new test_item(u"Lower reach")), modes(new test_item(u"Display")),
      m1(new test_item(u"Depth")), m2(new test_item(u"Velocity"));
  intrusive_ptr<icon_item> marker(new icon_item(u"Gauges"));
  const CKeloTreeItem root = t.RootParent();
  const CKeloTreeItem a = root.InsertFolder(rain), b = root.InsertFolder(river);
  const CKeloTreeItem b1 = b.InsertItem(r1, 2, 2), b2 = b.InsertItem(r2, 2, 2);
  const CKeloTreeItem c = root.InsertFolder(modes), c1 = c.InsertItem(m1, 2, 2), c2 = c.InsertItem(m2, 2, 2);
  const CKeloTreeItem g = root.InsertItem(marker, 2, 2);
  // Chosen to show the different marks: Rainfall checked, Rivers mixed from one checked and one
  // unchecked child, Display checked through its chosen radio button, and Gauges unchecked.
  h.flags = {{a.TreeItem(), 2},  {b.TreeItem(), 1},     {b1.TreeItem(), 2},     {b2.TreeItem(), 1},
             {c.TreeItem(), 1},  {c1.TreeItem(), 4 | 2}, {c2.TreeItem(), 4 | 1}, {g.TreeItem(), 1}};
  // Only the top-level items are updated; the downward pass sets the images of their children.
  for (const CKeloTreeItem& i : {a, b, c, g}) t.UpdateState(i);
  b.Expand();
  c.Expand();
  t.SelectItem(b1.TreeItem());
  // The selection and the drop highlight are on different items, so the picture shows both looks
  // at once.
  t.SelectDropTarget(c2.TreeItem());
  // Brings the tree to the size of the canvas, so that the grab holds the tree and nothing beside
  // it.
  t.GetWxWindow()->SetSize(300, 240);
  kv_gui::pump(50);
  t.GetWxWindow()->Refresh();
  t.GetWxWindow()->Update();
  // The picture is taken from the screen and not from the control, so the drawing has to arrive
  // there first.
  kv_gui::pump(100);
  image_canvas shot(300, 240);
  ASSERT_TRUE(grab(t, shot, ::testing::TempDir() + "tree_grab.png"));
  EXPECT_TRUE(kv_test::matches_golden(shot, KELO_GUI_TEST_DATA, "tree_checked", 8, 0.01));
}

}  // namespace tree_ctrl_gui_test
