// The KML document: loading from a file, an archive or a URL with the
// encoding retries, and the drawing, hit and icon operations.
#include "ui/gis/kml/kml_document.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "kernel/foundation/last_error.h"
#include "kernel/foundation/message_box.h"
#include "kernel/foundation/text_codepage.h"
#include "kernel/foundation/text_file.h"
#include "kernel/xml/configuration.h"
#include "ui/base/keloview_resources.h"
#include "ui/framework/frame_progress.h"
#include "ui/gis/kml/kml_balloon_window.h"
#include "ui/gis/kml/kml_kmz.h"

namespace Kelo::KML {
namespace {

constexpr int k_progress_steps = 500;
constexpr char k_declaration_start[] = "<?xml";

pathname& icon_folder_storage() {
  static pathname folder;
  return folder;
}

bool is_web(const pathname& path) {
  const CKeloString& s = path.string();
  return s.Find(u"http://") == 0 || s.Find(u"https://") == 0;
}

bool is_kmz(const pathname& path) { return path.suffix().string().CompareNoCase(u"kmz") == 0; }

// The library's text naming the path; the bare path when texts are not loaded.
CKeloString path_text(unsigned id, const pathname& path) {
  CKeloString text = keloview_resources().formatString(id, path.c_str());
  return text.IsEmpty() ? CKeloString(path.c_str()) : text;
}

// The parser's complaint about bytes that are not UTF-8, the one error an
// encoding retry may cure.
bool is_not_utf8(const dom::parse_error& e) {
  constexpr int32_t k_invalid_char = 9;       // libxml2's XML_ERR_INVALID_CHAR
  constexpr int32_t k_invalid_encoding = 81;  // XML_ERR_INVALID_ENCODING
  return (e.code == k_invalid_char || e.code == k_invalid_encoding) && e.parser_words.Find(u"not proper UTF-8") >= 0;
}

// Where the body starts once the file's own declaration is dropped: after
// its "?>"; 0 without a declaration, npos when its end is not found.
size_t body_after_declaration(const unsigned char* data, size_t size) {
  if (size < 5 || std::memcmp(data, k_declaration_start, 5) != 0) return 0;
  for (size_t i = 5; i + 1 < size; ++i)
    if (data[i] == '?') return data[i + 1] == '>' ? i + 2 : std::string::npos;
  return std::string::npos;
}

// Bytes that are not UTF-8 are in the legacy code page of the interface
// language (CP932 for Japanese) when they all convert, else Latin-1, which
// takes every byte.
constexpr int latin1 = 28591;
int legacy_code_page_of(const unsigned char* data, size_t size) {
  const int legacy = get_legacy_text_code_page();
  if (legacy == code_page::utf8 || legacy == code_page::utf8_nomark || legacy == latin1) return latin1;
  std::u16string text;
  if (!codepage_to_utf16(legacy, reinterpret_cast<const char*>(data), size, text)) return latin1;
  return text.find(u'\uFFFD') == std::u16string::npos ? legacy : latin1;
}

}  // namespace

Kml::Kml() = default;

Kml::~Kml() {
  if (m_balloon) m_balloon->Destroy();
  m_balloon.reset();
  if (!m_balloon_folder.empty()) m_balloon_folder.delete_files();
}

const pathname& Kml::icon_folder() { return icon_folder_storage(); }

void Kml::set_icon_folder(const pathname& folder) {
  pathname& f = icon_folder_storage();
  f = folder;
  if (!f.empty()) f.append_sepchar(u'/');
}

// ---- loading ---------------------------------------------------------------------

bool Kml::load(const pathname& path, CKeloFrameProgress* progress) {
  xbuffer bytes;
  bool ok = false;
  try {
    ok = is_web(path) ? bytes.load_http(path.c_str(), nullptr, true, false) : bytes.load(path);
  } catch (const std::exception&) {
    set_last_error(win_error::outofmemory);
  }
  if (!ok) {
    CKeloString reason = KeloGetWin32ErrorMessage(get_last_error());
    reason.Trim();
    set_error_message(path_text(keloview_text::kmlReadFailed, path) + u"\n" + reason);
    return false;
  }
  return load_bytes(bytes, path, progress);
}

bool Kml::load_bytes(const xbuffer& bytes, const pathname& path, CKeloFrameProgress* progress) {
  try {
    dom::document doc = dom::document::create();
    bool ok = is_kmz(path) ? load_from_kmz(bytes, path, doc, progress) : load_from_kml(bytes, path, doc, progress);
    if (!ok) return false;
    dom::node root = doc.root_element();
    if (!root || root.name() != u"kml") {
      set_error_message(path_text(keloview_text::kmlNotKml, path));
      return false;
    }
    parse(root);
  } catch (const dom::dom_error& e) {
    set_error_message(CKeloString(path.c_str()) + u"\n" + e.text());
    return false;
  } catch (const std::exception&) {
    // Memory ran out while the tree was read: the load fails, the program goes on.
    CKeloString reason = KeloGetWin32ErrorMessage(win_error::outofmemory);
    reason.Trim();
    set_error_message(CKeloString(path.c_str()) + u"\n" + reason);
    return false;
  }
  m_path = path;
  m_modified = false;
  return true;
}

bool Kml::load_from_kml(const xbuffer& bytes, const pathname& path, dom::document& doc,
                        CKeloFrameProgress* progress) {
  return parse(bytes.cdata(), size_t(bytes.size()), path, doc, progress);
}

bool Kml::load_from_kmz(const xbuffer& bytes, const pathname& path, dom::document& doc,
                        CKeloFrameProgress* progress) {
  CUnzip archive;
  if (!archive.open(bytes)) {
    // Junk, an empty file and one cut short all lack the archive's closing
    // list of entries; the message says which.
    set_error_message(path_text(bytes.size() == 0 ? keloview_text::fileIsEmpty : keloview_text::kmzNotAnArchive, path));
    return false;
  }
  // The document is parsed from memory: it may not grow past what a buffer holds.
  archive_limits limits = archive.limits();
  if (limits.max_total_bytes > xbuffer::max_size) limits.max_total_bytes = xbuffer::max_size;
  archive.set_limits(limits);
  UnzipEntry entry;
  if (!kmz_find_document(archive, entry)) {
    set_error_message(path_text(keloview_text::kmlNotKml, path));
    return false;
  }
  set_last_archive_error({});
  xbuffer text;
  if (!archive.extract(entry, text, nullptr)) {
    CKeloString message = path_text(keloview_text::kmzExtractFailed, path);
    std::string why = last_archive_error();
    if (why.empty()) why = "entry \"" + std::string(entry.name) + "\" is damaged";
    set_error_message(message + u"\n" + from_utf8(why));
    return false;
  }
  return parse(text.cdata(), size_t(text.size()), path, doc, progress);
}

bool Kml::parse(const unsigned char* data, size_t size, const pathname& path, dom::document& doc,
                CKeloFrameProgress* progress) {
  // The bytes are parsed in place; only a retry builds a copy with a new
  // declaration in front of the body.
  std::string relabelled;
  const char* text = reinterpret_cast<const char*>(data);
  size_t length = size;
  for (bool retried = false;; retried = true) {
    if (progress) progress->SetRange(int64_t(length), k_progress_steps);
    bool ok = doc.load_memory(text, length);
    if (progress) progress->SetPos(int64_t(length));
    if (ok) return true;
    const dom::parse_error& e = doc.last_parse_error();
    size_t body = std::string::npos;
    if (!retried && is_not_utf8(e)) body = body_after_declaration(data, size);
    if (body == std::string::npos) {
      // The file, the line and column, and what is wrong there, in the
      // words of every other document that does not load.
      xml::LoadErrorInfo info;
      info.setInfo(path.c_str(), e);
      set_error_message(info.getMessage());
      return false;
    }
    const int code_page = legacy_code_page_of(data + body, size - body);
    relabelled = "<?xml version=\"1.0\" encoding=\"" + (code_page == latin1 ? std::string("ISO-8859-1")
                                                                           : "CP" + std::to_string(code_page)) +
                 "\"?>";
    relabelled.append(reinterpret_cast<const char*>(data) + body, size - body);
    text = relabelled.data();
    length = relabelled.size();
  }
}

bool Kml::parse(const dom::node& root) {
  for (dom::node child = root.first_child(); child; child = child.next_sibling()) {
    if (child.type() != dom::node_element) continue;
    CKeloString name = child.name();
    intrusive_ptr<Feature> feature;
    if (name == Document::XmlTagName())
      feature = new Document;
    else if (name == Folder::XmlTagName())
      feature = new Folder;
    else if (name == Placemark::XmlTagName())
      feature = new Placemark;
    else
      continue;
    feature->parse(child);
    m_root = feature;
  }
  return true;
}

// ---- drawing, hits and icons ----------------------------------------------------

bool Kml::lookat(const intrusive_ptr<view3d>& view, bool animate) const {
  return m_root && m_root->lookat(view, animate);
}

bool Kml::hittest(const gls_hittest_info& info, std::set<const void*>& hits) const {
  const void* hit = m_compound.hittest(info);
  if (!hit) return false;
  hits.insert(hit);
  return true;
}

gls_compound& Kml::create_shape(const intrusive_ptr<view3d>& view) {
  m_compound.clear();
  m_compound.create(gls_render_order_0);
  m_compound.set_polygon_floating_ratio(1.0f);
  m_compound_created = true;
  if (m_root) {
    KmlDocumentImageLoader icons(m_path, m_icons);
    CShapeParams params(&m_compound, &icons, view, nullptr);
    m_root->update_style(params);
    m_root->create_shape(params);
  }
  m_compound.finish(view.get(), true);
  return m_compound;
}

gls_compound& Kml::create_shape(const intrusive_ptr<view3d>& view, const Geometry* geometry) {
  if (!m_compound_created) {
    m_compound.create(gls_render_order_0);
    m_compound.set_polygon_floating_ratio(1.0f);
    m_compound_created = true;
  }
  if (m_root) {
    KmlDocumentImageLoader icons(m_path, m_icons);
    CShapeParams params(&m_compound, &icons, view, geometry);
    params.replace = true;
    m_root->update_style(params);
    m_root->create_shape(params);
  }
  m_compound.finish(view.get(), true);
  return m_compound;
}

void Kml::get_icon_attributes(const Geometry* geometry, KmlIconAttributes& a) const {
  a.label_color = opaque_white;
  a.icon_color = opaque_white;
  a.label_scale = 1.0;
  a.icon_scale = 1.0;
  a.icon_heading = 0;
  a.icon_href.Empty();
  if (!m_root || !geometry) return;
  try {
    CShapeParams params(nullptr, nullptr, {}, geometry);
    m_root->update_style(params);
    m_root->create_shape(params);
  } catch (const CShapeParams& resolved) {
    a.label_color = resolved.label_color;
    a.label_scale = resolved.label_scale;
    a.icon_color = resolved.icon_color;
    a.icon_scale = resolved.icon_scale;
    a.icon_heading = resolved.icon_heading;
    a.icon_href = resolved.icon_href;
    a.hot_spot = resolved.hot_spot;
  }
}

image_buffer Kml::load_image(const CKeloString& href) {
  KmlDocumentImageLoader loader(m_path, m_icons);
  return loader.get(href, false);
}

void Kml::set_point_location(const Feature* feature, Point* point, const latlon& position) {
  if (point) point->set_location(m_compound, feature, nullptr, position);
}

bool Kml::WalkGeometries(Geometry::walker fn) const { return m_root && m_root->WalkGeometries(fn); }

}  // namespace Kelo::KML
