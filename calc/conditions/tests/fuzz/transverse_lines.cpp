// Transverse lines of a river element: loading every line of the document,
// interpolating neighbours and writing the list again.
#include <cmath>
#include <cstdint>

#include "calc/conditions/transverse_line.h"
#include "kernel/xml/xml_document.h"

// Parses the input as XML, loads the transverse lines under its root, interpolates a line between
// neighbours and saves the loaded list under a new river root. Input that does not parse ends the
// run early, and a dom_error from a later step is swallowed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Kelo::dom::document doc = Kelo::dom::document::create();
  if (!doc.load_memory(data, size)) return 0;
  try {
    CVelTransverseLineList lines;
    LoadTransverseLines(lines, doc.root_element(), u"transverseLines");
    for (size_t k = 1; k < lines.size(); ++k) {
      if (lines[k - 1]->Data().distance == lines[k]->Data().distance) continue;
      CVelTransverseLineData mid = lines[k - 1]->Data();
      // Halfway between the two: distances 100 and 300 give 200.
      mid.distance = (mid.distance + lines[k]->Data().distance) / 2;
      CVelTransverseLine line(mid);
      line.Interpolate(*lines[k - 1], *lines[k]);
      line.LowestPointIndex(0);
    }
    Kelo::dom::document out = Kelo::xml::createDocument(u"UTF-8");
    Kelo::xml::appendRootElement(out, out.create_element(u"river"));
    SaveTransverseLines(lines, out, out.root_element(), u"transverseLines");
    out.to_indented_utf8();
  } catch (const Kelo::dom::dom_error&) {
  }
  return 0;
}
