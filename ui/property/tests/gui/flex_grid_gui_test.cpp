// The flex grid on a real window under Xvfb: layout and hit-testing of a new
// grid, virtual mode over a test cell source, keyboard and mouse selection
// (Shift, Ctrl, Enter and Tab stepping, merged blocks, selection modes, a
// vetoing parent), in-place editing under the change protocol, drag copy,
// the overlay surface, and reference pictures.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/foundation/kelo_utf.h"
#include "platform/ui/canvas.h"
#include "platform/ui/list_ctrl.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/edit_ctrl.h"
#include "ui/controls/mem_dc.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/property/flex_grid_ctrl.h"

namespace flex_grid_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

std::string narrow(const CKeloString& s) {
  return to_utf8(std::u16string(s.GetString(), std::size_t(s.GetLength())));
}

// A grid whose change protocol is open and recorded.
class test_grid : public CKeloFlexGridCtrl {
 public:
  using CKeloFlexGridCtrl::CKeloFlexGridCtrl;
  bool editable = false;
  std::function<bool(int, int, CKeloString&)> validate;
  mutable std::vector<std::string> log;
  std::vector<std::vector<bool>> ends;
  int sort_col = -1;
  bool sortable = false;
  std::vector<int> clicked;

  bool can_edit(int, int) const override { return editable; }
  bool on_start_edit(int, int) const override { return editable; }
  // Virtual mode: "row:col" texts and row labels with a unit; normal mode:
  // the cell's own text, so drag copy has something to copy.
  bool get_disp_string(int row, int col, CKeloString& text) const override {
    if (get_config().virtual_mode) text.Format(u"%d:%d", row, col);
    else if (text.IsEmpty() && check_position({row, col})) text = cells()->at(row, col)->get_string();
    return true;
  }
  bool get_label_string(int row, int col, CKeloString& text) const override {
    if (!get_config().virtual_mode) return true;
    if (col < 0) text.Format(u"%d\x07m", row * 10);
    else text.Format(u"Q%d", col);
    return true;
  }
  bool on_validate_edit(int row, int col, CKeloString& text, std::int64_t& user) const override {
    log.push_back("validate " + std::to_string(row) + "," + std::to_string(col) + " " + narrow(text));
    ++user;
    return validate ? validate(row, col, text) : true;
  }
  void on_end_edit(const std::vector<bool>& cols, std::int64_t) override { ends.push_back(cols); }
  bool no_sort_header() const override { return !sortable; }
  void on_click_column_header(int col) override { clicked.push_back(col); }
  // Up on the sort column, down on the one after it.
  int get_sort_mark(int col) const override { return col == sort_col ? 1 : col == sort_col + 1 ? -1 : 0; }
};

struct host {
  wxFrame* frame;
  wxPanel* panel;
  std::unique_ptr<test_grid> grid;
  int changing = 0, changed = 0;
  bool veto = false;

  explicit host(int width = 400, int height = 240, CKeloMemDC* overlay = nullptr, KeloFlexGridCells* source = nullptr) {
    frame = new wxFrame(nullptr, wxID_ANY, "flex", wxPoint(30, 30), wxSize(width + 40, height + 40));
    panel = new wxPanel(frame);
    panel->Bind(EVT_KFGN_SELCHANGING, [this](KeloFlexGridEvent& e) {
      ++changing;
      if (veto) e.Veto();
    });
    panel->Bind(EVT_KFGN_SELCHANGED, [this](KeloFlexGridEvent&) { ++changed; });
    frame->Show();
    grid = std::make_unique<test_grid>(nullptr, source, overlay);
    EXPECT_TRUE(grid->create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, {10, 10, 10 + width, 10 + height}, handle_of(panel), 77));
    kv_gui::pump(40);
    focus();
  }
  ~host() {
    grid.reset();
    frame->Destroy();
    kv_gui::pump(20);
  }
  void focus() {
    SetFocus(grid->GetSafeHwnd());
    kv_gui::pump_until([this] { return GetFocus() == grid->GetSafeHwnd(); }, 1500);
  }
  void paint() {
    grid->request_redraw();
    kv_gui::pump(20);
  }
  POINT cell_point(int row, int col) const {
    grid->layout();
    RECT r;
    EXPECT_TRUE(grid->get_cell_bound(row, col, r)) << row << "," << col;
    return {r.left + 5, (r.top + r.bottom) / 2};
  }
  void click(POINT p, std::uint32_t keys = 0) {
    grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(p.x, p.y));
    grid->SendMessage(WM_LBUTTONUP, keys, MAKELPARAM(p.x, p.y));
    kv_gui::pump(20);
  }
  KeloFlexGridRange block() const { return grid->selection().range.normalized(); }
  KeloFlexGridPos focus_cell() const { return grid->selection().pos; }
};

// The key and its modifiers stay down while the grid handles the key, so
// the grid reads Shift and Ctrl as held.
void key(int code, int modifiers = wxMOD_NONE) {
  wxUIActionSimulator sim;
  sim.KeyDown(code, modifiers);
  kv_gui::pump(30);
  sim.KeyUp(code, modifiers);
  kv_gui::pump(20);
}

// A cell source of its own: one shared cell and header per row, counts as
// the grid last assigned them.
class test_source : public KeloFlexGridCells {
 public:
  int rows = 0, cols = 0;
  intrusive_ptr<CKeloFlexGridCell> cell;
  intrusive_ptr<CKeloFlexGridRowHeader> row_h;
  std::vector<intrusive_ptr<CKeloFlexGridColHeader>> col_h;
  intrusive_ptr<CKeloFlexGridColHeader> none_c;
  intrusive_ptr<CKeloFlexGridRowHeader> none_r;

  CKeloFlexGridContainer* owner = nullptr;
  void bind(CKeloFlexGridContainer& c) {
    owner = &c;
    cell = new CKeloFlexGridCell(&c, c.default_format(), c.default_lines());
    row_h = new CKeloFlexGridRowHeader(&c);
    for (auto& h : col_h) h = new CKeloFlexGridColHeader(&c);
  }
  int row_size() const override { return rows; }
  int col_size() const override { return cols; }
  void clear() override { rows = cols = 0; }
  void assign(int r, int c, const intrusive_ptr<CKeloFlexGridCell>&, const intrusive_ptr<CKeloFlexGridRowHeader>&,
              const intrusive_ptr<CKeloFlexGridColHeader>&) override {
    rows = std::max(r, 0);
    cols = std::max(c, 0);
    col_h.resize(std::size_t(cols));
    for (auto& h : col_h)
      if (!h && owner) h = new CKeloFlexGridColHeader(owner);
  }
  intrusive_ptr<CKeloFlexGridCell>& at(int, int) override { return cell; }
  const intrusive_ptr<CKeloFlexGridCell>& at(int, int) const override { return cell; }
  intrusive_ptr<CKeloFlexGridRowHeader>& row_header(int, const intrusive_ptr<CKeloFlexGridRowHeader>&) override { return row_h; }
  const intrusive_ptr<CKeloFlexGridRowHeader>& row_header(int) const override { return row_h; }
  intrusive_ptr<CKeloFlexGridColHeader>& col_header(int c, const intrusive_ptr<CKeloFlexGridColHeader>&) override {
    return c >= 0 && std::size_t(c) < col_h.size() ? col_h[std::size_t(c)] : none_c;
  }
  const intrusive_ptr<CKeloFlexGridColHeader>& col_header(int c) const override {
    return c >= 0 && std::size_t(c) < col_h.size() ? col_h[std::size_t(c)] : none_c;
  }
};

}  // namespace

TEST(FlexGridGui, NewGridLayoutAndHitTests) {
  host h;
  test_grid& g = *h.grid;
  EXPECT_EQ(g.row_size(), 8);
  EXPECT_EQ(g.col_size(), 8);
  EXPECT_EQ(g.class_name(), u"KeloFlexGridCtrl");
  EXPECT_TRUE(g.get_config().header_visible);
  EXPECT_EQ(g.get_config().cursor_style, 1);
  g.layout();
  EXPECT_EQ(g.fixed_width(), 72);
  EXPECT_EQ(g.fixed_height(), 18);
  RECT r;
  ASSERT_TRUE(g.get_cell_bound(1, 2, r));
  EXPECT_EQ(r, (RECT{72 + 144, 18 + 18, 72 + 216, 18 + 36}));
  EXPECT_EQ(g.column_label(0), u"A");
  EXPECT_EQ(g.column_label(7), u"H");
  EXPECT_EQ(g.column_label(26), u"AA");
  EXPECT_EQ(g.column_label(51), u"AZ");
  EXPECT_EQ(g.column_label(52), u"BA");
  EXPECT_EQ(g.column_label(701), u"ZZ");

  struct {
    POINT p;
    int code;
    KeloFlexGridPos pos;
  } const cases[] = {
      {{10, 5}, KeloFlexGridHittestInfo::corner, {-1, -1}},   {{71, 5}, KeloFlexGridHittestInfo::col_edge, {-1, -1}},
      {{10, 40}, KeloFlexGridHittestInfo::row_header, {1, -1}}, {{100, 5}, KeloFlexGridHittestInfo::col_header, {-1, 0}},
      {{142, 5}, KeloFlexGridHittestInfo::col_edge, {-1, 0}},  {{145, 5}, KeloFlexGridHittestInfo::col_edge, {-1, 0}},
      {{230, 40}, KeloFlexGridHittestInfo::cell, {1, 2}},
  };
  for (const auto& t : cases) {
    KeloFlexGridHittestInfo hit;
    EXPECT_TRUE(g.hittest(t.p, hit)) << t.p.x << "," << t.p.y;
    EXPECT_EQ(hit.code, t.code) << t.p.x << "," << t.p.y;
    EXPECT_EQ(hit.pos, t.pos) << t.p.x << "," << t.p.y;
  }
  KeloFlexGridHittestInfo outside;
  EXPECT_FALSE(g.hittest({-1, 3}, outside));

  // Range setters refuse corners outside the grid; sizes outside are ignored.
  EXPECT_FALSE(g.set_string({0, 0, 8, 0}, CKeloString(u"x")));
  EXPECT_FALSE(g.union_cells({-1, 0, 1, 1}));
  EXPECT_FALSE(g.release_union_cells({0, 0, 0, 9}));
  g.set_height(99, 40.0f);
  g.set_width(-1, 40.0f);
  EXPECT_TRUE(g.set_string({0, 0, 1, 1}, CKeloString(u"x")));
  EXPECT_EQ(g.cells()->at(1, 1)->get_string(), u"x");

  // A column fitted to empty texts: 8 pixels plus 4, as points.
  g.adjust_cell_widths(3);
  EXPECT_EQ(g.cells()->col_header(3)->size(), 9.0f);
}

TEST(FlexGridGui, VirtualModeOverACellSource) {
  auto* source = new test_source;  // the grid's container owns it
  host h(400, 240, nullptr, source);
  source->bind(h.grid->container());
  KeloFlexGridConfig c = h.grid->get_config();
  c.virtual_mode = true;
  h.grid->set_config(c);
  h.grid->resize(100000, 5);
  h.paint();
  EXPECT_EQ(h.grid->row_size(), 100000);
  EXPECT_EQ(h.grid->vscroll().max, 99999);
  EXPECT_EQ(h.grid->vscroll().page, (240 - GetSystemMetrics(SM_CYHSCROLL) - 18) / 18);  // below the horizontal bar
  h.grid->on_vscroll(SB_LINEDOWN, 0);
  h.paint();
  EXPECT_EQ(h.grid->top_row(), 1);
  h.grid->on_vscroll(SB_THUMBTRACK, 500);
  h.paint();
  EXPECT_EQ(h.grid->top_row(), 500);
  EXPECT_EQ(narrow(h.grid->cell_text(7, 2)), "7:2");

  // A source with no rows: nothing to draw, nothing to hit, no crash.
  h.grid->resize(0, 5);
  h.paint();
  KeloFlexGridHittestInfo hit;
  EXPECT_FALSE(h.grid->hittest({150, 100}, hit) && hit.code == KeloFlexGridHittestInfo::cell);
  h.grid->resize(-3, 0);
  h.paint();
  EXPECT_EQ(h.grid->col_size(), 0);
}

TEST(FlexGridGui, VirtualLabelsWithAUnitAndSortMarks) {
  auto* source = new test_source;
  host h(300, 120, nullptr, source);
  source->bind(h.grid->container());
  KeloFlexGridConfig c = h.grid->get_config();
  c.virtual_mode = true;
  h.grid->set_config(c);
  h.grid->resize(50, 3);
  h.grid->sort_col = 1;
  h.paint();
  // The row-header column fitted to "word BEL unit" labels: both parts plus 4.
  h.grid->adjust_cell_widths(-1);
  EXPECT_GT(h.grid->get_config().header_width, 10.0f);
  EXPECT_LT(h.grid->get_config().header_width, 54.0f);
  c = h.grid->get_config();
  c.header_width = 54.0f;
  h.grid->set_config(c);
  h.grid->scroll_row(10);
  auto* other = new wxTextCtrl(h.panel, wxID_ANY, "", wxPoint(0, 200), wxSize(80, 24));
  other->SetFocus();
  ASSERT_TRUE(kv_gui::pump_until([&] { return GetFocus() != h.grid->GetSafeHwnd(); }, 1500));
  h.paint();
  image_canvas shown(300, 120);
  h.grid->paint_to(shown);
  EXPECT_TRUE(kv_test::matches_golden(shown, KELO_PROPERTY_GOLDEN, "flex_grid_virtual_labels"));
}

TEST(FlexGridGui, HeaderPressAndColumnEdgeDrags) {
  host h;
  test_grid& g = *h.grid;
  const auto press = [&](POINT down, POINT up) {
    g.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(down.x, down.y));
    g.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(up.x, up.y));
    g.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(up.x, up.y));
    kv_gui::pump(10);
  };
  // By default a column header cannot be pressed.
  press({100, 5}, {100, 5});
  EXPECT_TRUE(g.clicked.empty());
  g.sortable = true;
  press({100, 5}, {100, 5});
  press({100, 5}, {180, 5});  // released over another header: no click
  press({10, 5}, {10, 5});    // the corner
  EXPECT_EQ(g.clicked, (std::vector<int>{0, -1}));
  EXPECT_EQ(g.mouse_mode(), 0);

  // Column edges: a column never narrower than 0, the row headers down to 0 points.
  press({143, 5}, {20, 5});
  EXPECT_EQ(g.cells()->col_header(0)->size(), 0.0f);
  press({71, 5}, {120, 5});
  EXPECT_EQ(g.get_config().header_width, 90.0f);
  press({119, 5}, {0, 5});
  EXPECT_EQ(g.get_config().header_width, 0.0f);
}

TEST(FlexGridGui, ShiftCtrlAndPlainKeys) {
  host h;
  test_grid& g = *h.grid;
  h.click(h.cell_point(2, 1));
  EXPECT_EQ(h.focus_cell(), (KeloFlexGridPos{2, 1}));
  for (int i = 0; i < 3; ++i) key(WXK_DOWN, wxMOD_SHIFT);
  EXPECT_EQ(h.focus_cell(), (KeloFlexGridPos{2, 1}));
  EXPECT_EQ(h.block(), KeloFlexGridRange(2, 1, 5, 1));
  key(WXK_UP, wxMOD_SHIFT);
  EXPECT_EQ(h.block(), KeloFlexGridRange(2, 1, 4, 1));

  struct {
    int key, modifiers;
    KeloFlexGridPos from, to;
  } const moves[] = {
      {WXK_RIGHT, wxMOD_CONTROL, {0, 0}, {0, 7}}, {WXK_RIGHT, wxMOD_CONTROL, {0, 6}, {0, 7}},
      {WXK_LEFT, wxMOD_CONTROL, {3, 5}, {3, 0}},  {WXK_DOWN, wxMOD_CONTROL, {1, 1}, {7, 1}},
      {WXK_END, wxMOD_NONE, {2, 2}, {2, 7}},      {WXK_HOME, wxMOD_NONE, {2, 5}, {2, 0}},
      {WXK_END, wxMOD_CONTROL, {1, 1}, {7, 7}},   {WXK_TAB, wxMOD_NONE, {1, 1}, {1, 2}},
      {WXK_TAB, wxMOD_SHIFT, {1, 1}, {1, 0}},     {WXK_RETURN, wxMOD_NONE, {1, 1}, {2, 1}},
      {WXK_UP, wxMOD_NONE, {0, 3}, {0, 3}},
  };
  for (const auto& m : moves) {
    g.clear_selection_list();
    ASSERT_TRUE(g.set_selection(m.from));
    key(m.key, m.modifiers);
    EXPECT_EQ(h.focus_cell(), m.to) << "key " << m.key << " from " << m.from.row << "," << m.from.col;
    EXPECT_EQ(h.block(), KeloFlexGridRange(m.to));
  }

  // One column: Tab moves down.
  g.resize(5, 1);
  ASSERT_TRUE(g.set_selection({1, 0}));
  key(WXK_TAB);
  EXPECT_EQ(h.focus_cell(), (KeloFlexGridPos{2, 0}));
}

TEST(FlexGridGui, MergedBlocksAreCrossedWhole) {
  host h;
  test_grid& g = *h.grid;
  ASSERT_TRUE(g.union_cells({3, 1, 5, 2}));
  h.click(h.cell_point(4, 2));
  EXPECT_EQ(h.block(), KeloFlexGridRange(3, 1, 5, 2));
  EXPECT_EQ(h.focus_cell(), (KeloFlexGridPos{3, 1}));  // the block's first visible cell
  key(WXK_DOWN);
  EXPECT_EQ(h.focus_cell(), (KeloFlexGridPos{6, 1}));
  h.click(h.cell_point(4, 1));
  key(WXK_UP);
  EXPECT_EQ(h.focus_cell().row, 2);
  // A block selected across the merged block grows over all of it.
  h.click(h.cell_point(2, 0));
  key(WXK_DOWN, wxMOD_SHIFT);
  key(WXK_RIGHT, wxMOD_SHIFT);
  EXPECT_EQ(h.block(), KeloFlexGridRange(2, 0, 5, 2));
}

TEST(FlexGridGui, EnterAndTabStepThroughTheSelection) {
  host h;
  test_grid& g = *h.grid;
  // A 2 x 2 current block without added blocks: one step down, then a single cell.
  h.click(h.cell_point(1, 1));
  key(WXK_DOWN, wxMOD_SHIFT);
  key(WXK_RIGHT, wxMOD_SHIFT);
  ASSERT_EQ(h.block(), KeloFlexGridRange(1, 1, 2, 2));
  key(WXK_RETURN);
  EXPECT_EQ(h.focus_cell(), (KeloFlexGridPos{2, 1}));
  EXPECT_EQ(h.block(), KeloFlexGridRange(2, 1, 2, 1));

  // Two added blocks: Enter walks down their columns and wraps around.
  g.clear_selection_list();
  g.append_selection_list({0, 0, 1, 0});
  g.append_selection_list({4, 3, 4, 4});
  ASSERT_TRUE(g.set_selection({4, 3}));
  std::vector<KeloFlexGridPos> seen;
  for (int i = 0; i < 5; ++i) {
    key(WXK_RETURN);
    seen.push_back(h.focus_cell());
  }
  const std::vector<KeloFlexGridPos> expected = {{4, 4}, {0, 0}, {1, 0}, {4, 3}, {4, 4}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(g.selection_list().size(), 3u);
  // Tab walks along the rows, Shift+Tab back.
  key(WXK_TAB, wxMOD_SHIFT);
  EXPECT_EQ(h.focus_cell(), (KeloFlexGridPos{4, 3}));
}

TEST(FlexGridGui, SelectionModesAndAVetoingParent) {
  host h;
  test_grid& g = *h.grid;
  KeloFlexGridConfig c = g.get_config();
  c.selection_mode = 3;
  g.set_config(c);
  h.click(h.cell_point(2, 4));
  EXPECT_EQ(h.block(), KeloFlexGridRange(2, 0, 2, 7));
  key(WXK_DOWN);
  EXPECT_EQ(h.focus_cell(), (KeloFlexGridPos{2, 4}));

  c.selection_mode = 5;
  g.set_config(c);
  h.click(h.cell_point(1, 3));
  EXPECT_EQ(h.block(), KeloFlexGridRange(0, 3, 7, 3));
  key(WXK_RIGHT);
  EXPECT_EQ(h.block(), KeloFlexGridRange(0, 4, 7, 4));

  c.selection_mode = 0;
  g.set_config(c);
  h.click(h.cell_point(1, 1));
  h.veto = true;
  h.changing = h.changed = 0;
  key(WXK_DOWN);
  key(WXK_DOWN);
  h.click(h.cell_point(5, 5));
  EXPECT_EQ(h.focus_cell(), (KeloFlexGridPos{1, 1}));
  EXPECT_EQ(h.changing, 3);
  EXPECT_EQ(h.changed, 0);
  h.veto = false;
  key(WXK_DOWN);
  EXPECT_EQ(h.focus_cell(), (KeloFlexGridPos{2, 1}));
  EXPECT_EQ(h.changed, 1);
}

TEST(FlexGridGui, DownFromTheLastVisibleRowScrollsOnlyOnTheNext) {
  host h(400, 200);
  test_grid& g = *h.grid;
  g.resize(40, 3);
  h.paint();
  const int visible = g.visible_rows();
  ASSERT_GT(visible, 2);
  ASSERT_TRUE(g.set_selection({visible - 1, 0}));
  key(WXK_DOWN);
  h.paint();
  EXPECT_EQ(h.focus_cell().row, visible);
  EXPECT_EQ(g.top_row(), 0);
  key(WXK_DOWN);
  h.paint();
  EXPECT_EQ(g.top_row(), 1);
}

TEST(FlexGridGui, EditingUnderTheChangeProtocol) {
  host h;
  test_grid& g = *h.grid;
  // Closed by default: F2, typing, a double click and Delete change nothing.
  h.click(h.cell_point(1, 1));
  key(WXK_F2);
  key('a');
  const POINT p = h.cell_point(1, 1);
  g.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  key(WXK_DELETE);
  EXPECT_FALSE(g.is_editing());
  EXPECT_TRUE(g.log.empty());

  g.editable = true;
  g.set_string({1, 1, 1, 1}, CKeloString(u"old"));
  // Typing a letter: the editor holds only that letter.
  key('q');
  ASSERT_TRUE(g.is_editing());
  EXPECT_EQ(g.editor()->GetWindowText(), u"q");
  EXPECT_FALSE(g.caret_mode());
  key(WXK_ESCAPE);
  EXPECT_FALSE(g.is_editing());
  EXPECT_EQ(g.cells()->at(1, 1)->get_string(), u"old");

  // F2: the cell's text, caret at its end, caret mode; Left stays in the editor.
  key(WXK_F2);
  ASSERT_TRUE(g.is_editing());
  EXPECT_TRUE(g.caret_mode());
  EXPECT_EQ(g.editor()->GetWindowText(), u"old");
  int a = 0, b = 0;
  g.editor()->GetSel(a, b);
  EXPECT_EQ(a, 3);
  key(WXK_LEFT);
  key(WXK_UP);
  EXPECT_TRUE(g.is_editing());
  EXPECT_EQ(h.focus_cell(), (KeloFlexGridPos{1, 1}));
  g.editor()->SetWindowText(u"new");
  key(WXK_RETURN);
  EXPECT_FALSE(g.is_editing());
  EXPECT_EQ(g.cells()->at(1, 1)->get_string(), u"new");
  EXPECT_EQ(h.focus_cell(), (KeloFlexGridPos{2, 1}));
  // A cell never written stays apart from the edited one.
  EXPECT_TRUE(g.cells()->at(3, 3)->get_string().IsEmpty());

  // A refused validation keeps the editor and its text.
  g.log.clear();
  g.validate = [](int, int, CKeloString& t) { return t != u"bad"; };
  key('b');
  ASSERT_TRUE(g.is_editing());
  g.editor()->SetWindowText(u"bad");
  key(WXK_DOWN);
  EXPECT_TRUE(g.is_editing());
  EXPECT_EQ(g.editor()->GetWindowText(), u"bad");
  EXPECT_EQ(h.focus_cell(), (KeloFlexGridPos{2, 1}));
  EXPECT_TRUE(g.cells()->at(2, 1)->get_string().IsEmpty());
  EXPECT_TRUE(g.end_edit(true, false));
  g.validate = nullptr;

  // A 3 x 2 block: all six cells get the text, one end call with two columns.
  g.ends.clear();
  h.click(h.cell_point(4, 2));
  key(WXK_DOWN, wxMOD_SHIFT);
  key(WXK_DOWN, wxMOD_SHIFT);
  key(WXK_RIGHT, wxMOD_SHIFT);
  ASSERT_EQ(h.block(), KeloFlexGridRange(4, 2, 6, 3));
  g.start_edit(4, 2, false, nullptr, false);
  ASSERT_TRUE(g.is_editing());
  g.editor()->SetWindowText(u"six");
  EXPECT_TRUE(g.end_edit(false, false));
  ASSERT_EQ(g.ends.size(), 1u);
  EXPECT_EQ(g.ends[0], (std::vector<bool>{false, false, true, true, false, false, false, false}));
  for (int r = 4; r <= 6; ++r)
    for (int c = 2; c <= 3; ++c) EXPECT_EQ(g.cells()->at(r, c)->get_string(), u"six");

  // Delete clears the block under the same protocol.
  key(WXK_DELETE);
  EXPECT_TRUE(g.cells()->at(6, 3)->get_string().IsEmpty());
  EXPECT_EQ(g.ends.size(), 2u);

  // A double click opens the editor with the cell's text.
  g.set_string({0, 2, 0, 2}, CKeloString(u"double"));
  POINT d = h.cell_point(0, 2);
  d.x -= 3;  // just inside the left edge
  g.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(d.x, d.y));
  kv_gui::pump(20);
  ASSERT_TRUE(g.is_editing());
  EXPECT_EQ(g.editor()->GetWindowText(), u"double");
  g.editor()->GetSel(a, b);
  EXPECT_EQ(a, 0);  // clicked at the left edge
  EXPECT_TRUE(g.end_edit(true, false));
}

TEST(FlexGridGui, DragCopyValidatesBeforeWriting) {
  host h;
  test_grid& g = *h.grid;
  g.editable = true;
  g.set_string({2, 1, 2, 1}, CKeloString(u"2.5"));
  h.click(h.cell_point(2, 1));
  g.log.clear();
  // Press the handle at the cell's bottom-right corner and release on row 5.
  RECT r;
  ASSERT_TRUE(g.get_cell_bound(2, 1, r));
  const POINT handle{r.right, r.bottom};
  KeloFlexGridHittestInfo hit;
  ASSERT_TRUE(g.hittest(handle, hit));
  EXPECT_EQ(hit.code, KeloFlexGridHittestInfo::drag_handle);
  g.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(handle.x, handle.y));
  EXPECT_EQ(g.mouse_mode(), 4);
  const POINT to = h.cell_point(5, 1);
  g.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
  g.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  const std::vector<std::string> expected = {"validate 3,1 2.5", "validate 4,1 2.5", "validate 5,1 2.5",
                                             "validate 3,1 2.5", "validate 4,1 2.5", "validate 5,1 2.5"};
  EXPECT_EQ(g.log, expected);
  EXPECT_EQ(g.cells()->at(5, 1)->get_string(), u"2.5");
  EXPECT_EQ(g.cells()->at(6, 1)->get_string(), u"");

  // A refusal on the way stops before anything is written.
  g.validate = [](int row, int, CKeloString&) { return row != 4; };
  g.drag_copy({2, 1}, {2, 2, 4, 2});
  EXPECT_TRUE(g.cells()->at(3, 2)->get_string().IsEmpty());
  EXPECT_EQ(g.ends.size(), 1u);
}

TEST(FlexGridGui, OverlayKeepsThePictureOnFocusMoves) {
  CKeloMemDC overlay;
  host h(400, 240, &overlay);
  h.paint();
  const int renders = h.grid->render_count();
  key(WXK_DOWN);
  key(WXK_RIGHT);
  EXPECT_EQ(h.focus_cell(), (KeloFlexGridPos{1, 1}));
  EXPECT_EQ(h.grid->render_count(), renders);
  EXPECT_FALSE(h.grid->picture_stale());
  h.grid->set_string({0, 0, 0, 0}, CKeloString(u"x"));
  kv_gui::pump(20);
  EXPECT_GT(h.grid->render_count(), renders);
}

TEST(FlexGridGui, ReferencePictures) {
  host h(360, 200);
  test_grid& g = *h.grid;
  // Fixed row and column, a merged block scrolled partly under the fixed
  // area, a two-line text centred as a block, ruled lines and colours.
  g.resize(30, 30);
  g.set_fixed_row(1);
  g.set_fixed_col(1);
  g.set_string({0, 0, 0, 0}, CKeloString(u"fixed"));
  ASSERT_TRUE(g.union_cells({2, 2, 4, 3}));
  g.set_string({2, 2, 2, 2}, CKeloString(u"merged"));
  g.set_back_color({2, 2, 4, 3}, {255, 240, 200});
  g.set_align({6, 2, 6, 2}, 0x12);
  g.set_height(6, 27.0f);
  g.set_string({6, 2, 6, 2}, CKeloString(u"two\nlines"));
  g.set_lines({6, 3, 6, 3}, KFGRL_TOP | KFGRL_LEFT | KFGRL_BOTTOM | KFGRL_RIGHT);
  g.set_fore_color({6, 3, 6, 3}, {200, 0, 0});
  g.set_string({6, 3, 6, 3}, CKeloString(u"red"));
  g.scroll_row(3);
  g.scroll_col(2);
  ASSERT_TRUE(g.set_selection({6, 3}));
  h.paint();
  EXPECT_EQ(g.top_row(), 3);
  image_canvas shown(360, 200);
  g.paint_to(shown);
  EXPECT_TRUE(kv_test::matches_golden(shown, KELO_PROPERTY_GOLDEN, "flex_grid_merged_fixed"));

  // Far columns (labels AA fixed, ZZ at the end) and an inactive selection
  // frame over a block.
  g.resize(4, 702);
  g.set_fixed_row(0);
  for (int c = 0; c < 26; ++c) g.set_width(c, 0.0f);
  g.set_fixed_col(27);
  h.paint();
  g.scroll_col(701);
  h.paint();
  g.clear_selection_list();
  ASSERT_TRUE(g.set_selection({1, 701}));
  key(WXK_DOWN, wxMOD_SHIFT);
  auto* other = new wxTextCtrl(h.panel, wxID_ANY, "", wxPoint(0, 260), wxSize(80, 24));
  other->SetFocus();
  ASSERT_TRUE(kv_gui::pump_until([&] { return GetFocus() != g.GetSafeHwnd(); }, 1500));
  image_canvas far(360, 200);
  g.paint_to(far);
  EXPECT_TRUE(kv_test::matches_golden(far, KELO_PROPERTY_GOLDEN, "flex_grid_far_inactive"));
}

}  // namespace flex_grid_gui_test
