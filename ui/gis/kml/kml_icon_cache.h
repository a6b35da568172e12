#pragma once
// Icons of a KML document: the per-document cache of raw bytes and decoded
// images by href, and the loader one drawing pass (or one query) uses to
// turn an href into an image: the cache, then the document's KMZ archive or
// the files beside the .kml (or its URL folder), then the icon folder and
// its "http/" mirror of web icons, then the web.
#include <map>
#include <set>
#include <string>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/foundation/zip_archive.h"
#include "kernel/imaging/image_buffer.h"
#include "ui/gis/kml/kml_image_loader.h"
#include "ui/gis/kml/kml_shape_params.h"

namespace Kelo::KML {

class KELOVIEW_API CImageCache {
 public:
  struct entry {
    xbuffer raw;         // the file as read; empty for web icons and the default icon
    image_buffer image;  // empty when loading or decoding failed
  };

  // The image of exactly that href (case-sensitive); empty when none.
  image_buffer get_image(const CKeloString& href) const;
  // Inserts the entry, or replaces both values of the href's entry.
  void add_image(const CKeloString& href, const xbuffer& raw, const image_buffer& image);
  const entry* find(const CKeloString& href) const;
  size_t size() const { return m_entries.size(); }

  // The archive entry name each kept icon goes under: its href, unless that
  // would climb out of the archive ("..", an absolute path or a drive), in
  // which case a name in "files/" made from its file name. Empty for
  // entries without kept bytes.
  std::map<CKeloString, std::string, ordinal_less> entry_names() const;
  // Writes the kept raw bytes into the archive in href order under the
  // names above, each with the given entry record (dates and attributes;
  // none gives the archive's defaults); false at the first entry that
  // cannot be added.
  bool save(CZip& zip, const ZipFileAttribute* entry = nullptr) const;

 private:
  std::map<CKeloString, entry, ordinal_less> m_entries;
};

// The cache key of an href: leading "./" and ".\" pairs removed.
KELOVIEW_API CKeloString icon_cache_key(const CKeloString& href);

// A web icon whose fetch failed is not asked for again, by any pass of any
// document, for this long: a server that does not answer would otherwise
// hold up every drawing pass for its time-out.
inline constexpr int64_t icon_fetch_retry_ms = 60000;
// The clock of that memory in milliseconds (nullptr: the steady clock); for
// tests. Setting it forgets every failure.
KELOVIEW_API void set_icon_fetch_clock(int64_t (*now_ms)());

// The loader of one drawing pass or image query of a document.
class KELOVIEW_API KmlDocumentImageLoader : public KmlImageLoader {
 public:
  KmlDocumentImageLoader(const pathname& document, CImageCache& cache);
  ~KmlDocumentImageLoader() override;

  image_buffer get(const CKeloString& href, bool store) override;
  // Reads and decodes without the cache; the raw bytes stay in `raw` only
  // for icons from the archive, beside the document or in the icon folder.
  image_buffer LoadKmlImage(const CKeloString& href, xbuffer& raw);

 private:
  // A web fetch waits up to its time-out; one that failed is not tried again
  // in this pass, nor for icon_fetch_retry_ms, or a document whose many
  // placemarks share an icon on an unreachable host would stall the drawing
  // for each of them.
  bool fetch(const CKeloString& address, xbuffer& raw);

  CImageCache* m_cache;
  std::set<CKeloString, ordinal_less> m_failed_fetches;
  CUnzip m_archive;
  pathname m_base;
  bool m_kmz = false;
};

}  // namespace Kelo::KML
