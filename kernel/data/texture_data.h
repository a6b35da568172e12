#pragma once
// The texture kind: tiles that are images, and the kinds not built yet,
// whose tiles refuse every file so that their datasets keep their ids and
// names.
#include "kernel/data/dataset.h"
#include "kernel/imaging/image_buffer.h"

namespace Kelo {

class texture_data;
using texture_dataset_interface = typed_dataset_interface<texture_data>;

class KELOBASE_API texture_data : public datum {
 public:
  texture_data(const intrusive_ptr<texture_dataset_interface>& dataset, const datum_id& id,
               const metadata_ptr& metadata);
  ~texture_data() override;

  intrusive_ptr<dataset_interface> dataset() const override;
  // Decodes any image form the imaging layer knows, grey kept, texture sizes
  // only, red-green-blue order kept.
  bool load(xbuffer& bytes) override;

  const image_buffer& image() const { return m_image; }
  const intrusive_ptr<texture_dataset_interface>& texture_dataset() const { return m_dataset; }

 private:
  intrusive_ptr<texture_dataset_interface> m_dataset;
  image_buffer m_image;
};

class refused_data;
using refused_dataset_interface = typed_dataset_interface<refused_data>;

// A tile of a kind this build cannot read yet.
class KELOBASE_API refused_data : public datum {
 public:
  refused_data(const intrusive_ptr<refused_dataset_interface>& dataset, const datum_id& id,
               const metadata_ptr& metadata);
  ~refused_data() override;
  intrusive_ptr<dataset_interface> dataset() const override;
  bool load(xbuffer& bytes) override;

 private:
  intrusive_ptr<refused_dataset_interface> m_dataset;
};

using texture_dataset_impl = dataset_impl<texture_data, texture_dataset_interface>;
using refused_dataset_impl = dataset_impl<refused_data, refused_dataset_interface>;

}  // namespace Kelo
