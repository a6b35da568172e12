#pragma once
// The std fuzz targets' input: the bytes as a configuration document, with
// the system log kept quiet.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernel/foundation/syslog.h"
#include "kernel/xml/configuration.h"

namespace std_fuzz {

// False when the bytes are no configuration document.
inline bool load_document(const std::uint8_t* data, std::size_t size, Kelo::xml::CConfiguration& doc) {
  static bool quiet = (Kelo::KeloGetSysLog().set_disable_output(true), true);
  (void)quiet;
  Kelo::xbuffer bytes(size, 1);
  if (size) std::memcpy(bytes.data(), data, size);
  Kelo::xml::LoadErrorInfo error;
  return doc.loadDocument(bytes, &error, u"configuration");
}

}  // namespace std_fuzz
