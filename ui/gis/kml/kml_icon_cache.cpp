/*
 * Resolves icon hrefs to decoded images and keeps them for reuse and for saving into an archive.
 * KmlDocumentImageLoader::get turns the href into a key, asks the document's CImageCache, and on a
 * miss has LoadKmlImage read and decode the icon. Raw bytes are kept only for icons that are
 * neither web icons nor the built-in one, and entry_names and save work from those bytes. A failed
 * web fetch is noted both in the loader, for its lifetime, and in a locked table that loaders
 * share, for a limited time.
 */
#include "ui/gis/kml/kml_icon_cache.h"

#include <chrono>
#include <map>
#include <mutex>
#include <set>

#include "ui/base/keloview_resources.h"
#include "ui/gis/kml/kml_document.h"
#include "ui/gis/kml/kml_kmz.h"

namespace Kelo::KML {
namespace {

constexpr unsigned k_default_icon = 100;
constexpr int k_icon_size = 32;

bool is_web(const CKeloString& s) {
  return s.Find(u"http://") == 0 || s.Find(u"https://") == 0;
}

// A name inside "files/" made of the href's last part, unique among `used`.
std::string safe_entry_name(const CKeloString& href, std::set<std::string>& used) {
  std::string base = to_utf8(href);
  size_t cut = base.find_last_of("/\\");
  if (cut != std::string::npos) base.erase(0, cut + 1);
  size_t colon = base.find_last_of(':');
  // Cutting after the last colon handles a drive without a separator: "C:pin.png" becomes
  // "pin.png".
  if (colon != std::string::npos) base.erase(0, colon + 1);
  if (base.empty() || base == "." || base == "..") base = "icon";
  std::string name = "files/" + base;
  // The number goes in front so that the file extension survives: if "files/pin.png" is taken, the
  // next try is "files/2_pin.png".
  for (int n = 2; used.count(name); ++n) name = "files/" + std::to_string(n) + "_" + base;
  return name;
}

// Web icons whose fetch failed, with the time until which they are not
// asked for again; shared by every document and pass.
struct icon_fetch_failures {
  std::mutex lock;
  int64_t (*clock)() = nullptr;
  std::map<CKeloString, int64_t, ordinal_less> until;

  // Callers hold the lock, which set_icon_fetch_clock also takes before it swaps the clock.
  int64_t now() const {
    if (clock) return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  bool recently_failed(const CKeloString& address) {
    std::lock_guard<std::mutex> g(lock);
    auto it = until.find(address);
    if (it == until.end()) return false;
    // A failure noted at 1000 ms blocks until 61000 ms; at that moment the entry is dropped and
    // the address may be fetched again.
    if (now() < it->second) return true;
    until.erase(it);
    return false;
  }
  void failed(const CKeloString& address) {
    std::lock_guard<std::mutex> g(lock);
    until[address] = now() + icon_fetch_retry_ms;
  }
};

icon_fetch_failures& recent_icon_failures() {
  static icon_fetch_failures failures;
  return failures;
}

}  // namespace

void set_icon_fetch_clock(int64_t (*now_ms)()) {
  icon_fetch_failures& f = recent_icon_failures();
  std::lock_guard<std::mutex> g(f.lock);
  f.clock = now_ms;
  // The stored times were read from the previous clock and cannot be compared with the new one.
  f.until.clear();
}

CKeloString icon_cache_key(const CKeloString& href) {
  int skip = 0;
  // Pairs are removed repeatedly: "././a.png" becomes "a.png". "../a.png" stays whole because its
  // second character is a dot, and "./" alone becomes empty.
  while (skip + 1 < href.GetLength() && href[skip] == u'.' && (href[skip + 1] == u'/' || href[skip + 1] == u'\\'))
    skip += 2;
  return skip ? href.Mid(skip) : href;
}

// ---- CImageCache ----------------------------------------------------------------

image_buffer CImageCache::get_image(const CKeloString& href) const {
  auto it = m_entries.find(href);
  return it == m_entries.end() ? image_buffer() : it->second.image;
}

void CImageCache::add_image(const CKeloString& href, const xbuffer& raw, const image_buffer& image) {
  entry& e = m_entries[href];
  e.raw = raw;
  e.image = image;
}

// The pointer stays valid while other entries are added, since map nodes do not move, but
// add_image for the same href changes what it points to.
const CImageCache::entry* CImageCache::find(const CKeloString& href) const {
  auto it = m_entries.find(href);
  return it == m_entries.end() ? nullptr : &it->second;
}

std::map<CKeloString, std::string, ordinal_less> CImageCache::entry_names() const {
  std::map<CKeloString, std::string, ordinal_less> names;
  // Two passes, so that hrefs usable as they stand claim their names before any name is invented.
  // With "../a.png" and "files/a.png" the second keeps its name and the first becomes
  // "files/2_a.png"; in a single pass the first would have taken it.
  std::set<std::string> used;
  for (const auto& [href, e] : m_entries) {
    if (e.raw.empty()) continue;
    std::string name = to_utf8(href);
    if (is_safe_entry_name(name.c_str()) && !used.count(name)) {
      used.insert(name);
      names[href] = name;
    }
  }
  for (const auto& [href, e] : m_entries) {
    if (e.raw.empty() || names.count(href)) continue;
    std::string name = safe_entry_name(href, used);
    used.insert(name);
    names[href] = name;
  }
  return names;
}

bool CImageCache::save(CZip& zip, const ZipFileAttribute* entry) const {
  for (const auto& [href, name] : entry_names())
    if (!zip.add(name.c_str(), m_entries.at(href).raw, entry, nullptr)) return false;
  return true;
}

// ---- KmlDocumentImageLoader -------------------------------------------------------

KmlDocumentImageLoader::KmlDocumentImageLoader(const pathname& document, CImageCache& cache) : m_cache(&cache) {
  m_kmz = document.suffix().string().CompareNoCase(u"kmz") == 0;
  if (m_kmz) {
    // A KMZ given by a web address is not opened, so its relative icons can come only from the
    // icon folder.
    if (!is_web(document.string())) m_archive.open(document);
    return;
  }
  // The folder part with its separator; "./" without one.
  const CKeloString& text = document.string();
  int cut = -1;
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] == u'/' || text[i] == u'\\') cut = i;
  // "maps/city.kml" gives "maps/", to which relative hrefs are appended.
  m_base = cut < 0 ? pathname(u"./") : pathname(text.Left(cut + 1));
}

KmlDocumentImageLoader::~KmlDocumentImageLoader() = default;

image_buffer KmlDocumentImageLoader::get(const CKeloString& href, bool store) {
  CKeloString key = icon_cache_key(href);
  // An href such as "./" shrinks to the empty key, which belongs to the built-in icon, so it must
  // not reach the cache.
  if (!href.IsEmpty() && key.IsEmpty()) return {};
  image_buffer image = m_cache->get_image(key);
  // A stored empty image counts as a miss, so an icon that failed earlier is tried again.
  if (!image.empty()) return image;
  xbuffer raw;
  image = LoadKmlImage(href, raw);
  // Bytes that did not decode are dropped, and entry_names then passes over the entry.
  if (image.empty()) raw.resize(0);
  if (store) m_cache->add_image(key, raw, image);
  return image;
}

bool KmlDocumentImageLoader::fetch(const CKeloString& address, xbuffer& raw) {
  // The loader's own set holds for as long as the loader lives, even if the shared waiting time
  // runs out in the middle of a pass.
  if (m_failed_fetches.count(address) || recent_icon_failures().recently_failed(address)) return false;
  if (raw.load_http(address.GetString(), nullptr, true, false)) return true;
  m_failed_fetches.insert(address);
  recent_icon_failures().failed(address);
  return false;
}

image_buffer KmlDocumentImageLoader::LoadKmlImage(const CKeloString& href, xbuffer& raw) {
  bool keep = false;
  const pathname& folder = Kml::icon_folder();
  raw.resize(0);
  if (href.IsEmpty()) {
    if (!raw.load(keloview_module(), k_default_icon, "PNG")) return {};
  } else if (is_web(href)) {
    bool found = false;
    if (!folder.empty()) {
      pathname mirror = folder;
      mirror.append(u"http/");
      // The scheme is cut off, so the http and https forms of an address share one mirror file,
      // under "http/", the host and the path.
      mirror.append(href.Mid(href.Find(u"://") + 3).GetString());
      found = raw.load(mirror);
    }
    if (!found && !fetch(href, raw)) return {};
  } else {
    if (m_kmz) {
      UnzipEntry entry;
      if (!m_archive || !kmz_find_entry(m_archive, href, entry) || !m_archive.extract(entry, raw, nullptr))
        raw.resize(0);
    } else {
      pathname address = m_base;
      address.append(href.GetString());
      bool ok = is_web(m_base.string()) ? fetch(CKeloString(address.c_str()), raw) : raw.load(address);
      if (!ok) raw.resize(0);
    }
    // The icon folder is the fallback for a relative href, both for a KMZ and for a plain
    // document.
    if (raw.empty() && !folder.empty()) {
      pathname in_folder = folder;
      in_folder.append(href.GetString());
      if (!raw.load(in_folder)) raw.resize(0);
    }
    if (raw.empty()) return {};
    keep = true;
  }
  image_buffer image;
  if (!image.load(raw, size2i{k_icon_size, k_icon_size}, 0)) return {};
  if (!keep) raw.resize(0);
  return image;
}

}  // namespace Kelo::KML
