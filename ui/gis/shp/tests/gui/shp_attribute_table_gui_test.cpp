// The attribute table of a real Shapefile set in the matrix dialog: the
// dialog's buttons and title, one read-only row per record with the columns
// aligned by field type, the export button's file dialog, and a CSV that
// reads back equal to the table. The painted table is kept as a picture.
#include <gtest/gtest.h>
#include <wx/dcscreen.h>
#include <wx/dcmemory.h>
#include <wx/window.h>

#include <filesystem>
#include <string>
#include <vector>

#define KELO_TEST_DATA_DIR KELO_GUI_TEST_DATA "/../../data"
#define SHP_FIXTURES KELO_GUI_TEST_DATA "/../../../../gis/shp/tests/data"
#define SHP_GOLDEN KELO_GUI_TEST_DATA "/../../../../gis/shp/tests/gui/golden"
#include "kernel/foundation/csv_file.h"
#include "platform/ui/canvas.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/controls/tests/scripted_chooser.h"
#include "ui/gis/shp/shp_dbase_info.h"
#include "ui/gis/shp/shp_shape.h"
#include "ui/gis/shp/shp_text.h"
#include "ui/gis/shp/tests/shp_test_util.h"
#include "ui/tests/scripted_dialogs.h"

namespace shp_attribute_table_gui_test {

using namespace Kelo;
using namespace Kelo::SHP;
using namespace kwin;
using D = CKeloGenericMatrixInputDialog;

std::u16string u16(const CKeloString& s) { return std::u16string(s.GetString(), size_t(s.GetLength())); }

std::string narrow_text(const char16_t* text) { return to_utf8(CKeloString(text ? text : u"")); }

std::string canonical(const std::string& path) { return std::filesystem::weakly_canonical(path).string(); }

pathname fixture(const char* name) { return pathname(from_utf8((std::string(SHP_FIXTURES) + "/" + name).c_str())); }

// The dialog made modeless on the library's template, shown.
struct open_dialog {
  explicit open_dialog(D& d) : dlg(d) {
    ok = dlg.Create(D::IDD, &keloview_resources(), nullptr) == 1;
    if (ok) dlg.GetWxWindow()->Show();
    kv_gui::pump(30);
  }
  ~open_dialog() {
    dlg.DestroyWindow();
    kv_gui::pump(10);
  }
  bool shown(int id) const { return IsWindowVisible(dlg.GetDlgItem(id)); }
  D& dlg;
  bool ok = false;
};

// Every record of a CSV file as fields.
std::vector<std::vector<std::u16string>> read_csv(const pathname& path) {
  std::vector<std::vector<std::u16string>> rows;
  csv_file_reader reader(u',');
  if (!reader.open(0, path, false, 0)) return rows;
  std::vector<CKeloString> fields;
  while (reader.get_fields(fields)) {
    rows.emplace_back();
    for (const CKeloString& f : fields) rows.back().push_back(u16(f));
  }
  return rows;
}

// The matrix's header row and cells as the rows of a table.
std::vector<std::vector<std::u16string>> matrix_rows(const CKeloMatrixCtrl& m) {
  std::vector<std::vector<std::u16string>> rows;
  for (int r = 0; r <= m.get_row_max(); ++r) {
    rows.emplace_back();
    for (int c = 1; c <= m.get_col_max(); ++c) rows.back().push_back(m.get_text(r, c) ? m.get_text(r, c) : u"");
  }
  return rows;
}

class ShpAttributeTableGui : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kv_test::load_keloview_texts()); }
};

TEST_F(ShpAttributeTableGui, RealTableShowsReadOnlyAndExportsACsvThatReadsBackEqual) {
  intrusive_ptr<Shape> layer(new Shape);
  ASSERT_TRUE(layer->load(fixture("nc.shp"), nullptr)) << to_utf8(layer->get_error_message());
  ASSERT_EQ(layer->record_count(), 100);
  ASSERT_EQ(layer->field_count(), 14);

  CdBASEInfo info(layer.get());
  D d(info, nullptr);
  open_dialog o(d);
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(d.GetWindowText(), kv_test::text_of(keloview_text::dbaseTableTitle));
  EXPECT_FALSE(o.shown(kwin::IDOK));
  EXPECT_TRUE(o.shown(D::IDC_BTN_CUSTOM));
  EXPECT_EQ(d.GetDlgItemText(D::IDC_BTN_CUSTOM), kv_test::text_of(keloview_text::exportCSVButton));
  EXPECT_EQ(d.GetDlgItemText(kwin::IDCANCEL), kv_test::text_of(keloview_text::closeButton));
  EXPECT_EQ(d.DefaultButtonId(), kwin::IDCANCEL);

  // One row per record, one column per field, every cell read-only.
  CKeloMatrixCtrl& m = d.matrix();
  ASSERT_EQ(m.get_row_max(), 100);
  ASSERT_EQ(m.get_col_max(), 14);
  int row = 0, col = 0;
  m.get_pos(row, col);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, 1);
  for (int k = 1; k <= 14; ++k) {
    const FieldDesc& f = layer->field_desc()[size_t(k - 1)];
    EXPECT_EQ(m.get_text(0, k), u16(content_to_wide(f.name))) << k;
    EXPECT_EQ(m.get_text_align(0, k), CdBASEInfo::column_align(f.type)) << f.name;
    for (int r = 1; r <= 100; ++r) {
      EXPECT_TRUE(m.get_readonly(r, k));
      EXPECT_EQ(m.get_text(r, k), u16(content_to_wide(layer->objs()[size_t(r - 1)]->value(f)))) << r << "," << k;
    }
  }
  EXPECT_EQ(narrow_text(m.get_text(1, 5)), "Ashe");  // NAME of the first county
  EXPECT_EQ(m.resolved_align(1, 1), CKeloMatrixCtrl::align_right);  // AREA is numeric
  EXPECT_EQ(m.resolved_align(1, 5), CKeloMatrixCtrl::align_left);   // NAME is text
  EXPECT_EQ(m.get_width(0), 8);
  EXPECT_TRUE(m.end_ellipsis());

  // The table as the dialog shows it, kept as a picture; the whole dialog
  // is written beside the test for a person to look at.
  const wxSize client = m.GetWxWindow()->GetClientSize();
  image_canvas table(client.x, client.y);
  m.paint(table, client.x, client.y);
  EXPECT_TRUE(kv_test::matches_golden(table, SHP_GOLDEN, "shp_attribute_table_nc"));
  {
    wxWindow* w = d.GetWxWindow();
    const wxRect r = w->GetScreenRect();
    wxBitmap shot(r.width, r.height);
    wxMemoryDC mem(shot);
    wxScreenDC screen;
    mem.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    mem.SelectObject(wxNullBitmap);
    shot.SaveFile("shp_attribute_table_dialog.png", wxBITMAP_TYPE_PNG);
  }

  // The export button: a save dialog named after the set, in its folder.
  shp_test::temp_dir dir;
  const std::u16string target = from_utf8(dir.file("nc table.csv").c_str()).GetString();
  kv_test::scripted_chooser chooser;
  chooser.steps.push_back({{target}});
  SendMessage(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(D::IDC_BTN_CUSTOM, BN_CLICKED), 0);
  ASSERT_EQ(chooser.requests.size(), 1u);
  const chooser_request& request = chooser.requests[0];
  EXPECT_EQ(request.what, chooser_request::kind::save_file);
  EXPECT_EQ(request.initial_name, u"nc.csv");
  EXPECT_EQ(request.default_ext, u"csv");
  EXPECT_EQ(request.flags, 0x80080Eu);  // overwrite prompt among them
  EXPECT_EQ(canonical(to_utf8(CKeloString(request.initial_dir.c_str()))), canonical(SHP_FIXTURES));
  EXPECT_EQ(request.filter, kv_test::text_of(keloview_text::filterCSV));

  const auto csv = read_csv(pathname(target.c_str()));
  EXPECT_EQ(csv.size(), 101u);
  EXPECT_EQ(csv, matrix_rows(m));
  EXPECT_TRUE(d.GetWxWindow()->IsShown());
}

TEST_F(ShpAttributeTableGui, ACancelledSaveDialogWritesNothing) {
  shp_test::temp_dir dir;
  const std::string base = dir.file("one");
  shp_test::run("shpcreate '" + base + "' point && shpadd '" + base + "' 1 2");
  shp_test::run("dbfcreate '" + base + "' -s NAME 8 && dbfadd '" + base + "' '  x'");
  intrusive_ptr<Shape> layer(new Shape);
  ASSERT_TRUE(layer->load(dir.path("one.shp"), nullptr));

  // One record, one field: one row and one column, the cell selected.
  CdBASEInfo info(layer.get());
  D d(info, nullptr);
  open_dialog o(d);
  ASSERT_TRUE(o.ok);
  CKeloMatrixCtrl& m = d.matrix();
  EXPECT_EQ(m.get_row_max(), 1);
  EXPECT_EQ(m.get_col_max(), 1);
  EXPECT_EQ(narrow_text(m.get_text(1, 1)), "x");
  int row = 0, col = 0;
  m.get_pos(row, col);
  EXPECT_EQ(row * 10 + col, 11);

  kv_test::scripted_chooser chooser;
  chooser.steps.push_back({});  // no path offered: cancelled
  SendMessage(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(D::IDC_BTN_CUSTOM, BN_CLICKED), 0);
  EXPECT_EQ(chooser.requests.size(), 1u);
  EXPECT_EQ(chooser.requests[0].initial_name, u"one.csv");
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.str())) files += e.is_regular_file();
  EXPECT_EQ(files, 3u);  // shp, shx and dbf only

  // The chosen name gets a two-line table.
  const std::u16string target = from_utf8(dir.file("one.csv").c_str()).GetString();
  chooser.steps.push_back({{target}});
  SendMessage(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(D::IDC_BTN_CUSTOM, BN_CLICKED), 0);
  const auto csv = read_csv(pathname(target.c_str()));
  EXPECT_EQ(csv, (std::vector<std::vector<std::u16string>>{{u"NAME"}, {u"x"}}));

  // Escape on the table closes the window, as its Close button does.
  ASSERT_TRUE(d.GetWxWindow()->IsShown());
  m.WindowProc(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(d.GetWxWindow()->IsShown());
}

TEST_F(ShpAttributeTableGui, ALayerWithoutRecordsOrFieldsOpensNoDialog) {
  kv_test::scripted_dialogs dialogs;  // any dialog shown fails the test
  intrusive_ptr<Shape> empty(new Shape);
  empty->dBASEDialog();

  shp_test::temp_dir dir;
  const std::string base = dir.file("bare");
  shp_test::run("shpcreate '" + base + "' point && shpadd '" + base + "' 1 2");
  intrusive_ptr<Shape> bare(new Shape);
  ASSERT_TRUE(bare->load(dir.path("bare.shp"), nullptr));
  ASSERT_EQ(bare->record_count(), 1);
  ASSERT_EQ(bare->field_count(), 0);
  bare->dBASEDialog();
  EXPECT_TRUE(dialogs.unexpected.empty());
}

}  // namespace shp_attribute_table_gui_test
