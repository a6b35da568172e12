// The property grid on a real window: rows of an item's map, the split, the
// active row and its edit box, the edit protocol's hook order, buttons,
// tooltips of shortened texts, scrolling, and reference pictures of a grid
// with group rows and a button and of a disabled grid.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

#include "kernel/foundation/tests/temp_tree.h"
#include "kernel/xml/path_conf.h"
#include "kernel/xml/resource_mgr.h"
#include "platform/ui/canvas.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/property/property_ctrl.h"
#include "ui/property/property_editors.h"

namespace property_grid_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

// The texts the grid shows in its label column. Their string ids are tied to numbers in kStrings,
// and the property map uses those numbers.
const char* kLabels =
    "<resources><strings>"
    "<string id='general'>General</string><string id='count'>Count</string><string id='title'>Title</string>"
    "<string id='hidden'>Hidden</string><string id='throwing'>Sections</string><string id='files'>Files</string>"
    "<string id='path'>Elevation grid</string><string id='style'>Line style</string>"
    "<string id='flag'>Visible</string><string id='ratio'>Ratio</string><string id='note'>Read only below</string>"
    "</strings></resources>";
// Links the numbers in the property map to the string ids in the XML: 2 leads to "count" and so to
// the label "Count". A new row needs an entry in all three places.
const resource_id_name_pair kStrings[] = {{1, u"general"}, {2, u"count"}, {3, u"title"}, {4, u"hidden"},
                                          {5, u"throwing"}, {6, u"files"}, {7, u"path"},  {8, u"style"},
                                          {9, u"flag"},     {10, u"ratio"}, {11, u"note"}};
// The 11 is the number of pairs in kStrings and has to change with it.
const resource_initialize_data kData = {kStrings, 11, 12, nullptr, 0, nullptr, 0};
// At namespace scope because the static property map holds its address; its texts are loaded just
// while a labels_loaded exists.
resource_mgr g_labels(u"propgrid.res.xml", kData);

// Writes the label file into a temporary tree, points the global configuration paths at it and
// loads it. The destructor undoes both, so that the next test does not inherit the texts or the
// paths.
class labels_loaded {
 public:
  labels_loaded() {
    tree.dir("conf");
    tree.file("lang/ENG/propgrid.res.xml", kLabels);
    // The paths have to be set before initialize, which is given just a file name and finds the
    // folder through them.
    CPathConf::InitLangSpecificConfigPath(tree.path("conf"), tree.path("lang/ENG"));
    // A constructor cannot return a result, so it is kept for the test to check.
    ok = g_labels.initialize(&error);
  }
  ~labels_loaded() {
    g_labels.cleanup();
    CPathConf::g_confPath.clear();
    CPathConf::g_langPath.clear();
  }
  kelo_test::temp_tree tree;
  xml::LoadErrorInfo error;
  bool ok = false;
};

// Turns a null pointer into an empty string, so that missing texts can be logged too.
std::string narrow(const char16_t* s) { return to_utf8(s ? s : u""); }

// Has a row for each case the tests need: plain values, a hidden one, one whose visibility hook
// throws, rows with buttons, and a disabled one. Its hooks write their name, the property's name
// and any pending text to the log.
class river_item : public CKeloPropertyItemImpl {
 public:
  river_item() : CKeloPropertyItemImpl(u"river", not_counted) {}
  const char16_t* TagName() const override { return u"River"; }

  CKeloPropertyInt count{3};
  CKeloPropertyString title{u"upper reach"};
  CKeloPropertyInt hidden{1};
  CKeloPropertyInt sections{12};
  // Far too long for a value cell, so that shortening and the tooltip have something to work on.
  CKeloPropertyPathname path{pathname(u"/srv/projects/flood-2024/terrain/tiles/elevation_grid_5m_merged.asc")};
  CKeloPropertyString style{u"solid"};
  CKeloPropertyBool flag{true};
  CKeloPropertyDouble ratio{0.25};

  std::vector<std::string> log;
  // Makes OnPropValidate throw through px.fail(); the refuse flag below makes it return false
  // instead.
  bool throwInValidate = false;
  bool refuse = false;

  // An exchange called with a property tells whether it is about that one, so the map is searched
  // until it answers yes. The entry with offset -1 ends the map. Rows without a name, such as the
  // caption row, are skipped before their offset is used, since they have no value behind them.
  std::string name_of(const CKeloPropertyExchange& px) const {
    for (const Kelo_PROPERTY_MAP_ENTRY* r = GetPropertyMap().entries; r->offset != -1; ++r)
      if (r->name && px(*ValueOf(*r))) return narrow(r->name);
    return "?";
  }
  // Just the exchange of an open editor carries a text. Others give an empty string, so the log
  // reads "before_edit count" but "validate count 42".
  static std::string pending(const CKeloPropertyExchange& px) {
    const auto* e = dynamic_cast<const CKeloPropertyExchangeEdit*>(&px);
    return e && e->text() ? " " + narrow(e->text()) : "";
  }
  void OnPropBeforeEdit(const CKeloPropertyExchange& px) override { log.push_back("before_edit " + name_of(px)); }
  void OnPropAfterEdit(const CKeloPropertyExchange& px) override { log.push_back("after_edit " + name_of(px)); }
  void OnPropBeforeApply(const CKeloPropertyExchange& px) override {
    log.push_back("before_apply " + name_of(px) + pending(px));
  }
  bool OnPropValidate(const CKeloPropertyExchange& px) override {
    // Logged before the throw, so a refused attempt still leaves a trace.
    log.push_back("validate " + name_of(px) + pending(px));
    if (throwInValidate) px.fail();
    return !refuse;
  }
  void OnPropClicked(const CKeloPropertyExchange& px) override { log.push_back("clicked " + name_of(px)); }
  bool OnPropIsVisible(const CKeloPropertyExchange& px) override {
    // Throws for one row only, to show that a failing hook does not take the row out of the grid.
    if (px(sections)) throw std::runtime_error("no sections yet");
    return true;
  }

  KELO_DECLARE_PROPERTY_MAP()
};

// The order here is the order of the rows. The eleven entries, less the hidden one, give the ten
// rows that the enum below numbers; an entry added or moved here means changing the enum too.
KELO_BEGIN_PROPERTY_MAP(river_item)
KELO_PROPERTY_GROUP(1, &g_labels),
KELO_PROPERTY_ENTRY(river_item, count, u"count", 2, 0, 0, &g_labels),
KELO_PROPERTY_ENTRY(river_item, title, u"title", 3, 0, 0, &g_labels),
KELO_PROPERTY_ENTRY(river_item, hidden, u"hidden", 4, PROP_HIDDEN, 0, &g_labels),
KELO_PROPERTY_ENTRY(river_item, sections, u"sections", 5, 0, 0, &g_labels),
KELO_PROPERTY_GROUP(6, &g_labels),
KELO_PROPERTY_ENTRY(river_item, path, u"path", 7, PROP_BUTTON, 0, &g_labels),
KELO_PROPERTY_ENTRY(river_item, style, u"style", 8, PROP_BUTTON | PROP_NO_CSV, 0, &g_labels),
KELO_PROPERTY_ENTRY(river_item, flag, u"flag", 9, 0, 0, &g_labels),
{0, nullptr, 11, PROP_CAPTION, 0, &g_labels},
KELO_PROPERTY_ENTRY(river_item, ratio, u"ratio", 10, PROP_DISABLED, 0, &g_labels),
KELO_END_PROPERTY_MAP(river_item)

// Rows as shown: general, count, title, sections, files, path, style, flag, note, ratio.
enum { row_general, row_count, row_title, row_sections, row_files, row_path, row_style, row_flag, row_note, row_ratio };

// A grid that records its own hooks after the item's.
class recording_grid : public CKeloPropertyCtrl {
 public:
  // Points to the item's own log, so the grid's hooks and the item's appear in one sequence. It
  // stays null until the host sets it, hence the checks in the hooks.
  std::vector<std::string>* log = nullptr;

 protected:
  // Accepts the change, so that the item's hook alone decides whether a value is refused.
  bool on_propvalidate(const CKeloPropertyExchange&) override {
    if (log) log->push_back("grid validate");
    return true;
  }
  void on_after_propvalidate(const CKeloPropertyExchange&) override {
    if (log) log->push_back("grid validated");
  }
  void on_before_apply(const CKeloPropertyExchange&) override {
    if (log) log->push_back("grid before_apply");
  }
};

// The labels come first so that they are loaded before the grid asks for texts and are released
// after the grid and the item are gone.
struct grid_host {
  labels_loaded labels;
  wxFrame* frame;
  wxPanel* panel;
  recording_grid grid;
  river_item item;

  // The size is that of the grid; the frame is made 40 pixels larger each way to leave room around
  // it.
  explicit grid_host(int width = 320, int height = 240) {
    frame = new wxFrame(nullptr, wxID_ANY, "grid", wxPoint(40, 40), wxSize(width + 40, height + 40));
    panel = new wxPanel(frame);
    frame->Show();
    EXPECT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, {10, 10, 10 + width, 10 + height}, handle_of(panel), 100));
    // Set before the item is shown, so no hook call of an edit is missed.
    grid.log = &item.log;
    kv_gui::pump(40);
    grid.SetProperty(intrusive_ptr<CKeloPropertyItemImpl>(&item));
  }
  ~grid_host() {
    // Lets go of the item before it is destroyed, as it is declared after the grid. Some tests
    // have emptied the grid already, so a second call has to be harmless.
    grid.SetProperty({});
    frame->Destroy();
    kv_gui::pump(20);
  }
  // A point 10 pixels into the value cell and halfway down its row, in the grid's coordinates.
  POINT value_point(int row) const {
    const RECT r = grid.value_rect(row, false);
    return {r.left + 10, (r.top + r.bottom) / 2};
  }
  void click(POINT p) {
    grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    grid.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    kv_gui::pump(30);
  }
  // Null when no edit box is open, so it also serves to check that one opened.
  CKeloPropertyEditCtrl* edit() const { return dynamic_cast<CKeloPropertyEditCtrl*>(grid.get_item_param()); }
};

// A simulated key press goes to whichever window has the focus, so callers use focus_on first.
// Keys sent with SendMessage do not need that.
void key(int code) {
  wxUIActionSimulator sim;
  sim.Char(code);
  kv_gui::pump(60);
}

void type(const char* text) {
  wxUIActionSimulator sim;
  sim.Text(text);
  kv_gui::pump(60);
}

// The focus may arrive some time after it is asked for, so this waits for it and returns false if
// it does not come in time.
bool focus_on(HWND h) {
  SetFocus(h);
  return kv_gui::pump_until([h] { return GetFocus() == h; }, 1500);
}

}  // namespace

TEST(PropertyGridGui, RowsFollowTheMapAndTheHooks) {
  grid_host host;
  ASSERT_TRUE(host.labels.ok);
  ASSERT_EQ(host.grid.row_count(), 10);  // the hidden row is left out; the throwing hook shows its row
  EXPECT_EQ(host.grid.row_value(row_sections), &host.item.sections);
  // A group row is a heading with no property behind it.
  EXPECT_EQ(host.grid.row_value(row_general), nullptr);
  std::u16string text;
  EXPECT_TRUE(host.grid.cell_text(row_count, 0, text));
  EXPECT_EQ(text, u"Count");
  EXPECT_TRUE(host.grid.cell_text(row_title, 1, text));
  EXPECT_EQ(text, u"upper reach");
  EXPECT_FALSE(host.grid.cell_text(row_note, 1, text));  // a caption row has no value text
  EXPECT_EQ(host.grid.column_width(0) + host.grid.column_width(1), 320);
  // The split starts in the middle: 320 / 2 = 160.
  EXPECT_EQ(host.grid.column_width(0), 160);

  // refresh_item answers only for the item shown and a value it shows.
  river_item other;
  // The other item is of the same class but is not the one shown, so the address decides and not
  // the type.
  EXPECT_FALSE(host.grid.refresh_item(&other, nullptr));
  EXPECT_TRUE(host.grid.refresh_item(&host.item, &host.item.title));
  // This value belongs to the item shown but has no row, so there is nothing to refresh.
  EXPECT_FALSE(host.grid.refresh_item(&host.item, &host.item.hidden));
  EXPECT_TRUE(host.grid.select_item(&host.item, &host.item.flag));
  EXPECT_EQ(host.grid.focused_row(), row_flag);
  EXPECT_EQ(host.grid.active().value, &host.item.flag);
  // A disabled row never becomes active.
  host.grid.select_row(row_ratio);
  // The flag row was active just before, so selecting the disabled row also ends that.
  EXPECT_FALSE(host.grid.active());
}

TEST(PropertyGridGui, SplitDragKeepsBothColumnsUsable) {
  grid_host host;
  host.grid.set_column_width(10);
  // Either column keeps at least 32 pixels: 10 is raised to 32, and 400 is cut to 320 - 32 = 288.
  EXPECT_EQ(host.grid.column_width(0), 32);
  host.grid.set_column_width(400);
  EXPECT_EQ(host.grid.column_width(0), 320 - 32);
  // The tracker starts a drag within 3 pixels of the split only.
  host.grid.set_column_width(100);
  const int split = host.grid.column_width(0);
  host.grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(split - 5, 50));
  host.grid.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(split - 5, 50));
  EXPECT_EQ(host.grid.column_width(0), split);
  // Pressed at 98 with the split at 100, near enough to take hold of it. The width then becomes
  // 150, the pointer's own position, and the 2 pixels of offset are not added.
  host.grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(split - 2, 50));
  host.grid.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 50));
  host.grid.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(150, 50));
  EXPECT_EQ(host.grid.column_width(0), 150);

  // Two columns of 32 need 64 pixels and this grid has 60, so no split would do and the call
  // leaves the width alone.
  grid_host narrow(60, 100);
  const int before = narrow.grid.column_width(0);
  narrow.grid.set_column_width(40);
  EXPECT_EQ(narrow.grid.column_width(0), before);
}

TEST(PropertyGridGui, EditBoxAppliesThroughTheProtocol) {
  grid_host host;
  host.click(host.value_point(row_count));
  CKeloPropertyEditCtrl* edit = host.edit();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetWindowText(), u"3");
  ASSERT_TRUE(focus_on(edit->GetSafeHwnd()));
  // Selects the whole text, so that typing replaces the 3 instead of adding to it.
  edit->SetSel(0, -1);
  type("42");
  EXPECT_EQ(edit->GetWindowText(), u"42");
  key(WXK_TAB);
  EXPECT_EQ(*host.item.count, 42);
  EXPECT_EQ(host.grid.get_item_param(), nullptr);
  // The item validates before the grid does, and both are asked before either hears that the value
  // will be applied. The last entry has no text because the edit is over by then.
  const std::vector<std::string> expected = {"before_edit count", "validate count 42", "grid validate",
                                             "grid validated",    "before_apply count 42", "grid before_apply",
                                             "after_edit count"};
  EXPECT_EQ(host.item.log, expected);
  EXPECT_EQ(host.grid.active().value, &host.item.count);  // the row stays active
}

TEST(PropertyGridGui, EscapeUnchangedTextAndRefusalsLeaveTheValue) {
  grid_host host;
  // Escape drops the typed text.
  host.click(host.value_point(row_title));
  ASSERT_NE(host.edit(), nullptr);
  ASSERT_TRUE(focus_on(host.edit()->GetSafeHwnd()));
  host.edit()->SetSel(0, -1);
  type("lower");
  key(WXK_ESCAPE);
  EXPECT_EQ(*host.item.title, u"upper reach");
  // Nothing follows before_edit: a cancelled edit does not reach validation, and no after_edit is
  // reported.
  EXPECT_EQ(host.item.log, std::vector<std::string>{"before_edit title"});

  // Enter with the text as it was reports nothing more.
  host.item.log.clear();
  host.click(host.value_point(row_title));
  ASSERT_NE(host.edit(), nullptr);
  ASSERT_TRUE(focus_on(host.edit()->GetSafeHwnd()));
  // The text is the same as when the box opened, so Return closes it without validating.
  key(WXK_RETURN);
  EXPECT_EQ(host.item.log, std::vector<std::string>{"before_edit title"});

  // A hook that throws refuses the change and skips the grid's own hook.
  host.item.log.clear();
  host.item.throwInValidate = true;
  host.click(host.value_point(row_count));
  ASSERT_NE(host.edit(), nullptr);
  host.edit()->SetWindowText(u"77");
  host.grid.SendMessage(WM_KEYDOWN, VK_DOWN, 0);  // moving the selection applies the edit
  kv_gui::pump(40);
  EXPECT_EQ(*host.item.count, 3);
  // The item's hook threw, so the log holds neither "grid validate" nor any later step, and the
  // count stays 3.
  const std::vector<std::string> expected = {"before_edit count", "validate count 77"};
  EXPECT_EQ(host.item.log, expected);
  // The selection moves on even though the value was refused; a refusal does not hold the user in
  // the row.
  EXPECT_EQ(host.grid.focused_row(), row_title);

  // A text that does not parse passes validation but leaves the datum.
  host.item.throwInValidate = false;
  host.click(host.value_point(row_count));
  ASSERT_NE(host.edit(), nullptr);
  // The hook accepts this text, but it is not a whole number, so the conversion that comes after
  // validation fails and the 3 is kept.
  host.edit()->SetWindowText(u"12x");
  host.grid.SendMessage(WM_KEYDOWN, VK_UP, 0);
  kv_gui::pump(40);
  EXPECT_EQ(*host.item.count, 3);
}

TEST(PropertyGridGui, ButtonsClickOnlyWhenReleasedInside) {
  grid_host host;
  // Selected by a call and not by a click, so the log is still empty when the button is tried.
  host.grid.select_row(row_style);
  ASSERT_TRUE(host.grid.active());
  const RECT b = host.grid.get_item_button_rect();
  ASSERT_EQ(b.width(), 16);
  const POINT in{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  // Thirty pixels to the left of the button but at the same height, so the pointer stays in the
  // row.
  const POINT out{b.left - 30, in.y};
  host.grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(in.x, in.y));
  host.grid.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(out.x, out.y));
  host.grid.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(out.x, out.y));
  // Pressed inside but released outside, so no click is reported.
  EXPECT_TRUE(host.item.log.empty());
  // This time the pointer leaves and comes back before the release. What counts is where the
  // button is let go, and the single log entry shows that the click is reported once.
  host.grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(in.x, in.y));
  host.grid.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(out.x, out.y));
  host.grid.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(in.x, in.y));
  host.grid.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(in.x, in.y));
  EXPECT_EQ(host.item.log, std::vector<std::string>{"clicked style"});
}

TEST(PropertyGridGui, TooltipsShowCutOffTextsWhole) {
  grid_host host;
  std::u16string text;
  EXPECT_TRUE(host.grid.needs_tooltip(row_path, 1, text));
  EXPECT_EQ(text, u"/srv/projects/flood-2024/terrain/tiles/elevation_grid_5m_merged.asc");
  EXPECT_FALSE(host.grid.needs_tooltip(row_count, 1, text));
  EXPECT_FALSE(host.grid.needs_tooltip(row_count, 0, text));
  // A canvas with the grid's own font measures the texts as the grid would, without painting to
  // the window.
  image_canvas c(160, 20);
  c.SelectFont(host.grid.font());
  // The last argument of GetDisplayText gives the canvas to measure on and the rectangle to fit,
  // here 150 pixels wide. With it, a long path comes back shortened.
  EllipsisInfo info{&c, {0, 0, 150, 20}};
  CKeloString buffer;
  const std::u16string shown = host.item.path.GetDisplayText(0, 0, buffer, &info);
  EXPECT_NE(shown, text);
  EXPECT_NE(shown.find(u"..."), std::u16string::npos);
  EXPECT_LE(c.GetTextExtent(shown).cx, 150);
  // The file name is kept whole if it fits; if it is too wide by itself, its end gives way to
  // dots. Which of the two happens depends on the font.
  EXPECT_TRUE(shown.ends_with(u"/elevation_grid_5m_merged.asc") || shown.ends_with(u"..."));
  // A folder keeps its own name whole before its closing separator.
  CKeloPropertyPathname folder(pathname(u"/srv/projects/flood-2024/terrain/tiles/home/Documents/"));
  const std::u16string folderShown = folder.GetDisplayText(0, 0, buffer, &info);
  EXPECT_TRUE(folderShown.ends_with(u".../Documents/")) << narrow(folderShown.c_str());
  EXPECT_LE(c.GetTextExtent(folderShown).cx, 150);
}

TEST(PropertyGridGui, ScrollingAndLosingTheItemCloseTheEditor) {
  grid_host host(320, 110);  // four rows
  host.click(host.value_point(row_count));
  ASSERT_NE(host.edit(), nullptr);
  host.edit()->SetWindowText(u"8");
  // The wheel's movement is a signed number in the high word: -120 becomes 0xFF88, and a negative
  // one scrolls down.
  host.grid.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<unsigned>(-120) & 0xFFFF), 0);
  kv_gui::pump(30);
  EXPECT_GT(host.grid.top_row(), 0);
  // Scrolling does not discard the open edit; the 8 is applied first and then the box is closed.
  EXPECT_EQ(*host.item.count, 8);
  EXPECT_EQ(host.grid.get_item_param(), nullptr);

  // One notch back up, so that the title row is in view and can be clicked.
  host.grid.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  host.click(host.value_point(row_title));
  ASSERT_NE(host.edit(), nullptr);
  host.edit()->SetWindowText(u"kept");
  // Taking the item away applies the open edit first, while the grid still has the item to write
  // to.
  host.grid.SetProperty({});
  EXPECT_EQ(*host.item.title, u"kept");
  EXPECT_EQ(host.grid.row_count(), 0);
}

TEST(PropertyGridGui, ReferencePictures) {
  grid_host host(300, 230);
  // The row has to be active for its button to be in the picture.
  host.grid.select_row(row_style);
  image_canvas shown(300, 230);
  // Painted onto a canvas instead of the screen, so other windows cannot get into the picture.
  host.grid.paint(shown, true);
  EXPECT_TRUE(kv_test::matches_golden(shown, KELO_PROPERTY_GOLDEN, "grid_groups_button"));

  host.grid.enable_prop(false);
  // Disabling the grid also ends the active row, so the second picture has neither a selection
  // being edited nor its button.
  EXPECT_FALSE(host.grid.active());
  image_canvas disabled(300, 230);
  host.grid.paint(disabled, true);
  EXPECT_TRUE(kv_test::matches_golden(disabled, KELO_PROPERTY_GOLDEN, "grid_disabled"));
}

}  // namespace property_grid_gui_test
