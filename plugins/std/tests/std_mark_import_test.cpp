// Marks from CSV text: which records become marks (range rules, unusable
// fields, quoting, encodings), projected rows against PROJ's cs2cs, the
// preview records, the dialog's column rules, and the marks as GDAL reads
// them back from the saved document.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "kernel/foundation/tests/scope_end.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "kernel/foundation/text_file.h"
#include "plugins/std/std_mark_import.h"
#include "plugins/std/tests/std_kml_oracle.h"
#include "ui/controls/list_helpers.h"
#include "ui/gis/kml/kml_document.h"

namespace std_mark_import_test {

using namespace Kelo;
using namespace std_plugin;

namespace {

constexpr double deg = std::numbers::pi / 180;

std::string u8(const CKeloString& s) { return to_utf8(s); }


std::vector<imported_mark> import_text(const std::string& bytes, const CoordinateSystem& cs, mark_columns columns) {
  kelo_test::temp_tree dir;
  dir.file("marks.csv", bytes);
  csv_file_reader reader;
  EXPECT_TRUE(OpenMarkFile(reader, dir.path("marks.csv")));
  return ReadMarkRows(reader, cs, columns);
}

const CoordinateSystem geographic(cs_geog_grs, 0);

}  // namespace

TEST(MarkImport, GeographicRecordsFollowTheRangeAndFieldRules) {
  const std::string text =
      "name,lat,lon,note\n"            // a title line: its coordinates are not numbers
      "Gauge 1,35.5,139.25,first\n"
      "Too far north,95,139,x\n"
      "Wrapped,10,200,y\n"
      ",35,139,empty name\n"
      "Not a number,nan,139,z\n"
      "Infinite,35,inf,z\n"
      "Short,35\n"
      "No note, 36.5 ,140\n"          // blanks around numbers are allowed; the note lies beyond the fields
      "\"Bridge, north\nside\",-33.75,-70.5,\"a, b\"\n"
      "West edge,0,-360,w\n";
  const auto rows = import_text(text, geographic, {0, 1, 2, 3});
  struct expected {
    const char* name;
    double lat, lon;
    const char* note;
  } want[] = {
      {"Gauge 1", 35.5, 139.25, "first"},     {"Wrapped", 10, -160, "y"},
      {"No note", 36.5, 140, ""},             {"Bridge, north\nside", -33.75, -70.5, "a, b"},
      {"West edge", 0, 0, "w"},
  };
  ASSERT_EQ(rows.size(), std::size(want));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(u8(rows[i].name), want[i].name) << i;
    EXPECT_NEAR(rows[i].position.lat / deg, want[i].lat, 1e-12) << i;
    EXPECT_NEAR(rows[i].position.lon / deg, want[i].lon, 1e-12) << i;
    EXPECT_EQ(u8(rows[i].description), want[i].note) << i;
  }
  // No description column never gives one; no name column gives no mark.
  const auto plain = import_text(text, geographic, {0, 1, 2, -1});
  ASSERT_EQ(plain.size(), std::size(want));
  for (const auto& r : plain) EXPECT_TRUE(r.description.IsEmpty());
  EXPECT_TRUE(import_text(text, geographic, {-1, 1, 2, 3}).empty());
  // Columns in another order: longitude first in the file.
  const auto swapped = import_text("Pier,139.5,35.25\n", geographic, {0, 2, 1, -1});
  ASSERT_EQ(swapped.size(), 1u);
  EXPECT_NEAR(swapped[0].position.lat / deg, 35.25, 1e-12);
  EXPECT_NEAR(swapped[0].position.lon / deg, 139.5, 1e-12);
}

// The rows that give no mark: a header first is none of them, a record
// without fields neither; every blank name is one, and the first says
// which row and column and why.
TEST(MarkImport, SkippedRowsAreCountedAndTheFirstNamed) {
  const CoordinateSystem plane(cs_proj_jpr_jgd, 9);
  const struct {
    const char* what;
    std::string text;
    const CoordinateSystem& cs;
    mark_columns columns;
    std::size_t marks;
    std::int64_t skipped;
    mark_skip::reason why;
    std::int64_t row;
    std::int32_t column;
    const char* value;
  } cases[] = {
      {"blank names, one rule", "name,lat,lon\nA,35,139\n,35,139\n   ,35,139\n\u3000\u3000,35,139\n\t \u3000,1,2\n",
       geographic, {0, 1, 2, -1}, 1, 4, mark_skip::blank_name, 3, 0, ""},
      {"a name among blanks stays", "\u3000A ,35,139\n", geographic, {0, 1, 2, -1}, 1, 0, mark_skip::none, 0,
       -1, ""},
      {"the id taken for the name", "id,name,lat,lon\n1,Gauge 1,35.5,139.25\n2,Gauge 2,36,140\n", geographic,
       {0, 1, 2, 3}, 0, 2, mark_skip::not_a_coordinate, 2, 1, "Gauge 1"},
      {"latitude beyond the pole", "A,95,139\nB,35,139\n", geographic, {0, 1, 2, -1}, 1, 1,
       mark_skip::latitude_range, 1, 1, "95"},
      {"longitude beyond a turn", "A,35,139\nB,35,400\n", geographic, {0, 1, 2, -1}, 1, 1,
       mark_skip::longitude_range, 2, 2, "400"},
      {"too few fields", "A,35,139\nB,36\n", geographic, {0, 1, 2, -1}, 1, 1, mark_skip::few_fields, 2, -1, ""},
      {"an empty line is no row", "A,35,139\n\nB,35,139\n", geographic, {0, 1, 2, -1}, 2, 0, mark_skip::none, 0, -1,
       ""},
      {"a plane file's y first", "P,1,2\nQ,abc,5\n", plane, {0, 1, 2, -1}, 1, 1, mark_skip::not_a_coordinate, 2, 1,
       "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kelo_test::temp_tree dir;
    dir.file("marks.csv", c.text);
    csv_file_reader reader;
    ASSERT_TRUE(OpenMarkFile(reader, dir.path("marks.csv")));
    mark_skips skips;
    const auto rows = ReadMarkRows(reader, c.cs, c.columns, {}, &skips);
    EXPECT_EQ(rows.size(), c.marks);
    EXPECT_EQ(skips.count, c.skipped);
    EXPECT_EQ(skips.first.why, c.why);
    EXPECT_EQ(skips.first.row, c.row);
    if (c.why == mark_skip::none) continue;
    EXPECT_EQ(skips.first.column, c.column);
    EXPECT_EQ(u8(skips.first.value), c.value);
  }
  // The header's fields are kept for the words about the columns.
  kelo_test::temp_tree dir;
  dir.file("ids.csv", cases[2].text);
  csv_file_reader reader;
  ASSERT_TRUE(OpenMarkFile(reader, dir.path("ids.csv")));
  mark_skips skips;
  ReadMarkRows(reader, geographic, {0, 1, 2, 3}, {}, &skips);
  ASSERT_EQ(skips.header.size(), 4u);
  EXPECT_EQ(u8(skips.header[1]), "name");
  // The name is taken as the reader gives it, its full-width space kept.
  const auto rows = import_text("\u3000A,35,139\n", geographic, {0, 1, 2, -1});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(u8(rows[0].name), "\u3000A");
}

TEST(MarkImport, ProjectedRecordsMatchCs2cs) {
  if (std::system("command -v cs2cs >/dev/null 2>&1") != 0) GTEST_SKIP() << "cs2cs missing";
  struct zone_case {
    CoordinateSystem cs;
    const char* cs2cs;  // easting northing in, longitude latitude out
    double points[3][2];  // x (easting) first, y (northing) second
  } zones[] = {
      {CoordinateSystem(cs_proj_jpr_jgd, 9),
       "+proj=tmerc +lat_0=36 +lon_0=139.8333333333333 +k=0.9999 +x_0=0 +y_0=0 +ellps=GRS80 +units=m",
       {{-5000.25, 12000.5}, {23456.75, -34567.125}, {-120000, 150000}}},
      {CoordinateSystem(cs_proj_utm_n, 54), "+proj=utm +zone=54 +ellps=GRS80 +units=m",
       {{400000, 3900000}, {650000, 4500000}, {250000, 3500000}}},
  };
  for (const zone_case& z : zones) {
    const auto& points = z.points;
    std::string text, input;
    for (const auto& p : points) {
      char line[128];
      std::snprintf(line, sizeof line, "P,%.3f,%.3f\n", p[0], p[1]);
      text += line;
      std::snprintf(line, sizeof line, "%.3f %.3f\n", p[0], p[1]);
      input += line;
    }
    const auto rows = import_text(text, z.cs, {0, 1, 2, -1});
    ASSERT_EQ(rows.size(), std::size(points));
    kelo_test::temp_tree dir;
    dir.file("xy.txt", input);
    const std::string out =
        std_kml_oracle::run("cs2cs -f %.12f " + std::string(z.cs2cs) + " +to +proj=longlat +ellps=GRS80 < '" + dir.at("xy.txt") + "'");
    const char* at = out.c_str();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      double lon = 0, lat = 0, h = 0;
      int used = 0;
      ASSERT_EQ(std::sscanf(at, "%lf %lf %lf%n", &lon, &lat, &h, &used), 3) << out;
      at += used;
      EXPECT_NEAR(rows[i].position.lat / deg, lat, 1e-8) << z.cs2cs << " row " << i;
      EXPECT_NEAR(rows[i].position.lon / deg, lon, 1e-8) << z.cs2cs << " row " << i;
    }
  }
  // Far outside any zone: no range test, the converted position is taken.
  const auto far = import_text("Far,400000,3900000\n", CoordinateSystem(cs_proj_jpr_jgd, 9), {0, 1, 2, -1});
  ASSERT_EQ(far.size(), 1u);
  EXPECT_GT(far[0].position.lat / deg, 60);
}

TEST(MarkImport, LegacyCodePageAndByteOrderMarks) {
  const int saved = get_legacy_text_code_page();
  set_legacy_text_code_page(932);
  kelo_test::at_scope_end restore_code_page([saved] { set_legacy_text_code_page(saved); });
  // "水位計" (water gauge) in CP932 without a mark, in UTF-8 after its
  // byte-order mark, in UTF-8 without one (the way most editors save it),
  // and so far down that the look at the file's head cuts its first
  // character.
  const std::string cp932 = "\x90\x85\x88\xca\x8c\x76,35,139\n";
  const std::string utf8 = "\xE6\xB0\xB4\xE4\xBD\x8D\xE8\xA8\x88,35,139\n";
  const std::string far_down = std::string(65535, '\n') + utf8;
  for (const std::string& bytes : {cp932, "\xEF\xBB\xBF" + utf8, utf8, far_down}) {
    const auto rows = import_text(bytes, geographic, {0, 1, 2, -1});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(u8(rows[0].name), "水位計");
  }
}

TEST(MarkImport, OverlongRecordEndsTheReadingWithoutLosingEarlierRows) {
  std::string text = "A,1,2\nB,3,4\n" + std::string(csv_file_reader::default_max_record + 10, 'x') + ",5,6\nC,7,8\n";
  kelo_test::temp_tree dir;
  dir.file("long.csv", text);
  csv_file_reader reader;
  ASSERT_TRUE(reader.open(0, dir.path("long.csv"), false, 0));
  const auto rows = ReadMarkRows(reader, geographic, {0, 1, 2, -1});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(u8(rows[1].name), "B");
  EXPECT_TRUE(reader.file().is_failed());
}

TEST(MarkImport, PreviewTakesTheFirstNonEmptyRecordsAndRewinds) {
  struct preview_case {
    const char* text;
    std::size_t rows;
    int columns;
  } cases[] = {
      {"a,1,2\n\nb,3,4,5,6\n\n\nc,7\n", 3, 5},
      // Ten records read at most: the five empty ones count.
      {"\n\n\n\n\n\n\n\n\nlast,1,2,3\neleventh,1,2,3,4,5,6,7\n", 1, 4},
      // Five rows taken at most.
      {"1\n2,2\n3,3,3\n4\n5\n6,6,6,6,6,6\n", 5, 3},
      // Five rows below a header.
      {"name,lat,lon\na,1,2\nb,1,2\nc,1,2\nd,1,2\ne,1,2\nf,1,2\n", 6, 3},
      // A sixth row that shows the first was no header is not taken.
      {"name,lat,lon\na,1,2\nb,1,2\nc,1,2\nd,1,2\ne,x,y,z\n", 5, 3},
      {"", 0, 0},
  };
  for (const preview_case& c : cases) {
    kelo_test::temp_tree dir;
    dir.file("p.csv", c.text);
    csv_file_reader reader;
    ASSERT_TRUE(reader.open(0, dir.path("p.csv"), false, 0));
    csv_records rows;
    EXPECT_EQ(ReadPreviewRows(reader, rows), c.columns) << c.text;
    EXPECT_EQ(rows.size(), c.rows) << c.text;
    std::vector<CKeloString> first;
    if (c.rows) {
      // Rewound: the import reads from the first record again.
      while (reader.get_fields(first) && first.empty()) {
      }
      EXPECT_EQ(u8(first[0]), u8(rows[0][0]));
    }
  }
}

TEST(MarkImport, DialogColumnRules) {
  struct valid_case {
    mark_columns c;
    int count;
    bool valid;
  } valid[] = {
      {{0, 1, 2, 3}, 6, true},   {{0, 1, 2, -1}, 3, true},  {{0, 1, 2, 9}, 3, true},  // a description beyond is allowed
      {{-1, 1, 2, 3}, 6, false}, {{0, 1, 3, -1}, 3, false}, {{0, 1, 1, -1}, 6, false},
      {{0, 1, 2, 2}, 6, false},  {{-1, -1, -1, -1}, 0, false},
  };
  for (const valid_case& v : valid)
    EXPECT_EQ(ImportColumnsValid(v.c, v.count), v.valid) << v.c.name << v.c.first << v.c.second << v.c.description;

  struct default_case {
    mark_columns before;
    int count;
    mark_columns after;
  } defaults[] = {
      {{-1, -1, -1, -1}, 6, {0, 1, 2, 3}},
      {{-1, -1, -1, -1}, 3, {0, 1, 2, -1}},
      {{4, 0, 1, -1}, 3, {0, 1, 2, -1}},  // remembered from a wider file
      {{3, 4, 5, 0}, 6, {3, 4, 5, 0}},    // valid choices are kept
      {{-1, -1, -1, 7}, 2, {0, 1, -1, 7}},
  };
  for (const default_case& d : defaults) {
    mark_columns c = d.before;
    DefaultImportColumns(c, d.count);
    EXPECT_EQ(std::vector<int>({c.name, c.first, c.second, c.description}),
              std::vector<int>({d.after.name, d.after.first, d.after.second, d.after.description}));
  }
  // A header's names pick the columns they name.
  struct named_case {
    std::vector<CKeloString> header;
    mark_columns before, after;
  } named[] = {
      {{u"id", u"name", u"lat", u"lon"}, {-1, -1, -1, -1}, {1, 2, 3, -1}},
      {{u"id", u"name", u"lat", u"lon", u"note"}, {-1, -1, -1, -1}, {1, 2, 3, 4}},
      {{u" NAME ", u"Longitude", u"Latitude", u"x"}, {-1, -1, -1, -1}, {0, 2, 1, -1}},
      {{u"\u540d\u524d", u"\u7d4c\u5ea6", u"\u7def\u5ea6", u"\u5099\u8003"}, {-1, -1, -1, -1}, {0, 2, 1, 3}},
      {{u"code", u"x", u"y"}, {-1, -1, -1, -1}, {0, 1, 2, -1}},             // the name on the column left
      {{u"lat", u"lon", u"station"}, {-1, -1, -1, -1}, {2, 0, 1, -1}},
      {{u"a", u"b", u"c", u"d"}, {-1, -1, -1, -1}, {0, 1, 2, 3}},           // no name says anything
      {{u"id", u"name", u"lat", u"lon"}, {3, 0, 1, -1}, {3, 0, 1, -1}},     // a valid choice stays
      {{u"lat", u"lon"}, {-1, -1, -1, -1}, {0, 1, -1, -1}},                 // too few columns
  };
  for (const named_case& d : named) {
    mark_columns c = d.before;
    DefaultImportColumns(c, int(d.header.size()), d.header);
    EXPECT_EQ(std::vector<int>({c.name, c.first, c.second, c.description}),
              std::vector<int>({d.after.name, d.after.first, d.after.second, d.after.description}))
        << u8(d.header[0]) << "," << u8(d.header[1]);
  }

  const csv_records preview = {
      {u"1.25", u"7", u"", u"x"},
      {u"", u"word", u""},
      {u"-3", u"8"},
  };
  struct align_case {
    int column;
    bool right;
  } aligns[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4, false}};
  for (const align_case& a : aligns) EXPECT_EQ(IsNumericColumn(preview, a.column), a.right) << a.column;

  // A first record of texts over numbers names the columns.
  struct header_case {
    csv_records rows;
    std::vector<std::u16string> names;
  } headers[] = {
      {{{u"名前", u"lat", u"lon"}, {u"隅田川", u"35.7", u"139.8"}}, {u"名前", u"lat", u"lon"}},
      {{{u"A", u"35.7", u"139.8"}, {u"B", u"35.6", u"139.7"}}, {}},   // data from the first record
      {{{u"name", u"x"}, {u"A", u"B"}}, {}},                          // no column of numbers below
      {{{u"name", u"lat"}}, {}},                                        // nothing below
      {{{u"name", u"", u"lon"}, {u"A", u"1", u"2"}}, {u"name", u"", u"lon"}},  // an unnamed column
  };
  for (const header_case& h : headers) {
    std::vector<std::u16string> got;
    for (const CKeloString& n : HeaderNames(h.rows)) got.emplace_back(n.GetString());
    EXPECT_EQ(got, h.names) << u8(h.rows.front().front());
  }

  // Preview column widths: as wanted while they fit, else the widest cut
  // to one width, never below the least.
  struct width_case {
    std::vector<int> wanted;
    int room;
    std::vector<int> widths;
  } widths[] = {
      {{60, 120, 90}, 400, {60, 120, 90}},
      {{60, 300, 200}, 400, {60, 170, 170}},
      {{100, 100, 100, 100}, 200, {80, 80, 80, 80}},  // the least wins over the room
      {{}, 100, {}},
  };
  for (const width_case& w : widths) EXPECT_EQ(Kelo::FitColumnWidths(w.wanted, w.room, 80), w.widths) << w.room;
}

TEST(MarkImport, ImportedMarksAreSavedAsGdalReadsThem) {
  if (!std_kml_oracle::have_ogrinfo()) GTEST_SKIP() << "ogrinfo missing";
  kelo_test::temp_tree dir;
  intrusive_ptr<KML::Kml> kml(new KML::Kml);
  intrusive_ptr<KML::Document> doc(new KML::Document);
  doc->name = u"Marks";
  intrusive_ptr<KML::Folder> folder(new KML::Folder);
  folder->name = u"Gauges";
  doc->children.push_back(folder);
  kml->feature() = doc;
  const std::vector<imported_mark> rows = {
      {u"Upstream <1>", latlon(35.5 * deg, 139.25 * deg), u"level & flow"},
      {u"水位計", latlon(-33.75 * deg, -70.5 * deg), u""},
  };
  // Twice: a second import appends marks of the same names.
  for (int i = 0; i < 2; ++i)
    AppendImportedMarks(*folder, rows, u"http://maps.google.com/mapfiles/kml/paddle/A.png",
                        KML::vec2{32, 1, KML::units_pixels, KML::units_pixels});
  EXPECT_TRUE(folder->open);
  ASSERT_EQ(folder->children.size(), 4u);
  auto* mark = dynamic_cast<KML::Placemark*>(folder->children[2].get());
  ASSERT_TRUE(mark);
  ASSERT_EQ(mark->style_selectors.size(), 1u);
  auto* style = dynamic_cast<KML::Style*>(mark->style_selectors[0].get());
  ASSERT_TRUE(style && style->icon_style);
  EXPECT_TRUE(style->icon_style->hot_spot_given);
  EXPECT_FALSE(style->label_style || style->balloon_style);

  ASSERT_TRUE(kml->save(dir.path("marks.kml"), nullptr, nullptr)) << u8(kml->get_error_message());
  const std::string out = std_kml_oracle::gdal_marks(dir.at("marks.kml"));
  const std::string twice =
      "Gauges|Upstream <1>|level & flow|139.2500000 35.5000000\n"
      "Gauges|水位計||-70.5000000 -33.7500000\n";
  EXPECT_EQ(out, twice + twice);
}

}  // namespace std_mark_import_test
