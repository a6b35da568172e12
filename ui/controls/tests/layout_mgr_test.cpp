// The layout manager on a fake window tree: edges following size changes,
// centring without drift, stretched controls collapsing and coming back,
// skipped and non-redrawn children, minimised windows and MoveLayout.
#include "ui/controls/layout_mgr.h"

#include <gtest/gtest.h>

#include <vector>

namespace layout_mgr_test {

using namespace Kelo;
using kwin::HWND;
using kwin::RECT;
using kwin::SIZE;

namespace {

// Stands in for a dialog: child rectangles live in a vector that PlaceChild and MoveChild update,
// so a test reads the layout back with rect. Only PlaceChild adds to placements and redrawn.
class fake_host : public ILayoutHost {
 public:
  SIZE client{300, 200};
  SIZE window{310, 230};
  std::vector<LayoutChild> children;
  std::vector<unsigned> redrawn;
  int placements = 0;

  void add(unsigned handle, int id, RECT r) { children.push_back({HWND{handle}, id, r}); }
  RECT rect(unsigned handle) const {
    for (const auto& c : children)
      if (c.hwnd.value == handle) return c.rect;
    return {};
  }
  SIZE ClientSize() const override { return client; }
  SIZE WindowSize() const override { return window; }
  std::vector<LayoutChild> Children() const override { return children; }
  bool BeginDefer(int) override { return true; }
  void PlaceChild(HWND child, const RECT& r, bool redraw) override {
    ++placements;
    for (auto& c : children)
      if (c.hwnd == child) c.rect = r;
    if (redraw) redrawn.push_back(child.value);
  }
  void MoveChild(HWND child, kwin::POINT offset) override {
    for (auto& c : children)
      if (c.hwnd == child) {
        c.rect.left += offset.x, c.rect.right += offset.x;
        c.rect.top += offset.y, c.rect.bottom += offset.y;
      }
  }
  void EndDefer() override {}
  // The client size changes first, because OnSize learns the new size from the host. The window
  // size stays as it is.
  void resize(int dx, int dy, CKeloLayoutMgr& mgr, const CKeloLayoutMgr::LayoutInfo& info) {
    client.cx += dx;
    client.cy += dy;
    mgr.OnSize(*this, info);
  }
};

// The END_ID row ends the table, as no length is passed. The second member of LayoutInfo is a base
// table to search next, or null for none.
const CKeloLayoutMgr::LayoutData ok_only[] = {{1, LAYOUT_RIGHT | LAYOUT_BOTTOM}, {CKeloLayoutMgr::END_ID, 0}};
const CKeloLayoutMgr::LayoutInfo ok_only_info = {ok_only, nullptr};

}  // namespace

// The client grows by 40 and 30. Child 1 is tied to the right and bottom and moves by all of it,
// left 200 to 240 and top 170 to 200. Child 1000 is in no table and moves by half, left 10 to 30
// and top 10 to 25.
TEST(LayoutMgr, OkButtonFollowsAndOthersCentre) {
  fake_host host;
  host.add(10, 1, {200, 170, 250, 190});
  host.add(11, 1000, {10, 10, 60, 30});
  CKeloLayoutMgr mgr(true);
  mgr.OnInitDialog(host);
  // The smallest size is that of the whole window at OnInitDialog, not of its client area.
  EXPECT_EQ(mgr.MinTrackSize(), (SIZE{310, 230}));
  host.resize(40, 30, mgr, ok_only_info);
  EXPECT_EQ(host.rect(10), (RECT{240, 200, 290, 220}));
  EXPECT_EQ(host.rect(11), (RECT{30, 25, 80, 45}));
}

// The shift is half of the total growth, rounded down: growths of 1, 2 and 3 give 0, 1 and 1, so
// the left edge runs 10, 11, 11. Halving each step by itself would give 0 every time and leave the
// child at 10.
TEST(LayoutMgr, CentringNeverDrifts) {
  fake_host host;
  host.add(11, 1000, {10, 10, 60, 30});
  CKeloLayoutMgr mgr(true);
  mgr.OnInitDialog(host);
  std::vector<int> lefts;
  for (int i = 0; i < 3; ++i) {
    host.resize(1, 0, mgr, ok_only_info);
    lefts.push_back(host.rect(11).left);
  }
  EXPECT_EQ(lefts, (std::vector<int>{10, 11, 11}));
}

TEST(LayoutMgr, StretchedControlCollapsesAndComesBack) {
  const CKeloLayoutMgr::LayoutData rows[] = {{5, LAYOUT_HSTRETCH | LAYOUT_TOP}, {CKeloLayoutMgr::END_ID, 0}};
  const CKeloLayoutMgr::LayoutInfo info = {rows, nullptr};
  fake_host host;
  host.add(12, 5, {10, 10, 60, 30});
  CKeloLayoutMgr mgr(true);
  mgr.OnInitDialog(host);
  host.resize(-80, 0, mgr, info);
  // The right edge would be 60 - 80 = -20, left of the left edge, so it is held at 10 and the
  // width is 0.
  EXPECT_EQ(host.rect(12), (RECT{10, 10, 10, 30}));
  host.resize(80, 0, mgr, info);
  // Back to 60, not 10 + 80 = 90: the manager goes on from the unclamped edge, not from the
  // rectangle it placed.
  EXPECT_EQ(host.rect(12), (RECT{10, 10, 60, 30}));
}

// Three children under three flag values: 7 is not placed at all, 8 is placed where it was without
// a redraw, and 9 is in no row, so the default row 15 stretches its right and bottom edges by 10.
TEST(LayoutMgr, SkippedAndNoRedrawChildrenAndTheDefaultRow) {
  const CKeloLayoutMgr::LayoutData base_rows[] = {{CKeloLayoutMgr::DEFAULT_ID, 15}, {CKeloLayoutMgr::END_ID, 0}};
  const CKeloLayoutMgr::LayoutInfo base = {base_rows, nullptr};
  const CKeloLayoutMgr::LayoutData rows[] = {{7, 5}, {8, 21}, {CKeloLayoutMgr::END_ID, 0}};
  const CKeloLayoutMgr::LayoutInfo info = {rows, &base};
  fake_host host;
  host.add(20, 7, {1, 1, 11, 11});
  host.add(21, 8, {2, 2, 12, 12});
  host.add(22, 9, {3, 3, 13, 13});  // not listed: the base table's default row
  CKeloLayoutMgr mgr(true);
  mgr.OnInitDialog(host);
  host.resize(10, 10, mgr, info);
  EXPECT_EQ(host.placements, 2);  // flags 5: never touched
  EXPECT_EQ(host.rect(21), (RECT{2, 2, 12, 12}));
  EXPECT_EQ(host.rect(22), (RECT{3, 3, 23, 23}));
  EXPECT_EQ(host.redrawn, (std::vector<unsigned>{22}));
  // This table has no default row, so the search goes on into the base table.
  EXPECT_EQ(CKeloLayoutMgr::findLayoutData(info, CKeloLayoutMgr::DEFAULT_ID)->flags, 15u);
  // An unknown id gives null although the base has a default row: the fallback is a separate
  // lookup of DEFAULT_ID.
  EXPECT_EQ(CKeloLayoutMgr::findLayoutData(info, 99), nullptr);
  EXPECT_EQ(CKeloLayoutMgr::findLayoutData(ok_only_info, 99), nullptr);
}

TEST(LayoutMgr, MinimisedWindowKeepsTheReferenceSize) {
  fake_host host;
  host.add(10, 1, {200, 170, 250, 190});
  CKeloLayoutMgr mgr(true);
  mgr.OnInitDialog(host);
  const SIZE before = host.client;
  // A client of 0 by 0 stands for the minimised window.
  host.client = {0, 0};
  mgr.OnSize(host, ok_only_info);
  EXPECT_EQ(mgr.ReferenceSize(), before);
  host.client = {before.cx + 5, before.cy};
  mgr.OnSize(host, ok_only_info);
  // Growth is measured from the kept 300, so 305 moves the button by 5. Had 0 become the
  // reference, it would have moved by 305.
  EXPECT_EQ(host.rect(10).left, 205);
}

TEST(LayoutMgr, DisabledOrUninitialisedDoesNothing) {
  fake_host host;
  host.add(10, 1, {200, 170, 250, 190});
  CKeloLayoutMgr off(false);
  off.OnInitDialog(host);
  host.resize(10, 10, off, ok_only_info);
  EXPECT_EQ(host.placements, 0);
  kwin::MINMAXINFO mmi{};
  mmi.ptMinTrackSize = {7, 7};
  // A disabled manager leaves the caller's limits alone; the enabled one below overwrites the same
  // 7, 7 with the window size.
  off.OnGetMinMaxInfo(host, &mmi);
  EXPECT_EQ(mmi.ptMinTrackSize, (kwin::POINT{7, 7}));
  CKeloLayoutMgr on(true);
  on.OnInitDialog(host);
  on.OnGetMinMaxInfo(host, &mmi);
  EXPECT_EQ(mmi.ptMinTrackSize, (kwin::POINT{310, 230}));
  on.UnInitialize();
  // After UnInitialize a size change places nothing, just as if OnInitDialog had not been called.
  host.resize(10, 10, on, ok_only_info);
  EXPECT_EQ(host.placements, 0);
}

TEST(LayoutMgr, MoveLayoutShiftsEveryChild) {
  fake_host host;
  host.add(10, 1, {200, 170, 250, 190});
  host.add(11, 1000, {10, 10, 60, 30});
  CKeloLayoutMgr mgr(true);
  mgr.OnInitDialog(host);
  // The button, tied to the bottom, goes up 20 and down 20 and ends where it was. The centred
  // child goes up only 10, so it ends 10 lower, at top 20.
  mgr.MoveLayout(host, ok_only_info, {0, 20});
  // Laid out for a client 20 lower, then moved down by 20.
  EXPECT_EQ(host.rect(10), (RECT{200, 170, 250, 190}));
  EXPECT_EQ(host.rect(11), (RECT{10, 20, 60, 40}));
  // The reference is again the real client size, not the one reduced by 20 for the layout, so the
  // next OnSize measures growth from the true size.
  EXPECT_EQ(mgr.ReferenceSize(), host.client);
}

}  // namespace layout_mgr_test
