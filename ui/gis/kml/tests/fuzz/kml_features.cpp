// A KML feature tree read from outside bytes: whatever the document holds,
// reading, counting, writing back (streamed as the tree's serialiser
// writes it), bounds, location, style resolution,
// drawing into a compound and the default balloon rows must not fail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "draw/gls_compound.h"
#include "kernel/dom/dom.h"
#include "kernel/xml/tests/tree_writer.h"
#include "ui/gis/kml/kml_features.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Kelo;
  using namespace Kelo::KML;
  dom::document doc = dom::document::create();
  if (!doc.load_memory(data, size)) return 0;
  dom::node root = doc.root_element();
  if (!root) return 0;
  intrusive_ptr<Document> feature(new Document);
  try {
    feature->parse(root);
    uint64_t count = 0;
    feature->count_objects(count);
    // The streamed text must be the tree serialiser's, byte for byte.
    const auto body = [&](dom::element_writer& out) {
      out.start_element(u"kml");
      feature->save(out, nullptr);
      out.end_element();
    };
    if (kelo_test::streamed_text(body) != kelo_test::tree_built_text(body)) std::abort();
  } catch (const dom::dom_error&) {
    return 0;  // a name the writer cannot make ends the save, as a document save does
  }
  latlon_range range;
  range.invalidate();
  feature->get_bounds(range);
  latlonalt at;
  feature->get_location(at);
  gls_compound compound;
  CShapeParams params(&compound, nullptr, {}, nullptr);
  feature->update_style(params);
  feature->create_shape(params);
  feature->update_radio(&compound, {});
  CDocumentList list{nullptr, feature.get()};
  feature->WalkGeometries([&](const Placemark* p, const Geometry*) {
    for (const auto& e : p->extended_data) (void)e->format_html(&list);
    return true;
  });
  return 0;
}
