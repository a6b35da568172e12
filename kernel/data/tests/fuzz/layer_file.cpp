// Layer definition files as found in a data folder, in both forms: every
// line or element is taken or skipped, and every stored entry stays within
// the corrected ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kernel/data/layer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Kelo::xbuffer bytes;
  bytes.append(data, size);
  // One layer per form and one copy of its table, kept from run to run: a
  // 10,001-entry table made afresh (2.4 MB of new pages) was most of a run's
  // time under the address sanitizer. Emptied first, the loader sets every
  // entry up as in a new layer.
  static Kelo::layer_impl layers[2];
  static std::vector<Kelo::layer_entry> entries;
  for (int form = 0; form < 2; ++form) {
    Kelo::layer_impl& layer = layers[form];
    layer.resize(0);
    const bool ok = form == 0 ? layer.load_layer_text_format(bytes) : layer.load_layer_xml_format(bytes);
    if (!ok) continue;
    if (layer.size() != 10001) std::abort();
    for (size_t i = 0; i < layer.size(); ++i) {
      const Kelo::layer_entry& e = layer[i];
      if (e.line_style.code1 < 0 || e.line_style.code1 > 5 || e.fill_style.code1 < 0 || e.fill_style.code1 > 2 ||
          e.fill_style.code2 < 0 || e.fill_style.code2 > 41 || e.name[72] != 0)
        std::abort();
    }
    layer.get_layer_data(entries);
    layer.set_layer_data(entries);
  }
  return 0;
}
