#pragma once
// The "gmt:" source: the tiles of a geographic dataset composed from Web
// Mercator server tiles fetched through an inner source, kept in the URL
// cache under keys of its own. Location:
//   gmt:NAME:ZOOM:INNER:TEMPLATE
// NAME names the cache area, ZOOM the server zoom (at most gmt_max_zoom),
// INNER the source the tiles come from (resolved against the parent), and
// TEMPLATE, after the last ":", the tile name (see gmt_expand_template).
#include <cstdint>

#include "kernel/data/data_source.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/imaging/image_buffer.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

class KELOBASE_API gmt_data_source_impl : public data_source_interface {
 public:
  gmt_data_source_impl(const data_source_ptr& inner, const CKeloString& url_template, unsigned zoom,
                       const CKeloString& name, const metadata_impl* metadata);
  // name: "x_y" (dirdiv below 2) or "a/b/x_y."; out receives the composed
  // BMP file image, or the cached PNG or JPEG bytes on later reads.
  bool read(const char16_t* name, xbuffer& out, unsigned flags, int64_t* time) override;
  bool write(const char16_t*, const xbuffer&) override { return false; }
  // The URL template.
  const pathname& location() const override { return m_template; }

  const pathname& cache_prefix() const { return m_cache_prefix; }
  unsigned zoom() const { return m_zoom; }
  const data_source_ptr& inner() const { return m_inner; }

 private:
  bool fetch_tile(int64_t x, int64_t y, image_buffer& slot, int64_t& expiry) const;

  data_source_ptr m_inner;
  pathname m_template;
  pathname m_cache_prefix;  // "Tarvel://NAME/"
  unsigned m_zoom;
  const metadata_impl* m_metadata;  // not owned
  bool m_png;                       // cache as PNG, else as JPEG
};

class KELOBASE_API gmt_data_source_factory : public data_source_factory {
 public:
  data_source_ptr create_source(const data_source_ptr& parent, const pathname& location,
                                const metadata_impl* metadata) override;
  // Only locations that begin with "gmt:".
  bool accepts(const pathname& location) const override;
  bool is_valid(const pathname& location) const override { return accepts(location); }
  bool location_exists(const pathname&) const override { return true; }
};

// The picture of tiles without data: the kernel's resource "PNG" 4 (light
// grey with darker marks), or white when that cannot be read. Filled the
// first time a source is made.
KELOBASE_API const image_buffer& gmt_blank_tile();

}  // namespace Kelo
