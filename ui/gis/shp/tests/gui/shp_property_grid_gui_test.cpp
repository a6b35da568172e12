// A Shapefile layer in the property grid: its rows as drawn (kept as a
// picture), the attribute-table button opening the table, and a line style
// chosen with the row's picker reaching the layer.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <string>

#define KELO_TEST_DATA_DIR KELO_GUI_TEST_DATA "/../../data"
#define SHP_FIXTURES KELO_GUI_TEST_DATA "/../../../../gis/shp/tests/data"
#define SHP_GOLDEN KELO_GUI_TEST_DATA "/../../../../gis/shp/tests/gui/golden"
#include "platform/ui/canvas.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/style_pick_hook.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/gis/shp/shp_shape.h"
#include "ui/property/property_ctrl.h"
#include "ui/tests/scripted_dialogs.h"

namespace shp_property_grid_gui_test {

using namespace Kelo;
using namespace Kelo::SHP;
using namespace kwin;

namespace {

const CKeloPropertyValue* value_named(const Shape& layer, const std::u16string& name) {
  for (const Kelo_PROPERTY_MAP_ENTRY* row = layer.GetPropertyMap().entries; row->offset != -1; ++row)
    if (row->name && name == row->name) return layer.ValueOf(*row);
  return nullptr;
}

// The picker answers with a fixed line style and records what it was asked.
style_pick_request g_asked;
int g_picks = 0;
int pick_wide_dashes(CWnd*, style_pick_kind kind, style_pick_request& r) {
  EXPECT_EQ(kind, style_pick_kind::line);
  g_asked = r;
  ++g_picks;
  r.line = {1, 4, {200, 0, 0, 255}};
  return kwin::IDOK;
}

struct grid_host {
  wxFrame* frame;
  wxPanel* panel;
  CKeloPropertyCtrl grid;
  intrusive_ptr<Shape> layer{new Shape};

  grid_host() {
    EXPECT_TRUE(kv_test::load_keloview_texts());
    EXPECT_TRUE(layer->load(pathname(from_utf8(SHP_FIXTURES "/nc.shp")), nullptr));
    frame = new wxFrame(nullptr, wxID_ANY, "layer", wxPoint(40, 40), wxSize(340, 200));
    panel = new wxPanel(frame);
    frame->Show();
    EXPECT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, {10, 10, 310, 150}, handle_of(panel), 4903));
    kv_gui::pump(40);
    grid.SetProperty(intrusive_ptr<CKeloPropertyItemImpl>(layer.get()));
    kv_gui::pump(20);
  }
  ~grid_host() {
    grid.SetProperty({});
    frame->Destroy();
    kv_gui::pump(20);
  }
  // Selects the row of the named value and presses its button.
  void press(const std::u16string& name) {
    ASSERT_TRUE(grid.select_item(layer.get(), value_named(*layer, name)));
    const RECT b = grid.get_item_button_rect();
    ASSERT_GT(b.width(), 0);
    const POINT in{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(in.x, in.y));
    grid.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(in.x, in.y));
    kv_gui::pump(20);
  }
};

}  // namespace

TEST(ShpPropertyGridGui, RowsAsDrawn) {
  grid_host host;
  image_canvas shown(300, 140);
  host.grid.paint(shown, false);
  // The file row shows where the sources are checked out: left blank.
  shown.FillSolidRect(host.grid.value_rect(0, false), RGB(255, 255, 255));
  EXPECT_TRUE(kv_test::matches_golden(shown, SHP_GOLDEN, "shp_property_grid"));
}

TEST(ShpPropertyGridGui, AttributeButtonOpensTheTable) {
  grid_host host;
  kv_test::scripted_dialogs dialogs;
  std::u16string title;
  // The dialog runs its loop and is closed from inside it.
  dialogs.steps.push_back([&](wxDialog* d) {
    d->CallAfter([d, &title] {
      for (wxUniChar c : d->GetTitle()) title += char16_t(c.GetValue());
      d->EndModal(wxID_CANCEL);
    });
    return wxID_NONE;
  });
  host.press(u"attributes");
  EXPECT_TRUE(dialogs.steps.empty());
  EXPECT_EQ(title, kv_test::text_of(keloview_text::dbaseTableTitle));
}

TEST(ShpPropertyGridGui, LineStyleChosenInThePickerReachesTheLayer) {
  grid_host host;
  const style_picker_fn previous = SetStylePicker(&pick_wide_dashes);
  g_picks = 0;
  host.press(u"lineStyle");
  SetStylePicker(previous);
  ASSERT_EQ(g_picks, 1);
  EXPECT_EQ(g_asked.line.code2, 2);  // the picker starts at the layer's style
  EXPECT_EQ(host.layer->line_style().code1, 1);
  EXPECT_EQ(host.layer->line_style().code2, 4);
  EXPECT_EQ(host.layer->line_style().color.red, 200);
  EXPECT_TRUE(host.layer->attributes_changed());
}

}  // namespace shp_property_grid_gui_test
