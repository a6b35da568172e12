#pragma once
// Kelo::dem_data: one "!DEM" elevation tile held whole in memory, with its
// lookups (sample, nearest, bilinear, cell maximum, averages, landside flags)
// and the builders of derived tiles; Kelo::dem_cache: the elevation lookup
// over the DEM dataset that keeps the last tile it used; and the table that
// maps a sampling pitch to a DEM level and category.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/data/dataset.h"

namespace Kelo {

// No-data elevation of every lookup.
constexpr double dem_no_data = -99999.0;

#pragma pack(push, 1)
struct dem_header {
  char magic[4];
  uint16_t rows;
  uint16_t columns;
  uint16_t scale;
  uint16_t bits;
  int32_t reserved;
  int16_t max_elevation;
  int16_t min_elevation;
  int32_t top_radius;
  int32_t bottom_radius;
  int32_t offset;
  double min_lat;
  double max_lat;
  double min_lon;
  double max_lon;
};
#pragma pack(pop)
static_assert(sizeof(dem_header) == 64);

class dem_data;
using dem_dataset_interface = typed_dataset_interface<dem_data>;

class KELOBASE_API dem_data : public datum {
 public:
  dem_data(const intrusive_ptr<dem_dataset_interface>& dataset, const datum_id& id, const metadata_ptr& metadata);
  ~dem_data() override;

  intrusive_ptr<dataset_interface> dataset() const override;
  bool load(xbuffer& bytes) override;
  static bool verify(const xbuffer& bytes);
  static bool verify(const unsigned char* bytes, uint64_t size);

  dem_header* header();
  const dem_header* cheader() const { return reinterpret_cast<const dem_header*>(m_image.cdata()); }
  const xbuffer& buffer() const { return m_image; }
  const uint16_t* data16() const { return reinterpret_cast<const uint16_t*>(m_image.cdata() + 64); }
  const uint32_t* data32() const { return reinterpret_cast<const uint32_t*>(m_image.cdata() + 64); }
  uint16_t* data16();
  uint32_t* data32();

  double gridw() const { return m_gridw; }
  double gridh() const { return m_gridh; }
  double igridw() const { return m_igridw; }
  double igridh() const { return m_igridh; }

  // One sample; the caller keeps column and row inside the grid.
  double elevation(int column, int row) const;
  bool HasLandsideFlags() const { return m_landside_offset != 0; }
  unsigned char IsLandside(int column, int row) const {
    return m_image.cdata()[m_landside_offset + uint64_t(row) * cheader()->columns + uint64_t(column)];
  }

  double elevation(const latlon& position, bool* landside = nullptr) const;
  double elevation_nearest(const latlon& position, bool* landside = nullptr) const;
  double elevation_max(const latlon& position, bool* landside = nullptr) const;

  double average() const;
  double average(const latlon_range& range) const;

  // A finer tile for `id`, interpolated from this one; empty when `id` is not
  // finer or the dataset has no block for its level.
  intrusive_ptr<dem_data> generate(category_id category, const datum_id& id) const;
  intrusive_ptr<dem_data> generate_scale(double factor) const;
  // Row-major rows x columns elevations; false when the count differs.
  bool set_elevation(const std::vector<double>& elevations);

 private:
  double raw_elevation(uint64_t index) const;
  double offset_u(double lon) const;
  double offset_v(double lat) const;
  double block_average(int c0, int c1, int r0, int r1) const;
  bool landside_at(int column, int row) const { return HasLandsideFlags() && IsLandside(column, row) != 0; }

  intrusive_ptr<dem_dataset_interface> m_dataset;
  xbuffer m_image;
  double m_inverse_scale = 0;
  double m_gridw = 0, m_gridh = 0, m_igridw = 0, m_igridh = 0;
  uint64_t m_landside_offset = 0;
};

using dem_data_ptr = intrusive_ptr<dem_data>;
using dem_dataset_impl = dataset_impl<dem_data, dem_dataset_interface>;

struct dem_pitch_info {
  int pitch;
  int level;
  category_id category;
};

class KELOBASE_API dem_cache {
 public:
  dem_cache() = default;
  dem_cache(const intrusive_ptr<dem_dataset_interface>& dataset, bool coarser_categories)
      : m_dataset(dataset), m_coarser(coarser_categories) {}

  void set_dem_dataset(const intrusive_ptr<dem_dataset_interface>& dataset) {
    m_dataset = dataset;
    m_bounds = latlon_range();
  }
  void clear() {
    m_last = dem_data_ptr();
    m_bounds = latlon_range();
  }

  dem_data_ptr get(const latlon& position, category_id category, int level);

  double get_elevation_nearest(const latlon& position, category_id category, int level);
  double get_elevation_nearest(const latlon& position, bool& landside, category_id category, int level);
  double get_elevation_interpolation(const latlon& position, category_id category, int level);
  double get_elevation_nearest(const latlon& position, const dem_pitch_info& info) {
    return get_elevation_nearest(position, info.category, info.level);
  }
  double get_elevation_nearest(const latlon& position, bool& landside, const dem_pitch_info& info) {
    return get_elevation_nearest(position, landside, info.category, info.level);
  }
  double get_elevation_interpolation(const latlon& position, const dem_pitch_info& info) {
    return get_elevation_interpolation(position, info.category, info.level);
  }

  static const dem_pitch_info& get_pitch_info(float pitch);
  static const dem_pitch_info& get_pitch_info(int pitch);
  static const dem_pitch_info& get_default_pitch_info();

 private:
  bool inside_last(const latlon& p) const {
    return m_last && p.lat >= m_bounds.min.lat && p.lat < m_bounds.max.lat && p.lon >= m_bounds.min.lon &&
           p.lon < m_bounds.max.lon;
  }

  intrusive_ptr<dem_dataset_interface> m_dataset;
  dem_data_ptr m_last;
  latlon_range m_bounds;
  bool m_coarser = false;
};

}  // namespace Kelo
