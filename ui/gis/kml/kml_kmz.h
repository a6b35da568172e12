#pragma once
// KMZ archives: entry names as text (UTF-8 when the archive marks them so,
// else the content code page), the entry holding the document, and icon
// entries found by name ignoring case.
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/zip_archive.h"
#include "ui/keloview_export.h"

namespace Kelo::KML {

KELOVIEW_API CKeloString kmz_entry_name(const UnzipEntry& entry);
// The first entry, in archive order, that is not a folder and whose name is
// longer than ".kml" and ends with it (ignoring case); later entries are
// not looked at. On success it is the archive's current entry.
KELOVIEW_API bool kmz_find_document(const CUnzip& archive, UnzipEntry& entry);
// The first entry of the name, ASCII letters compared ignoring case; it
// becomes the current entry.
KELOVIEW_API bool kmz_find_entry(const CUnzip& archive, const CKeloString& name, UnzipEntry& entry);

}  // namespace Kelo::KML
