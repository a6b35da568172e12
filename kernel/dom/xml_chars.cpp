/*
 * Replaces characters that XML 1.0 forbids with spaces, inside the UTF-8 string itself. A cheap
 * byte test lets most ordinary text return untouched, and only then does the exact pass decode and
 * compact. The caller's counter can gather several texts before one log line is written.
 */
#include "kernel/dom/xml_chars.h"

#include "kernel/foundation/syslog.h"

namespace Kelo::dom {

bool may_hold_forbidden_xml_chars(std::string_view utf8) noexcept {
  for (const char ch : utf8) {
    const unsigned char b = static_cast<unsigned char>(ch);
    // May report allowed text too: U+D55C also starts with 0xED. NUL is caught as well, so that
    // the cut at it takes place.
    if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0xED || b == 0xEF) return true;
  }
  return false;
}

void replace_forbidden_xml_chars(std::string& utf8, forbidden_chars& seen) {
  if (!may_hold_forbidden_xml_chars(utf8)) return;
  size_t out = 0;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b == 0) break;  // text ends at a NUL, as the tree keeps it
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') {
      seen.add(b);
      utf8[out++] = ' ';
      ++i;
      continue;
    }
    // Three-byte forms: ED A0..BF is a surrogate, EF BF BE and EF BF BF are
    // U+FFFE and U+FFFF.
    if (i + 2 < utf8.size() && (b == 0xED || b == 0xEF)) {
      const unsigned char b1 = static_cast<unsigned char>(utf8[i + 1]);
      const unsigned char b2 = static_cast<unsigned char>(utf8[i + 2]);
      // EF BF BE gives F000 + FC0 + 3E = U+FFFE.
      const char32_t c = (char32_t(b & 0x0F) << 12) | (char32_t(b1 & 0x3F) << 6) | char32_t(b2 & 0x3F);
      if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80 && !xml10_allows(c)) {
        seen.add(c);
        utf8[out++] = ' ';
        // Three bytes shrink to one space, so the write position never overtakes the read
        // position.
        i += 3;
        continue;
      }
    }
    utf8[out++] = utf8[i++];
  }
  utf8.resize(out);
}

void log_forbidden_xml_chars(const forbidden_chars& seen) {
  if (!seen.count) return;
  KeloSysLog(syslog_warning, "XML: %u characters that XML 1.0 does not allow (the first U+%04X) written as spaces\n",
             unsigned(seen.count), unsigned(seen.first));
}

}  // namespace Kelo::dom
