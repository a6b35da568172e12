/*
 * Reads layer styles and symbol images from XML or text bytes, takes edits and writes the result
 * back as XML. The entry table is indexed by entry number, so slot 0 stays unused and a loaded
 * table has 10001 slots. Layers made by shared_copy point at one table, and for that reason
 * changes go through writable_entries, which splits the table first. An edit marks the layer
 * modified; save writes only then, to the place where load looks first the next time. Entries
 * without the layer_defined flag are left out of the written document.
 */
#include "kernel/data/layer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "kernel/dom/dom.h"
#include "kernel/foundation/syslog.h"
#include "kernel/foundation/text_codepage.h"
#include "kernel/foundation/text_file.h"
#include "kernel/xml/configuration.h"
#include "kernel/xml/xml_node_access.h"
#include "kernel/foundation/text_utils.h"

namespace Kelo {

namespace {

// Two units less than layer_entry::name holds, so a cut name still ends in a zero.
constexpr size_t name_length = 72;
constexpr int symbol_min = 8, symbol_max = 48;

// The path with its suffix replaced by ext, or ext appended when it has none;
// a path whose suffix already is ext stays the same.
std::u16string with_suffix(std::u16string_view path, std::u16string_view ext) {
  const size_t sep = path.find_last_of(u"/\\");
  const size_t dot = path.rfind(u'.');
  std::u16string out(path);
  // A dot before the last separator belongs to a folder: "a.b/roads" becomes "a.b/roads.xml",
  // while "roads.lay" becomes "roads.xml".
  if (dot == std::u16string_view::npos || (sep != std::u16string_view::npos && dot < sep))
    return out + u"." + std::u16string(ext);
  if (same_nocase(path.substr(dot + 1), ext)) return out;
  return out.substr(0, dot + 1) + std::u16string(ext);
}

// The symbol-set form: the three characters after the last dot become ext,
// unless there is no dot, the dot comes first, or the suffix is ext already.
std::u16string symbol_candidate(std::u16string_view path, std::u16string_view ext) {
  const size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos || dot == 0 || same_nocase(path.substr(dot + 1), ext))
    return std::u16string(path);
  std::u16string out(path.substr(0, dot + 1));
  out += ext;
  // Text beyond the three replaced characters stays: "set.symb" with xml gives "set.xmlb".
  if (dot + 4 < path.size()) out += path.substr(dot + 4);
  return out;
}

std::u16string after_last_separator(std::u16string_view path) {
  const size_t sep = path.find_last_of(u"/\\");
  return std::u16string(sep == std::u16string_view::npos ? path : path.substr(sep + 1));
}

// Reads a file relative to a source: the folder makes the source, the file
// name is read. The source is kept in `made` when one was made.
bool read_relative(const data_source_ptr& base, const std::u16string& path, data_source_ptr& made, xbuffer& bytes) {
  pathname name;
  // A null base takes the overload that resolves the path by itself. `made` is set even when the
  // read then fails, so callers adopt it only after a true result.
  made = base ? data_source_factory::create(base, pathname(path.c_str()), name, nullptr)
              : data_source_factory::create(pathname(path.c_str()), name, nullptr);
  return made && made->read(name.c_str(), bytes, data_source_interface::read_use_cache, nullptr);
}

color_4<unsigned char> colour_of(uint32_t v) {
  // The lowest byte comes first: 0x80FF0010 gives 0x10, 0x00, 0xFF, 0x80.
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// Lines of bytes split at LF, each handed over NUL-terminated.
template <class F>
void for_each_line(const xbuffer& bytes, F&& visit) {
  const char* p = reinterpret_cast<const char*>(bytes.cdata());
  const char* end = p + bytes.size();
  // One string serves all lines, so a visitor must not keep the pointer it is given. A CR before
  // the LF stays in the line, a last line without LF is still visited, and empty input visits
  // nothing.
  std::string line;
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    const char* stop = nl ? nl : end;
    line.assign(p, stop);
    visit(line.c_str());
    p = nl ? nl + 1 : end;
  }
}

template <class F>
void for_each_child_element(const dom::node& parent, const char16_t* name, F&& visit) {
  for (dom::node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == dom::node_element && c.name() == name) visit(c);
}

dom::node first_child_element(const dom::node& parent, const char16_t* name) {
  for (dom::node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == dom::node_element && c.name() == name) return c;
  return dom::node();
}

}  // namespace

// ---- entries ----

void layer_entry::set_name(const char16_t* text) {
  // Clearing the whole array supplies the terminator and leaves no tail of a longer earlier name.
  // A null text therefore means an empty name.
  std::memset(name, 0, sizeof name);
  if (!text) return;
  for (size_t i = 0; i < name_length && text[i]; ++i) name[i] = text[i];
}

// The entry number and the layer_defined bit do not count; the mask 0xF keeps just the four
// display flags. set_layer_data uses this to tell a real edit from a repeated one.
bool layer_entry::same_style(const layer_entry& o) const {
  auto same_colour = [](const color_4<unsigned char>& a, const color_4<unsigned char>& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
  };
  return line_style.code1 == o.line_style.code1 && line_style.code2 == o.line_style.code2 &&
         same_colour(line_style.color, o.line_style.color) && fill_style.code1 == o.fill_style.code1 &&
         fill_style.code2 == o.fill_style.code2 && same_colour(fill_style.color, o.fill_style.color) &&
         fontType == o.fontType && scaleMin == o.scaleMin && scaleMax == o.scaleMax &&
         (flags & 0xF) == (o.flags & 0xF) && std::u16string_view(name) == std::u16string_view(o.name);
}

ilayer_event::~ilayer_event() = default;

// ---- layer ----

layer_impl::~layer_impl() = default;

// Copy on write: after shared_copy the table has two owners, so the first change by either one
// copies it and leaves the other's entries alone. Fetch the reference anew for each change,
// because one kept across a later shared_copy would write into the shared table.
std::vector<layer_entry>& layer_impl::writable_entries() {
  if (!m_entries)
    m_entries = std::make_shared<std::vector<layer_entry>>();
  else if (m_entries.use_count() > 1)
    m_entries = std::make_shared<std::vector<layer_entry>>(*m_entries);
  return *m_entries;
}

// The listener and the modified mark stay behind, so the copy starts as unedited even when it
// shares an edited table.
intrusive_ptr<layer_impl> layer_impl::shared_copy(const char16_t* layer_name) const {
  intrusive_ptr<layer_impl> copy(new layer_impl);
  copy->m_source = m_source;
  copy->m_file_name = m_file_name;
  copy->m_name = layer_name ? layer_name : u"";
  copy->m_entries = m_entries;
  copy->m_symbols = m_symbols;
  return copy;
}

void layer_impl::resize(size_t n) {
  std::vector<layer_entry>& entries = writable_entries();
  const size_t old = entries.size();
  entries.resize(n);
  // Only added slots get the defaults. Slots already present keep their content, so a reader run
  // on a full-size table replaces just the numbers its input lists.
  for (size_t i = old; i < n; ++i) {
    layer_entry& e = entries[i];
    e.no = uint32_t(i);
    e.line_style = {0, 1, {0, 0, 0, 0}};
    e.fill_style = {0, 0, {0, 0, 0, 0}};
    e.fontType = 2;
    e.flags = layer_visible;
  }
}

bool layer_impl::attach(ilayer_event* listener) {
  // There is one listener at a time: a second one is refused until detach, while attaching the
  // same one again succeeds. The pointer is not owned, so a listener has to be detached before it
  // is destroyed.
  if (m_listener && m_listener != listener) return false;
  m_listener = listener;
  return true;
}

ilayer_event* layer_impl::detach() {
  ilayer_event* was = m_listener;
  m_listener = nullptr;
  return was;
}

bool layer_impl::load(const data_source_ptr& base, const pathname& layer_path, const char16_t* layer_name,
                      const pathname& user_folder) {
  const std::u16string xml_path = with_suffix(layer_path.c_str(), u"xml");
  const std::u16string text_path = with_suffix(layer_path.c_str(), u"txt");
  m_name = layer_name ? layer_name : u"";
  // Taken from the XML path even when the text form ends up being read, because save writes XML:
  // "roads.txt" is saved as "roads.xml".
  m_file_name = after_last_separator(xml_path).c_str();

  xbuffer bytes;
  const pathname user_copy = pathname(user_folder.c_str()) + u"layers/" + m_file_name.GetString();
  // An empty, unreadable or unparsable user copy is no failure; the search goes on with the base
  // source. A layer taken from the user's copy has a null data source.
  if (!user_folder.empty() && user_copy.exists() && bytes.load(user_copy) && load_layer_xml_format(bytes)) {
    m_source = data_source_ptr();
    return true;
  }
  data_source_ptr made;
  bytes.clear();
  if (read_relative(base, xml_path, made, bytes)) {
    m_source = made;
    if (load_layer_xml_format(bytes)) return true;
  }
  // Each attempt starts with an empty buffer, so nothing of the form that failed reaches the next
  // reader.
  bytes.clear();
  if (!read_relative(base, text_path, made, bytes)) return false;
  m_source = made;
  return load_layer_text_format(bytes);
}

bool layer_impl::load_layer_xml_format(const xbuffer& bytes) {
  // The table is made before parsing, so a document without a layers section still succeeds and
  // yields 10000 default entries.
  resize(layer_max_entry + 1);
  try {
    xml::CConfiguration config;
    if (!config.loadDocument(bytes, nullptr, u"configuration")) return false;
    const dom::node layers = first_child_element(config.document().root_element(), u"layers");
    if (!layers) return true;
    for_each_child_element(layers, u"layer", [&](const dom::node& element) {
      CXmlAttributeReader r(element.attributes());
      layer_entry e;
      unsigned no = 0;
      const bool has_no = r.getUInt(u"no", no);
      r.getLineStyle(u"lineStyle", e.line_style);
      r.getFillStyle(u"fillStyle", e.fill_style);
      r.getInt(u"fontType", e.fontType);
      r.getInt(u"scaleMin", e.scaleMin);
      r.getInt(u"scaleMax", e.scaleMax);
      bool visible = false, building = false, editable = false, textback = false;
      r.getBool(u"visible", visible);
      r.getBool(u"building", building);
      r.getBool(u"editable", editable);
      r.getBool(u"textback", textback);
      e.flags = (visible ? uint32_t(layer_visible) : 0u) | (building ? uint32_t(layer_building) : 0u) |
                (editable ? uint32_t(layer_editable) : 0u) | (textback ? uint32_t(layer_textback) : 0u) |
                uint32_t(layer_defined);
      e.set_name(element.text().GetString());
      // A layer without a usable number is skipped alone and the rest still load. When a number
      // occurs twice, the later element wins.
      if (!has_no || no < 1 || no > layer_max_entry) return;
      e.no = no;
      writable_entries()[no] = e;
    });
  } catch (const dom::dom_error& error) {
    // Entries stored before the error stay in the table; the false result lets load go on to the
    // text form.
    KeloSysLog(syslog_error, u"layer %s: %s\n", m_name.GetString(), error.text().GetString());
    return false;
  }
  return true;
}

bool layer_impl::load_layer_text_format(const xbuffer& bytes) {
  resize(layer_max_entry + 1);
  const int code_page = get_content_code_page();
  for_each_line(bytes, [&](const char* line) {
    unsigned no = 0, line_kind = 0, line_width = 1, fill_kind = 0, fill_pattern = 40, font = 0, scale_min = 0,
             scale_max = 0, flags = 0, line_colour = 0, fill_colour = 0;
    char name[146] = {};
    // %72s stops at white space and takes at most 72 bytes, so a name ends at its first blank. A
    // line without a name gives 11 fields and is accepted; blank lines and other text give fewer
    // and are skipped.
    const int fields = std::sscanf(line,
                                   "%u, %u , %u , %u , %u , %u , %u , %u , %u , %08x , %08x , %72s", &no,
                                   &line_kind, &line_width, &fill_kind, &fill_pattern, &font, &scale_min,
                                   &scale_max, &flags, &line_colour, &fill_colour, name);
    if (fields != 11 && fields != 12) return;
    if (fields == 11) name[0] = '\0';
    if (no < 1 || no > layer_max_entry) return;
    // Values out of range are replaced instead of dropping the line: width 9 becomes 1 and font 12
    // becomes 2. A fill pattern of 42 or more resets the fill kind as well. The limits match those
    // in set_layer_data.
    if (line_kind >= 6) line_kind = 0;
    if (line_width < 1 || line_width > 5) line_width = 1;
    if (fill_kind >= 3) fill_kind = 0;
    if (fill_pattern >= 42) fill_kind = fill_pattern = 0;
    if (font >= 10) font = 2;
    layer_entry e;
    e.no = no;
    e.line_style = {int32_t(line_kind), int32_t(line_width), colour_of(line_colour)};
    e.fill_style = {int32_t(fill_kind), int32_t(fill_pattern), colour_of(fill_colour)};
    e.fontType = int32_t(font);
    e.scaleMin = int32_t(scale_min);
    e.scaleMax = int32_t(scale_max);
    e.flags = flags | layer_defined;
    std::u16string text;
    // When the conversion fails, the entry is still kept, with an empty name.
    if (codepage_to_utf16(code_page, name, std::strlen(name), text)) e.set_name(text.c_str());
    writable_entries()[no] = e;
  });
  return true;
}

bool layer_impl::load_symbol(const data_source_ptr& base, const pathname& symbol_path) {
  const std::u16string xml_path = symbol_candidate(symbol_path.c_str(), u"xml");
  const std::u16string text_path = symbol_candidate(symbol_path.c_str(), u"txt");
  data_source_ptr made;
  xbuffer bytes;
  // A readable XML form counts as loaded even if single symbols in it could not be added; the text
  // form is tried only when the XML is missing or does not parse.
  if (read_relative(base, xml_path, made, bytes) && load_symbol_xml_format(made, bytes)) return true;
  bytes.clear();
  if (!read_relative(base, text_path, made, bytes)) return false;
  return load_symbol_text_format(made, bytes);
}

bool layer_impl::load_symbol_xml_format(const data_source_ptr& source, const xbuffer& bytes) {
  try {
    xml::CConfiguration config;
    if (!config.loadDocument(bytes, nullptr, u"configuration")) return false;
    const dom::node symbols = first_child_element(config.document().root_element(), u"symbols");
    if (!symbols) return true;
    for_each_child_element(symbols, u"symbol", [&](const dom::node& element) {
      CXmlAttributeReader r(element.attributes());
      int no, cx, cy;
      CKeloString file;
      // A symbol needs all four attributes; one that lacks any of them is passed over without
      // ending the load.
      if (!r.getInt(u"no", no) || !r.getInt(u"cx", cx) || !r.getInt(u"cy", cy) || !r.hasValue(u"file")) return;
      xml::textNodeValue value;
      r._Init(value, u"file");
      file = value.text();
      file.Trim();
      add_symbol(no, cx, cy, source, pathname(file.GetString()));
    });
  } catch (const dom::dom_error& error) {
    KeloSysLog(syslog_error, u"symbols of layer %s: %s\n", m_name.GetString(), error.text().GetString());
    return false;
  }
  return true;
}

bool layer_impl::load_symbol_text_format(const data_source_ptr& source, const xbuffer& bytes) {
  const int code_page = get_content_code_page();
  for_each_line(bytes, [&](const char* line) {
    int no, cx, cy;
    char path[260] = {};
    // The path ends at the first white space and is cut at 259 bytes, leaving room for the
    // terminator. Blanks may follow a comma but not precede it: "3, 16, 16, a.bmp" matches, "3
    // ,16,16,a.bmp" does not.
    if (std::sscanf(line, "%d,%d,%d,%259s", &no, &cx, &cy, path) != 4) return;
    std::u16string text;
    if (!codepage_to_utf16(code_page, path, std::strlen(path), text)) return;
    add_symbol(no, cx, cy, source, pathname(text.c_str()));
  });
  return true;
}

// Loads one image relative to the source of the symbol definition and stores it at the clamped
// size: 4 by 100 becomes 8 by 48. A number used again replaces the earlier image.
void layer_impl::add_symbol(int number, int cx, int cy, const data_source_ptr& source, const pathname& path) {
  cx = std::clamp(cx, symbol_min, symbol_max);
  cy = std::clamp(cy, symbol_min, symbol_max);
  data_source_ptr made;
  xbuffer bytes;
  // An unreadable file leaves the slot of this number as it was, unlike undecodable bytes below,
  // which empty it.
  if (!read_relative(source, path.c_str(), made, bytes)) {
    KeloSysLog(syslog_info, u"layer %s: symbol %d: cannot read %s\n", m_name.GetString(), number, path.c_str());
    return;
  }
  image_buffer& slot = m_symbols[number];
  image_buffer image;
  if (!image.load(bytes, 0)) {
    KeloSysLog(syslog_info, u"layer %s: symbol %d: %s is no image\n", m_name.GetString(), number, path.c_str());
    // The number stays present with an empty image, so get_symbol_data returns true for it.
    slot = image_buffer();
    return;
  }
  slot = image.resize_image(unsigned(cx), unsigned(cy));
}

bool layer_impl::get_symbol_data(int number, image_buffer& image) const {
  auto it = m_symbols.find(number);
  if (it == m_symbols.end()) return false;
  image = it->second;
  return true;
}

bool layer_impl::get_layer_data(std::vector<layer_entry>& entries) const {
  // Slot 0 is not handed out, so a table of one slot or none has nothing to give, and the caller's
  // vector stays unchanged.
  if (size() <= 1) return false;
  entries.resize(size() - 1);
  for (size_t i = 1; i < size(); ++i) {
    entries[i - 1] = (*m_entries)[i];
    // Element 0 is entry 1. The number is set from the slot, so the list can go back through
    // set_layer_data and land on the same entries.
    entries[i - 1].no = uint32_t(i);
  }
  return true;
}

// Entries that break a limit are skipped one by one, and the call still returns true; only an
// empty list fails.
bool layer_impl::set_layer_data(const std::vector<layer_entry>& entries) {
  if (entries.empty()) return false;
  for (const layer_entry& e : entries) {
    // The size test also covers a layer without a table: its size is 0, so each entry is skipped
    // before m_entries is read.
    if (e.no == 0 || e.no >= size() || e.no > layer_max_entry) continue;
    // The unsigned casts fold both ends into one test: -1 becomes 4294967295 and fails the upper
    // limit.
    if (uint32_t(e.line_style.code1) > 5 || uint32_t(e.line_style.code2) < 1 || uint32_t(e.line_style.code2) > 5)
      continue;
    if (uint32_t(e.fill_style.code1) > 2 || uint32_t(e.fill_style.code2) > 41) continue;
    if (uint32_t(e.fontType) > 9) continue;
    // Tested before writable_entries, so an unchanged entry neither splits a shared table nor
    // marks the layer modified.
    if (e.same_style((*m_entries)[e.no])) continue;
    layer_entry& kept = writable_entries()[e.no];
    kept = e;
    // Without this bit save would leave the edited entry out.
    kept.flags |= layer_defined;
    m_modified = true;
  }
  // The listener runs after the table has changed and gets the caller's whole list, including
  // skipped and unchanged entries, even when no entry was altered.
  if (m_listener) m_listener->layer_data_changed(entries);
  return true;
}

bool layer_impl::save(const pathname& user_folder) {
  // An unedited layer succeeds without touching the disk, so no user copy appears that would hide
  // the base definition.
  if (!m_modified) return true;
  const pathname folder = pathname(user_folder.c_str()) + u"layers";
  if (!folder.is_directory() && !folder.mkdirheir()) return false;
  // The edits count as saved only once they are on disk: a failed write
  // keeps them marked for the next save.
  if (!save_layer_xml_format(folder + u"/" + m_file_name.GetString())) return false;
  m_modified = false;
  return true;
}

bool layer_impl::save_layer_xml_format(const pathname& path) const {
  const std::u16string stem = [&] {
    std::u16string name = m_file_name.GetString();
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? name : name.substr(0, dot);
  }();
  try {
    xml::CConfiguration config;
    if (!config.createDocument(path, nullptr, u"configuration")) return false;
    const dom::document& doc = config.document();
    const dom::node layers = config.getSectionNode(u"layers", true);
    CXmlAttributeWriter header(doc, layers);
    header.putString(u"id", stem.c_str());
    header.putString(u"name", stem.c_str());
    for (size_t i = 1; i < size(); ++i) {
      const layer_entry& e = (*m_entries)[i];
      // Slots that hold only the defaults from resize are omitted; loading the document again
      // recreates them.
      if (!(e.flags & layer_defined)) continue;
      dom::node element = layers.append_child(doc.create_element(u"layer"));
      CXmlAttributeWriter w(doc, element);
      // The slot index is written, not e.no, so the number in the document always names the place
      // the entry came from.
      w.putUInt(u"no", unsigned(i));
      w.putLineStyle(u"lineStyle", e.line_style);
      w.putFillStyle(u"fillStyle", e.fill_style);
      w.putInt(u"fontType", e.fontType);
      w.putInt(u"scaleMin", e.scaleMin);
      w.putInt(u"scaleMax", e.scaleMax);
      w.putBool(u"visible", e.flags & layer_visible);
      w.putBool(u"building", e.flags & layer_building);
      w.putBool(u"editable", e.flags & layer_editable);
      w.putBool(u"textback", e.flags & layer_textback);
      if (e.name[0]) element.append_child(doc.create_text(e.name));
    }
    return config.saveDocument(path, nullptr);
  } catch (const dom::dom_error& error) {
    // The false result keeps m_modified set in save, so the edits are tried again next time.
    KeloSysLog(syslog_error, u"saving layer %s: %s\n", m_name.GetString(), error.text().GetString());
    return false;
  }
}

}  // namespace Kelo
