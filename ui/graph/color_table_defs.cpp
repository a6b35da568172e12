/*
 * Loads colour tables from a configuration or from single image files and keeps them in a map. The
 * manager's Load creates a definition for an element, which reads its attributes, looks for its
 * image along the base paths and then builds the mirrored copy; only a definition that gets
 * through these steps enters the map. Lookups hand out shared references, so a definition can
 * outlive its map entry. Load failures inside a definition are written to the system log and shown
 * to the user.
 */
#include "ui/graph/color_table_defs.h"

#include <cstring>
#include <exception>
#include <utility>

#include "kernel/foundation/syslog.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/imaging/colour_convert.h"
#include "kernel/xml/configuration.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/log_buffer.h"

namespace Kelo {

namespace {

// A warning for the user in the current log buffer, when there is one.
void warn_user(unsigned text_id, const char16_t* argument) {
  const CKeloString text = keloview_resources().formatString(text_id, argument);
  CKeloLogBuffer::Print(CKeloLogBuffer::log_warning, std::u16string_view(text.GetString(), size_t(text.GetLength())));
}

CKeloString trimmed(const CXmlAttributeReader& reader, const char16_t* name) {
  xml::textNodeValue value;
  reader._Init(value, name);
  return value.trimmedString();
}

bool same_buffer(const image_buffer& a, const image_buffer& b) {
  // Without the test for empty, an empty image could pass for the mirror of a table that has no
  // mirror, since neither would have a buffer.
  return !a.empty() && a.buffer() == b.buffer();
}

}  // namespace

// ---- one table ---------------------------------------------------------------------

bool CKeloColorTableDefImpl::Load(const std::vector<pathname>& search_paths, const CXmlAttributeReader& attributes) {
  const CKeloString read_name = trimmed(attributes, u"name");
  const CKeloString read_file = trimmed(attributes, u"filename");
  // Tested before any member is written, so a refused element leaves the definition as it was. The
  // message carries whichever of the two was given.
  if (read_name.IsEmpty() || read_file.IsEmpty()) {
    const CKeloString& given = read_name.IsEmpty() ? read_file : read_name;
    KeloSysLog(syslog_error, u"load colorTable: name or filename missing: %s\n", given.GetString());
    warn_user(keloview_text::colorTableIncomplete, given.GetString());
    return false;
  }
  name = read_name;
  attributes.getPathName(u"filename", filename);
  minValue = trimmed(attributes, u"minValue");
  maxValue = trimmed(attributes, u"maxValue");
  // Reset first, so a second Load without the attribute does not keep the earlier flag.
  discrete = false;
  attributes.getBool(u"discrete", discrete);
  return LoadImageW(search_paths);
}

bool CKeloColorTableDefImpl::LoadImageW(const std::vector<pathname>& search_paths) {
  // Without search paths the name is taken as it stands.
  const std::vector<pathname> as_given{pathname()};
  for (const pathname& base : search_paths.empty() ? as_given : search_paths) {
    const pathname path = filename.combine(base);
    // Only a missing file moves the search on. The first folder that has the file decides: if the
    // image there cannot be read or has the wrong format, later folders are not tried.
    if (!path.exists()) continue;
    xbuffer bytes;
    image_buffer loaded;
    if (!bytes.load(path) || !loaded.load(bytes, load_no_alpha)) {
      KeloSysLog(syslog_error, u"load colorTable: load image failed: %s\n", filename.c_str());
      warn_user(keloview_text::colorTableLoadFailed, filename.c_str());
      return false;
    }
    // CreateReverseImage copies three bytes per pixel, which fits 24-bit images only. Until this
    // test is passed the earlier image stays in place.
    if (loaded.bit_count() != 24 || loaded.width() > max_width) {
      KeloSysLog(syslog_error, u"load colorTable: unsupported format: %s\n", filename.c_str());
      warn_user(keloview_text::colorTableUnsupported, filename.c_str());
      return false;
    }
    image = loaded;
    return CreateReverseImage();
  }
  KeloSysLog(syslog_error, u"load colorTable: file not found: %s\n", filename.c_str());
  warn_user(keloview_text::colorTableFileMissing, filename.c_str());
  return false;
}

bool CKeloColorTableDefImpl::CreateReverseImage() {
  image_buffer mirror;
  const int width = image.width();
  if (image.empty() || !mirror.create24(size2i{width, 1})) {
    reverseImage.clear();
    KeloSysLog(syslog_error, u"load colorTable: create reverse image failed: %s\n", filename.c_str());
    warn_user(keloview_text::colorTableReverseFailed, filename.c_str());
    return false;
  }
  // Pixels move as whole triples, which keeps the byte order inside them. With a width of 4,
  // target pixel 0 comes from source pixel 3 and target pixel 3 from source pixel 0. The mirror
  // has one row, however tall the image is.
  const unsigned char* source = std::as_const(image).pixels();  // the first stored row
  unsigned char* target = mirror.pixels();
  for (int i = 0; i < width; ++i) std::memcpy(target + 3 * i, source + 3 * (width - 1 - i), 3);
  reverseImage = mirror;
  return true;
}

bool CKeloColorTableDefImpl::CreateDefault(const CKeloString& table_name) {
  name = table_name;
  image_buffer ramp;
  if (!ramp.create24(size2i{256, 1})) {
    KeloSysLog(syslog_error, "create colorTable: create image failed\n");
    warn_user(keloview_text::colorTableReverseFailed, name.GetString());
    return false;
  }
  const CKeloScaledColor scale(0xFF0000 /* blue */, 0x0000FF /* red */);
  unsigned char* p = ramp.pixels();
  for (int i = 0; i < 256; ++i, p += 3) {
    // Column 0 asks for 0.0 and column 255 for exactly 1.0. The colour has red in its low byte, so
    // 0xFF0000 is stored as 255, 0, 0.
    const uint32_t c = scale.get(i / 255.0);
    p[0] = static_cast<unsigned char>(c >> 16);  // blue, green, red in the row
    p[1] = static_cast<unsigned char>(c >> 8);
    p[2] = static_cast<unsigned char>(c);
  }
  image = ramp;
  return CreateReverseImage();
}

// The reference count is not copied, since it counts the owners of this object, not of the other.
void CKeloColorTableDefImpl::Copy(const CKeloColorTableDefImpl& o) {
  name = o.name;
  filename = o.filename;
  image = o.image;
  reverseImage = o.reverseImage;
  minValue = o.minValue;
  maxValue = o.maxValue;
  discrete = o.discrete;
}

bool CKeloColorTableDefImpl::IsReverseImage(const image_buffer& candidate) const {
  return same_buffer(candidate, reverseImage);
}

void CKeloColorTableDefImpl::SaveActual(const CXmlAttributeWriter& writer, const image_buffer& current) const {
  CXmlAttributeWriter w(writer);
  w.putString(u"colorTable", name.GetString());
  if (IsReverseImage(current)) w.putBool(u"reverse", true);
}

void CKeloColorTableDefImpl::SaveActual(const CXmlNodeWriter& writer, const image_buffer& current) const {
  CXmlNodeWriter w(writer);
  if (!name.IsEmpty() && name != u"(unnamed)") w.putString(u"name", name.GetString());
  w.putNonEmptyPathName(u"filename", filename);
  if (IsReverseImage(current)) w.putBool(u"reverse", true);
}

// ---- the set of tables ----------------------------------------------------------------

bool CKeloColorTableDefMgr::Load(const xml::CConfiguration& config) {
  // The configuration's own folder serves only when no base path was added before this call, and
  // it then stays in m_paths for later ones.
  if (m_paths.empty()) AddBasePath(config.fileName().dirname());
  const dom::node tables = config.selectNode(u"colorTables");
  if (!tables) return false;
  m_defaultName = CXmlAttributeReader(tables).hasValue(u"default") ? trimmed(CXmlAttributeReader(tables), u"default")
                                                                   : CKeloString();
  if (m_defaultName.IsEmpty()) m_defaultName = u"Seis";
  const dom::node_list elements = CXmlNodeReader(tables).getNodes(u"colorTable");
  for (const dom::node& element : elements.nodes()) {
    // Caught per element, so a table that throws costs only itself. A later element of the same
    // name replaces the earlier one in the map.
    try {
      CKeloColorTableDefPtr def(new CKeloColorTableDefImpl);
      if (def->Load(m_paths, CXmlAttributeReader(element))) m_defs[def->name] = def;
    } catch (const std::exception& e) {
      KeloSysLog(syslog_error, "load colorTables: %s\n", e.what());
    }
  }
  return !m_defs.empty();
}

bool CKeloColorTableDefMgr::CreateDefault(const CKeloString& name) {
  if (!m_defs.empty()) return false;
  CKeloColorTableDefPtr def(new CKeloColorTableDefImpl);
  if (def->CreateDefault(name)) m_defs[name] = def;
  return true;
}

CKeloColorTableDefPtr CKeloColorTableDefMgr::Find(const CKeloString& name) const {
  const auto it = m_defs.find(name);
  return it == m_defs.end() ? CKeloColorTableDefPtr() : it->second;
}

CKeloColorTableDefPtr CKeloColorTableDefMgr::GetDefaultColorTableDef() const {
  CKeloColorTableDefPtr def = Find(m_defaultName);
  // Covers a default name that no held table has, so the result is null only for an empty map.
  if (!def && !m_defs.empty()) def = m_defs.begin()->second;
  return def;
}

CKeloColorTableDefPtr CKeloColorTableDefMgr::FindByFileName(const pathname& path) const {
  for (const auto& [key, def] : m_defs)
    if (def->filename == path) return def;
  return {};
}

CKeloColorTableDefPtr CKeloColorTableDefMgr::LoadColorTable(const pathname& path, const CKeloString& name) {
  // For a known file the existing definition comes back and the given name is ignored.
  if (CKeloColorTableDefPtr known = FindByFileName(path)) return known;
  CKeloColorTableDefPtr def(new CKeloColorTableDefImpl);
  def->name = name;
  def->filename = path;
  if (!def->LoadImageW(m_paths)) return {};
  CKeloString key;
  // Find goes by this key, not by def->name. With three tables held, the key is "colorTable(3)".
  key.Format(u"colorTable(%Iu)", m_defs.size());
  m_defs[key] = def;
  return def;
}

}  // namespace Kelo
