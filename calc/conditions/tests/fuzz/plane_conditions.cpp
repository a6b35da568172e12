// Project files with the plane condition types: loading into the real
// managers, asking each condition's range, saving again and loading the
// saved text.
#include <cstdint>
#include <string>

#include "calc/conditions/project.h"
#include "kernel/xml/xml_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Kelo::dom::document doc = Kelo::dom::document::create();
  if (!doc.load_memory(data, size)) return 0;
  try {
    CVelProject project(nullptr);
    if (!project.Load(doc)) return 0;
    project.GetRange();
    CVelConditionPtrList conditions;
    project.CollectConditions(conditions);
    Kelo::dom::document out = Kelo::xml::createDocument(u"UTF-8");
    project.SaveRoot(out);
    const std::string text = out.to_indented_utf8();
    Kelo::dom::document again = Kelo::dom::document::create();
    if (again.load_memory(text.data(), text.size())) {
      CVelProject reloaded(nullptr);
      reloaded.Load(again);
    }
  } catch (const Kelo::dom::dom_error&) {
  }
  return 0;
}
