// XML read from a path: the platform layer's file load and the configuration
// loader (plain or packed, by its content) over a file of outside bytes.
#include <cstddef>
#include <cstdint>

#include "kernel/foundation/syslog.h"
#include "kernel/foundation/tests/fuzz/fuzz_input_file.h"
#include "kernel/xml/configuration.h"
#include "kernel/dom/dom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Kelo;
  static const bool quiet = (KeloGetSysLog().set_disable_output(true), true);
  (void)quiet;
  const std::string path = kelo_fuzz::write_input("read.xml", data, size);
  dom::document doc = dom::document::create();
  if (doc.load_file(path)) (void)doc.root_element();
  xml::CConfiguration conf;
  xml::LoadErrorInfo error;
  if (conf.loadDocument(pathname(from_utf8(path)), &error, false, true, u"configuration"))
    (void)conf.document().root_element();
  else
    (void)error.getMessage();
  return 0;
}
