// Plain XML documents from bytes: parsed as the platform layer parses them
// (no DTD, no entities, no network), walked, queried and written back.
#include <cstdint>

#include "kernel/xml/xml_document.h"

namespace {

void walk(const Kelo::dom::node& n, int depth, int& budget) {
  for (Kelo::dom::node c = n.first_child(); c && --budget > 0; c = c.next_sibling()) {
    c.type();
    c.name();
    c.base_name();
    CKeloString value;
    c.value(value);
    if (depth < 64) walk(c, depth + 1, budget);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Kelo::dom::document doc = Kelo::dom::document::create();
  if (!doc.load_memory(data, size)) {
    doc.last_parse_error();
    return 0;
  }
  try {
    doc.declaration_encoding();
    int budget = 10000;
    walk(doc.as_node(), 0, budget);
    if (Kelo::dom::node root = doc.root_element()) {
      root.text();
      root.select_nodes(u"*");
      root.select_single(u"@*");
    }
    doc.to_indented_utf8();
    doc.to_own_text();
  } catch (const Kelo::dom::dom_error&) {
    // A refused operation is an answer, not a fault.
  }
  return 0;
}
