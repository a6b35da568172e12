#pragma once
// Kelo::landuse_data: one "!LUS" land-use tile (one class byte per cell, no
// margin) held whole in memory; Kelo::landuse_cache, the lookup that keeps
// the last tile it used; the land-use dataset; the static translation from
// stored codes to land-use classes and the resource texts of class labels.
#include <cstddef>
#include <cstdint>

#include "kernel/data/dataset.h"
#include "kernel/data/dataset_manager.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

#pragma pack(push, 1)
struct landuse_header {
  char magic[4];
  uint16_t rows;
  uint16_t columns;
  uint8_t unused[8];
  double min_lat;
  double max_lat;
  double min_lon;
  double max_lon;
};
#pragma pack(pop)
static_assert(sizeof(landuse_header) == 48);

class landuse_data;
using landuse_dataset_interface = typed_dataset_interface<landuse_data>;

class KELOBASE_API landuse_data : public datum {
 public:
  landuse_data(const intrusive_ptr<landuse_dataset_interface>& dataset, const datum_id& id,
               const metadata_ptr& metadata);
  ~landuse_data() override;

  intrusive_ptr<dataset_interface> dataset() const override;
  bool load(xbuffer& bytes) override;
  static bool verify(const xbuffer& bytes);

  const landuse_header* header() const { return reinterpret_cast<const landuse_header*>(m_image.cdata()); }
  const uint8_t* data() const { return m_image.cdata() + sizeof(landuse_header); }
  // The caller keeps column and row inside the grid.
  uint8_t value(int column, int row) const { return data()[uint64_t(row) * header()->columns + uint64_t(column)]; }
  // The code of the cell holding the position; positions outside the tile
  // take the nearest edge cell.
  uint8_t value(const latlon& position) const;

  // Index: the code stored in a tile; value: the land-use class.
  static const uint8_t* get_translate_table();
  static size_t get_translate_table_size();
  // Empty for class 0 and classes above 16.
  static CKeloString get_landuse_label(unsigned landuse_class);
  // Empty above 24.
  static CKeloString get_glcc_label(unsigned glcc_class);

 private:
  intrusive_ptr<landuse_dataset_interface> m_dataset;
  xbuffer m_image;
};

using landuse_data_ptr = intrusive_ptr<landuse_data>;
using landuse_dataset_impl = dataset_impl<landuse_data, landuse_dataset_interface>;

class KELOBASE_API landuse_cache {
 public:
  landuse_cache() = default;
  explicit landuse_cache(const intrusive_ptr<landuse_dataset_interface>& dataset) : m_dataset(dataset) {}
  // Without the exact category, category 0 stands in where the asked one has no tile.
  landuse_data_ptr get(const latlon& position, category_id category, int level, int lowest);

 private:
  intrusive_ptr<landuse_dataset_interface> m_dataset;
  landuse_data_ptr m_last;
  latlon_range m_bounds;
};

// Makes the "landuse" dataset when the dataset manager starts.
class KELOBASE_API landuse_dataset_factory final : public dataset_factory {
 public:
  dataset_ptr create(unsigned id, data_loader* loader) override;
};

}  // namespace Kelo
