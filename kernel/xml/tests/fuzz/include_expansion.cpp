// Include expansion over a document read from outside bytes, beside two small
// files it may name ("part.xml" and "loop.xml", which includes the input back):
// every expansion ends, with the expanded node or a reason, within its budget.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kernel/foundation/syslog.h"
#include "kernel/foundation/tests/fuzz/fuzz_input_file.h"
#include "kernel/xml/configuration.h"
#include "kernel/xml/include_processing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Kelo;
  static const bool ready = [] {
    KeloGetSysLog().set_disable_output(true);
    const char part[] = "<part><a x='1'>text</a><b><include pointer='/part/a'/></b></part>";
    const char loop[] = "<loop><include href='main.xml' pointer='/*'/></loop>";
    kelo_fuzz::write_input("part.xml", part, sizeof part - 1);
    kelo_fuzz::write_input("loop.xml", loop, sizeof loop - 1);
    return true;
  }();
  (void)ready;
  const std::string path = kelo_fuzz::write_input("main.xml", data, size);
  xml::CConfiguration conf;
  if (!conf.loadDocument(pathname(from_utf8(path)), nullptr, false, false, nullptr)) return 0;
  xml::CInclusion::CContext context;
  xml::CInclusion inclusion(context, conf);
  try {
    if (!inclusion.Process() && context.GetMessage().IsEmpty()) std::abort();
  } catch (const dom::dom_error&) {
    // A document without a root element.
  }
  return 0;
}
