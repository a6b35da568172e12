#pragma once
// Metadata blocks: where one level of one category of a dataset is stored,
// which of its tiles exist (a range of columns and rows, optionally thinned
// by a sparse map), how tile files are named and compressed, and the data
// source that reads them. Made from sections of a dataset description file.
#include <cstdint>
#include <utility>
#include <vector>

#include "kernel/data/data_source.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/kelobase_export.h"
#include "kernel/xml/profile_file.h"

namespace Kelo {

class dataset_manager_interface;

using data_type = int;
using category_id = int;
enum compress_type : int { compress_none = 0, compress_gzip = 1 };

// What reading sections collects before verification; a common section read
// first leaves its texts as defaults.
struct metadata_data {
  CKeloString name{u"unknown"};
  CKeloString dataType;
  CKeloString category;
  CKeloString location;
  CKeloString compress;
  CKeloString extension;
  CKeloString acknowledgement;
  bool whole = false;
};

// A block made in code.
struct METADATA_DATA {
  CKeloString name;
  int data_type = 0;
  int category = 0;
  CKeloString location;
  int dirdiv = 1;
  int level = 0;
  rect2i bounds{0, 0, 0, 0};
  size2i tiles{0, 0};
  size2i pixels{0, 0};
  int compression = 0;
  CKeloString extension;
};

class metadata_impl;
using metadata_ptr = intrusive_ptr<metadata_impl>;

class KELOBASE_API metadata_impl : public reference_counter_impl<metadata_impl> {
 public:
  virtual ~metadata_impl();

  // The block of a description file without a block list: section "metadata",
  // sparse rows in "sparseMap".
  static metadata_ptr create(dataset_manager_interface& manager, const data_source_ptr& source, const profile& file);
  // The block of one block-list entry.
  static metadata_ptr create(dataset_manager_interface& manager, const data_source_ptr& source, const profile& file,
                             const char16_t* section);
  static metadata_ptr create(const METADATA_DATA& data);

  const CKeloString& name() const { return m_name; }
  data_type get_data_type() const { return m_data_type; }
  category_id get_category_id() const { return m_category; }
  const pathname& location() const { return m_location; }
  unsigned dirdiv() const { return m_dirdiv; }
  int level() const { return m_level; }
  const rect2i& bounds() const { return m_bounds; }
  const size2i& tiles() const { return m_tiles; }
  const size2i& pixels() const { return m_pixels; }
  compress_type get_compress_type() const { return m_compression; }
  bool is_lighting_enabled() const { return m_lighting; }
  bool is_sparse() const { return m_sparse; }
  const CKeloString& extension() const { return m_extension; }
  data_source_ptr data_source() const { return m_source; }

  bool exists(int64_t x, int64_t y) const;
  bool inflate(const xbuffer& in, xbuffer& out) const;
  bool deflate(const xbuffer& in, xbuffer& out) const;

  // The English name of one of the four Japanese category names, else fallback.
  static const char16_t* translate_category(const char16_t* text, const char16_t* fallback);

  // Sparse maps beyond this many bits are refused (128 MiB).
  static constexpr uint64_t max_sparse_bits = uint64_t(1) << 30;

 private:
  metadata_impl() = default;
  bool load(const profile& file, const profile::section_data* section, metadata_data& record,
            const char16_t* sparse_section, bool is_common);
  bool verify(dataset_manager_interface& manager, const data_source_ptr& parent, const metadata_data& record);

  CKeloString m_name;
  data_type m_data_type = 0;
  category_id m_category = -1;
  pathname m_location;
  unsigned m_dirdiv = 1;
  int m_level = -1;
  rect2i m_bounds{0, 0, 0, 0};
  size2i m_tiles{0, 0};
  size2i m_pixels{256, 256};
  compress_type m_compression = compress_none;
  bool m_lighting = false;
  bool m_sparse = false;
  std::vector<uint8_t> m_sparse_map;
  uint64_t m_sparse_bits = 0;
  CKeloString m_extension;
  data_source_ptr m_source;
};

// Comma-separated numbers and inclusive ranges "a-b", blanks allowed around
// the numbers, each within lo .. hi; calls add(n) for every number listed.
// False on any other text, a number outside the range or a range whose end
// lies before its start. Each pair is (first, last), inclusive.
KELOBASE_API bool parse_int_ranges(const char16_t* text, int64_t lo, int64_t hi,
                                   std::vector<std::pair<int64_t, int64_t>>& ranges);

}  // namespace Kelo
