// DEM tiles: verification field by field, the lookups against elevations
// computed by a script straight from real grids (Luxembourg, and Olinda taken
// to longitude/latitude by gdalwarp), the builders, the pitch table, and the
// elevation cache over a dataset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "dataset_fixtures.h"
#include "kernel/data/dem_data.h"
#include "kernel/data/tests/one_tile_dem.h"

namespace dem_data_test {

using namespace Kelo;

namespace {

constexpr double deg = std::numbers::pi / 180;

std::string read_fixture(const std::string& name) {
  // A file that can't be opened gives an empty string here rather than an error, so a missing
  // fixture shows up later as a tile that doesn't load or as too few rows. Binary mode keeps the
  // bytes as they are on platforms that translate line ends.
  std::ifstream in(std::string(KELO_TEST_DATA_DIR) + "/dem/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

xbuffer bytes_of(const std::string& s) {
  xbuffer b;
  b.append(s.data(), s.size());
  return b;
}

// A tile of rows x columns 32-bit samples over the given bounds in degrees;
// `raw` fills sample (column, row); with flags, alternate samples are flagged.
template <class Fill>
std::string make_tile(int rows, int columns, double lat0, double lat1, double lon0, double lon1, Fill raw,
                      bool flags = false) {
  // Left empty without flags. With them, a sample is flagged when column + row is odd: (1, 2) is
  // flagged, (2, 2) is not.
  std::function<uint8_t(int, int)> chequer;
  if (flags) chequer = [](int c, int r) { return uint8_t((c + r) % 2); };
  return kelo_test::dem_tile_bytes(rows, columns, lat0, lat1, lon0, lon1, raw, chequer);
}

uint32_t metres(double m) { return kelo_test::dem_raw(m); }

dem_data_ptr loaded(const std::string& bytes) {
  // The tile stands alone, with no dataset, a default id and no metadata, so a test can use only
  // what comes from the bytes. A failed load returns null; callers that dereference the result
  // directly rely on the load succeeding.
  dem_data_ptr tile(new dem_data(intrusive_ptr<dem_dataset_interface>(), datum_id(), metadata_ptr()));
  xbuffer b = bytes_of(bytes);
  if (!tile->load(b)) return {};
  return tile;
}

struct expected_row {
  double lat, lon, nearest, bilinear;
  bool landside;
};

std::vector<expected_row> expected(const std::string& name) {
  std::istringstream in(read_fixture(name));
  std::string line;
  // The first line holds the column titles and is dropped.
  std::getline(in, line);
  std::vector<expected_row> rows;
  while (std::getline(in, line)) {
    expected_row r{};
    int flag = 0;
    // A line that doesn't yield all five fields is skipped silently, so a caller has to check the
    // number of rows to notice a damaged fixture.
    if (std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf,%d", &r.lat, &r.lon, &r.nearest, &r.bilinear, &flag) == 5) {
      r.landside = flag != 0;
      rows.push_back(r);
    }
  }
  return rows;
}

}  // namespace

TEST(dem_data, RealGridsMatchTheScript) {
  for (const char* name : {"luxembourg", "olinda"}) {
    SCOPED_TRACE(name);
    dem_data_ptr tile = loaded(read_fixture(std::string(name) + ".dem"));
    ASSERT_TRUE(tile);
    const auto rows = expected(std::string(name) + "_expected.csv");
    // Without this count an empty or badly parsed table would run the loop zero times and pass.
    ASSERT_EQ(rows.size(), 200u);
    for (const auto& r : rows) {
      const latlon at(r.lat * deg, r.lon * deg);
      // Starts as the opposite of the expected flag, so the check below fails if the lookup leaves
      // it unwritten.
      bool landside = !r.landside;
      EXPECT_NEAR(tile->elevation_nearest(at, &landside), r.nearest, 0.01) << r.lat << " " << r.lon;
      EXPECT_EQ(landside, r.landside);
      EXPECT_NEAR(tile->elevation(at), r.bilinear, 0.01) << r.lat << " " << r.lon;
    }
  }
  EXPECT_TRUE(loaded(read_fixture("luxembourg.dem"))->HasLandsideFlags());
  EXPECT_FALSE(loaded(read_fixture("olinda.dem"))->HasLandsideFlags());
}

TEST(dem_data, VerifyChecksEveryFieldAgainstTheSize) {
  auto flat = [](int, int) { return metres(10); };
  const std::string good = make_tile(5, 7, 10, 11, 20, 22, flat);
  EXPECT_TRUE(dem_data::verify(bytes_of(good)));
  // Every cut of the file is refused.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(dem_data::verify(bytes_of(good.substr(0, n)))) << n;

  // Each patch goes into a fresh copy of the good tile, so one case changes one field and can't
  // hide behind the damage of another.
  auto patched = [&](size_t at, const void* v, size_t len) {
    std::string s = good;
    std::memcpy(s.data() + at, v, len);
    return bytes_of(s);
  };
  const uint16_t four = 4, twentyfour = 24, zero = 0, sixteen = 16, most = 65535, three = 3;
  EXPECT_FALSE(dem_data::verify(patched(0, "!DEN", 4)));
  EXPECT_FALSE(dem_data::verify(patched(4, &four, 2)));        // even rows
  EXPECT_FALSE(dem_data::verify(patched(6, &three, 2)));       // too few columns
  EXPECT_FALSE(dem_data::verify(patched(8, &zero, 2)));        // scale 0
  EXPECT_FALSE(dem_data::verify(patched(10, &twentyfour, 2)));  // bits
  // The 5 x 7 samples now take 70 bytes instead of 140. The surplus at the end is no reason to
  // refuse the tile.
  EXPECT_TRUE(dem_data::verify(patched(10, &sixteen, 2)));     // 16 bits needs half the bytes
  // 65535 x 65535 x 4 wraps in 32 bits to a small size: still refused.
  {
    std::string s = good;
    // 65535 is odd, so the rule against even counts doesn't refuse this tile before its size
    // matters.
    std::memcpy(s.data() + 4, &most, 2);
    std::memcpy(s.data() + 6, &most, 2);
    EXPECT_FALSE(dem_data::verify(bytes_of(s)));
  }
  const double pi = std::numbers::pi;
  // The first three rows close the range to nothing: 11 degrees at offset 32 makes the south edge
  // equal the north one. The next four put one edge outside the valid angles. NaN compares false
  // with everything, so the bounds check must require a good value rather than look for a bad one.
  struct {
    size_t at;
    double value;
  } bounds[] = {{32, 11 * deg}, {40, 10 * deg}, {48, 22 * deg}, {32, -pi}, {40, pi}, {48, -2 * pi}, {56, 2 * pi},
                {32, std::nan("")}};
  for (const auto& b : bounds) EXPECT_FALSE(dem_data::verify(patched(b.at, &b.value, 8))) << b.at << " " << b.value;

  // Landside flags: present only when every flag byte is there.
  const std::string flagged = make_tile(5, 7, 10, 11, 20, 22, flat, true);
  EXPECT_TRUE(loaded(flagged)->HasLandsideFlags());
  // One missing flag byte drops the flags as a whole, but the tile itself still loads.
  EXPECT_FALSE(loaded(flagged.substr(0, flagged.size() - 1))->HasLandsideFlags());
}

TEST(dem_data, LookupsAtEdgesAndNoData) {
  // 5 x 5 samples, spacing 1 degree over [10, 12] x [20, 22]; sample (c, r) = 100 c + r metres.
  const std::string bytes =
      make_tile(5, 5, 10, 12, 20, 22, [](int c, int r) { return metres(100 * c + r); }, true);
  dem_data_ptr tile = loaded(bytes);
  ASSERT_TRUE(tile);
  // The samples reach one beyond the bounds on each side, so 5 columns leave 2 intervals for the 2
  // degrees. Longitude 20 is column 1 and latitude 10 is row 1; column 0 lies at 19 degrees and
  // column 4 at 23.
  EXPECT_DOUBLE_EQ(tile->gridw(), 1 * deg);
  EXPECT_NEAR(tile->igridh(), 1 / deg, 1e-9);
  EXPECT_NEAR(tile->elevation_nearest(latlon(12 * deg, 22 * deg)), 303, 1e-9);  // never the last column
  EXPECT_NEAR(tile->elevation_nearest(latlon(10 * deg, 19.4 * deg)), 1, 1e-9);  // more than half west: margin
  EXPECT_NEAR(tile->elevation_nearest(latlon(10 * deg, 19.6 * deg)), 101, 1e-9);
  // (201 x 0.25 + 101 x 0.75) / 2 + (202 x 0.25 + 102 x 0.75) / 2
  EXPECT_NEAR(tile->elevation(latlon(10.5 * deg, 20.25 * deg)), 126.5, 1e-9);
  // The largest of the same four samples, 101, 201, 102 and 202, with no weighting.
  EXPECT_NEAR(tile->elevation_max(latlon(10.5 * deg, 20.25 * deg)), 202, 1e-9);
  bool landside = false;
  tile->elevation_nearest(latlon(11 * deg, 20 * deg), &landside);  // (1, 2)
  EXPECT_TRUE(landside);
  // Across the antimeridian wrap: a longitude 360 degrees on lands in the tile.
  EXPECT_NEAR(tile->elevation_nearest(latlon(11 * deg, 381 * deg)), 202, 1e-9);
  EXPECT_NEAR(tile->average(), 200 + 2, 1e-9);
  // A range of no extent still averages the one sample it touches, (1, 1).
  EXPECT_NEAR(tile->average(latlon_range(10 * deg, 20 * deg, 10 * deg, 20 * deg)), 101, 1e-9);

  // No data: three of four missing gives the one present; four missing gives no data.
  dem_data_ptr holes = loaded(make_tile(5, 5, 10, 12, 20, 22, [](int c, int r) {
    // A raw value of 0 marks a sample without data. The nine samples with c and r up to 2 are
    // empty except (2, 2), and the other sixteen hold 7.
    return (c == 2 && r == 2) ? metres(50) : (c <= 2 && r <= 2) ? 0u : metres(7);
  }));
  // The three points share the cell between samples (1, 1) and (2, 2). At f = 0.1 the present
  // sample weighs only 0.9 x 0.1 = 0.09, yet the result is 50 and not 4.5: missing samples drop
  // out instead of counting as zero.
  for (double f : {0.1, 0.5, 0.9}) EXPECT_NEAR(holes->elevation(latlon((10 + f) * deg, (21 - f) * deg)), 50, 1e-9);
  EXPECT_EQ(holes->elevation(latlon(9.5 * deg, 19.5 * deg)), dem_no_data);
  EXPECT_EQ(holes->elevation_nearest(latlon(10 * deg, 20 * deg)), dem_no_data);
  // The divisor 17 is 25 samples less the 8 empty ones, so the average includes the outer margin
  // samples.
  EXPECT_NEAR(holes->average(), (50 + 16 * 7) / 17.0, 1e-9);
}

TEST(dem_data, Builders) {
  dem_data_ptr tile = loaded(make_tile(5, 5, 10, 12, 20, 22, [](int c, int r) { return metres(100 * c + r); }));
  dem_data_ptr scaled = tile->generate_scale(2);
  ASSERT_TRUE(scaled);
  EXPECT_NEAR(scaled->elevation(3, 2), 2 * 302, 1e-9);
  // The extremes come from the single inner sample (1, 1) of a 5 x 5 tile.
  EXPECT_EQ(scaled->cheader()->max_elevation, 2 * 101);
  EXPECT_EQ(scaled->cheader()->min_elevation, 2 * 101);
  EXPECT_GT(scaled->cheader()->top_radius, 6370000);
  EXPECT_EQ(scaled->cheader()->top_radius, scaled->cheader()->bottom_radius);

  const xbuffer before = tile->buffer();
  std::vector<double> values(25, 12.345);
  values[0] = dem_no_data;
  // The tile has 25 samples; a list of any other length, here 24, is refused.
  EXPECT_FALSE(tile->set_elevation(std::vector<double>(24, 1.0)));
  ASSERT_TRUE(tile->set_elevation(values));
  EXPECT_EQ(tile->elevation(0, 0), dem_no_data);
  // 12.345 comes back as 12.35: storing rounds to the sample's step, so the exact double is not
  // kept.
  EXPECT_NEAR(tile->elevation(4, 4), 12.35, 1e-9);
  EXPECT_NE(tile->buffer(), before);  // written on its own copy

  EXPECT_FALSE(tile->generate(0, datum_id(0, 0, 0)));  // not finer
}

TEST(dem_data, ScaledExtremesBeyondSixteenBitsSaturate) {
  // The inner sample (1, 1) of a 5 x 5 tile sets the extremes.
  struct row {
    double metres, factor;
    int16_t expected;
    const char* edge;
  } rows[] = {
      {20000, 2, 32767, "40 km high"},
      {-9000, 4, -32768, "36 km deep"},
      {12000, 1, 12000, "within range"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.edge);
    dem_data_ptr tile = loaded(make_tile(5, 5, 10, 12, 20, 22, [&](int, int) { return metres(r.metres); }));
    ASSERT_TRUE(tile);
    dem_data_ptr scaled = tile->generate_scale(r.factor);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->cheader()->max_elevation, r.expected);
    EXPECT_EQ(scaled->cheader()->min_elevation, r.expected);
  }
}

TEST(dem_cache, PitchTable) {
  struct {
    int pitch, level, category, row_pitch;
  } cases[] = {{0, 14, 4, 1}, {1, 14, 4, 1}, {3, 12, 3, 5}, {10, 13, 2, 10}, {11, 13, 1, 25}, {20000, 6, 0, 10000}};
  for (const auto& c : cases) {
    // A request between two rows takes the coarser one, even when the finer is closer: 11 gives
    // 25, not 10. Requests beyond either end take the end row, so 0 gives 1 and 20000 gives 10000.
    const dem_pitch_info& i = dem_cache::get_pitch_info(c.pitch);
    EXPECT_EQ(i.pitch, c.row_pitch) << c.pitch;
    EXPECT_EQ(i.level, c.level) << c.pitch;
    EXPECT_EQ(i.category, c.category) << c.pitch;
    EXPECT_EQ(dem_cache::get_pitch_info(float(c.pitch)).pitch, c.row_pitch);
  }
  // A fractional pitch also goes up to the next row.
  EXPECT_EQ(dem_cache::get_pitch_info(2.5f).pitch, 5);
  EXPECT_EQ(dem_cache::get_default_pitch_info().pitch, 50);
  EXPECT_EQ(dem_cache::get_default_pitch_info().level, 12);
}

namespace {

// Records every dataset search of the cache and finds nothing.
struct search {
  category_id cat;
  int level, lowest;
  bool exact;
  bool operator==(const search&) const = default;
};
struct recording_dem_dataset : dem_dataset_impl {
  using dem_dataset_impl::dem_dataset_impl;
  // Returning no tile makes the cache go through its whole list of fallbacks, so the record shows
  // the complete order.
  tile_ptr find_datum_at(category_id cat, const latlon&, int level, latlon_range*, int lowest, bool exact) override {
    searches.push_back({cat, level, lowest, exact});
    return {};
  }
  std::vector<search> searches;
};

}  // namespace

TEST(dem_cache, SearchOrderOverCategories) {
  // The dataset keeps a plain pointer to the loader, so the loader is declared first and destroyed
  // last. It is never started, since the overridden search loads nothing.
  loader tiles;
  intrusive_ptr<recording_dem_dataset> d(new recording_dem_dataset(u"DEM", 1, &tiles));
  struct {
    category_id cat;
    int level;
    bool coarser;
    std::vector<search> order;
  } cases[] = {
      {4, 14, true, {{4, 14, 12, true}, {3, 14, 12, true}, {2, 13, 12, true}, {1, 13, 12, true}, {1, 12, -1, false}}},
      {3, 10, false, {{3, 10, 10, true}, {3, 10, -1, false}}},
      {1, 14, true, {{1, 14, 12, true}, {1, 12, -1, false}}},
      {0, 11, true, {{0, 11, -1, false}}},
  };
  for (const auto& c : cases) {
    // The recorder is shared by all the cases, so each begins with an empty list.
    d->searches.clear();
    dem_cache cache(d, c.coarser);
    // Starts true to show that a lookup without data clears the flag.
    bool landside = true;
    EXPECT_EQ(cache.get_elevation_nearest(latlon(), landside, c.cat, c.level), dem_no_data);
    EXPECT_FALSE(landside);
    // Exact searches come first, stopping at level 12 or at the requested level if that is lower.
    // The last search is inexact, starts at that same level and has -1 as its lowest. With the
    // coarser option, category 4 goes through 3, 2 and 1 before it; without it, category 3 gets
    // one exact search. Category 0 goes straight to the inexact one.
    EXPECT_EQ(d->searches, c.order) << c.cat;
  }
}

TEST(dem_cache, ElevationsThroughTheDataset) {
  loader tiles;
  ASSERT_TRUE(tiles.start());
  intrusive_ptr<dem_dataset_impl> d(new dem_dataset_impl(u"test", 1, &tiles));
  kelo_test::one_dataset_manager manager{d};
  auto& source = kelo_test::gate_source::instance();
  source.reset(false);
  // Level 2 tiles span 9 degrees: (20, 4) holds Luxembourg.
  metadata_ptr md = metadata_impl::create(
      manager, data_source_ptr(),
      kelo_test::profile_of(u"[metadata]\ndataType=test\nlocation=gate:t\nlevel=2\nbounds=20,4,21,5\n"));
  ASSERT_TRUE(md);
  d->add_metadata(md);
  // The source finds its content by column and row. At 9 degrees a tile, a point near 6 east, 50
  // north is in column (6 + 180) / 9 = 20 and, counted from the north, row (90 - 50) / 9 = 4.
  source.set("20_4", read_fixture("luxembourg.dem"));
  dem_cache cache(d, false);
  for (const auto& r : expected("luxembourg_expected.csv")) {
    const latlon at(r.lat * deg, r.lon * deg);
    // Category 0 at level 2, the one level with metadata here.
    EXPECT_NEAR(cache.get_elevation_nearest(at, 0, 2), r.nearest, 0.01);
    EXPECT_NEAR(cache.get_elevation_interpolation(at, 0, 2), r.bilinear, 0.01)
        << "reads: " << source.read_names().size();
  }
  EXPECT_EQ(source.read_names().size(), 1u);  // one read: the rest from the cache
  EXPECT_EQ(cache.get_elevation_nearest(latlon(0, 0), 0, 2), dem_no_data);
  d->clear_cache();
  tiles.stop();
}

}  // namespace dem_data_test
