// The X-Y table input dialog on a real display: typed x values keep the rows
// in x order, a repeated x is refused with its message and the editor stays
// open, deletions stop at the required count, a half-filled row keeps the
// dialog from accepting, a CSV file is imported (its header line skipped)
// and exported byte for byte, a failed import changes nothing, and a
// transposed table draws its columns the other way round.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/foundation/message_box.h"
#include "kernel/foundation/parse.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/graph/xy_input_dialog.h"

namespace xy_input_dialog_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

struct table_info : CKeloGenericXYInputInfo {
  std::vector<point_2<double>> pairs;
  std::size_t required = 0;
  bool transposed = false;
  int set_calls = 0;
  const char16_t* Caption() override { return u"Rating curve"; }
  const char16_t* XAxisTitle() override { return u"Level"; }
  const char16_t* YAxisTitle() override { return u"Discharge"; }
  const char16_t* XColumnHeader() override { return u"Level (m)"; }
  const char16_t* YColumnHeader() override { return u"Discharge (m3/s)"; }
  bool ParseX(const CKeloString& t, double& v) override { return parse_number(t.GetString(), v); }
  bool ParseY(const CKeloString& t, double& v) override { return parse_number(t.GetString(), v); }
  std::size_t GetCount() override { return pairs.size(); }
  const char16_t* GetXText(std::size_t i, CKeloString& b) override { return text(pairs[i].x, b); }
  const char16_t* GetYText(std::size_t i, CKeloString& b) override { return text(pairs[i].y, b); }
  void SetValues(const point_2<double>* p, std::size_t n) override {
    pairs.assign(p, p + n);
    ++set_calls;
  }
  double GetScrollWidth() override { return 10; }
  double GetScrollPitch() override { return 1; }
  std::size_t RequiredCount() override { return required; }
  bool IsTransposed() override { return transposed; }

  static const char16_t* text(double v, CKeloString& b) {
    b = CKeloString();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    for (const char* c = buf; *c; ++c) b += char16_t(*c);
    return b.GetString();
  }
};

struct messages {
  static inline std::vector<std::u16string> shown;
  static inline int answer = Kelo::IDYES;
  static int handler(const char16_t* text, unsigned) {
    shown.emplace_back(text);
    return answer;
  }
};

struct fixture {
  bool texts = kv_gui::load_library_texts();
  table_info info;
  CKeloGenericXYInputDialog dlg{info, nullptr};
  message_box_handler before = set_message_box_handler(&messages::handler);
  explicit fixture(std::vector<point_2<double>> start = {}, bool transposed = false) {
    info.pairs = std::move(start);
    info.transposed = transposed;
    messages::shown.clear();
    messages::answer = Kelo::IDYES;
    EXPECT_EQ(dlg.Create(CKeloGenericXYInputDialog::IDD, &keloview_resources(), nullptr), 1);
    dlg.GetWxWindow()->Show();
    kv_gui::pump(30);
  }
  ~fixture() {
    dlg.DestroyWindow();
    kv_gui::pump(10);
    set_message_box_handler(before);
  }
  CKeloGridCtrl& grid() { return *static_cast<CKeloGridCtrl*>(object_of(dlg.GetDlgItem(3118))); }
  HWND editor() { return grid().editor_window(); }
  // Types a cell's text and presses Enter.
  void enter(int row, int column, const std::u16string& text) {
    ASSERT_TRUE(grid().select_rowcol(row, column));
    grid().SendMessage(WM_CHAR, text[0], 1);
    ASSERT_TRUE(editor());
    SetWindowText(editor(), text);
    kwin::SendMessage(editor(), WM_KEYDOWN, VK_RETURN, 1);
    kv_gui::pump(10);
  }
  std::vector<std::u16string> column(int c) {
    std::vector<std::u16string> out;
    for (int r = 0; r < grid().GetItemCount(); ++r) out.push_back(grid().GetItemText(r, c));
    return out;
  }
};

std::u16string u16string_of(const CKeloString& s) { return std::u16string(s.GetString(), s.GetLength()); }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

}  // namespace

TEST(XYInputDialogGui, TypedRowsStayInXOrderAndDuplicatesAreRefused) {
  fixture f;
  EXPECT_EQ(f.dlg.GetWindowText(), u"Rating curve");
  ASSERT_EQ(f.grid().GetItemCount(), 1) << "the empty row for input";
  f.enter(0, 0, u"5");
  f.enter(0, 1, u"50");
  f.enter(1, 0, u"1");
  f.enter(0, 1, u"10");
  f.enter(2, 0, u"3");
  f.enter(1, 1, u"30");
  EXPECT_EQ(f.column(0), (std::vector<std::u16string>{u"1", u"3", u"5", u""}));
  EXPECT_EQ(f.column(1), (std::vector<std::u16string>{u"10", u"30", u"50", u""}));
  kv_gui::pump(30);
  const std::vector<point_2<double>> shown = f.dlg.GraphPoints();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].x, 1);
  EXPECT_EQ(shown[2].y, 50);

  // A repeated x: its message, and the editor stays open on the row.
  f.enter(3, 0, u"3");
  ASSERT_EQ(messages::shown.size(), 1u);
  EXPECT_EQ(messages::shown[0], u16string_of(keloview_resources().getString(keloview_text::xyDuplicateX)));
  EXPECT_TRUE(f.editor());
  kwin::SendMessage(f.editor(), WM_KEYDOWN, VK_ESCAPE, 1);
  // Not a number, not finite: refused without a message.
  for (const char16_t* bad : {u"abc", u"nan", u"inf"}) {
    f.enter(3, 0, bad);
    EXPECT_TRUE(f.editor()) << std::string(bad, bad + 3);
    kwin::SendMessage(f.editor(), WM_KEYDOWN, VK_ESCAPE, 1);
  }
  EXPECT_EQ(messages::shown.size(), 1u);

  // Accepting hands the table over.
  ASSERT_TRUE(f.dlg.UpdateData(true));
  ASSERT_EQ(f.info.pairs.size(), 3u);
  EXPECT_EQ(f.info.pairs[1].x, 3);
  EXPECT_EQ(f.info.pairs[1].y, 30);
}

TEST(XYInputDialogGui, HalfFilledRowsAndRequiredCount) {
  fixture f({{1, 10}, {2, 20}, {3, 30}});
  f.info.required = 2;
  ASSERT_EQ(f.grid().GetItemCount(), 4);
  // Deleting rows stops while two pairs must remain.
  f.grid().select_rowcol(0, 1);
  f.grid().SendMessage(WM_KEYDOWN, VK_DELETE, 1);
  EXPECT_EQ(f.grid().GetItemCount(), 3);
  f.grid().select_rowcol(0, 1);
  f.grid().SendMessage(WM_KEYDOWN, VK_DELETE, 1);
  EXPECT_EQ(f.grid().GetItemCount(), 3) << "refused: two pairs must remain";
  kv_gui::pump(30);
  EXPECT_EQ(f.dlg.GraphPoints().size(), 2u);

  // A row with one value only: the dialog stays, with its message.
  f.enter(2, 0, u"7");
  const int sets = f.info.set_calls;
  EXPECT_FALSE(f.dlg.UpdateData(true));
  EXPECT_EQ(f.info.set_calls, sets);
  ASSERT_FALSE(messages::shown.empty());
  EXPECT_EQ(messages::shown.back(), u16string_of(keloview_resources().getString(keloview_text::xyHalfFilledRow)));
  EXPECT_EQ(f.grid().row(), 2);
  EXPECT_EQ(f.grid().column(), 1) << "the empty cell is selected";
}

TEST(XYInputDialogGui, ImportAndExportCsv) {
  kelo_test::temp_tree dir;
  fixture f({{9, 90}});
  const std::string good = dir.root() + "/good.csv", bad = dir.root() + "/bad.csv";
  write_file(good, "Level,Discharge\r\n2,20\r\n1,10\r\n");
  write_file(bad, "1,10\r\nLevel,Discharge\r\n");

  ASSERT_TRUE(f.dlg.ImportFrom(from_utf8(good.c_str())));
  EXPECT_EQ(f.column(0), (std::vector<std::u16string>{u"1", u"2", u""}));
  ASSERT_EQ(f.info.pairs.size(), 2u);

  // Words on a later line fail the import; nothing changes.
  EXPECT_FALSE(f.dlg.ImportFrom(from_utf8(bad.c_str())));
  EXPECT_EQ(messages::shown.back(), u16string_of(keloview_resources().getString(keloview_text::xyImportFailed)));
  EXPECT_EQ(f.info.pairs.size(), 2u);
  EXPECT_EQ(f.column(0), (std::vector<std::u16string>{u"1", u"2", u""}));

  // The export writes the accepted table without a header.
  f.enter(2, 0, u"1.5");
  f.enter(1, 1, u"15");
  const std::string out = dir.root() + "/out.csv";
  ASSERT_TRUE(f.dlg.ExportTo(from_utf8(out.c_str())));
  EXPECT_EQ(read_file(out), "1,10\r\n1.5,15\r\n2,20\r\n");
  // Read back, it gives the same table.
  table_info again;
  std::vector<point_2<double>> pairs;
  ASSERT_TRUE(xy_import_csv(again, from_utf8(out.c_str()), pairs));
  ASSERT_EQ(pairs.size(), f.info.pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    EXPECT_EQ(pairs[i].x, f.info.pairs[i].x);
    EXPECT_EQ(pairs[i].y, f.info.pairs[i].y);
  }
}

TEST(XYInputDialogGui, TransposedTableDrawsColumnsTheOtherWay) {
  fixture f({{1, 100}, {2, 300}}, true);
  // Column 0 holds the stored x; the graph draws it upwards.
  EXPECT_EQ(f.column(0), (std::vector<std::u16string>{u"1", u"2", u""}));
  const std::vector<point_2<double>> shown = f.dlg.GraphPoints();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].x, 100);
  EXPECT_EQ(shown[0].y, 1);
  ASSERT_TRUE(f.dlg.UpdateData(true));
  EXPECT_EQ(f.info.pairs[1].x, 2) << "handed back as (x, y)";
  EXPECT_EQ(f.info.pairs[1].y, 300);
}

TEST(XYInputDialogGui, DisplayAllAndScrolling) {
  fixture f({{0, 1}, {1, 2}, {3, 4}});
  // Display all: the data 0 to 3 widened to 7 with a tenth of 3 as margin, from 0.
  EXPECT_EQ(f.dlg.XAxis().get_origin(), 0);
  double range = 0, pitch = 0;
  f.dlg.XAxis().get_range(range, pitch);
  EXPECT_GE(range, 7.3);
  EXPECT_LT(range, 10);
  f.dlg.SetDisplayAll(false);
  EXPECT_EQ(f.dlg.XAxis().get_range_mode(), gobject_axis::range_fixed_scale);
  EXPECT_GT(f.dlg.GraphCtrl().scroll_info().max, 0);
  f.dlg.SetDisplayAll(true);
  EXPECT_EQ(f.dlg.GraphCtrl().scroll_info().max, 0);
}

}  // namespace xy_input_dialog_gui_test
