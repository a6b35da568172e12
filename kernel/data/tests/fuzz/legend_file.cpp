// Legend XML as read from files and property documents: a pattern element and
// a legend value element, read, looked up and written back.
#include <cstddef>
#include <cstdint>

#include "kernel/data/legend_pattern.h"
#include "kernel/data/legend_value.h"
#include "kernel/xml/xml_document.h"

// Parses the input as XML and feeds one tree to two readers: the root goes to a pattern, the
// root's first child element to a value. Both then save into one output document, pattern first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Kelo::dom::document doc = Kelo::dom::document::create();
  if (!doc.load_memory(data, size)) return 0;
  Kelo::dom::node root = doc.root_element();
  if (!root) return 0;
  // A dom_error from any step below ends the run as a normal refusal; other exception types still
  // escape.
  try {
    Kelo::legend_pattern_ptr pattern(new Kelo::CLegendPatternImpl);
    pattern->load(root);
    const Kelo::CLegendPatternImpl::color_type none{0, 0, 0, 0};
    // Volatile keeps the colour lookups from being optimised away.
    volatile unsigned sink = 0;
    for (double key : {-1.0, 0.0, 0.5, 1e300}) sink = sink + pattern->get_value_color(key, none).red;
    for (int key : {-1, 0, 1, 255}) sink = sink + pattern->get_value_color(key, none).green;
    sink = sink + pattern->get_value_color(static_cast<const char16_t*>(u"a"), none).blue;
    for (size_t i = 0; i < pattern->size(); ++i) {
      CKeloString text;
      pattern->get_formatted_display_text(i, text);
    }
    Kelo::legend_pattern_ptr copy(new Kelo::CLegendPatternImpl);
    pattern->copy_to(*copy);
    Kelo::dom::document out = Kelo::dom::document::create();
    // Gives the output document the root element that value.save receives below.
    out.as_node().append_child(pattern->save(out));

    Kelo::CLegendValue value;
    // Text or comment nodes before the first element are skipped; with no element, value is saved
    // as constructed.
    for (Kelo::dom::node c = root.first_child(); c; c = c.next_sibling())
      if (c.type() == Kelo::dom::node_element) {
        value.load(root, c.name().GetString());
        break;
      }
    value.save(out, out.root_element(), u"legend");
    (void)value.get_color(1.0, none);
  } catch (const Kelo::dom::dom_error&) {
  }
  return 0;
}
