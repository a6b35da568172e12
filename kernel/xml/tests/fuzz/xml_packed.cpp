// Packed XML documents (a marked zip archive with one encrypted entry) read
// from a file, as project files are loaded.
#include <cstdint>

#include "kernel/foundation/archive_limits.h"
#include "kernel/foundation/tests/fuzz/fuzz_file.h"
#include "kernel/xml/xml_document.h"

namespace {

// The parameters the seed corpus was written with.
Kelo::xml::ioXmlParam fuzz_param() {
  Kelo::xml::ioXmlParam p{};
  p.entryId = {0x01234567, 0x89ab, 0xcdef, {1, 2, 3, 4, 5, 6, 7, 8}};
  p.passwordSource[0] = 11;
  p.passwordSource[1] = 0xffffffffu;
  p.passwordSource[2] = 0;
  p.passwordSource[3] = 123456789;
  p.headMark = 0x4b454c4f;
  p.tailMark = 0x11223344;
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Kelo::set_archive_limits({uint64_t(64) << 20, 0});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& path = kelo_fuzz::input_file(data, size);
  Kelo::dom::document doc = Kelo::xml::createDocument(nullptr);
  try {
    if (Kelo::xml::loadDocument(doc, Kelo::pathname(Kelo::from_utf8(path)), fuzz_param())) doc.to_indented_utf8();
  } catch (const Kelo::dom::dom_error&) {
  }
  return 0;
}
