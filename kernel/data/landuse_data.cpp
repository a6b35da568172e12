/*
 * Checks and holds land-use tiles, finds the class byte at a position and fetches the label texts
 * of classes. Bytes must pass verify before load keeps them, and the value lookups lean on that:
 * they index the image without testing it again. The cache sits in front of the dataset and
 * answers from its last tile while positions stay inside that tile's bounds.
 */
#include "kernel/data/landuse_data.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <numbers>

#include "kernel/foundation/message_box.h"
#include "kernel/foundation/startup.h"

namespace Kelo {

namespace {

constexpr uint8_t k_translate_table[] = {0, 2, 3, 15, 15, 1, 1, 7, 15, 11, 15, 14, 15, 15, 16, 16, 12, 11, 11};
constexpr unsigned landuse_label_base = 35;
constexpr unsigned glcc_label_base = 52;

// The library's string table when it has one, else the loaded kernel texts.
CKeloString resource_text(unsigned id) {
  CKeloString text;
  if (!text.LoadString(kelobase_module(), id)) text = kernel_text(id, u"");
  return text;
}

// trunc(x) within [0, n - 1]: west or south of the tile counts as the first
// cell, as east or north counts as the last.
int cell_index(double x, int n) {
  // The negated tests also catch a NaN, which ends here as cell 0, so the cast below sees only
  // numbers between 0 and n.
  if (!(x > 0)) return 0;
  if (!(x < n)) return n - 1;
  return std::min(int(x), n - 1);
}

}  // namespace

landuse_data::landuse_data(const intrusive_ptr<landuse_dataset_interface>& dataset, const datum_id& id,
                           const metadata_ptr& metadata)
    : datum(id, metadata), m_dataset(dataset) {}

landuse_data::~landuse_data() = default;

intrusive_ptr<dataset_interface> landuse_data::dataset() const { return m_dataset; }

bool landuse_data::verify(const xbuffer& bytes) {
  if (bytes.size() < sizeof(landuse_header) || std::memcmp(bytes.cdata(), "!LUS", 4) != 0) return false;
  landuse_header h;
  std::memcpy(&h, bytes.cdata(), sizeof h);
  if (h.rows < 4 || h.columns < 4) return false;
  // The product is taken in 64 bits, since 65535 rows of 65535 columns overflow an int. A 4 by 4
  // tile needs 48 + 16 = 64 bytes.
  if (bytes.size() < sizeof h + uint64_t(h.rows) * uint64_t(h.columns)) return false;
  // The strict order keeps the divisors in value() above zero, and the negated form refuses NaN
  // bounds.
  if (!(h.min_lat < h.max_lat) || !(h.min_lon < h.max_lon)) return false;
  return h.min_lat > -std::numbers::pi && h.max_lat < std::numbers::pi && h.min_lon > -2 * std::numbers::pi &&
         h.max_lon < 2 * std::numbers::pi;
}

bool landuse_data::load(xbuffer& bytes) {
  if (!verify(bytes)) return false;
  m_image = bytes;
  initialized(true);
  return true;
}

uint8_t landuse_data::value(const latlon& position) const {
  const landuse_header* h = header();
  // With 4 columns from longitude 0 to 1, longitude 0.6 gives 2.4 and so column 2. Rows count the
  // same way upwards from min_lat.
  const int column = cell_index((position.lon - h->min_lon) * h->columns / (h->max_lon - h->min_lon), h->columns);
  const int row = cell_index((position.lat - h->min_lat) * h->rows / (h->max_lat - h->min_lat), h->rows);
  return value(column, row);
}

const uint8_t* landuse_data::get_translate_table() { return k_translate_table; }
size_t landuse_data::get_translate_table_size() { return std::size(k_translate_table); }

CKeloString landuse_data::get_landuse_label(unsigned landuse_class) {
  if (landuse_class == 0 || landuse_class > 16) return CKeloString();
  return resource_text(landuse_label_base + landuse_class);
}

CKeloString landuse_data::get_glcc_label(unsigned glcc_class) {
  if (glcc_class > 24) return CKeloString();
  return resource_text(glcc_label_base + glcc_class);
}

landuse_data_ptr landuse_cache::get(const latlon& p, category_id category, int level, int lowest) {
  if (!m_dataset) return {};
  // The upper edges are excluded, so a position exactly on one goes back to the dataset.
  if (m_last && p.lat >= m_bounds.min.lat && p.lat < m_bounds.max.lat && p.lon >= m_bounds.min.lon &&
      p.lon < m_bounds.max.lon)
    return m_last;
  latlon_range bounds;
  landuse_data_ptr tile = m_dataset->find_datum_at(category, p, level, &bounds, lowest, false);
  // A miss leaves the last tile and its bounds untouched, so the two stay a matching pair.
  if (!tile) return {};
  m_last = tile;
  m_bounds = bounds;
  return tile;
}

dataset_ptr landuse_dataset_factory::create(unsigned id, data_loader* loader) {
  return dataset_ptr(new landuse_dataset_impl(u"landuse", id, loader));
}

template class dataset_impl<landuse_data, landuse_dataset_interface>;

}  // namespace Kelo
