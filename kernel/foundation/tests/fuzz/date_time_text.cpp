// Date-time text in every reading form: the 48 fixed formats with and
// without zone designators, intervals, and the parsed value written back.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "kernel/foundation/systime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first eight bytes, when there are that many, are an offset; the
  // arithmetic must refuse one out of range rather than overflow.
  int64_t offset = -32400000;
  if (size >= 8) {
    std::memcpy(&offset, data, 8);
    if (offset & 1) offset %= Kelo::systime::max_offset;
    data += 8;
    size -= 8;
  }
  std::string text(reinterpret_cast<const char*>(data), size);  // stops at the first NUL
  std::u16string wide;
  for (unsigned char c : text) wide.push_back(c);
  const Kelo::milliseconds zone(offset);
  Kelo::systime t;
  Kelo::dt d;
  Kelo::dtEx ex;
  Kelo::systime::parse(text.c_str(), ex, zone);
  Kelo::systime::parse(wide.c_str(), d, zone);
  Kelo::systime::parse_interval(text.c_str(), d);
  Kelo::systime::parse_interval(wide.c_str(), ex);
  Kelo::systime::from_represent_string(wide.c_str());
  const Kelo::dtfmt format = t.parse(text.c_str(), zone);
  if (format >= 0) {
    char buffer[64];
    char16_t wbuffer[64];
    t.format(format, buffer, sizeof buffer, zone);
    t.format(format, wbuffer, std::size(wbuffer), zone);
    Kelo::systime::format(u"%y-%m-%d %H:%M:%S.%F", ex);
    t.zone_time(zone);
  }
  return 0;
}
