// The mark dialogs on the screen: the properties dialog's name check, icon
// and hot spot, attached files and the controls a feature without a point
// leaves disabled; the icon choice over a fixture folder with a mirrored
// web icon; the import dialog's columns, validation and preview. A
// screenshot of each goes under the build's screenshots/ folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/file_chooser.h"
#include "plugins/std/std_import_dialog.h"
#include "plugins/std/std_mark_dialogs.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/tests/std_dialog_test_support.h"
#include "ui/base/keloview_resources.h"
#include "ui/gis/kml/kml_styles.h"

namespace std_mark_dialogs_gui_test {

using namespace Kelo;
using namespace std_plugin;
using namespace std_dialog_test;

namespace {

const std::string icons = KELO_STD_TEST_DATA "/icons/";
const char16_t* const pushpin = u"http://maps.google.com/mapfiles/kml/pushpin/red-pushpin.png";
const char16_t* const paddle = u"http://maps.google.com/mapfiles/kml/paddle/A.png";

std::string u8(const std::u16string& s) { return to_utf8(s); }
std::u16string text_of(unsigned id) {
  const CKeloString s = resources().getString(id);
  return std::u16string(s.GetString(), std::size_t(s.GetLength()));
}

// Icons come from the fixture folder, never from the web.
struct icon_folder {
  pathname previous = KML::Kml::icon_folder();
  icon_folder() { KML::Kml::set_icon_folder(pathname(from_utf8(icons))); }
  ~icon_folder() { KML::Kml::set_icon_folder(previous); }
};

intrusive_ptr<KML::Kml> new_document() {
  intrusive_ptr<KML::Kml> kml(new KML::Kml);
  kml->feature() = intrusive_ptr<KML::Feature>(new KML::Document);
  return kml;
}

struct scripted_chooser : kwin::file_chooser {
  std::vector<std::u16string> paths;
  kwin::chooser_request asked;
  void run(const kwin::chooser_request& request, kwin::chooser_result& result,
           const std::function<bool(const std::u16string&)>&,
           const std::function<void(unsigned, kwin::chooser_session&)>&) override {
    asked = request;
    result.result = kwin::IDOK;
    result.paths = paths;
  }
};

}  // namespace

TEST(MarkDialogs, PropertiesOfAMark) {
  icon_folder folder;
  CKmlAttributeDialog d(new_document(), pathname(from_utf8(icons)));
  d.m_name = u"New mark";
  d.m_files = {u"/data/report.pdf"};
  KML::IconStyle::init_hotspot(d.m_hotSpot);
  shown<CKmlAttributeDialog> s(d);
  ASSERT_TRUE(s.ok);
  EXPECT_TRUE(enabled(d, kwin::IDOK));
  // The default icon, its hot spot in pixels in the fields and as the spin ranges.
  const kwin::SIZE size = d.IconSize();
  ASSERT_GT(size.cx, 0);
  EXPECT_EQ(d.HotSpotPixels().x, KML::IconStyle::calc_pixel_hotspot(0.390625, KML::units_fraction, size.cx));
  EXPECT_EQ(u8(d.GetDlgItemText(control::edtHotspotX)), std::to_string(d.HotSpotPixels().x));
  EXPECT_EQ(u8(d.GetDlgItemText(control::edtName)), "New mark");
  EXPECT_FALSE(enabled(d, control::btnDelete));

  // Attached files: a second copy, also in other case, is not listed twice.
  scripted_chooser chooser;
  chooser.paths = {u"/data/Photo.JPG", u"/data/photo.jpg", u"/data/report.pdf", u"/data/map.png"};
  kwin::file_chooser* before = kwin::set_file_chooser(&chooser);
  click(d, control::btnAdd);
  kwin::set_file_chooser(before);
  EXPECT_NE(chooser.asked.flags & kwin::OFN_ALLOWMULTISELECT, 0u);
  std::vector<std::string> listed;
  for (const CKeloString& f : d.ListedFiles()) listed.push_back(to_utf8(f));
  EXPECT_EQ(listed, (std::vector<std::string>{"/data/report.pdf", "/data/Photo.JPG", "/data/map.png"}));

  // Picking icons: a paddle takes the paddle hot spot, a local icon the centre.
  SetMarkDialogRunner([](CKeloDialog& chooser) -> std::intptr_t {
    auto& icons = dynamic_cast<CKmlIconDialog&>(chooser);
    EXPECT_TRUE(icons.m_href.empty()) << "the current href: the default icon";
    icons.m_href = pathname(paddle);
    return kwin::IDOK;
  });
  click(d, control::btnIcon);
  SetMarkDialogRunner(nullptr);
  EXPECT_EQ(to_utf8(d.m_href), to_utf8(paddle));
  EXPECT_EQ(d.m_hotSpot.y, 0.140625);
  EXPECT_EQ(d.IconSize().cx, 64);
  d.TakeIcon(paddle);  // the same href again keeps the hot spot
  EXPECT_EQ(d.m_hotSpot.y, 0.140625);
  EXPECT_EQ(u8(d.GetDlgItemText(control::edtHotspotY)),
            std::to_string(KML::IconStyle::calc_pixel_hotspot(0.140625, KML::units_fraction, 64)));
  d.TakeIcon(u"local/a.png");
  EXPECT_EQ(d.IconSize().cx, 24);
  EXPECT_EQ(u8(d.GetDlgItemText(control::edtHotspotX)), "12");
  screenshot(d, "std_kml_attribute.png");

  // A hot-spot field outside the icon leaves the mark and is refused on OK.
  boxes b;
  const kwin::POINT mark = d.IconButton().hot_spot();
  for (const char16_t* bad : {u"-1", u"25"}) {
    type(d, control::edtHotspotX, bad);
    EXPECT_EQ(d.IconButton().hot_spot().x, mark.x) << u8(bad);
    EXPECT_FALSE(d.UpdateData(true)) << u8(bad);
  }
  EXPECT_EQ(b.shown.size(), 2u);
  type(d, control::edtHotspotX, u"20");
  EXPECT_NE(d.IconButton().hot_spot().x, mark.x);

  // An empty name, or one of blanks alone: OK disabled, the line beside it
  // saying why, and refused with the same words.
  EXPECT_EQ(d.GetDlgItemText(control::stcMissing), u"");
  for (const char16_t* blank : {u"", u"  ", u"\u3000\t"}) {
    const std::size_t before = b.shown.size();
    type(d, control::edtName, blank);
    EXPECT_FALSE(enabled(d, kwin::IDOK)) << u8(blank);
    EXPECT_EQ(d.GetDlgItemText(control::stcMissing), text_of(text::noName)) << u8(blank);
    EXPECT_FALSE(d.UpdateData(true)) << u8(blank);
    ASSERT_EQ(b.shown.size(), before + 1) << u8(blank);
    EXPECT_EQ(b.shown.back(), text_of(text::noName)) << u8(blank);
  }
  type(d, control::edtName, u"Gauge 7");
  EXPECT_TRUE(enabled(d, kwin::IDOK));
  EXPECT_EQ(d.GetDlgItemText(control::stcMissing), u"");
  ASSERT_TRUE(d.UpdateData(true));
  EXPECT_EQ(to_utf8(d.m_name), "Gauge 7");
  EXPECT_EQ(to_utf8(d.m_href), "local/a.png");
  // The hot spot comes back in pixels.
  EXPECT_EQ(d.m_hotSpot.x, 20);
  EXPECT_EQ(d.m_hotSpot.y, 12);
  EXPECT_EQ(d.m_hotSpot.xunits, KML::units_pixels);
  EXPECT_EQ(d.m_hotSpot.yunits, KML::units_pixels);
  EXPECT_EQ(d.m_files.size(), 3u);
}

TEST(MarkDialogs, FeatureWithoutPointHasNoIconSettings) {
  icon_folder folder;
  CKmlAttributeDialog d(new_document(), pathname());
  d.m_name = u"Folder";
  d.m_hasIcon = false;
  d.m_files = {u"/data/a.txt", u"/data/b.txt", u"/data/c.txt"};
  shown<CKmlAttributeDialog> s(d);
  ASSERT_TRUE(s.ok);
  for (unsigned id : {3085u, 3099u, 3072u, 3100u, 3083u, 3084u, 3097u, 3071u, 3098u, 3081u, 3070u, 3079u, 3080u,
                      3088u, 3089u, 3094u, 3095u, 3096u})
    EXPECT_FALSE(enabled(d, int(id))) << id;
  EXPECT_TRUE(enabled(d, control::edtDescription));
  EXPECT_EQ(d.IconSize().cx, 0) << "no icon is loaded";
  // Deleting the selected rows; the delete button follows the selection.
  kwin::CListCtrl& list = d.FileList();
  EXPECT_FALSE(enabled(d, control::btnDelete));
  for (int row : {0, 2}) list.SetItemState(row, kwin::LVIS_SELECTED, kwin::LVIS_SELECTED);
  pump();
  EXPECT_TRUE(enabled(d, control::btnDelete));
  screenshot(d, "std_kml_attribute_folder.png");
  click(d, control::btnDelete);
  pump();
  ASSERT_EQ(d.ListedFiles().size(), 1u);
  EXPECT_EQ(to_utf8(d.ListedFiles()[0]), "/data/b.txt");
  EXPECT_FALSE(enabled(d, control::btnDelete));
  ASSERT_TRUE(d.UpdateData(true));
  EXPECT_EQ(d.m_files.size(), 1u);
  EXPECT_EQ(d.m_hotSpot.xunits, KML::units_fraction) << "no hot spot is read";
}

TEST(MarkDialogs, IconChoiceListsDefaultThenTheSetThenLocalIcons) {
  icon_folder folder;
  CKmlIconDialog d(new_document(), pathname(from_utf8(icons)));
  d.m_href = pathname(pushpin);
  shown<CKmlIconDialog> s(d);
  ASSERT_TRUE(s.ok);
  std::vector<std::string> hrefs;
  for (const icon_entry& e : d.Entries()) hrefs.push_back(to_utf8(e.href.string()));
  EXPECT_EQ(hrefs, (std::vector<std::string>{"", to_utf8(pushpin), to_utf8(paddle), "http://example.com/flag.png",
                                             "local/a.png", "local/deep/B.PNG"}));
  EXPECT_EQ(d.Entries()[0].order, -1);
  EXPECT_EQ(d.SelectedItem(), 1);
  EXPECT_TRUE(enabled(d, kwin::IDOK));
  screenshot(d, "std_kml_icon.png");
  d.SelectItem(4);
  pump();
  ASSERT_TRUE(d.UpdateData(true));
  EXPECT_EQ(to_utf8(d.m_href.string()), "local/a.png");
  d.SelectItem(1);
  ASSERT_TRUE(d.UpdateData(true));
  EXPECT_EQ(to_utf8(d.m_href.string()), to_utf8(pushpin)) << "the web address, not the local copy";
}

TEST(MarkDialogs, ImportColumnsAndPreview) {
  icon_folder folder;
  CKmlImportDialog d(new_document(), pathname(from_utf8(icons)));
  d.m_preview = {{u"name", u"lat", u"lon", u"note", u"", u"code"},
                 {u"Gauge 1", u"35.25", u"139.5", u"upstream", u"", u"7"},
                 {u"Gauge 2", u"-1", u"140", u"", u"", u"x"}};
  d.m_columnCount = 6;
  KML::IconStyle::init_hotspot(d.m_hotSpot);
  shown<CKmlImportDialog> s(d);
  ASSERT_TRUE(s.ok);
  // A first import: columns 1 to 4, OK waits for a coordinate system and
  // the line beside it says so.
  for (int list = 0; list < 4; ++list) EXPECT_EQ(d.SelectedColumn(list), list);
  EXPECT_FALSE(enabled(d, kwin::IDOK));
  EXPECT_EQ(d.GetDlgItemText(control::stcMissing), text_of(text::noOutputCoordinateSystem));
  d.TakeCoordinateSystem(CoordinateSystem(cs_geog_grs, 0));
  EXPECT_TRUE(enabled(d, kwin::IDOK));
  EXPECT_EQ(d.GetDlgItemText(control::stcMissing), u"");
  EXPECT_EQ(d.GetDlgItemText(control::stcField2), text_of(text::labelLatitude));
  EXPECT_EQ(d.GetDlgItemText(control::stcField3), text_of(text::labelLongitude));
  EXPECT_EQ(d.GetDlgItemText(control::edtCoordinateSystem),
            std::u16string(CoordinateSystem(cs_geog_grs, 0).name().GetString()));
  // The preview: a hidden first column, then one per file column, named
  // by the header as the lists name them; the header is no row, so the
  // columns of numbers are right-aligned.
  const kwin::CListCtrl& preview = d.Preview();
  ASSERT_EQ(preview.GetColumnCount(), 7);
  EXPECT_EQ(preview.GetColumnWidth(0), 0);
  EXPECT_EQ(preview.GetItemCount(), 2);
  EXPECT_EQ(u8(preview.GetItemText(0, 2)), "35.25");
  const struct {
    int column;
    const char* title;  // as the English resources word it
    int format;
  } columns[] = {
      {1, "Column 1: name", kwin::LVCFMT_LEFT},   {2, "Column 2: lat", kwin::LVCFMT_RIGHT},
      {3, "Column 3: lon", kwin::LVCFMT_RIGHT},   {4, "Column 4: note", kwin::LVCFMT_LEFT},
      {5, "Column 5", kwin::LVCFMT_LEFT},         {6, "Column 6: code", kwin::LVCFMT_LEFT},  // "7" and "x"
  };
  kwin::list_column column;
  for (const auto& c : columns) {
    ASSERT_TRUE(preview.GetColumn(c.column, column));
    EXPECT_EQ(u8(column.title), c.title);
    EXPECT_EQ(column.format, c.format) << c.title;
  }
  screenshot(d, "std_kml_import.png");
  // The same column twice disables OK; a projected system relabels.
  d.SelectColumn(3, 2);
  EXPECT_FALSE(enabled(d, kwin::IDOK));
  const CKeloString twice = keloview_resources().getString(keloview_text::lpDataColumnTwice);
  EXPECT_EQ(d.GetDlgItemText(control::stcMissing), std::u16string(twice.GetString()));
  d.SelectColumn(3, -1);
  EXPECT_TRUE(enabled(d, kwin::IDOK));
  d.TakeCoordinateSystem(CoordinateSystem(cs_proj_jpr_jgd, 9));
  EXPECT_EQ(d.GetDlgItemText(control::stcField2), text_of(text::labelX));
  ASSERT_TRUE(d.UpdateData(true));
  EXPECT_EQ(d.m_columns.description, -1);
  EXPECT_EQ(d.m_columns.second, 2);
  EXPECT_EQ(d.m_hotSpot.xunits, KML::units_pixels);
}

TEST(MarkDialogs, ImportWithRememberedColumnsOfAWiderFile) {
  icon_folder folder;
  CKmlImportDialog d(new_document(), pathname());
  d.m_preview = {{u"A", u"1.5", u"2"}, {u"B", u"", u"-3"}};
  d.m_columnCount = 3;
  d.m_columns = {4, 0, 1, -1};
  d.m_cs = CoordinateSystem(cs_geog_grs, 0);
  shown<CKmlImportDialog> s(d);
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(std::vector<int>({d.SelectedColumn(0), d.SelectedColumn(1), d.SelectedColumn(2), d.SelectedColumn(3)}),
            std::vector<int>({0, 1, 2, -1}));
  EXPECT_TRUE(enabled(d, kwin::IDOK));
  kwin::list_column column;
  ASSERT_TRUE(d.Preview().GetColumn(2, column));
  EXPECT_EQ(column.format, kwin::LVCFMT_RIGHT) << "a number and an empty cell";
  ASSERT_TRUE(d.Preview().GetColumn(1, column));
  EXPECT_EQ(column.format, kwin::LVCFMT_LEFT);
  // No coordinate system: refused with its message.
  d.TakeCoordinateSystem(CoordinateSystem());
  EXPECT_FALSE(enabled(d, kwin::IDOK));
  boxes b;
  EXPECT_FALSE(d.UpdateData(true));
  ASSERT_EQ(b.shown.size(), 1u);
  EXPECT_EQ(b.shown[0], text_of(text::noOutputCoordinateSystem));
}

}  // namespace std_mark_dialogs_gui_test
