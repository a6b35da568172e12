/*
 * Builds tiles from file bytes for the datasets that own them: image tiles decode the bytes,
 * refused tiles turn them down. Either kind holds a counted reference to its dataset, so the
 * dataset lives at least as long as its tiles.
 */
#include "kernel/data/texture_data.h"

namespace Kelo {

dataset_interface::~dataset_interface() = default;
datum::~datum() = default;

systime dataset_clock_now() { return systime::current_time(); }

texture_data::texture_data(const intrusive_ptr<texture_dataset_interface>& dataset, const datum_id& id,
                           const metadata_ptr& metadata)
    : datum(id, metadata), m_dataset(dataset) {}

texture_data::~texture_data() = default;

intrusive_ptr<dataset_interface> texture_data::dataset() const { return m_dataset; }

bool texture_data::load(xbuffer& bytes) {
  if (!m_image.load(bytes, load_gray | load_texture_size | load_rgb_order)) return false;
  // Reached only after decoding succeeds.
  initialized(true);
  return true;
}

refused_data::refused_data(const intrusive_ptr<refused_dataset_interface>& dataset, const datum_id& id,
                           const metadata_ptr& metadata)
    : datum(id, metadata), m_dataset(dataset) {}

refused_data::~refused_data() = default;

intrusive_ptr<dataset_interface> refused_data::dataset() const { return m_dataset; }

bool refused_data::load(xbuffer&) { return false; }

// Instantiates the dataset template's members here for both tile kinds.
template class dataset_impl<texture_data, texture_dataset_interface>;
template class dataset_impl<refused_data, refused_dataset_interface>;

}  // namespace Kelo
