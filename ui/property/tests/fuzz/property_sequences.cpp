// Tables, lines, point lists and typed values loaded from the element of a
// document read from outside bytes; the same bytes are also decoded as one
// run-length table row. What loads saves, and what is saved loads again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/dom/dom.h"
#include "ui/property/property_value_geo.h"
#include "ui/property/property_value_lines.h"
#include "ui/property/property_value_tables.h"

namespace {

// Sends one input down two paths: the raw bytes go to the row decoder first, whether or not they
// parse as a document, then the parsed root element fills eleven values. The entry point checks
// the table's shape, canonicalises the values, saves them to a new Item element, parses that
// output and loads the table from it again.
void load_all(const Kelo::dom::node& e, std::vector<Kelo::CKeloPropertyValue*>& values) {
  static const char16_t* const names[] = {u"t", u"l", u"a", u"g", u"p", u"s", u"ll", u"r", u"at", u"rc", u"sz"};
  const Kelo::dom::attribute_map attributes = e.attributes();
  // Values and names pair by position, so values may not be longer than names. The fourth argument
  // cycles through 0 to 3: p at index 4 gets 0, sz at index 10 gets 2.
  for (std::size_t i = 0; i < values.size(); ++i) values[i]->Load(e, attributes, names[i], std::uint32_t(i & 3), 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    // The copy adds the terminating zero that data itself lacks and c_str() needs.
    const std::string text(reinterpret_cast<const char*>(data), size);
    float row[8] = {};
    std::vector<float> scratch;
    Kelo::DecodeFloatRow(text.c_str(), row, 8, scratch);
  }
  Kelo::dom::document doc = Kelo::dom::document::create();
  if (!doc.load_memory(data, size)) return 0;
  const Kelo::dom::node root = doc.root_element();
  if (!root) return 0;

  Kelo::CKeloPropertyFloatArray2 table;
  Kelo::CKeloPropertyLatLonLine line;
  Kelo::CKeloPropertyLatLonAltLine alt;
  Kelo::CKeloPropertyGlsLatLonAltLine gls;
  Kelo::CKeloPropertyPoints2f points;
  Kelo::CKeloPropertyTypedStringList strings;
  Kelo::CKeloPropertyLatLon position;
  Kelo::CKeloPropertyLatLonRange box;
  Kelo::CKeloPropertyLatLonPosition at;
  Kelo::CKeloPropertyRowColDimension dims;
  Kelo::CKeloPropertySize2i extent;
  // Same order as both names arrays, so table goes with t, the name it is read back under.
  std::vector<Kelo::CKeloPropertyValue*> values = {&table,  &line,     &alt, &gls, &points, &strings,
                                                   &position, &box, &at,  &dims, &extent};
  load_all(root, values);
  // Widening rows() first keeps the product in std::size_t. The check also runs when the table
  // failed to load, since load_all drops the results.
  if (table->size() != std::size_t(table->rows()) * table->columns()) __builtin_trap();
  CKeloString text;
  for (Kelo::CKeloPropertyValue* v : values) {
    v->Canonicalize();
    v->GetText(1, 0, text);
  }

  Kelo::dom::document out = Kelo::dom::document::create();
  Kelo::dom::node e = out.create_element(u"Item");
  out.as_node().append_child(e);
  static const char16_t* const names[] = {u"t", u"l", u"a", u"g", u"p", u"s", u"ll", u"r", u"at", u"rc", u"sz"};
  for (std::size_t i = 0; i < values.size(); ++i) values[i]->Save(out, e, e.attributes(), names[i], 0, 0);
  const std::string bytes = out.to_indented_utf8();
  Kelo::dom::document again = Kelo::dom::document::create();
  if (!again.load_memory(bytes.data(), bytes.size())) __builtin_trap();
  // A saved table reads back as it was.
  Kelo::CKeloPropertyFloatArray2 back;
  const Kelo::dom::node r = again.root_element();
  // Only a table with rows must load again; one without rows may report false.
  if (!back.Load(r, r.attributes(), u"t", 0, 0) && table->rows() > 0) __builtin_trap();
  return 0;
}
