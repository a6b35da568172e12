// XML documents (see xml_document.h).
#include "kernel/xml/xml_document.h"

#include <atomic>
#include <cstring>

#include "kernel/foundation/syslog.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/foundation/zip_archive.h"

namespace Kelo::xml {

namespace {

// Zip signatures as little-endian numbers: 0x04034b50 stands in the file as the bytes 50 4B 03 04,
// "PK" followed by 3 and 4.
constexpr uint32_t kLocalHeaderSig = 0x04034b50;
constexpr uint32_t kEndRecordSig = 0x06054b50;
// Size of a zip end record without an archive comment. Finding the record at size minus 22 works
// only while the archive carries no comment.
constexpr uint64_t kEndRecordSize = 22;

// Atomic, so the setting can change while other threads build passwords. A file saved under one
// lead needs the same lead when it is loaded.
std::atomic<char> g_password_lead{'#'};

// Builds the number byte by byte, which works at any alignment and on any byte order. Widening
// before the shift keeps a top byte of 0x80 or more out of the sign bit of int.
uint32_t read_le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void write_le32(unsigned char* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

[[noreturn]] void invalid_pointer(const char* what) { throw dom_error(dom::code::invalid_pointer, what); }

}  // namespace

char entryPasswordLead() { return g_password_lead.load(); }
void setEntryPasswordLead(char lead) { g_password_lead.store(lead); }

// Each source word becomes four base-62 digits, the lowest last, padded with '0'; whatever is left
// after four divisions is dropped. For 125 the loop stores '1' (125 % 62), then '2' (125 / 62),
// giving "0021". Together with the lead that is 1 + 4 * 4 = 17 characters. Packed files depend on
// this exact digit order and alphabet.
void buildEntryPassword(const uint32_t (&source)[4], char (&password)[18]) {
  static constexpr char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  password[0] = entryPasswordLead();
  for (int w = 0; w < 4; ++w) {
    uint32_t v = source[w];
    for (int k = 3; k >= 0; --k) {
      password[1 + w * 4 + k] = digits[v % 62];
      v /= 62;
    }
  }
  password[17] = 0;
}

document createDocument(const char16_t* encoding) {
  document doc = document::create();
  // A null or empty encoding leaves the new document without a declaration.
  if (encoding && *encoding) doc.set_declaration(encoding);
  return doc;
}

void saveDocument(const document& doc, const pathname& path) {
  if (!doc) invalid_pointer("saveDocument: no document");
  // The whole text is built in memory first, so a DOM failure raises before the target file is
  // touched.
  std::string text = doc.to_indented_utf8();
  xbuffer bytes;
  bytes.append(text.data(), text.size());
  if (!bytes.save(path)) throw dom_error(dom::code::fail, "cannot write " + path.native());
}

// Builds the archive in memory, with the document's text as one password-protected entry named
// after entryId, then swaps two zip signatures for the caller's marks and saves the buffer.
// loadDocument undoes these steps in reverse, so the two must change together.
bool saveDocument(const document& doc, const pathname& path, const ioXmlParam& param) {
  if (!doc) invalid_pointer("saveDocument: no document");
  std::string name = guidText(param.entryId);
  char password[18];
  buildEntryPassword(param.passwordSource, password);

  std::string text = doc.to_own_text();
  xbuffer archive;
  {
    // The inner scope destroys zip before the code below measures and patches the buffer it was
    // writing to.
    CZip zip;
    if (!zip.create(archive)) return false;
    if (!zip.add(name.c_str(), text.data(), text.size(), nullptr, password)) return false;
    if (!zip.close()) return false;
  }
  const uint64_t size = archive.size();
  // At 26 bytes or more both four-byte fields lie inside the buffer and do not overlap: with size
  // 26 the second one starts at 26 - 22 = 4, right after the first.
  if (size <= 25) return false;
  unsigned char* p = archive.data();
  // Checked before overwriting, because the loader puts exactly these two signatures back at these
  // two places. An end record found anywhere else makes the save fail here and not at the next
  // load.
  if (read_le32(p) != kLocalHeaderSig || read_le32(p + size - kEndRecordSize) != kEndRecordSig) return false;
  write_le32(p, param.headMark);
  write_le32(p + size - kEndRecordSize, param.tailMark);
  // The buffer's save writes a whole temporary file and renames it: a failed
  // write never replaces the target.
  return archive.save(path);
}

// The marks decide the form: if both match, the file is unpacked, otherwise its bytes go to the
// parser as plain XML. A packed file opened with other marks thus ends up as a parse attempt. The
// document is not modified before load_memory, so a failure in reading or unpacking leaves its
// content as it was.
bool loadDocument(document& doc, const pathname& path, const ioXmlParam& param) {
  if (!doc) invalid_pointer("loadDocument: no document");
  std::string name = guidText(param.entryId);
  char password[18];
  buildEntryPassword(param.passwordSource, password);

  xbuffer file;
  if (!file.load(path)) return false;
  const uint64_t size = file.size();
  const unsigned char* p = file.cdata();
  // The size test must stay first, as it keeps both reads inside the buffer.
  bool packed = size > 25 && read_le32(p) == param.headMark && read_le32(p + size - kEndRecordSize) == param.tailMark;
  if (!packed) return doc.load_memory(p, size_t(size));

  unsigned char* w = file.data();
  // Restores the signatures the unzip code looks for, in the loaded copy alone; the file on disk
  // keeps its marks.
  write_le32(w, kLocalHeaderSig);
  write_le32(w + size - kEndRecordSize, kEndRecordSig);
  CUnzip unzip;
  if (!unzip.open(file)) return false;
  UnzipEntry entry;
  if (!unzip.get_first_item(entry)) return false;
  if (entry.attributes & 0x10) return false;
  // An exact, case-sensitive match, so a file packed under another entryId is refused before
  // anything is extracted.
  if (std::strcmp(entry.name, name.c_str()) != 0) return false;
  // Deflate expands at most about 1032 to 1; a larger claim is a damaged
  // header and must not size the buffer.
  if (entry.compressed_size > size || entry.uncompressed_size > entry.compressed_size * 1040 + 1024) return false;
  // By the limit just checked, an entry of 100 packed bytes may claim up to 100 * 1040 + 1024 =
  // 105024 bytes.
  xbuffer content;
  if (!unzip.extract(entry, content, password)) return false;
  return doc.load_memory(content.cdata(), size_t(content.size()));
}

// Goes through a fragment: by DOM rules, appending one moves its children into the document and
// leaves the fragment itself out of the tree.
void appendRootElement(const document& doc, const node& element) {
  if (!doc || !element) invalid_pointer("appendRootElement");
  node fragment = doc.create_fragment();
  fragment.append_child(element);
  doc.as_node().append_child(fragment);
}

// The returned element is already in the tree. It is created before parent is touched, so a name
// the DOM rejects leaves parent unchanged.
node createChildElement(const document& doc, const node& parent, const char16_t* name) {
  if (!doc || !parent) invalid_pointer("createChildElement");
  node e = doc.create_element(name ? name : u"");
  parent.append_child(e);
  return e;
}

// Shared body of the createTextElement overloads. The element gets a text node even when the text
// is empty, and it stays detached until the caller appends it.
static node text_element(const document& doc, const CKeloString& name, const CKeloString& text) {
  if (!doc) invalid_pointer("createTextElement");
  node e = doc.create_element(name);
  e.append_child(doc.create_text(text));
  return e;
}

// These two turn a null pointer into an empty string, so null names and texts reach the DOM as
// empty ones.
static CKeloString narrow_text(const char* s) { return s ? CKeloString(s) : CKeloString(); }
static CKeloString wide_text(const char16_t* s) { return s ? CKeloString(s) : CKeloString(); }

node createTextElement(const document& doc, const char* name, const char* text) {
  return text_element(doc, narrow_text(name), narrow_text(text));
}
node createTextElement(const document& doc, const char16_t* name, const char16_t* text) {
  return text_element(doc, wide_text(name), wide_text(text));
}
node createTextElement(const document& doc, const char16_t* name, const char* text) {
  return text_element(doc, wide_text(name), narrow_text(text));
}

// The attribute belongs to no element until it is put into an attribute map.
node createAttribute(const document& doc, const char* name, const char* value) {
  if (!doc) invalid_pointer("createAttribute");
  return doc.create_attribute(narrow_text(name), narrow_text(value));
}
node createAttribute(const document& doc, const char16_t* name, const char16_t* value) {
  if (!doc) invalid_pointer("createAttribute");
  return doc.create_attribute(wide_text(name), wide_text(value));
}
node createAttribute(const document& doc, const char16_t* name, const char* value) {
  if (!doc) invalid_pointer("createAttribute");
  return doc.create_attribute(wide_text(name), narrow_text(value));
}

// Creates new attributes from doc instead of moving the source's own, so source is left intact.
// Attributes of target with the same name are replaced, others stay.
void copyAttributes(const document& doc, const node& source, const node& target) {
  if (!doc || !source || !target) invalid_pointer("copyAttributes");
  attribute_map from = source.attributes();
  attribute_map to = target.attributes();
  if (!from || !to) invalid_pointer("copyAttributes: no attribute map");
  const long count = from.length();
  for (long i = 0; i < count; ++i) {
    node a = from.item(i);
    CKeloString value;
    a.value(value);
    to.set_named_item(doc.create_attribute(a.name(), value));
  }
}

// Keeps three cases apart: an empty map raises, a missing attribute gives nullopt, and an
// attribute without text gives an empty string.
std::optional<CKeloString> getAttributeText(const attribute_map& map, const char16_t* name) {
  if (!map) invalid_pointer("getAttributeText");
  node a = map.get_named_item(name ? name : u"");
  if (!a) return std::nullopt;
  CKeloString value;
  a.value(value);
  return value;
}

bool getAttributeBool(const attribute_map& map, const char16_t* name, bool def) {
  textNodeValue v(map, name);
  return v.toBool(def);
}

// A failing path is logged and then looks to the caller like a path without matches. A null path
// is evaluated as an empty one.
node_list queryNodes(const node& from, const char16_t* path) {
  if (!from) return node_list();
  try {
    return from.select_nodes(path ? path : u"");
  } catch (const dom_error& e) {
    KeloSysLog(syslog_error, u"queryNodes: %s: %s\n", path ? path : u"", e.text().GetString());
    return node_list();
  }
}

// Unlike queryNodes, a null path here means "nothing to select": it returns an empty list without
// asking the DOM.
node_list selectNodes(const node& from, const char16_t* path) { return path ? queryNodes(from, path) : node_list(); }

node queryNode(const node& from, const char16_t* path) {
  if (!from) return node();
  try {
    return from.select_single(path ? path : u"");
  } catch (const dom_error& e) {
    KeloSysLog(syslog_error, u"queryNode: %s: %s\n", path ? path : u"", e.text().GetString());
    return node();
  }
}

node selectNode(const node& from, const char16_t* path) { return path ? queryNode(from, path) : node(); }

long safeGetLength(const node_list& list) { return list ? list.length() : 0; }

node findElement(const node& element, const char16_t* name) {
  if (!element) return node();
  CKeloString wanted = wide_text(name);
  for (node c = element.first_child(); c && c.type() == dom::node_element; c = c.next_sibling())
    if (c.name() == wanted) return c;
  return node();
}

// XPath 1.0 literals have no escape character, so a text with both kinds of quote is split and
// joined again by concat. The text a'b"c breaks at the double quote and becomes
// concat("a'b",'"c'). A text with one kind stays a single literal in the other kind. The loop body
// runs at least once, so an empty text gives ''.
CKeloString escapeXPathString(const char16_t* text) {
  const char16_t* s = text ? text : u"";
  CKeloString result;
  bool opened = false;
  size_t pos = 0;
  const size_t len = std::char_traits<char16_t>::length(s);
  do {
    // A segment never holds both kinds of quote.
    bool apos = false, quot = false;
    size_t end = pos;
    for (; end < len; ++end) {
      if (s[end] == u'\'') {
        if (quot) break;
        apos = true;
      } else if (s[end] == u'"') {
        if (apos) break;
        quot = true;
      }
    }
    // A non-empty result means an earlier segment was written, hence the comma. On the first
    // segment, stopping short of the end shows that more will follow, so concat( is opened there.
    if (!result.IsEmpty()) {
      result += u',';
    } else if (end < len) {
      result = u"concat(";
      opened = true;
    }
    const char16_t q = apos ? u'"' : u'\'';
    result += q;
    result.Append(s + pos, int(end - pos));
    result += q;
    // A segment takes at least one character, since neither flag is set at its start, so the loop
    // always advances.
    pos = end;
  } while (pos < len);
  if (opened) result += u')';
  return result;
}

// Climbs from n to the top, inserting each step in front of those below it. Siblings are counted
// by base name, and a step gets an index only when that name occurs more than once.
CKeloString getXPathFromNode(node n) {
  if (!n) return CKeloString();
  try {
    CKeloString path;
    while (n) {
      node parent = n.parent();
      CKeloString base = n.base_name();
      long index = -1;
      long same = 0;
      if (parent) {
        for (node c = parent.first_child(); c; c = c.next_sibling()) {
          if (c.base_name() != base) continue;
          if (c == n) index = same;
          ++same;
          // Once n's position is known and a second sibling of that name is found, further
          // siblings cannot change the step.
          if (index >= 0 && same >= 2) break;
        }
      }
      CKeloString step = same < 2 ? FormatCString(u"/%s", n.name().GetString())
                                  : FormatCString(u"/%s[%d]", n.name().GetString(), int(index));
      path.Insert(0, step);
      // Stops below the document node, which adds no step; a detached node ends after its own.
      if (!parent || parent.type() == dom::node_document) break;
      n = parent;
    }
    path.Insert(0, u"/");
    return path;
  } catch (const dom_error& e) {
    KeloSysLog(syslog_error, u"getXPathFromNode: %s\n", e.text().GetString());
    return CKeloString();
  }
}

}  // namespace Kelo::xml
