// Land-use tiles: verification against the file size, the cell of a position
// at and beyond the edges, the labels, and the cache over a dataset where
// category 0 stands in for a missing category.
#include <gtest/gtest.h>

#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "kernel/data/dataset_manager.h"
#include "kernel/data/dem_data.h"
#include "kernel/data/landuse_data.h"

namespace landuse_tile_test {

using namespace Kelo;

namespace {

constexpr double deg = std::numbers::pi / 180;

// rows x columns cells over [10, 12] x [20, 24] degrees; code = 10 row + column.
std::string lus(int rows, int columns) {
  landuse_header h{};
  std::memcpy(h.magic, "!LUS", 4);
  h.rows = uint16_t(rows);
  h.columns = uint16_t(columns);
  h.min_lat = 10 * deg;
  h.max_lat = 12 * deg;
  h.min_lon = 20 * deg;
  h.max_lon = 24 * deg;
  std::string s(reinterpret_cast<const char*>(&h), sizeof h);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) s += char(10 * r + c);
  return s;
}

xbuffer bytes_of(const std::string& s) {
  xbuffer b;
  b.append(s.data(), s.size());
  return b;
}

landuse_data_ptr loaded(const std::string& s) {
  landuse_data_ptr t(new landuse_data({}, datum_id(), metadata_ptr()));
  xbuffer b = bytes_of(s);
  return t->load(b) ? t : landuse_data_ptr();
}

}  // namespace

TEST(landuse_tile, VerifyAgainstTheSize) {
  const std::string good = lus(4, 4);
  EXPECT_TRUE(landuse_data::verify(bytes_of(good)));
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(landuse_data::verify(bytes_of(good.substr(0, n)))) << n;
  EXPECT_FALSE(landuse_data::verify(bytes_of(lus(3, 4))));
  EXPECT_FALSE(landuse_data::verify(bytes_of(lus(4, 3))));
  std::string big = good;
  const uint16_t most = 65535;
  std::memcpy(big.data() + 4, &most, 2);
  std::memcpy(big.data() + 6, &most, 2);
  EXPECT_FALSE(landuse_data::verify(bytes_of(big)));
  struct {
    size_t at;
    double value;
  } bounds[] = {{16, 12 * deg}, {24, 10 * deg}, {32, 24 * deg}, {16, -std::numbers::pi}, {40, 2 * std::numbers::pi},
                {16, std::nan("")}};
  for (const auto& b : bounds) {
    std::string s = good;
    std::memcpy(s.data() + b.at, &b.value, 8);
    EXPECT_FALSE(landuse_data::verify(bytes_of(s))) << b.at;
  }
  landuse_data_ptr t(new landuse_data({}, datum_id(), metadata_ptr()));
  xbuffer bad = bytes_of(lus(3, 4));
  EXPECT_FALSE(t->load(bad));
  EXPECT_FALSE(t->is_initialized());
}

TEST(landuse_tile, CellOfAPosition) {
  landuse_data_ptr t = loaded(lus(4, 8));  // cells of 0.5 degree both ways
  ASSERT_TRUE(t);
  struct {
    double lat, lon;
    int code;
  } cases[] = {
      {10, 20, 0},        {11.99, 23.99, 37}, {12, 24, 37},  // the far edges are the last cells
      {10.6, 20.6, 11},   {11.2, 23.4, 26},
      {9, 19, 0},         {10.2, 18, 0},      {9, 22.2, 4},  // west or south of the tile: the first cells
      {50, 100, 37},
  };
  for (const auto& c : cases) EXPECT_EQ(t->value(latlon(c.lat * deg, c.lon * deg)), c.code) << c.lat << " " << c.lon;
  EXPECT_EQ(t->value(3, 2), 23);
}

TEST(landuse_tile, Labels) {
  EXPECT_TRUE(landuse_data::get_landuse_label(0).IsEmpty());
  EXPECT_TRUE(landuse_data::get_landuse_label(17).IsEmpty());
  EXPECT_TRUE(landuse_data::get_glcc_label(25).IsEmpty());
  CKeloString t36, t76;
  t36.LoadString(36);
  t76.LoadString(76);
  EXPECT_EQ(landuse_data::get_landuse_label(1), t36);
  EXPECT_EQ(landuse_data::get_glcc_label(24), t76);
}

namespace {
struct recording_landuse : landuse_dataset_impl {
  using landuse_dataset_impl::landuse_dataset_impl;
  tile_ptr find_datum_at(category_id cat, const latlon& p, int level, latlon_range* bounds, int lowest,
                         bool exact) override {
    ++searches;
    EXPECT_FALSE(exact);
    EXPECT_EQ(cat, 2);
    EXPECT_EQ(level, 9);
    EXPECT_EQ(lowest, 5);
    if (p.lat < 10 * deg || p.lat >= 12 * deg) return {};
    *bounds = latlon_range(10 * deg, 20 * deg, 12 * deg, 24 * deg);
    return tile;
  }
  tile_ptr tile;
  int searches = 0;
};
}  // namespace

TEST(landuse_tile, CacheKeepsTheLastTile) {
  loader tiles;
  intrusive_ptr<recording_landuse> d(new recording_landuse(u"landuse", 5, &tiles));
  d->tile = loaded(lus(4, 8));
  landuse_cache cache(d);
  EXPECT_EQ(cache.get(latlon(11 * deg, 21 * deg), 2, 9, 5), d->tile);
  EXPECT_EQ(cache.get(latlon(11.5 * deg, 23 * deg), 2, 9, 5), d->tile);
  EXPECT_EQ(d->searches, 1);
  EXPECT_FALSE(cache.get(latlon(0, 0), 2, 9, 5));
  EXPECT_EQ(cache.get(latlon(11 * deg, 21 * deg), 2, 9, 5), d->tile);  // the memo stays
  EXPECT_EQ(d->searches, 2);
  EXPECT_FALSE(landuse_cache().get(latlon(0, 0), 0, 9, 5));
  d->tile = nullptr;
}

TEST(landuse_tile, TheManagerMakesTheDataset) {
  world w;
  ASSERT_TRUE(w.initialize());
  intrusive_ptr<dataset_mgr_impl> m(new dataset_mgr_impl(&w));
  ASSERT_TRUE(m->start());
  const unsigned id = m->find_dataset(u"landuse");
  ASSERT_EQ(id, 5u);
  dataset_ptr d = m->get_dataset(int(id));
  ASSERT_TRUE(d);
  EXPECT_TRUE(dynamic_cast<landuse_dataset_interface*>(d.get()));
  EXPECT_TRUE(dynamic_cast<dem_dataset_interface*>(m->get_dem_dataset().get()));
  m->stop();
}

}  // namespace landuse_tile_test
