#pragma once
// The vector dataset: serves vector tiles and creates polylines, polygons and
// texts in them, each cut along the tile grid of its category and level so
// that every tile it touches holds its part and one tile (the main piece) the
// whole geometry too. Also: in-memory categories, one object as a stand-alone
// record, and the enumerator of the records of a rectangle of tiles.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/data/dataset.h"
#include "kernel/data/vector_data.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/geo/latlon_line.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

// Error codes of the vector operations.
enum keloerr : int {
  keloerr_ok = 0,
  keloerr_category = 1,       // the category index is not below the category count
  keloerr_no_metadata = 2,    // no metadata block at the level
  keloerr_geometry = 3,       // failed geometry or text test, or a size limit
  keloerr_style = 4,          // a line or fill style code out of range
  keloerr_polygon_mode = 5,   // polygon attribute mode or values invalid
  keloerr_no_tile = 6,        // the geometry lies in no tile
  keloerr_missing_tile = 7,   // a tile of the object is missing
  keloerr_serials = 8,        // the serials of the id are exhausted
};

// Five values; the record keeps the low byte of the first, second, fourth and
// fifth and the low 16 bits of the third.
struct text_style {
  int32_t values[5] = {1, 0, 0, 0, 0};
};

struct vobj_key {
  uint32_t category = 0, level = 0, x = 0, y = 0, group = 0, serial = 0;
};

class KELOBASE_API vector_dataset_changed_handler {
 public:
  virtual ~vector_dataset_changed_handler();
  // The tiles written, in tile-list order.
  virtual void changed(const std::vector<vector_data_ptr>& tiles, const vobj_id& id, uint32_t group) = 0;
  // Not called by this system.
  virtual void changed_other() {}
};

// Walks the live records of every tile of a rectangle (rows from the north,
// each from the west), loading tiles on the calling thread as it goes.
class KELOBASE_API vector_element_enumerator {
 public:
  vector_element_enumerator() = default;
  vector_element_enumerator(const intrusive_ptr<vector_dataset_interface>& dataset, int category, uint32_t level,
                            const rect2i& tiles);
  vector_element_enumerator(const vector_element_enumerator&) = default;
  vector_element_enumerator(vector_element_enumerator&&) = default;
  vector_element_enumerator& operator=(const vector_element_enumerator&) = default;
  vector_element_enumerator& operator=(vector_element_enumerator&&) = default;

  void reset();
  // The next live record; empty when the rectangle is exhausted.
  vobj_header next();
  explicit operator bool() const { return bool(m_dataset); }

  int category() const { return m_category; }
  uint32_t level() const { return m_level; }
  const rect2i& rectangle() const { return m_rect; }

 private:
  intrusive_ptr<vector_dataset_interface> m_dataset;
  vector_data_ptr m_tile;
  int m_category = -1;
  uint32_t m_level = 0;
  rect2i m_rect{0, 0, -1, -1};
  int32_t m_column = 0;
  int32_t m_row = 0;
  const uint8_t* m_at = nullptr;
  const uint8_t* m_end = nullptr;
};

class KELOBASE_API vector_dataset_impl : public dataset_impl<vector_data, vector_dataset_interface> {
 public:
  vector_dataset_impl(const char16_t* name, unsigned id, data_loader* loader);
  ~vector_dataset_impl() override;

  int add_memory_category(const char16_t* category, const char16_t* metadata_name) override;
  bool is_valid_polyline(const latlon_line_t& points, uint8_t variant) override;
  bool is_valid_polygon(const latlon_line_t& points) override;
  bool is_valid_text(const char16_t* text, size_t length, const text_style& style) override;
  int create_polyline(const latlon_line_t& points, uint8_t variant, const element_info& info, vobj_key& key) override;
  int create_polygon(const latlon_line_t& points, const element_info& info, vobj_key& key) override;
  int create_text_narrow(const latlon& position, const char* bytes, size_t length, const text_style& style,
                         const element_info& info, vobj_key& key) override;
  int create_text(const latlon& position, const char16_t* text, size_t length, const text_style& style,
                  const element_info& info, vobj_key& key) override;
  bool get_object_record(const vobj_key& key, xbuffer& out) override;
  bool set_changed_handler(vector_dataset_changed_handler* handler) override;
  vector_element_enumerator enumerate(int category, int level, const latlon_range& range) override;

  uint32_t creation_count() const { return m_created; }

 private:
  struct grid;
  int block_of(const element_info& info, grid& g);
  int write_object(const grid& g, const element_info& info, vobj_type type, const object_data& whole,
                   const std::vector<object_data>& pieces, const std::vector<vobj_meshnum>& tiles, size_t main,
                   vobj_key& key);
  int create_shape(const latlon_line_t& points, bool polygon, uint8_t variant, const element_info& info,
                   vobj_key& key);

  uint32_t m_created = 0;
  vector_dataset_changed_handler* m_handler = nullptr;
};

}  // namespace Kelo
