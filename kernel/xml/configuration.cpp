// The XML configuration document (see configuration.h).
#include "kernel/xml/configuration.h"

#include "kernel/foundation/file_ops.h"
#include "kernel/foundation/syslog.h"

namespace Kelo::xml {

namespace {

// Lets null pass for an empty string where text is copied or formatted.
const char16_t* s16(const char16_t* s) { return s ? s : u""; }

// Narrows the range [first, last) from both ends. For "  ab " of length 5, first stops at 2 and
// last at 4, so Mid(2, 2) gives "ab". In an all-white string first reaches last, the second loop
// does not run, and the result is empty.
CKeloString trimmed(const CKeloString& s) {
  const char16_t* p = s.GetString();
  int first = 0, last = s.GetLength();
  while (first < last && is_xml_white(p[first])) ++first;
  while (last > first && is_xml_white(p[last - 1])) --last;
  return first == 0 && last == s.GetLength() ? s : s.Mid(first, last - first);
}

}  // namespace

// ---- LoadErrorInfo ----

void LoadErrorInfo::clear() { *this = LoadErrorInfo(); }

// Records a parser failure with its place in the text. The reason is trimmed because getMessage
// puts it on a line of its own.
void LoadErrorInfo::setInfo(const char16_t* path, const dom::parse_error& error) {
  code = error.code;
  line = error.line;
  position = error.column;
  reason = trimmed(error.reason);
  source = s16(path);
}

// Records a failure that has no place in the text. The -1 in line and position makes getMessage
// choose its form without a line number.
void LoadErrorInfo::setInfo(const char16_t* path, const char16_t* text) {
  code = 0;
  line = position = -1;
  reason = s16(text);
  source = s16(path);
}

CKeloString LoadErrorInfo::getMessage() const {
  if (source.IsEmpty()) return CKeloString();
  if (line > 0 && position >= 0)
    return FormatCString(u"%s\nline:%ld  linepos:%ld\n%s", source.GetString(), line, position, reason.GetString());
  return FormatCString(u"%s:\n%s", source.GetString(), reason.GetString());
}

// ---- paths ----

CKeloString CConfiguration::sectionPath(const char16_t* section) const {
  // With the root name "config" and the section "window" this gives "/config/window". The result
  // depends on m_rootNodeName, so the loaders set that before a lookup can run. section is
  // formatted unchecked; callers refuse null first.
  return FormatCString(u"/%s/%s", m_rootNodeName.GetString(), section);
}

// Adds one level to sectionPath: "/config/window/width" for the key "width". Neither argument may
// be null here.
CKeloString CConfiguration::keyPath(const char16_t* section, const char16_t* key) const {
  return FormatCString(u"/%s/%s/%s", m_rootNodeName.GetString(), section, key);
}

// ---- loading ----

dom::document CConfiguration::newDocument(const char16_t* root) const {
  // Does not catch dom_error; loadFile and createDocument both call it inside their own try
  // blocks.
  dom::document doc = xml::createDocument(u"UTF-8");
  appendRootElement(doc, doc.create_element(s16(root)));
  return doc;
}

// Parses into a local document and returns it only after a complete load; a failure gives an empty
// document with the details in error. dom_error is caught here and not passed on, so loadFile can
// still go on to create a new document.
dom::document CConfiguration::loadXml(const pathname& path, const ioXmlParam* param, LoadErrorInfo& error) const {
  try {
    dom::document doc = xml::createDocument(nullptr);
    bool ok = param ? xml::loadDocument(doc, path, *param) : doc.load_file(path.native());
    if (ok) return doc;
    // Must come before the log call, which prints the fields filled here.
    error.setInfo(path.c_str(), doc.last_parse_error());
    KeloSysLog(syslog_error, u"loadXml: %s: %d: %d: %08x: %s\n", path.c_str(), error.line, error.position,
               uint32_t(error.code), error.reason.GetString());
  } catch (const dom_error& e) {
    KeloSysLog(syslog_error, u"loadXml: %s: %s\n", path.c_str(), e.text().GetString());
    error.setInfo(path.c_str(), e.text().GetString());
  }
  return dom::document();
}

// Decides whether the loaded document is kept. A null root accepts any root element; otherwise the
// names must be equal, and a mismatch or a missing root element drops the document. Without a
// document it returns false and leaves error alone, so the reason recorded by the load is not
// overwritten.
bool CConfiguration::checkRoot(const pathname& path, LoadErrorInfo* error, const char16_t* root) {
  if (!m_document) return false;
  dom::node element = m_document.root_element();
  if (element) {
    if (!root) {
      // Takes over the name found in the file, because sectionPath and keyPath start with it and
      // would match nothing under another name.
      m_rootNodeName = element.name();
      return true;
    }
    if (element.name() == root) return true;
  }
  KeloSysLog(syslog_error, u"loadXml: Unexpected root element: %s\n", path.c_str());
  if (error) error->setInfo(path.c_str(), u"Unexpected root element");
  m_document = dom::document();
  return false;
}

// Common body of the loadDocument and ensureDocument forms that take a path. With if_exists set,
// an absent file is not an error and the load is skipped; without it, the load is tried and its
// failure recorded. With create set, either case ends in a new document holding just the root
// element.
bool CConfiguration::loadFile(const pathname& path, const ioXmlParam* param, LoadErrorInfo* error, bool create,
                              bool if_exists, const char16_t* root) {
  if (error) error->clear();
  // Stored before the load is tried, so that a document created in place of an absent file is
  // later saved under this path.
  m_fileName = path;
  m_rootNodeName = s16(root);
  try {
    if (!if_exists || path.is_regular_file()) {
      // loadXml needs somewhere to write the details even when the caller did not ask for them.
      LoadErrorInfo local;
      m_document = loadXml(path, param, error ? *error : local);
      if (checkRoot(path, error, root)) return true;
    }
    // Reached when the file is absent, could not be parsed or has the wrong root. When a new
    // document then replaces a failed load, the result is true but error still holds the reason
    // for the failure.
    if (!create) return false;
    m_document = newDocument(root);
    return bool(m_document);
  } catch (const dom_error& e) {
    KeloSysLog(syslog_error, u"loadXml: %s: %s\n", path.c_str(), e.text().GetString());
    if (error) error->setInfo(path.c_str(), e.text().GetString());
    return false;
  }
}

bool CConfiguration::loadDocument(const pathname& path, LoadErrorInfo* error, bool create, bool if_exists,
                                  const char16_t* root) {
  return loadFile(path, nullptr, error, create, if_exists, root);
}

bool CConfiguration::loadDocument(const pathname& path, const ioXmlParam& param, LoadErrorInfo* error, bool create,
                                  bool if_exists, const char16_t* root) {
  return loadFile(path, &param, error, create, if_exists, root);
}

// Loads like loadDocument but hands back no error details; failures of parsing or of the root
// check are still logged.
bool CConfiguration::ensureDocument(const pathname& path, bool create, bool if_exists, const char16_t* root) {
  return loadFile(path, nullptr, nullptr, create, if_exists, root);
}

bool CConfiguration::ensureDocument(const pathname& path, const ioXmlParam& param, bool create, bool if_exists,
                                    const char16_t* root) {
  return loadFile(path, &param, nullptr, create, if_exists, root);
}

// Loads from memory. Clearing m_fileName means there is no file to save to: saveDocument() returns
// false and closeDocument skips saving. There is no create option, so a failed parse leaves the
// configuration without a document.
bool CConfiguration::loadDocument(const xbuffer& buffer, LoadErrorInfo* error, const char16_t* root) {
  if (error) error->clear();
  m_fileName.clear();
  m_rootNodeName = s16(root);
  dom::document doc;
  try {
    doc = xml::createDocument(nullptr);
    if (!doc.load_memory(buffer.cdata(), size_t(buffer.size()))) {
      const dom::parse_error& pe = doc.last_parse_error();
      if (error) error->setInfo(u"", pe);
      KeloSysLog(syslog_error, u"loadXml buffer: %d: %d: %08x: %s\n", pe.line, pe.column, uint32_t(pe.code),
                 trimmed(pe.reason).GetString());
      // Drops whatever the parser had built, so that checkRoot sees no document and returns false
      // without replacing the parser's error.
      doc = dom::document();
    }
  } catch (const dom_error& e) {
    KeloSysLog(syslog_error, u"loadXml buffer: %s\n", e.text().GetString());
    if (error) error->setInfo(u"", e.text().GetString());
    doc = dom::document();
  }
  m_document = doc;
  return checkRoot(pathname(), error, root);
}

// Builds the document in memory and writes nothing to disk; path is just remembered as the target
// for a later save.
bool CConfiguration::createDocument(const pathname& path, LoadErrorInfo* error, const char16_t* root) {
  if (error) error->clear();
  m_fileName = path;
  m_rootNodeName = s16(root);
  try {
    m_document = newDocument(root);
    return bool(m_document);
  } catch (const dom_error& e) {
    KeloSysLog(syslog_error, u"createDocument: %s: %s\n", path.c_str(), e.text().GetString());
    if (error) error->setInfo(path.c_str(), e.text().GetString());
    return false;
  }
}

// ---- saving ----

bool CConfiguration::saveTo(const pathname& path, const ioXmlParam* param) const {
  if (!m_document) return false;
  // The name is made in the target's folder and the file created empty; it
  // is deleted again unless it was moved onto the target.
  CTemporaryPathName temp;
  if (!static_cast<pathname&>(temp).temporary_file_name(path, u".tmp")) return false;
  // The target is not touched before the rename, so a failure while writing leaves the previous
  // file as it was.
  try {
    if (param) {
      // A packed save that failed leaves nothing fit to replace the target.
      if (!xml::saveDocument(m_document, temp, *param)) return false;
    } else {
      xml::saveDocument(m_document, temp);
    }
  } catch (const dom_error& e) {
    KeloSysLog(syslog_error, u"saveXml: %s: %s\n", path.c_str(), e.text().GetString());
    return false;
  }
  // The rename retries as the file operations do: 10 tries 50 ms apart,
  // stopping at once when the temporary file is gone.
  if (!temp->rename_file(path, true)) return false;
  // Ends the deletion duty once the file has its final name. The early returns above skip this on
  // purpose, so that the temporary file is removed.
  temp.Detach();
  return true;
}

// Writes a copy to any path. m_fileName and m_modified stay as they are, so the document's own
// file still counts as unsaved after this.
bool CConfiguration::saveDocument(const pathname& path, const ioXmlParam* param) const {
  return saveTo(path, param);
}

// Without a file name the result is false even if nothing changed; with one, an unmodified
// document gives true without touching the disk. The flag is cleared after a successful save only,
// so a failed one can be tried again.
bool CConfiguration::saveDocument() const {
  if (m_fileName.empty()) return false;
  if (!m_modified) return true;
  if (!saveTo(m_fileName, nullptr)) return false;
  m_modified = false;
  return true;
}

// Saves pending changes unless discard is set, then releases the document even when that save
// failed. A caller who wants to retry after a failure should therefore call saveDocument() first
// and close afterwards.
bool CConfiguration::closeDocument(bool discard) {
  bool ok = true;
  if (!discard && !m_fileName.empty() && m_modified && m_document) {
    ok = saveTo(m_fileName, nullptr);
    if (ok)
      m_modified = false;
    else
      KeloSysLog(syslog_error, u"closeDocument: %s: changes not saved\n", m_fileName.c_str());
  }
  m_document = dom::document();
  return ok;
}

// ---- nodes ----

dom::node CConfiguration::getSectionNode(const char16_t* section, bool create) const {
  // Finds the section's element or, with create, appends one under the root. A dom_error is not
  // caught here; putString, which gets here through getNode, catches it.
  if (!m_document || !section) return dom::node();
  dom::node n = m_document.as_node().select_single(sectionPath(section));
  if (n || !create) return n;
  dom::node root = m_document.root_element();
  if (!root) return dom::node();
  return createChildElement(m_document, root, section);
}

// The element is made for this document but not placed in its tree; the caller has to insert it.
dom::node CConfiguration::createElement(const char16_t* name) const {
  if (!m_document) return dom::node();
  return m_document.create_element(s16(name));
}

// Takes a complete path as it stands, whereas the selectNode and selectNodes forms build one that
// starts at the root name. Without a document the list is empty.
dom::node_list CConfiguration::queryNodes(const char16_t* path) const {
  if (!m_document) return dom::node_list();
  return xml::queryNodes(m_document.as_node(), path);
}

dom::node CConfiguration::queryNode(const char16_t* path) const {
  if (!m_document) return dom::node();
  return xml::queryNode(m_document.as_node(), path);
}

dom::node_list CConfiguration::selectNodes(const char16_t* section) const {
  return section ? queryNodes(sectionPath(section)) : dom::node_list();
}
dom::node_list CConfiguration::selectNodes(const char16_t* section, const char16_t* key) const {
  return section && key ? queryNodes(keyPath(section, key)) : dom::node_list();
}
dom::node CConfiguration::selectNode(const char16_t* section) const {
  return section ? queryNode(sectionPath(section)) : dom::node();
}
dom::node CConfiguration::selectNode(const char16_t* section, const char16_t* key) const {
  return section && key ? queryNode(keyPath(section, key)) : dom::node();
}

// Lookup behind the typed getters. An element without text counts as not found, so an empty
// "width" element gives the caller's default just as a missing one does. Errors are logged and
// turned into false, so the getters need no try of their own.
bool CConfiguration::getNode(const char16_t* section, const char16_t* key, textNodeValue& value) const {
  value.clear();
  if (!m_document || !section || !key) return false;
  try {
    dom::node n = m_document.as_node().select_single(keyPath(section, key));
    if (!n) return false;
    value.init(n);
    return value.text() && *value.text();
  } catch (const dom_error& e) {
    KeloSysLog(syslog_error, u"getNode: %s: %s: %s\n", section, key, e.text().GetString());
    value.clear();
    return false;
  }
}

// Lookup behind putString, which creates the section and the key as needed. existed tells a found
// node from a new one, and it stays false when an empty node is returned. Although the method is
// const, it can change the document tree, and it lets dom_error through.
dom::node CConfiguration::getNode(const char16_t* section, const char16_t* key, bool& existed) const {
  existed = false;
  if (!m_document || !section || !key) return dom::node();
  dom::node n = m_document.as_node().select_single(keyPath(section, key));
  if (n) {
    existed = true;
    return n;
  }
  dom::node s = getSectionNode(section, true);
  if (!s) return dom::node();
  return createChildElement(m_document, s, key);
}

// ---- values ----

CKeloString CConfiguration::getString(const char16_t* section, const char16_t* key, const char16_t* def) const {
  return getString(section, key, nullptr, def);
}

// Stored text is trimmed, but a default is returned exactly as given, with null turned into an
// empty string.
CKeloString CConfiguration::getString(const char16_t* section, const char16_t* key, bool* found,
                                      const char16_t* def) const {
  textNodeValue v;
  bool ok = getNode(section, key, v);
  if (found) *found = ok;
  return ok ? v.trimmedString() : CKeloString(s16(def));
}

// Every typed put ends here, so this is where a changed value marks the document as modified.
// Missing elements are created on the way.
bool CConfiguration::putString(const char16_t* section, const char16_t* key, const char16_t* text) {
  try {
    bool existed;
    dom::node n = getNode(section, key, existed);
    if (!n) return false;
    // Putting the text already stored leaves m_modified alone, so saving settings that did not
    // change rewrites no file. A node just created skips this test, so that the new element is
    // marked as a change even when its text is empty.
    if (existed && textNodeValue(n).compare(text) == 0) return true;
    dom::node t = m_document.create_text(s16(text));
    // An element with one text child still has exactly one afterwards; further children would be
    // left in place.
    if (dom::node first = n.first_child())
      n.replace_child(t, first);
    else
      n.append_child(t);
    m_modified = true;
    return true;
  } catch (const dom_error& e) {
    KeloSysLog(syslog_error, u"putString: %s: %s: %s\n", s16(section), s16(key), e.text().GetString());
    return false;
  }
}

// Appends to out without clearing it, and what was appended before an error stays there. Unlike
// getNode, it accepts elements without text, each giving an empty string, so the count matches the
// elements found.
bool CConfiguration::getStrings(const char16_t* section, const char16_t* key, std::vector<CKeloString>& out,
                                bool trim) const {
  if (!m_document || !section || !key) return false;
  try {
    dom::node_list list = m_document.as_node().select_nodes(keyPath(section, key));
    if (!list || list.length() == 0) return false;
    for (const dom::node& n : list.nodes()) {
      textNodeValue v(n);
      out.push_back(trim ? v.trimmedString() : CKeloString(s16(v.text())));
    }
    return true;
  } catch (const dom_error& e) {
    KeloSysLog(syslog_error, u"getStrings: %s: %s: %s\n", section, key, e.text().GetString());
    return false;
  }
}

// Generates two getters for a kind: the short one passes a null found to the full one. PARSE names
// the textNodeValue method that reads the text. A missing key, an empty element and a refused text
// all give false in found and def as the result; out is not returned then, since a failed parse
// may have changed it.
#define KELO_CONFIG_GET(NAME, T, PARSE)                                                                     \
  T CConfiguration::get##NAME(const char16_t* section, const char16_t* key, const T& def) const {           \
    return get##NAME(section, key, nullptr, def);                                                          \
  }                                                                                                        \
  T CConfiguration::get##NAME(const char16_t* section, const char16_t* key, bool* found, const T& def)      \
      const {                                                                                              \
    textNodeValue v;                                                                                       \
    T out = def;                                                                                           \
    bool ok = getNode(section, key, v) && v.PARSE(out);                                                    \
    if (found) *found = ok;                                                                                \
    return ok ? out : def;                                                                                 \
  }
// TEXT is an expression over the parameter value. The temporary string lives until the end of the
// full expression, so the pointer from GetString stays valid throughout putString.
#define KELO_CONFIG_PUT(NAME, T, TEXT)                                                           \
  bool CConfiguration::put##NAME(const char16_t* section, const char16_t* key, const T& value) {  \
    return putString(section, key, CKeloString(TEXT).GetString());                               \
  }
// The parser's name is formed from the same NAME, so a kind listed with this macro needs a
// textNodeValue method called get followed by NAME.
#define KELO_CONFIG_BOTH(NAME, T, TEXT) \
  KELO_CONFIG_GET(NAME, T, get##NAME)   \
  KELO_CONFIG_PUT(NAME, T, TEXT)

// In each row the formatter must write what the parser of that kind can read back. Char is stored
// as a number, 'A' as 65, and the cast to signed char gives the byte 0xFF as -1 whether or not
// plain char is signed. PathName has just its put generated, because its getters also convert the
// default.
KELO_CONFIG_BOTH(Bool, bool, formatBool(value))
KELO_CONFIG_BOTH(Char, char, formatInt(static_cast<signed char>(value)))
KELO_CONFIG_BOTH(SChar, signed char, formatInt(value))
KELO_CONFIG_BOTH(UChar, unsigned char, formatUInt(value))
KELO_CONFIG_BOTH(Short, short, formatInt(value))
KELO_CONFIG_BOTH(UShort, unsigned short, formatUInt(value))
KELO_CONFIG_BOTH(Int, int, formatInt(value))
KELO_CONFIG_BOTH(Long, int32_t, formatInt(value))
KELO_CONFIG_BOTH(UInt, unsigned, formatUInt(value))
KELO_CONFIG_BOTH(ULong, uint32_t, formatUInt(value))
KELO_CONFIG_BOTH(Int64, int64_t, formatInt(value))
KELO_CONFIG_BOTH(UInt64, uint64_t, formatUInt(value))
KELO_CONFIG_BOTH(Float, float, formatFloat(value))
KELO_CONFIG_BOTH(Double, double, formatDouble(value))
KELO_CONFIG_BOTH(Color, uint32_t, formatColor(value))
KELO_CONFIG_BOTH(Color3ub, color_3<unsigned char>, formatColor3ub(value))
KELO_CONFIG_BOTH(Color4ub, color_4<unsigned char>, formatColor4ub(value))
KELO_CONFIG_BOTH(Color4RGB, color_4<unsigned char>, formatColor4RGB(value))
KELO_CONFIG_BOTH(Color3f, color_3<float>, formatColor3f(value))
KELO_CONFIG_BOTH(Color4f, color_4<float>, formatColor4f(value))
KELO_CONFIG_BOTH(LineStyle, shape_line_style, formatLineStyle(value))
KELO_CONFIG_BOTH(FillStyle, shape_fill_style, formatFillStyle(value))
KELO_CONFIG_BOTH(LatLon, latlon, formatLatLon(value))
KELO_CONFIG_BOTH(LatLonAlt, latlonalt, formatLatLonAlt(value))
KELO_CONFIG_BOTH(Angle2d, angle_2<double>, formatAngle2d(value))
KELO_CONFIG_BOTH(Degree2d, degree_2<double>, formatDegree2d(value))
KELO_CONFIG_BOTH(CoordinateSystem, CoordinateSystem, formatCoordinateSystem(value))
KELO_CONFIG_BOTH(Point, point2i, formatPoint(value))
KELO_CONFIG_BOTH(Size, size2i, formatSize(value))
KELO_CONFIG_BOTH(Point2d, point_2<double>, formatPoint2d(value))
KELO_CONFIG_BOTH(Guid, GUID, formatGuid(value))
KELO_CONFIG_GET(Url, pathname, getUrl)
KELO_CONFIG_PUT(Url, pathname, value.string())
KELO_CONFIG_PUT(PathName, pathname, value.string())
#undef KELO_CONFIG_BOTH
#undef KELO_CONFIG_PUT
#undef KELO_CONFIG_GET

// A returned default has its '/' turned into '\' as a stored path would.
pathname CConfiguration::getPathName(const char16_t* section, const char16_t* key, const pathname& def) const {
  return getPathName(section, key, nullptr, def);
}

// The default comes back converted, so "data/maps" returns as "data\maps" and may differ from what
// the caller passed. CConfigHelper::ioPathName therefore also leaves the converted form in its
// variable when nothing is stored.
pathname CConfiguration::getPathName(const char16_t* section, const char16_t* key, bool* found,
                                     const pathname& def) const {
  textNodeValue v;
  pathname out;
  bool ok = getNode(section, key, v) && v.getPathName(out);
  if (found) *found = ok;
  if (ok) return out;
  out = def;
  out.slash_to_backsl();
  return out;
}

systime CConfiguration::getSysTime(const char16_t* section, const char16_t* key, int mask, int expected,
                                   const systime& def) const {
  // The nullptr selects the overload whose third parameter is the bool pointer, not the one taking
  // a bias.
  return getSysTime(section, key, nullptr, mask, expected, def);
}

// The && binds tighter than the conditional, so out is returned when both the lookup and the parse
// succeed, and def otherwise. This form has no found output; a caller who must tell a stored time
// from the default can use the text directly, as read_time does.
systime CConfiguration::getSysTime(const char16_t* section, const char16_t* key, milliseconds bias, int mask,
                                   int expected, const systime& def) const {
  textNodeValue v;
  systime out = def;
  return getNode(section, key, v) && v.getSysTime(out, bias, mask, expected) ? out : def;
}

systime CConfiguration::getSysTime(const char16_t* section, const char16_t* key, bool* found, int mask, int expected,
                                   const systime& def) const {
  textNodeValue v;
  systime out = def;
  bool ok = getNode(section, key, v) && v.getSysTime(out, mask, expected);
  if (found) *found = ok;
  return ok ? out : def;
}

bool CConfiguration::putSysTime(const char16_t* section, const char16_t* key, const systime& time, dtfmt format) {
  return putString(section, key, formatSysTime(time, format).GetString());
}

// The reader has to be given the same bias as the writer; CConfigHelper::ioSysTime ensures this by
// using one argument for both directions.
bool CConfiguration::putSysTime(const char16_t* section, const char16_t* key, const systime& time, milliseconds bias,
                                dtfmt format) {
  return putString(section, key, formatSysTime(time, format, bias).GetString());
}

CKeloString CConfiguration::getFontFace(const char16_t* section, const char16_t* key, const char16_t* def) const {
  return getFontFace(section, key, nullptr, def);
}

// Follows the generated getters, but is written out because the default is a plain pointer that
// may be null, which gives an empty string.
CKeloString CConfiguration::getFontFace(const char16_t* section, const char16_t* key, bool* found,
                                        const char16_t* def) const {
  textNodeValue v;
  CKeloString face;
  bool ok = getNode(section, key, v) && v.getFontFace(face);
  if (found) *found = ok;
  return ok ? face : CKeloString(s16(def));
}

// ---- deleting ----

bool CConfiguration::deleteEntry(const char16_t* section, const char16_t* key) {
  // Without a document this returns false, whereas deleteEntries treats that case as nothing left
  // to delete and returns true.
  if (!section || !key || !m_document) return false;
  // Built outside the try block so that the handler can still print it.
  CKeloString path = keyPath(section, key);
  try {
    dom::node n = m_document.as_node().select_single(path);
    // An entry that is already absent counts as deleted, and the document is not marked as
    // modified.
    if (!n) return true;
    dom::node parent = n.parent();
    if (!parent) return false;
    parent.remove_child(n);
    m_modified = true;
    return true;
  } catch (const dom_error& e) {
    KeloSysLog(syslog_error, u"deleteNode: %s: %s\n", path.GetString(), e.text().GetString());
    return false;
  }
}

// Removes every element matching the path, where deleteEntry removes a single one. No match at all
// is also a success.
bool CConfiguration::deleteEntries(const char16_t* section, const char16_t* key) {
  if (!section || !key) return false;
  if (!m_document) return true;
  CKeloString path = keyPath(section, key);
  try {
    dom::node_list list = m_document.as_node().select_nodes(path);
    for (const dom::node& n : list.nodes()) {
      dom::node parent = n.parent();
      if (!parent) continue;
      parent.remove_child(n);
      // Set after each removal and not once after the loop, so that an error part way through
      // still leaves the earlier removals marked for saving.
      m_modified = true;
    }
    return true;
  } catch (const dom_error& e) {
    KeloSysLog(syslog_error, u"deleteNodes: %s: %s\n", path.GetString(), e.text().GetString());
    return false;
  }
}

// Removes the section element with everything inside it. To keep the element itself, use
// deleteChildren.
bool CConfiguration::deleteSection(const char16_t* section) {
  if (!section || !m_document) return false;
  CKeloString path = sectionPath(section);
  try {
    dom::node n = m_document.as_node().select_single(path);
    // As in deleteEntry, an absent section is a success and changes nothing.
    if (!n) return true;
    dom::node parent = n.parent();
    if (!parent) return false;
    parent.remove_child(n);
    m_modified = true;
    return true;
  } catch (const dom_error& e) {
    KeloSysLog(syslog_error, u"deleteNode: %s: %s\n", path.GetString(), e.text().GetString());
    return false;
  }
}

// Empties the section but keeps its element, along with any attributes, since those are not child
// nodes.
bool CConfiguration::deleteChildren(const char16_t* section) {
  if (!section || !m_document) return false;
  CKeloString path = sectionPath(section);
  try {
    dom::node n = m_document.as_node().select_single(path);
    if (!n) return true;
    // Asks for the first child again on each pass, because the previous one has just left the
    // tree, and ends when none remains. A section that was already empty never enters the loop, so
    // m_modified is not set for it.
    while (dom::node c = n.first_child()) {
      n.remove_child(c);
      m_modified = true;
    }
    return true;
  } catch (const dom_error& e) {
    KeloSysLog(syslog_error, u"deleteChildNodes: %s: %s\n", path.GetString(), e.text().GetString());
    return false;
  }
}

}  // namespace Kelo::xml
