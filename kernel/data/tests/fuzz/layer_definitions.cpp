// Layer definition files (the sections "layers", "datasetLayers" and
// "symbols") and symbol lists in both forms, from outside bytes, over a
// folder that holds one layer file, one symbol list and one small image for
// the input to name.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/data/dataset_manager.h"
#include "kernel/data/layer_manager.h"
#include "kernel/data/tests/dataset_fixtures.h"

namespace {

std::string make_folder() {
  char name[] = "/tmp/kelo-fuzz-layers-XXXXXX";
  if (!mkdtemp(name)) std::abort();
  const std::string folder = std::string(name) + "/";
  auto put = [&](const char* file, const std::string& bytes) {
    std::ofstream(folder + file, std::ios::binary) << bytes;
  };
  put("roads.txt", "1, 1, 2, 0, 0, 2, 0, 0, 1, 0, 0, road\n");
  put("marks.txt", "4,16,16,a.bmp\n");
  put("a.bmp", kelo_test::bmp_2x2());
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Kelo;
  static const std::string folder = make_folder();
  static world w;
  static intrusive_ptr<dataset_mgr_impl> datasets = [] {
    w.initialize();
    intrusive_ptr<dataset_mgr_impl> m(new dataset_mgr_impl(&w));
    if (!m->start()) std::abort();
    m->get_vector_dataset()->ensure_category(u"roadMap");
    m->get_drm_dataset()->ensure_category(u"roadMap");
    return m;
  }();
  const data_source_ptr source = data_source_factory::create(pathname(from_utf8(folder)), nullptr);
  xbuffer bytes;
  bytes.append(data, size);

  // No user folder: nothing is read from or written to one.
  layer_manager_impl manager{pathname()};
  if (manager.load_bytes(*datasets, source, bytes)) {
    // Every layer's key; the entries (10,000 a layer, copied) of the first
    // few only, or a file listing thousands of layers costs seconds a run.
    static std::vector<layer_entry> entries;
    for (int i = 0; i < manager.layer_size(); ++i) {
      if (i < 8) manager.get_layer_data(i, entries);
      layer_manager_impl::data_key key;
      manager.find_data_key(i, key);
    }
  }
  for (int form = 0; form < 2; ++form) {
    intrusive_ptr<layer_impl> layer(new layer_impl);
    if (form == 0)
      layer->load_symbol_text_format(source, bytes);
    else
      layer->load_symbol_xml_format(source, bytes);
    image_buffer image;
    layer->get_symbol_data(4, image);
  }
  return 0;
}
