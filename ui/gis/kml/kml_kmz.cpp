/*
 * Finds KMZ entries by walking the archive from its first item and comparing decoded names. Both
 * searches write each visited item into the caller's entry, so after a false result its contents
 * are not a match and must not be used.
 */
#include "ui/gis/kml/kml_kmz.h"

#include <cstring>
#include <string>

#include "kernel/foundation/text_codepage.h"
#include "kernel/foundation/text_file.h"

namespace Kelo::KML {
namespace {

constexpr uint32_t k_attr_directory = 0x10;

}  // namespace

CKeloString kmz_entry_name(const UnzipEntry& entry) {
  if (entry.utf8_name) return from_utf8(entry.name);
  std::u16string text;
  // If the conversion fails, the bytes are read as UTF-8 below, so the caller still gets a name.
  if (codepage_to_utf16(get_content_code_page(), entry.name, std::strlen(entry.name), text)) return CKeloString(text.c_str());
  return from_utf8(entry.name);
}

bool kmz_find_document(const CUnzip& archive, UnzipEntry& entry) {
  for (bool more = archive.get_first_item(entry); more; more = archive.get_next_item(entry)) {
    if (entry.attributes & k_attr_directory) continue;
    CKeloString name = kmz_entry_name(entry);
    if (name.GetLength() > 4 && name.Right(4).CompareNoCase(u".kml") == 0) return true;
  }
  return false;
}

bool kmz_find_entry(const CUnzip& archive, const CKeloString& name, UnzipEntry& entry) {
  // An empty name is refused first, as it would otherwise match an entry whose name decodes to
  // nothing.
  if (name.IsEmpty()) return false;
  for (bool more = archive.get_first_item(entry); more; more = archive.get_next_item(entry))
    if (kmz_entry_name(entry).CompareNoCase(name) == 0) return true;
  return false;
}

}  // namespace Kelo::KML
