// The vector dataset over tile files in a folder: objects cut along the tile
// grid (pieces checked against shapely), the error codes, serials, the
// changed handler, in-memory categories, stand-alone records and the
// enumerator's walk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "dataset_fixtures.h"
#include "kernel/data/dataset_manager.h"
#include "kernel/data/vector_dataset.h"
#include "vector_bytes.h"

namespace vector_dataset_test {

using namespace Kelo;

using std::numbers::pi;
constexpr double deg = pi / 180;
// Level 2: 40 x 20 tiles of 9 degrees. Files exist for columns 20 and 21
// (longitude 0 to 18 degrees) and rows 5 and 6 (latitude 45 down to 27).
constexpr int level = 2;

// Tests state positions in degrees; the dataset works in radians.
latlon ll(double lat_deg, double lon_deg) { return {lat_deg * deg, lon_deg * deg}; }

// Rows count down from the north pole and columns go east from -180 degrees. Tile (20, 5)
// therefore covers longitude 20 * 9 - 180 = 0 to 9 and latitude 90 - 6 * 9 = 36 to 45. The range
// takes its arguments as minimum latitude, minimum longitude, maximum latitude, maximum longitude.
latlon_range tile_box(uint32_t x, uint32_t y) {
  return latlon_range(pi / 2 - (y + 1.0) * pi / 20, x * 2 * pi / 40 - pi, pi / 2 - y * pi / 20,
                      (x + 1.0) * 2 * pi / 40 - pi);
}

// Where edges is filled, edges[i] tells whether the segment from point i to point i + 1 belongs to
// the object or merely joins two separate runs inside the tile.
struct piece_points {
  std::vector<latlon> points;
  std::vector<bool> edges;  // empty without edge flags
};

// Decodes a payload: prefix bytes to skip, a point count, 16 bytes per point, then one flag byte
// per point if edge_flags is set. There is no bounds check, so p must point at a complete payload
// and prefix must suit the record type: 0 for lines, 16 for named polygons.
piece_points read_points(const uint8_t* p, size_t prefix, bool edge_flags) {
  piece_points out;
  p += prefix;
  const uint32_t n = le::u32(p);
  for (uint32_t i = 0; i < n; ++i) out.points.push_back({le::f64(p + 4 + 16 * i), le::f64(p + 12 + 16 * i)});
  if (edge_flags)
    for (uint32_t i = 0; i < n; ++i) out.edges.push_back(p[4 + 16 * n + i] != 0);
  return out;
}

// Length of the segments that belong to the line, or the ring's area.
double measure(const piece_points& piece, bool polygon) {
  const auto& v = piece.points;
  double sum = 0;
  // The shoelace formula gives a signed area; fabs below makes the result independent of the
  // ring's orientation. Edge flags play no part here, since joins along the tile border are part
  // of the clipped area's outline.
  if (polygon) {
    for (size_t i = 0; i < v.size(); ++i) {
      const latlon& a = v[i];
      const latlon& b = v[(i + 1) % v.size()];
      sum += a.lon * b.lat - b.lon * a.lat;
    }
    return std::fabs(sum / 2);
  }
  for (size_t i = 0; i + 1 < v.size(); ++i)
    if (piece.edges.empty() || piece.edges[i]) sum += std::hypot(v[i + 1].lat - v[i].lat, v[i + 1].lon - v[i].lon);
  return sum;
}

// shapely's length or area of the intersection of the object with each box.
std::vector<double> shapely_measures(const std::vector<latlon>& object, bool polygon,
                                     const std::vector<latlon_range>& boxes) {
  std::ostringstream script;
  // Seventeen significant digits carry a double through text unchanged, so shapely works on the
  // same coordinates as the dataset. Longitude is passed as x and latitude as y.
  script.precision(17);
  script << "from shapely.geometry import LineString, Polygon, box\n";
  script << (polygon ? "g = Polygon([" : "g = LineString([");
  for (const latlon& p : object) script << "(" << p.lon << "," << p.lat << "),";
  script << "])\n";
  for (const latlon_range& b : boxes)
    script << "print(repr(g.intersection(box(" << b.min.lon << "," << b.min.lat << "," << b.max.lon << ","
           << b.max.lat << "))." << (polygon ? "area" : "length") << "))\n";
  const std::string out = kelo_test::filter_through("/usr/bin/python3 -", script.str());
  // Reading stops at the first thing that is not a number, so a failed script yields a short list.
  // Callers must check the count before they index the result.
  std::istringstream lines(out);
  std::vector<double> values;
  for (double v; lines >> v;) values.push_back(v);
  return values;
}

struct temp_dir {
  std::filesystem::path path;
  temp_dir() {
    // mkdtemp replaces the X characters in place, which is why the name is a local array and not a
    // string literal.
    char name[] = "/tmp/kelo-vector-XXXXXX";
    path = mkdtemp(name);
  }
  ~temp_dir() { std::filesystem::remove_all(path); }
};

class recording_handler : public vector_dataset_changed_handler {
 public:
  // Keeps the number of tiles, not the pointers, so the recorder does not hold tiles alive after
  // the call.
  void changed(const std::vector<vector_data_ptr>& tiles, const vobj_id& id, uint32_t group) override {
    calls.push_back({tiles.size(), id, group});
  }
  struct call {
    size_t tiles;
    vobj_id id;
    uint32_t group;
  };
  std::vector<call> calls;
};

// Member order matters: the dataset is built with a pointer to the loader, so the loader comes
// first, and the folder comes before both. Destruction runs the other way, which releases the kept
// tiles first and removes the folder last.
struct vector_dataset_test : ::testing::Test {
  temp_dir dir;
  loader tiles;
  intrusive_ptr<vector_dataset_impl> dataset{new vector_dataset_impl(u"vector", 3, &tiles)};
  kelo_test::one_dataset_manager manager{dataset};

  // Starts the loader, writes four empty tiles, then registers one metadata block for level 2.
  // Category 0 at level 2 is thus the one place where the tests find tile files; other levels or
  // tiles serve the failure cases.
  void SetUp() override {
    ASSERT_TRUE(tiles.start());
    for (int x : {20, 21})
      for (int y : {5, 6}) write_tile(x, y, vector_test::header());
    const std::u16string location(dir.path.u16string());
    metadata_ptr md = metadata_impl::create(
        manager, data_source_ptr(),
        kelo_test::profile_of(u"[metadata]\ndataType=test\nlocation=" + location + u"\nlevel=2\nbounds=whole\nextension=vec\n"));
    ASSERT_TRUE(md);
    dataset->add_metadata(md);
  }
  void TearDown() override {
    // The cache is emptied while the loader is still running, and the loader is stopped
    // afterwards.
    dataset->clear_cache();
    tiles.stop();
  }
  // Writes x_y.vec, matching the extension in the metadata, and replaces a file that is already
  // there. A test that needs special contents writes them before it first asks the dataset for
  // that tile.
  void write_tile(int x, int y, const vector_test::bytes& image) {
    std::ofstream(dir.path / (std::to_string(x) + "_" + std::to_string(y) + ".vec"), std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  }
  // Fetches the tile through the dataset, so objects that were just created are seen too. An
  // absent tile gives an empty list, the same as a tile without records. The headers are made from
  // pointers into the tile's image, so the tile goes into kept to stay alive until the test ends.
  std::vector<vobj_header> records_of(uint32_t x, uint32_t y) {
    std::vector<vobj_header> out;
    vector_data_ptr t = dataset->get_datum(0, datum_id(level, x, y));
    if (!t) return out;
    kept.push_back(t);
    for (const uint8_t* r = t->begin(); r < t->end(); r += vobj_header(r).size()) out.emplace_back(r);
    return out;
  }
  std::vector<vector_data_ptr> kept;
  // The defaults of a successful call: category 0, level 2, group 7. It returns a fresh copy,
  // which a test may alter without affecting later calls.
  element_info info() {
    element_info e;
    e.level = level;
    e.group = 7;
    return e;
  }
};

TEST_F(vector_dataset_test, PolylineInsideOneTile) {
  vobj_key key;
  const latlon_line_t line{ll(40, 2), ll(41, 3), ll(42, 2.5)};
  ASSERT_EQ(dataset->create_polyline(line, 0, info(), key), 0);
  EXPECT_EQ(key.category, 0u);
  EXPECT_EQ(key.level, 2u);
  EXPECT_EQ(key.x, 20u);
  EXPECT_EQ(key.y, 5u);
  EXPECT_EQ(key.group, 7u);
  EXPECT_EQ(key.serial, 1u);
  auto rs = records_of(20, 5);
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_EQ(rs[0].role(), 0u);
  EXPECT_EQ(rs[0].type(), vobj_polyline);
  // The record header, the point count and three points of 16 bytes: 112 + 4 + 48 = 164. An object
  // that lies in a single tile has role 0 and carries no tile list.
  EXPECT_EQ(rs[0].size(), 112u + 4 + 48);
  EXPECT_EQ(rs[0].geometry_flags(), 0);
  EXPECT_EQ(rs[0].bounds(), latlon_range(line.data(), line.size()));
  EXPECT_EQ(rs[0].revision(), 1u);
  EXPECT_EQ(read_points(rs[0].payload(), 0, false).points, std::vector<latlon>(line.begin(), line.end()));
  EXPECT_EQ(dataset->creation_count(), 1u);
}

TEST_F(vector_dataset_test, PolylineAcrossFourTilesMatchesShapely) {
  recording_handler handler;
  ASSERT_TRUE(dataset->set_changed_handler(&handler));
  vobj_key key;
  // The tiles meet at latitude 36 and longitude 9. The three segments cross both lines more than
  // once, so a tile can receive several separate runs that its piece has to keep apart.
  const latlon_line_t line{ll(44, 1), ll(30, 17), ll(28, 2), ll(40, 13.5)};
  ASSERT_EQ(dataset->create_polyline(line, 0, info(), key), 0);
  // One creation gives one call, however many tiles it touched.
  ASSERT_EQ(handler.calls.size(), 1u);
  EXPECT_EQ(handler.calls[0].tiles, 4u);
  EXPECT_EQ(handler.calls[0].group, 7u);

  std::vector<latlon_range> boxes;
  std::vector<double> ours;
  int mains = 0;
  vobj_id id{};
  for (uint32_t y : {5u, 6u})
    for (uint32_t x : {20u, 21u}) {
      auto rs = records_of(x, y);
      ASSERT_EQ(rs.size(), 1u) << x << " " << y;
      const vobj_header& r = rs[0];
      // The first tile visited sets the id and the other three must repeat it: the shared id is
      // what ties the pieces of one object together.
      if (mains == 0 && boxes.empty()) id = r.id();
      EXPECT_EQ(r.id(), id);
      // Passes for roles 1 and 2 and for no other value: a divided object has a main piece and
      // further pieces, never a role 0 record.
      EXPECT_EQ(r.role() == 1 ? 1 : 2, int(r.role()));
      if (r.role() == 1) {
        ++mains;
        EXPECT_EQ(r.tile_count(), 4u);
        // The tile list runs row by row, so entry 0 is (20, 5) and entry 3 is (21, 6).
        EXPECT_EQ(r.tile(0).x, 20u);
        EXPECT_EQ(r.tile(3).y, 6u);
        // The main piece holds two payloads: its own clipped part and, at this offset, the uncut
        // line. The uncut line has no edge flags because its segments are all real.
        const piece_points whole = read_points(r.bytes() + r.whole_payload_offset(), 0, false);
        EXPECT_EQ(whole.points, std::vector<latlon>(line.begin(), line.end()));
        EXPECT_EQ(r.whole_bounds(), latlon_range(line.data(), line.size()));
      }
      // Bit 0 of the geometry flags says that edge flags follow the points. If it were ignored,
      // measure would count the joins between runs and the length would come out too large.
      const piece_points piece = read_points(r.payload(), 0, r.geometry_flags() & 1);
      for (const latlon& p : piece.points) {
        const latlon_range b = tile_box(x, y);
        // The slack of 1e-15 allows for rounding, as cut points and box borders are computed
        // separately.
        EXPECT_TRUE(p.lat >= b.min.lat - 1e-15 && p.lat <= b.max.lat + 1e-15 && p.lon >= b.min.lon - 1e-15 &&
                    p.lon <= b.max.lon + 1e-15);
      }
      boxes.push_back(tile_box(x, y));
      ours.push_back(measure(piece, false));
    }
  EXPECT_EQ(mains, 1);
  EXPECT_EQ(key.x, id.x);
  EXPECT_EQ(key.y, id.y);
  const std::vector<double> want = shapely_measures(std::vector<latlon>(line.begin(), line.end()), false, boxes);
  ASSERT_EQ(want.size(), 4u);
  // The tolerance is relative to the expected length, so long and short pieces are held to the
  // same precision.
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(ours[i], want[i], 1e-12 * want[i]) << i;

  // The stand-alone record carries the whole geometry.
  xbuffer record;
  ASSERT_TRUE(dataset->get_object_record(key, record));
  const vobj_header whole(record.cdata());
  EXPECT_EQ(whole.size(), record.size());
  EXPECT_EQ(whole.role(), 0u);
  // The payload starts right behind the 112 byte header: the tile list and the second payload of
  // the main piece are gone, and the role is 0 as for an object that was never divided.
  EXPECT_EQ(whole.payload_offset(), 112u);
  EXPECT_EQ(whole.bounds(), latlon_range(line.data(), line.size()));
  EXPECT_EQ(read_points(whole.payload(), 0, false).points, std::vector<latlon>(line.begin(), line.end()));
  // A further piece is copied with its role cleared.
  const vobj_header other = records_of(key.x == 20 ? 21 : 20, key.y)[0];
  vobj_key other_key = key;
  other_key.x = key.x == 20 ? 21 : 20;
  xbuffer copy;
  EXPECT_FALSE(dataset->get_object_record(other_key, copy));  // the id names the main tile
  EXPECT_EQ(other.role(), 2u);
}

TEST_F(vector_dataset_test, PolygonAcrossTilesMatchesShapely) {
  vobj_key key;
  // Clockwise in (lat, lon): the orientation the dataset accepts.
  latlon_line_t ring{ll(43, 2), ll(43, 16), ll(29, 16), ll(29, 10), ll(38, 10), ll(38, 4), ll(29, 4), ll(29, 2)};
  if (ring.orientation() != sign_negative) std::reverse(ring.begin(), ring.end());
  element_info e = info();
  // Mode 0x40 selects a polygon with a name, which becomes a 16 byte field in front of the point
  // count. Hence the prefix of 16 when the points are read back below.
  e.flags = 0x40 | element_info::has_fill_style;
  e.polygon_name = "pond";
  e.fill_style = {1, 41, {9, 8, 7, 6}};
  ASSERT_EQ(dataset->create_polygon(ring, e, key), 0);
  std::vector<latlon_range> boxes;
  std::vector<double> ours;
  for (uint32_t y : {5u, 6u})
    for (uint32_t x : {20u, 21u}) {
      auto rs = records_of(x, y);
      ASSERT_EQ(rs.size(), 1u);
      EXPECT_EQ(rs[0].type(), vobj_polygon_name);
      // Comparing five bytes includes the zero behind the name, so leftovers after a short name
      // would be noticed.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(rs[0].payload()), 5), std::string("pond\0", 5));
      EXPECT_EQ(rs[0].flags() & 8, 8u);
      EXPECT_EQ(rs[0].fill_style().code2, 41);
      if (rs[0].role() == 1) {
        // The shape flag describes the uncut ring, so it is read from the main piece, which is the
        // one that carries the whole geometry.
        EXPECT_EQ(rs[0].whole_geometry_flags(), vector_layout::geometry_not_convex);
      }
      boxes.push_back(tile_box(x, y));
      ours.push_back(measure(read_points(rs[0].payload(), 16, rs[0].geometry_flags() & 1), true));
    }
  const std::vector<double> want = shapely_measures(std::vector<latlon>(ring.begin(), ring.end()), true, boxes);
  ASSERT_EQ(want.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(ours[i], want[i], 1e-12 * want[i]) << i;
}

TEST_F(vector_dataset_test, ErrorCodes) {
  latlon_line_t square{ll(40, 2), ll(42, 2), ll(42, 4), ll(40, 4)};
  // Makes square valid whatever order the literal has. Its reverse is then certain to be the
  // refused orientation, so that case fails for this reason alone.
  if (square.orientation() != sign_negative) std::reverse(square.begin(), square.end());
  latlon_line_t reversed = square;
  std::reverse(reversed.begin(), reversed.end());
  const latlon_line_t line{ll(40, 2), ll(41, 3)};
  vobj_key key;
  text_style style;
  // Each case spoils one thing in an otherwise valid call. By the cases, 1 is an unknown category,
  // 2 a category or level without metadata, 3 bad geometry or text, 4 a bad style, 5 a bad polygon
  // mode or attribute, 6 a position in no tile and 7 a tile without a file. The case with mode
  // 0x70 and category 9 has two faults and must report 5, which fixes the order of the checks.
  struct {
    const char* what;
    // Gets the element info by reference, so a case can alter its flags and styles before it makes
    // the call.
    std::function<int(element_info&)> create;
    int want;
  } cases[] = {
      {"polygon of two points", [&](element_info& e) { return dataset->create_polygon({ll(40, 2), ll(41, 3)}, e, key); }, 3},
      {"other orientation", [&](element_info& e) { return dataset->create_polygon(reversed, e, key); }, 3},
      {"mode 0x50", [&](element_info& e) { e.flags = 0x50; return dataset->create_polygon(square, e, key); }, 5},
      {"negative first attribute",
       [&](element_info& e) { e.flags = 0x20; e.polygon_attribute1 = -1; return dataset->create_polygon(square, e, key); }, 5},
      {"name of 17 bytes",
       [&](element_info& e) { e.flags = 0x40; e.polygon_name = "12345678901234567"; return dataset->create_polygon(square, e, key); }, 5},
      {"mode before category", [&](element_info& e) { e.flags = 0x70; e.category = 9; return dataset->create_polygon(square, e, key); }, 5},
      {"fill code 42",
       [&](element_info& e) { e.flags = element_info::has_fill_style; e.fill_style = {0, 42, {}}; return dataset->create_polygon(square, e, key); }, 4},
      {"line code 0",
       [&](element_info& e) { e.flags = element_info::has_line_style; e.line_style = {0, 0, {}}; return dataset->create_polyline(line, 0, e, key); }, 4},
      {"line code 6",
       [&](element_info& e) { e.flags = element_info::has_line_style; e.line_style = {6, 1, {}}; return dataset->create_polyline(line, 0, e, key); }, 4},
      {"category 9", [&](element_info& e) { e.category = 9; return dataset->create_polyline(line, 0, e, key); }, 1},
      {"category without blocks",
       [&](element_info& e) { e.category = uint32_t(dataset->ensure_category(u"empty")); return dataset->create_polyline(line, 0, e, key); }, 2},
      {"level without blocks", [&](element_info& e) { e.level = 3; return dataset->create_polyline(line, 0, e, key); }, 2},
      {"duplicated points",
       [&](element_info& e) { return dataset->create_polyline({ll(40, 2), ll(41, 3), ll(40, 2)}, 0, e, key); }, 3},
      {"closed line of two points", [&](element_info& e) { return dataset->create_polyline(line, 1, e, key); }, 3},
      {"in no tile", [&](element_info& e) { return dataset->create_polyline({ll(95, 2), ll(99, 3)}, 0, e, key); }, 6},
      {"missing tile", [&](element_info& e) { return dataset->create_polyline({ll(40, 30), ll(41, 31)}, 0, e, key); }, 7},
      {"text of 65536 units",
       [&](element_info& e) { std::u16string t(65536, u'a'); return dataset->create_text(ll(40, 2), t.data(), t.size(), style, e, key); }, 3},
      {"text style first value 0",
       [&](element_info& e) { text_style s; s.values[0] = 0; return dataset->create_text(ll(40, 2), u"a", 1, s, e, key); }, 3},
      {"text style angle 3600",
       [&](element_info& e) { text_style s; s.values[2] = 3600; return dataset->create_text(ll(40, 2), u"a", 1, s, e, key); }, 3},
      {"text style size -1",
       [&](element_info& e) { text_style s; s.values[1] = -1; return dataset->create_text(ll(40, 2), u"a", 1, s, e, key); }, 3},
      {"empty text", [&](element_info& e) { return dataset->create_text(ll(40, 2), u"", 0, style, e, key); }, 3},
      {"text in a missing tile", [&](element_info& e) { return dataset->create_text(ll(10, 2), u"a", 1, style, e, key); }, 7},
  };
  for (auto& c : cases) {
    // Made anew for each case, as the cases modify it.
    element_info e = info();
    EXPECT_EQ(c.create(e), c.want) << c.what;
  }
  // A refused call must leave no trace: the creation count stays at 0 and no tile holds a partial
  // record.
  EXPECT_EQ(dataset->creation_count(), 0u);
  for (uint32_t y : {5u, 6u})
    for (uint32_t x : {20u, 21u}) EXPECT_TRUE(records_of(x, y).empty());
}

TEST_F(vector_dataset_test, SerialsAndTheirEnd) {
  vobj_key a, b, c;
  ASSERT_EQ(dataset->create_polyline({ll(40, 2), ll(41, 3)}, 0, info(), a), 0);
  ASSERT_EQ(dataset->create_polyline({ll(40, 4), ll(41, 3)}, 0, info(), b), 0);
  element_info other = info();
  other.group = 8;
  ASSERT_EQ(dataset->create_polyline({ll(40, 4), ll(41, 3)}, 0, other, c), 0);
  // Serials count separately for each group within a tile. The first two lines share group 7 and
  // get 1 and 2; the third lies in the same tile but in group 8, so it starts at 1 again.
  EXPECT_EQ(a.serial, 1u);
  EXPECT_EQ(b.serial, 2u);
  EXPECT_EQ(c.serial, 1u);

  // A tile whose group already holds the last serial.
  vector_test::bytes image = vector_test::header();
  vector_test::record_spec r;
  // The words are tile x, tile y, group and serial. One more than 0xFFFFFFFF would wrap to 0, so
  // the next creation in group 7 must fail with code 8.
  r.id = {21, 6, 7, 0xFFFFFFFFu};
  vector_test::append(image, r, 112);
  write_tile(21, 6, image);
  vobj_key d;
  EXPECT_EQ(dataset->create_polyline({ll(30, 12), ll(31, 13)}, 0, info(), d), 8);
  // The record from the file is still alone in the tile: the failed creation appended nothing.
  EXPECT_EQ(records_of(21, 6).size(), 1u);
}

TEST_F(vector_dataset_test, TextsWideAndNarrow) {
  vobj_key key;
  text_style style;
  // Style values may be wider than their stored fields: 300 is accepted and kept as 300 & 0xFF =
  // 44. The angle 3599 is the largest accepted, as 3600 is refused in ErrorCodes.
  style.values[0] = 300;  // stored as its low byte
  style.values[1] = 10;
  style.values[2] = 3599;
  style.values[3] = -1;
  element_info e = info();
  e.flags = element_info::has_lower | element_info::has_upper;
  e.lower = 5;
  e.upper = 9;
  ASSERT_EQ(dataset->create_text(ll(30, 12), u"Kanal", 5, style, e, key), 0);
  // The length counts bytes, not characters: one character of three bytes, a space and an x.
  ASSERT_EQ(dataset->create_text_narrow(ll(30, 12), "\xe6\xb0\xb4 x", 5, style, info(), key), 0);
  auto rs = records_of(21, 6);
  ASSERT_EQ(rs.size(), 2u);
  EXPECT_EQ(rs[0].type(), vobj_text);
  // A text has a single anchor point, so its bounds shrink to that point.
  EXPECT_EQ(rs[0].bounds(), latlon_range(ll(30, 12), ll(30, 12)));
  EXPECT_EQ(rs[0].lower(), 5);
  EXPECT_EQ(rs[0].upper(), 9);
  const uint8_t* p = rs[0].payload();
  EXPECT_EQ(le::u16(p), 5u);
  EXPECT_EQ(p[2], 300 & 0xFF);
  EXPECT_EQ(p[3], 10);
  EXPECT_EQ(le::u16(p + 4), 3599u);
  EXPECT_EQ(p[6], 0xFF);
  EXPECT_EQ(le::u16(p + 8), u'K');
  // The text payload has 8 bytes for length and style, then two per unit: 112 + 8 + 5 * 2 = 130.
  EXPECT_EQ(rs[0].size(), 112u + 8 + 10);
  EXPECT_EQ(le::u16(rs[1].payload()), 3u);  // the UTF-8 bytes make three units
  EXPECT_EQ(le::u16(rs[1].payload() + 8), 0x6C34);
  // This element set no upper limit, and the record then holds the largest value.
  EXPECT_EQ(rs[1].upper(), INT64_MAX);
  // Both texts fall into tile (21, 6) and group 7, so the second gets serial 2.
  EXPECT_EQ(key.serial, 2u);
}

TEST_F(vector_dataset_test, ChangedHandlerIsOneAtATime) {
  recording_handler a, b;
  EXPECT_TRUE(dataset->set_changed_handler(&a));
  EXPECT_FALSE(dataset->set_changed_handler(&b));
  // Setting the handler that is already in place is refused as well. It takes a null pointer to
  // free the place for another one.
  EXPECT_TRUE(dataset->set_changed_handler(&a) == false);
  EXPECT_TRUE(dataset->set_changed_handler(nullptr));
  EXPECT_TRUE(dataset->set_changed_handler(&b));
  vobj_key key;
  ASSERT_EQ(dataset->create_polyline({ll(40, 2), ll(41, 3)}, 0, info(), key), 0);
  EXPECT_TRUE(a.calls.empty());
  ASSERT_EQ(b.calls.size(), 1u);
  EXPECT_EQ(b.calls[0].id.serial, 1u);
  EXPECT_EQ(b.calls[0].tiles, 1u);
}

TEST_F(vector_dataset_test, MemoryCategory) {
  const int cat = dataset->add_memory_category(u"sketch", u"sketch tiles");
  ASSERT_GT(cat, 0);
  // A known name returns the existing category, and the second description is ignored: the
  // metadata below still has the name from the first call.
  EXPECT_EQ(dataset->add_memory_category(u"sketch", u"again"), cat);
  EXPECT_FALSE(dataset->get_metadata(cat, 0, 1));
  EXPECT_EQ(dataset->get_metadata(cat, 0, 0)->name(), u"sketch tiles");
  EXPECT_EQ(dataset->get_metadata(cat, 0, 0)->extension(), u".vec.gz");
  vector_data_ptr tile = dataset->find_datum(cat, datum_id(0, 0, 0));
  ASSERT_TRUE(tile);
  // Even a purge with the latest possible time must keep this tile. The same pointer has to come
  // back, not an equal tile made again.
  dataset->purge(systime(INT64_MAX), true);
  EXPECT_EQ(dataset->find_datum(cat, datum_id(0, 0, 0)).get(), tile.get());

  element_info e;
  e.category = uint32_t(cat);
  vobj_key key;
  // Level 0 is a single tile, so a line that spans 200 degrees of longitude is not cut and its
  // record has role 0.
  ASSERT_EQ(dataset->create_polyline({ll(40, -100), ll(-20, 100)}, 0, e, key), 0);
  EXPECT_EQ(key.level, 0u);
  EXPECT_EQ(key.x, 0u);
  // Level -1 leaves the choice of level to the dataset, which here has to arrive at the one tile
  // of this category.
  vector_element_enumerator it = dataset->enumerate(cat, -1, latlon_range(-1, -1, 1, 1));
  ASSERT_TRUE(it);
  vobj_header r = it.next();
  ASSERT_TRUE(r);
  EXPECT_EQ(r.role(), 0u);
  EXPECT_FALSE(it.next());
  EXPECT_FALSE(dataset->enumerate(cat + 1, -1, latlon_range(-1, -1, 1, 1)));
}

TEST_F(vector_dataset_test, EnumerationOrderAndSkips) {
  vobj_key key;
  // One object per tile, then one across all four.
  const latlon centres[] = {ll(40, 4), ll(40, 13), ll(31, 4), ll(31, 13)};
  for (const latlon& c : centres)
    ASSERT_EQ(dataset->create_polyline({c, c + latlon(0.01, 0.01)}, 0, info(), key), 0);
  ASSERT_EQ(dataset->create_polyline({ll(44, 1), ll(40, 17), ll(30, 16), ll(29, 2)}, 0, info(), key), 0);

  vector_element_enumerator it = dataset->enumerate(0, level, latlon_range(ll(30, 1), ll(44, 17)));
  // The rectangle is in tile numbers and includes its right and bottom edges: columns 20 to 21 and
  // rows 5 to 6 are four tiles.
  EXPECT_EQ(it.rectangle().left, 20);
  EXPECT_EQ(it.rectangle().top, 5);
  EXPECT_EQ(it.rectangle().right, 21);
  EXPECT_EQ(it.rectangle().bottom, 6);
  std::vector<std::pair<uint32_t, uint32_t>> seen;
  int mains = 0, whole_object = 0;
  for (vobj_header r = it.next(); r; r = it.next()) {
    // A piece carries the id of its object's main tile, not of the tile it was read from. Pieces
    // of the long line therefore show the same pair in all four tiles.
    seen.push_back({r.id().x, r.id().y});
    if (r.id() == vobj_id{key.x, key.y, key.group, key.serial}) {
      ++whole_object;
      mains += r.role() == 1;
    }
  }
  EXPECT_EQ(whole_object, 4);  // the main piece and three more
  EXPECT_EQ(mains, 1);
  // Four short lines and four pieces of the long one. The short line was created first in each
  // tile, so it stands at the even positions, and those are the ones compared.
  ASSERT_EQ(seen.size(), 8u);
  // Tile by tile: (20, 5), (21, 5), (20, 6), (21, 6).
  EXPECT_EQ(seen[0], std::make_pair(20u, 5u));
  EXPECT_EQ(seen[2], std::make_pair(21u, 5u));
  EXPECT_EQ(seen[4], std::make_pair(20u, 6u));
  EXPECT_EQ(seen[6], std::make_pair(21u, 6u));
  it.reset();
  size_t again = 0;
  while (it.next()) ++again;
  EXPECT_EQ(again, 8u);

  // Deleted records are skipped; the walk goes on with the next tile.
  vector_data_ptr first = dataset->get_datum(0, datum_id(level, 20, 5));
  // Sets the deleted bit in the flags word at offset 8 of both records in tile (20, 5). The loop
  // steps by the size word at the start of a record, which the change leaves alone.
  for (uint8_t* r = first->begin_writable(); r < first->end_writable(); r += le::u32(r))
    le::put32(r + 8, le::u32(r + 8) | vector_layout::flag_deleted);
  it.reset();
  ASSERT_TRUE(it.next());
  // Starts at 1 for the record that the check above already took. With two of the eight records
  // hidden, 6 remain.
  size_t left = 1;
  while (it.next()) ++left;
  EXPECT_EQ(left, 6u);

  // A rectangle of one missing tile, an inverted one, and the empty enumerator.
  EXPECT_FALSE(vector_element_enumerator(dataset, 0, level, rect2i{30, 5, 30, 5}).next());
  vector_element_enumerator inverted(dataset, 0, level, rect2i{21, 5, 20, 5});
  // Left is greater than right here, and the enumerator turns that into an empty rectangle with -1
  // at its right edge instead of walking backwards.
  EXPECT_EQ(inverted.rectangle().right, -1);
  EXPECT_FALSE(inverted.next());
  vector_element_enumerator none;
  EXPECT_FALSE(none);
  EXPECT_EQ(none.category(), -1);
  EXPECT_FALSE(none.next());
  // Longitudes beyond pi wrap around.
  vector_element_enumerator wrapped = dataset->enumerate(0, level, latlon_range(ll(30, 361), ll(44, 377)));
  // 361 and 377 degrees are the same as 1 and 17, which lie in columns 20 and 21.
  EXPECT_EQ(wrapped.rectangle().left, 20);
  EXPECT_EQ(wrapped.rectangle().right, 21);
}

// The manager has to create on its own the dataset that the fixture above builds by hand, with id
// 3 and the name vector, and a lookup by id must return that same object.
TEST(VectorDatasetManager, StartMakesTheVectorDataset) {
  world w;
  w.initialize();
  dataset_mgr_impl manager(&w);
  ASSERT_TRUE(manager.start());
  dataset_ptr vector = manager.get_vector_dataset();
  ASSERT_TRUE(vector);
  EXPECT_EQ(vector->id(), 3u);
  EXPECT_EQ(std::u16string(vector->name()), u"vector");
  EXPECT_TRUE(dynamic_cast<vector_dataset_interface*>(vector.get()));
  EXPECT_EQ(manager.get_dataset(3).get(), vector.get());
}

}  // namespace vector_dataset_test
