// A ".legend" pattern file's bytes read as the import reads them. The reader
// must neither crash nor hang, and what it accepts is a pattern of a known
// kind, type and boundary with no more items than allowed, which writes back
// into the same XML and reads again as an equal pattern.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kernel/dom/dom.h"
#include "ui/graph/legend_setting_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Kelo::legend_pattern_ptr p = Kelo::read_legend_pattern(data, size, nullptr);
  if (!p) return 0;
  if (p->get_type() < 0 || p->get_type() > 2 || p->get_boundary() < 0 || p->get_boundary() > 2) std::abort();
  if (p->size() > Kelo::legend_max_imported_items) std::abort();
  Kelo::dom::document doc = Kelo::dom::document::create();
  doc.set_declaration(u"UTF-8");
  doc.as_node().append_child(p->save(doc));
  const std::string text = doc.to_indented_utf8();
  const Kelo::legend_pattern_ptr again = Kelo::read_legend_pattern(text.data(), text.size(), nullptr);
  if (!again || !again->equals(*p, false)) std::abort();
  return 0;
}
