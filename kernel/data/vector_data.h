#pragma once
// Vector tiles: one "@VeC" file per tile, a 40-byte header and object records
// back to back. Kelo::vector_data holds one tile's file image; records are
// appended to it in place and read through Kelo::vobj_header, a view that
// decodes each field from its little-endian bytes.
//
// Record header (112 bytes): size u32 @0, type u16 @4, geometry flags u16 @6,
// flags u32 @8, payload offset u32 @12, bounds 4 x f64 @16 (min lat, min lon,
// max lat, max lon), id 4 x u32 @48, lower i64 @64, upper i64 @72, revision
// u32 @80, zero u32 @84, line style 3 x u32 @88, fill style 3 x u32 @100. A
// main piece continues with the whole object's bounds @112, whole payload
// offset u32 @144, its geometry flags u16 @148, tile count u16 @150 and the
// tiles (x, y) u32 pairs @152.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "kernel/data/dataset.h"
#include "kernel/data/datum.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/geo/latlon.h"
#include "kernel/kelobase_export.h"
#include "kernel/xml/xml_value_forms.h"

namespace Kelo {

namespace vector_layout {
inline constexpr uint32_t file_header_size = 40;
inline constexpr uint32_t record_header_size = 112;
inline constexpr uint32_t old_record_header_size = 84;
inline constexpr uint32_t main_block_size = 40;  // whole bounds, offset, flags, tile count
inline constexpr uint32_t flag_role_mask = 3;
inline constexpr uint32_t flag_line_style = 4;
inline constexpr uint32_t flag_fill_style = 8;
inline constexpr uint32_t flag_mark = 1u << 30;
inline constexpr uint32_t flag_deleted = 1u << 31;
inline constexpr uint16_t geometry_edge_flags = 1;
inline constexpr uint16_t geometry_not_convex = 2;
}  // namespace vector_layout

// Little-endian fields of a byte image.
namespace le {
inline uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
inline uint64_t u64(const uint8_t* p) { return uint64_t(u32(p)) | uint64_t(u32(p + 4)) << 32; }
inline int64_t i64(const uint8_t* p) { return int64_t(u64(p)); }
KELOBASE_API double f64(const uint8_t* p);
inline void put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
inline void put64(uint8_t* p, uint64_t v) { put32(p, uint32_t(v)); put32(p + 4, uint32_t(v >> 32)); }
KELOBASE_API void putf64(uint8_t* p, double v);
}  // namespace le

enum vobj_type : uint16_t {
  vobj_polyline = 1,
  vobj_closed_polyline = 2,
  vobj_polygon = 3,
  vobj_polygon_attributes = 4,
  vobj_polygon_name = 5,
  vobj_text = 6,
};

struct vobj_id {
  uint32_t x = 0, y = 0, group = 0, serial = 0;
  friend bool operator==(const vobj_id& a, const vobj_id& b) {
    return a.x == b.x && a.y == b.y && a.group == b.group && a.serial == b.serial;
  }
  friend bool operator!=(const vobj_id& a, const vobj_id& b) { return !(a == b); }
};

struct vobj_meshnum {
  uint32_t x = 0, y = 0;
};

struct vector_file_header {
  double min_lat = 0, max_lat = 0, min_lon = 0, max_lon = 0;
  uint32_t record_header_size = vector_layout::record_header_size;
  // False when fewer than 40 bytes or another magic.
  static bool read(const uint8_t* bytes, uint64_t size, vector_file_header& out);
  void write(uint8_t* bytes) const;
};

// A read view of one record in an image; empty (false) past the end.
class KELOBASE_API vobj_header {
 public:
  vobj_header() = default;
  explicit vobj_header(const uint8_t* record) : m_p(record) {}
  explicit operator bool() const { return m_p != nullptr; }
  const uint8_t* bytes() const { return m_p; }

  uint32_t size() const { return le::u32(m_p); }
  uint16_t type() const { return le::u16(m_p + 4); }
  uint16_t geometry_flags() const { return le::u16(m_p + 6); }
  uint32_t flags() const { return le::u32(m_p + 8); }
  uint32_t role() const { return flags() & vector_layout::flag_role_mask; }
  bool is_deleted() const { return flags() & vector_layout::flag_deleted; }
  uint32_t payload_offset() const { return le::u32(m_p + 12); }
  latlon_range bounds() const { return read_bounds(16); }
  vobj_id id() const { return {le::u32(m_p + 48), le::u32(m_p + 52), le::u32(m_p + 56), le::u32(m_p + 60)}; }
  int64_t lower() const { return le::i64(m_p + 64); }
  int64_t upper() const { return le::i64(m_p + 72); }
  uint32_t revision() const { return le::u32(m_p + 80); }
  shape_line_style line_style() const;
  shape_fill_style fill_style() const;
  const uint8_t* payload() const { return m_p + payload_offset(); }

  // Main pieces (role bit 0) only.
  bool has_whole() const { return flags() & 1; }
  latlon_range whole_bounds() const { return read_bounds(112); }
  uint32_t whole_payload_offset() const { return le::u32(m_p + 144); }
  uint16_t whole_geometry_flags() const { return le::u16(m_p + 148); }
  uint16_t tile_count() const { return le::u16(m_p + 150); }
  vobj_meshnum tile(size_t i) const { return {le::u32(m_p + 152 + 8 * i), le::u32(m_p + 156 + 8 * i)}; }
  // This record's own payload length, and the whole payload's.
  uint32_t payload_size() const { return (has_whole() ? whole_payload_offset() : size()) - payload_offset(); }
  uint32_t whole_payload_size() const { return size() - whole_payload_offset(); }

 private:
  latlon_range read_bounds(size_t at) const;
  const uint8_t* m_p = nullptr;
};

// One geometry payload under construction.
struct object_data {
  uint16_t geometry_flags = 0;
  xbuffer bytes;
  latlon_range bounds;
};

// The element description of a created object.
struct element_info {
  enum : uint32_t { has_lower = 1, has_upper = 2, has_line_style = 4, has_fill_style = 8, polygon_mode_mask = 0x70 };
  uint32_t flags = 0;
  uint32_t category = 0;
  int32_t level = -1;
  uint32_t group = 0;
  int64_t lower = 0;
  int64_t upper = 0;
  shape_line_style line_style{0, 1, {}};
  shape_fill_style fill_style{0, 0, {}};
  int32_t polygon_attribute1 = 0;
  int32_t polygon_attribute2 = 0;
  const char* polygon_name = nullptr;
};

class vector_data;
class vector_element_enumerator;
struct text_style;
struct vobj_key;
class vector_dataset_changed_handler;

class KELOBASE_API vector_dataset_interface : public typed_dataset_interface<vector_data> {
 public:
  virtual int add_memory_category(const char16_t* category, const char16_t* metadata_name) = 0;
  virtual bool is_valid_polyline(const latlon_line_t& points, uint8_t variant) = 0;
  virtual bool is_valid_polygon(const latlon_line_t& points) = 0;
  virtual bool is_valid_text(const char16_t* text, size_t length, const text_style& style) = 0;
  virtual int create_polyline(const latlon_line_t& points, uint8_t variant, const element_info& info,
                              vobj_key& key) = 0;
  virtual int create_polygon(const latlon_line_t& points, const element_info& info, vobj_key& key) = 0;
  virtual int create_text_narrow(const latlon& position, const char* bytes, size_t length, const text_style& style,
                                 const element_info& info, vobj_key& key) = 0;
  virtual int create_text(const latlon& position, const char16_t* text, size_t length, const text_style& style,
                          const element_info& info, vobj_key& key) = 0;
  virtual bool get_object_record(const vobj_key& key, xbuffer& out) = 0;
  virtual bool set_changed_handler(vector_dataset_changed_handler* handler) = 0;
  virtual vector_element_enumerator enumerate(int category, int level, const latlon_range& range) = 0;
};

class KELOBASE_API vector_data : public datum {
 public:
  vector_data(const intrusive_ptr<vector_dataset_interface>& dataset, const datum_id& id, const metadata_ptr& metadata);
  ~vector_data() override;

  intrusive_ptr<dataset_interface> dataset() const override;
  bool load(xbuffer& bytes) override;
  // The image checked and, for the older record layout, converted; false for
  // an image that is not a vector tile or has a record that does not fit.
  static bool verify_and_convert(const xbuffer& bytes, xbuffer& out);

  vector_file_header file_header() const;
  void set_file_header(const vector_file_header& header);
  const xbuffer& image() const { return m_image; }
  // Records from the first to the end; walk by adding size().
  const uint8_t* begin() const {
    return m_image.size() < vector_layout::file_header_size ? end() : m_image.cdata() + vector_layout::file_header_size;
  }
  const uint8_t* end() const { return m_image.cdata() + m_image.size(); }
  // Writable forms unshare the image first; serials written through them are
  // seen by new_object_id from the next writable call on.
  uint8_t* begin_writable();
  uint8_t* end_writable();

  vobj_header find_object(const vobj_id& id) const;
  int new_object_id(vobj_id& id) const;
  void create_drawable();
  int prepare_create(const object_data& whole, const object_data& piece, const std::vector<vobj_meshnum>& tiles,
                     int role);
  int create_object(const element_info& info, const vobj_id& id, vobj_type type, const object_data& whole,
                    const object_data& piece, const std::vector<vobj_meshnum>& tiles, int role, unsigned revision);
  std::mutex& lock_object() const { return m_lock; }
  intrusive_ptr<vector_dataset_interface> vector_dataset() const { return m_dataset; }

 private:
  void forget_serials() const;

  intrusive_ptr<vector_dataset_interface> m_dataset;
  xbuffer m_image;
  mutable std::mutex m_lock;
  // The largest serial of each (x, y, group) in the image, so that creating
  // objects does not walk every record; dropped whenever the image may have
  // been changed from outside.
  mutable std::mutex m_serial_lock;
  struct group_key {
    uint32_t x, y, group;
    bool operator==(const group_key&) const = default;
  };
  struct group_hash {
    size_t operator()(const group_key& k) const {
      return size_t((uint64_t(k.x) << 32 | k.y) * 0x9E3779B97F4A7C15ull ^ k.group);
    }
  };
  mutable std::unordered_map<group_key, uint32_t, group_hash> m_serials;
  mutable bool m_serials_known = false;
};

using vector_data_ptr = intrusive_ptr<vector_data>;

}  // namespace Kelo
