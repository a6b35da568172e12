// Document recognition from a file of outside bytes, through the push parser:
// the answer for two root names, reading no further than the first start tag.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kernel/foundation/tests/fuzz/fuzz_input_file.h"
#include "kernel/xml/document_recognition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Kelo;
  const pathname path(from_utf8(kelo_fuzz::write_input("doc.xml", data, size)));
  const bool kml = xml::isRecognizedDocument(path, u"kml");
  const bool configuration = xml::isRecognizedDocument(path, u"configuration");
  if (kml && configuration) std::abort();  // one root element, one name
  return 0;
}
