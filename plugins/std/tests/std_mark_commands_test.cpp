// The mark commands' model side with scripted dialog answers: a new mark
// named after the container's children, properties edited on a document
// root, a folder and a mark, and CSV imports with their remembered
// choices, refusals and messages; the imported document read by GDAL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/foundation/tests/temp_tree.h"
#include "plugins/std/std_mark_commands.h"
#include "plugins/std/std_mark_edit.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_settings.h"
#include "plugins/std/tests/std_dialog_test_support.h"
#include "plugins/std/tests/std_kml_oracle.h"
#include "ui/gis/kml/kml_extended_data.h"
#include "ui/gis/kml/kml_styles.h"

namespace std_mark_commands_test {

using namespace Kelo;
using namespace std_plugin;

namespace {

// Degrees to radians, the unit in which the tests pass latitudes and longitudes.
constexpr double deg = 3.14159265358979323846 / 180;

// Answers the dialogs in turn with a function of the dialog.
struct scripted_dialogs {
  std::vector<std::function<std::intptr_t(CKeloDialog&)>> answers;
  // Answers used so far, and so the index of the next one. It stays put once the answers have run
  // out.
  int asked = 0;
  scripted_dialogs() {
    SetMarkDialogRunner([this](CKeloDialog& d) -> std::intptr_t {
      // With no answer left the dialog counts as cancelled, so a test can check a cancelled
      // command by simply adding no further answer.
      if (std::size_t(asked) >= answers.size()) return kwin::IDCANCEL;
      return answers[std::size_t(asked++)](d);
    });
  }
  // The runner holds a pointer to this object, so it has to be taken out before the object goes.
  ~scripted_dialogs() { SetMarkDialogRunner(nullptr); }
};

// Stands in for the services the commands call: it makes unique names and keeps each list of
// attached files it is given, in the order of the calls. The services point back to this object,
// which must outlive them.
struct recorded_files {
  std::vector<std::vector<CKeloString>> sets;
  mark_services services() {
    mark_services s;
    s.unique_name = [](const KML::Container& c, const CKeloString& base) {
      CKeloString name = base;
      // The plain name is tried first, then numbers from 2 up, until the container has no feature
      // of that name. With "A" and "A(2)" present the result is "A(3)".
      for (unsigned n = 2; c.find_feature(name); ++n) name.Format(u"%s(%u)", base.GetString(), n);
      return name;
    };
    s.set_files = [this](KML::Feature&, const std::vector<CKeloString>& files) { sets.push_back(files); };
    return s;
  }
};

// Builds a document whose unnamed root holds the folder. The folder is shared, not copied, so a
// test sees the commands' changes through its own pointer.
intrusive_ptr<KML::Kml> document_with(const intrusive_ptr<KML::Folder>& folder) {
  intrusive_ptr<KML::Kml> kml(new KML::Kml);
  intrusive_ptr<KML::Document> root(new KML::Document);
  root->children.push_back(folder);
  kml->feature() = root;
  return kml;
}

}  // namespace

TEST(MarkCommands, AddMarkNamesItAfterTheChildrenAndAppendsIt) {
  intrusive_ptr<KML::Folder> folder(new KML::Folder);
  const CKeloString base = resources().getString(text::newMark);
  // The plain name and the one numbered 2 are both taken, so the dialog must offer number 3.
  for (const CKeloString& name : {base, base + u"(2)"}) {
    intrusive_ptr<KML::Placemark> p(new KML::Placemark);
    p->name = name;
    folder->children.push_back(p);
  }
  const intrusive_ptr<KML::Kml> kml = document_with(folder);
  recorded_files files;
  scripted_dialogs dialogs;
  CKeloString offered;
  dialogs.answers.push_back([&](CKeloDialog& d) -> std::intptr_t {
    auto& a = dynamic_cast<CKmlAttributeDialog&>(d);
    offered = a.m_name;
    EXPECT_TRUE(a.m_href.IsEmpty());
    // The hot spot offered for a new mark is a fraction of the icon's width: 0.390625 is 25/64, or
    // pixel 25 of an icon 64 wide.
    EXPECT_EQ(a.m_hotSpot.x, 0.390625);
    a.m_files = {u"/data/photo.jpg"};
    return kwin::IDOK;
  });
  // The second call of AddMarkTo below gets this answer.
  dialogs.answers.push_back([](CKeloDialog&) -> std::intptr_t { return kwin::IDCANCEL; });
  const auto mark = AddMarkTo(kml, *folder, latlon(35 * deg, 139 * deg), pathname(), files.services());
  ASSERT_TRUE(mark);
  EXPECT_EQ(to_utf8(offered), to_utf8(base) + "(3)");
  EXPECT_EQ(mark->name, offered);
  ASSERT_EQ(folder->children.size(), 3u);
  EXPECT_EQ(folder->children.back(), mark);
  EXPECT_TRUE(folder->open);
  EXPECT_TRUE(kml->is_modified());
  ASSERT_EQ(files.sets.size(), 1u);
  EXPECT_EQ(to_utf8(files.sets[0][0]), "/data/photo.jpg");
  ASSERT_TRUE(MarkPoint(mark.get()));
  // The position given has no altitude; the point made from it gets altitude 0.
  EXPECT_EQ(MarkPoint(mark.get())->coordinates[0].alt, 0);
  // Cancelled: nothing is made.
  EXPECT_FALSE(AddMarkTo(kml, *folder, latlon(), pathname(), files.services()));
  // Still the two marks made by the test and the one that was confirmed.
  EXPECT_EQ(folder->children.size(), 3u);
}

TEST(MarkCommands, EditPropertiesOfRootFolderAndMark) {
  kelo_test::temp_tree dir;
  intrusive_ptr<KML::Folder> folder(new KML::Folder);
  folder->name = u"Gauges";
  intrusive_ptr<KML::Placemark> mark(new KML::Placemark);
  mark->name = u"G1";
  intrusive_ptr<KML::Point> point(new KML::Point);
  point->coordinates.push_back(latlonalt(35 * deg, 139 * deg, 0));
  mark->geometry = point;
  folder->children.push_back(mark);
  const intrusive_ptr<KML::Kml> kml = document_with(folder);
  // Only the name matters here: the root has none of its own, so the dialog falls back on the
  // file's. Nothing is written to this path.
  kml->set_filename(dir.path("levees.kml"));
  recorded_files files;
  scripted_dialogs dialogs;
  bool renamed = false;

  // The unnamed root shows its file's name; OK gives it that name.
  dialogs.answers.push_back([](CKeloDialog& d) -> std::intptr_t {
    EXPECT_EQ(to_utf8(dynamic_cast<CKmlAttributeDialog&>(d).m_name), "levees.kml");
    return kwin::IDOK;
  });
  ASSERT_TRUE(EditFeatureProperties(kml, *kml->feature(), pathname(), files.services(), renamed));
  // The dialog's answer changed nothing, yet the root went from no name to "levees.kml", which
  // counts as a rename.
  EXPECT_TRUE(renamed);
  EXPECT_EQ(to_utf8(kml->feature()->name), "levees.kml");

  // A folder: no icon settings, no style; description and files saved.
  dialogs.answers.push_back([](CKeloDialog& d) -> std::intptr_t {
    auto& a = dynamic_cast<CKmlAttributeDialog&>(d);
    EXPECT_FALSE(a.HasIcon());
    a.m_description = u"upstream gauges";
    a.m_files = {u"/data/list.csv"};
    return kwin::IDOK;
  });
  ASSERT_TRUE(EditFeatureProperties(kml, *folder, pathname(), files.services(), renamed));
  // The flag was still true from the edit before, so this also shows that the command resets it.
  EXPECT_FALSE(renamed);
  EXPECT_EQ(to_utf8(folder->description), "upstream gauges");
  EXPECT_TRUE(folder->style_selectors.empty());
  // The edit of the root passed on its list of files too, so the folder's list is the second.
  ASSERT_EQ(files.sets.size(), 2u);
  EXPECT_EQ(files.sets[1].size(), 1u);

  // A mark: its icon values in, its own style out.
  dialogs.answers.push_back([](CKeloDialog& d) -> std::intptr_t {
    auto& a = dynamic_cast<CKmlAttributeDialog&>(d);
    EXPECT_TRUE(a.HasIcon());
    // The mark has no style yet, so the dialog starts from the scale 1.
    EXPECT_EQ(a.m_iconScale, 1.0);
    a.m_iconScale = 2.5;
    a.m_name = u"G1 north";
    return kwin::IDOK;
  });
  ASSERT_TRUE(EditFeatureProperties(kml, *mark, pathname(), files.services(), renamed));
  EXPECT_TRUE(renamed);
  ASSERT_EQ(mark->style_selectors.size(), 1u);
  // 2.5 has an exact float value, so the double from the dialog and the stored float can be
  // compared for equality.
  EXPECT_EQ(dynamic_cast<KML::Style&>(*mark->style_selectors[0]).icon_style->scale, 2.5f);

  // Cancelled: nothing changes.
  kml->modify(false);
  EXPECT_FALSE(EditFeatureProperties(kml, *mark, pathname(), files.services(), renamed));
  EXPECT_FALSE(kml->is_modified());
  EXPECT_EQ(to_utf8(mark->name), "G1 north");
}

// An edit that leaves the mark's look as it was gives it no style of its
// own: the saved mark holds no empty style. A changed look does.
TEST(MarkCommands, EditLeavingTheLookAddsNoStyle) {
  kelo_test::temp_tree dir;
  intrusive_ptr<KML::Folder> folder(new KML::Folder);
  intrusive_ptr<KML::Placemark> mark(new KML::Placemark);
  mark->name = u"G1";
  intrusive_ptr<KML::Point> point(new KML::Point);
  point->coordinates.push_back(latlonalt(35 * deg, 139 * deg, 0));
  mark->geometry = point;
  folder->children.push_back(mark);
  const intrusive_ptr<KML::Kml> kml = document_with(folder);
  recorded_files files;
  scripted_dialogs dialogs;
  bool renamed = false;
  // Name and description change, while the icon and text settings go back just as the dialog
  // received them.
  dialogs.answers.push_back([](CKeloDialog& d) -> std::intptr_t {
    auto& a = dynamic_cast<CKmlAttributeDialog&>(d);
    a.m_name = u"G1 north";
    a.m_description = u"upstream";
    return kwin::IDOK;
  });
  ASSERT_TRUE(EditFeatureProperties(kml, *mark, pathname(), files.services(), renamed));
  EXPECT_TRUE(renamed);
  EXPECT_TRUE(mark->style_selectors.empty());
  ASSERT_TRUE(kml->save(dir.path("edited.kml"), nullptr, nullptr));
  const std::string text = dir.read("edited.kml");
  EXPECT_NE(text.find("<name>G1 north</name>"), std::string::npos) << text;
  // The search minds case: it would find Style, IconStyle or LabelStyle, but not a styleUrl
  // element.
  EXPECT_EQ(text.find("Style"), std::string::npos) << text;

  // One changed value, the text scale, is enough to give the mark its own style.
  dialogs.answers.push_back([](CKeloDialog& d) -> std::intptr_t {
    dynamic_cast<CKmlAttributeDialog&>(d).m_textScale = 1.5;
    return kwin::IDOK;
  });
  ASSERT_TRUE(EditFeatureProperties(kml, *mark, pathname(), files.services(), renamed));
  ASSERT_EQ(mark->style_selectors.size(), 1u);
  EXPECT_EQ(dynamic_cast<KML::Style&>(*mark->style_selectors[0]).label_style->scale, 1.5f);
}

TEST(MarkCommands, ImportRemembersChoicesAndRefusesUnusableFiles) {
  kelo_test::temp_tree dir;
  // Three rows under the header: a plain one, one whose longitude 200 wraps to 200 - 360 = -160,
  // and one whose latitude 95 is out of range and gives no mark.
  dir.file("gauges.csv", "name,lat,lon,note\nGauge 1,35.5,139.25,first\nGauge 2,36,200,wrapped\nHigh,95,139,x\n");
  dir.file("two.csv", "a,1\nb,2\n");
  dir.file("titles.csv", "name,lat,lon\nx,y,z\n");
  intrusive_ptr<KML::Folder> folder(new KML::Folder);
  folder->name = u"Imported";
  const intrusive_ptr<KML::Kml> kml = document_with(folder);
  CStdSettings settings;
  scripted_dialogs dialogs;
  std_dialog_test::boxes boxes;

  // First import: nothing remembered; the user picks latitude/longitude.
  dialogs.answers.push_back([](CKeloDialog& d) -> std::intptr_t {
    auto& i = dynamic_cast<CKmlImportDialog&>(d);
    EXPECT_FALSE(i.m_cs);
    // A column of -1 means that none is chosen.
    EXPECT_EQ(i.m_columns.name, -1);
    EXPECT_EQ(i.m_columnCount, 4);
    // The preview has the header as its first row, followed by the three rows of data.
    EXPECT_EQ(i.m_preview.size(), 4u);
    i.m_cs = CoordinateSystem(cs_geog_grs, 0);
    // Name, the two coordinates and description, counted from 0. The messages count from 1, so
    // index 1 appears there as "column 2".
    i.m_columns = {0, 1, 2, 3};
    i.m_href = u"http://maps.google.com/mapfiles/kml/paddle/A.png";
    i.m_hotSpot = {32, 9, KML::units_pixels, KML::units_pixels};
    return kwin::IDOK;
  });
  EXPECT_EQ(ImportMarksFromFile(kml, *folder, dir.path("gauges.csv"), settings), 2u);
  // The row that gave no mark is counted and named.
  ASSERT_EQ(boxes.shown.size(), 1u);
  // Rows are counted with the header as row 1, which makes "High" row 4. The header itself is not
  // among the rows that gave none.
  EXPECT_EQ(to_utf8(boxes.shown[0]),
            "Marks imported from gauges.csv: 2.\nRows that gave none: 1. The first:\n"
            "Row 4, column 2 (lat): the latitude 95 lies outside -90 to 90.");
  // Emptied so that the later counts start from zero.
  boxes.shown.clear();
  EXPECT_EQ(settings.csvCoordinateSystemType, cs_geog_grs);
  EXPECT_EQ(std::vector<int>(settings.csvFields, settings.csvFields + 4), std::vector<int>({0, 1, 2, 3}));
  ASSERT_EQ(folder->children.size(), 2u);
  EXPECT_TRUE(kml->is_modified());

  // The second import starts with those choices; importing again appends
  // marks of the same names.
  dialogs.answers.push_back([](CKeloDialog& d) -> std::intptr_t {
    auto& i = dynamic_cast<CKmlImportDialog&>(d);
    EXPECT_EQ(i.m_cs, CoordinateSystem(cs_geog_grs, 0));
    EXPECT_EQ(i.m_columns.description, 3);
    // The coordinate system and the columns are remembered, but the icon chosen in the first
    // import is not.
    EXPECT_TRUE(i.m_href.IsEmpty());
    i.m_columns.description = -1;
    return kwin::IDOK;
  });
  CKeloString note;
  // Given a string for the message, the import writes it there and shows no box.
  EXPECT_EQ(ImportMarksFromFile(kml, *folder, dir.path("gauges.csv"), settings, &note), 2u);
  EXPECT_TRUE(boxes.shown.empty()) << "told by the caller";
  EXPECT_NE(to_utf8(note).find("Row 4"), std::string::npos);
  ASSERT_EQ(folder->children.size(), 4u);
  // Unlike a newly added mark, an imported one keeps the name in its row even if the folder
  // already has that name.
  EXPECT_EQ(folder->children[2]->name, folder->children[0]->name);
  // The description column was set to -1 this time, so the note "wrapped" is not taken over.
  EXPECT_TRUE(folder->children[3]->description.IsEmpty());

  // Fewer than three columns: refused before the dialog.
  const int asked = dialogs.asked;
  EXPECT_EQ(ImportMarksFromFile(kml, *folder, dir.path("two.csv"), settings), 0u);
  EXPECT_EQ(dialogs.asked, asked);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(to_utf8(boxes.shown[0]), to_utf8(resources().formatString(text::invalidCSVFileFormat, u"two.csv")));

  // No usable record: refused after the dialog, whose choices stay.
  dialogs.answers.push_back([](CKeloDialog& d) -> std::intptr_t {
    auto& i = dynamic_cast<CKmlImportDialog&>(d);
    // Differs from the remembered system, so the checks below can tell that the choice was stored
    // although no mark came of it.
    i.m_cs = CoordinateSystem(cs_proj_jpr_jgd, 9);
    i.m_columns = {0, 1, 2, -1};
    return kwin::IDOK;
  });
  EXPECT_EQ(ImportMarksFromFile(kml, *folder, dir.path("titles.csv"), settings), 0u);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(to_utf8(boxes.shown[1]), "titles.csv: no row gives a mark.\nRow 2, column 2 (lat): \"y\" is not a coordinate.");
  EXPECT_EQ(settings.csvCoordinateSystemType, cs_proj_jpr_jgd);
  EXPECT_EQ(settings.csvFields[3], -1);
  // Cancelled, or a file that cannot be opened: nothing changes.
  EXPECT_EQ(ImportMarksFromFile(kml, *folder, dir.path("gauges.csv"), settings), 0u);
  EXPECT_EQ(ImportMarksFromFile(kml, *folder, dir.path("missing.csv"), settings), 0u);
  EXPECT_EQ(folder->children.size(), 4u);
  EXPECT_EQ(boxes.shown.size(), 3u) << "the file's own error";

  // Only the comparison with GDAL depends on the tool; the checks above have already run by now.
  if (!std_kml_oracle::have_ogrinfo()) GTEST_SKIP() << "ogrinfo missing";
  ASSERT_TRUE(kml->save(dir.path("imported.kml"), nullptr, nullptr));
  // The layer is the folder's name, and x, the longitude, comes before y. The last two marks are
  // from the second import, without descriptions, and the refused and cancelled imports left
  // nothing behind.
  EXPECT_EQ(std_kml_oracle::gdal_marks(dir.at("imported.kml")),
            "Imported|Gauge 1|first|139.2500000 35.5000000\n"
            "Imported|Gauge 2|wrapped|-160.0000000 36.0000000\n"
            "Imported|Gauge 1||139.2500000 35.5000000\n"
            "Imported|Gauge 2||-160.0000000 36.0000000\n");
}

}  // namespace std_mark_commands_test
