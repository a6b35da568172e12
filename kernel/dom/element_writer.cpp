/*
 * Writes XML straight to a sink as elements are started, filled and ended, without building a
 * tree. Bytes gather in one buffer: room() makes space, the writing code advances m_used, and
 * flush() hands the content over. A start tag stays open, with its attributes held back, until the
 * first child or the element's end decides how it closes. The stack m_open gives the indent level
 * and the name for the end tag. Attributes must come before content, and finish() comes last to
 * deliver the remaining bytes and report success.
 */
#include "kernel/dom/element_writer.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cstring>

#include "kernel/dom/dom.h"
#include "kernel/foundation/kelo_utf.h"

namespace Kelo::dom {

namespace {

constexpr size_t k_buffer_size = size_t(1) << 18;
// Text is escaped in pieces of this many units, so that a long text needs
// no room of many times its size.
constexpr size_t k_text_piece = 4096;
// The serialiser's indenting: two spaces a level, at most 30 levels.
constexpr size_t k_indent_step = 2;
constexpr size_t k_max_indent_levels = 30;
// Names made on the fly each have their own address; the cache of
// addresses starts again when it grows this large.
constexpr size_t k_max_name_hits = 4096;
// Must hold at least k_indent_step * k_max_indent_levels = 60 characters, because indent() takes a
// view of that length unchecked.
constexpr char k_spaces[] = "                                                            ";

// The characters up to the first NUL, as the tree keeps them.
std::u16string_view until_nul(std::u16string_view s) {
  const size_t nul = s.find(u'\0');
  return nul == std::u16string_view::npos ? s : s.substr(0, nul);
}

std::string_view until_nul(std::string_view s) {
  const size_t nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
}

char* put_literal(char* p, const char* literal, size_t length) {
  std::memcpy(p, literal, length);
  return p + length;
}

// Content escaping: the markup characters and CR; a character XML 1.0
// forbids as a space; everything else as UTF-8.
char* escape_text(char* p, const char16_t* s, size_t n, forbidden_chars& seen) {
  for (size_t i = 0; i < n;) {
    const char16_t c = s[i];
    if (c < 0x80) {
      ++i;
      switch (c) {
        case u'<': p = put_literal(p, "&lt;", 4); break;
        case u'>': p = put_literal(p, "&gt;", 4); break;
        case u'&': p = put_literal(p, "&amp;", 5); break;
        // An XML parser would read a bare CR back as a line feed, so it goes out as a reference.
        case u'\r': p = put_literal(p, "&#13;", 5); break;
        default:
          if (c < 0x20 && c != u'\t' && c != u'\n') {
            seen.add(c);
            *p++ = ' ';
          } else {
            *p++ = char(c);
          }
      }
      continue;
    }
    char32_t cp;
    i += utf::decode_utf16(s + i, n - i, cp);
    if (!xml10_allows(cp)) {
      seen.add(cp);
      *p++ = ' ';
      continue;
    }
    p += utf::encode_utf8(cp, p);
  }
  return p;
}

// The same for UTF-8 text already cleaned of forbidden characters.
char* escape_text(char* p, const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    switch (s[i]) {
      case '<': p = put_literal(p, "&lt;", 4); break;
      case '>': p = put_literal(p, "&gt;", 4); break;
      case '&': p = put_literal(p, "&amp;", 5); break;
      case '\r': p = put_literal(p, "&#13;", 5); break;
      default: *p++ = s[i];
    }
  }
  return p;
}

// Attribute escaping: quotes, markup and white space other than the space
// as references; a character XML 1.0 forbids as a space; everything else as
// UTF-8.
void escape_attribute(std::string& out, std::u16string_view value, forbidden_chars& seen) {
  out.reserve(value.size() + 8);
  for (size_t i = 0; i < value.size();) {
    const char16_t c = value[i];
    if (c < 0x80) {
      ++i;
      switch (c) {
        // Bare line feeds and tabs in an attribute would be normalised to spaces on reading.
        case u'\n': out += "&#10;"; break;
        case u'\r': out += "&#13;"; break;
        case u'\t': out += "&#9;"; break;
        case u'"': out += "&quot;"; break;
        case u'<': out += "&lt;"; break;
        case u'>': out += "&gt;"; break;
        case u'&': out += "&amp;"; break;
        default:
          if (c < 0x20) {
            seen.add(c);
            out += ' ';
          } else {
            out += char(c);
          }
      }
      continue;
    }
    char32_t cp;
    i += utf::decode_utf16(value.data() + i, value.size() - i, cp);
    if (!xml10_allows(cp)) {
      seen.add(cp);
      out += ' ';
      continue;
    }
    char bytes[4];
    out.append(bytes, utf::encode_utf8(cp, bytes));
  }
}

}  // namespace

element_writer::~element_writer() = default;

indented_writer::indented_writer(sink out)
    : m_sink(std::move(out)), m_data(new char[k_buffer_size]), m_capacity(k_buffer_size) {}

indented_writer::~indented_writer() = default;

const std::string& indented_writer::utf8_name(std::u16string_view name) {
  // The address alone proves nothing, as a buffer may be reused for another name, so the stored
  // text is compared too.
  auto hit = m_name_hits.find(name.data());
  if (hit != m_name_hits.end() && hit->second.wide == name) return *hit->second.utf8;
  const std::u16string_view kept = until_nul(name);
  auto known = m_names.find(std::u16string(kept));
  if (known == m_names.end()) {
    std::string utf8 = to_utf8(kept);
    if (utf8.empty() || xmlValidateName(reinterpret_cast<const xmlChar*>(utf8.c_str()), 0) != 0)
      throw dom_error(code::fail, "invalid name: " + utf8);
    // Equal names share one entry, so attribute() can compare them by pointer; entries must keep
    // their addresses while m_open, m_attributes and m_name_hits point to them.
    known = m_names.emplace(std::u16string(kept), std::move(utf8)).first;
  }
  if (m_name_hits.size() >= k_max_name_hits) m_name_hits.clear();
  m_name_hits[name.data()] = name_hit{std::u16string(name), &known->second};
  return known->second;
}

// Leaves m_used alone; the caller adds what it wrote. The pointer holds only until the next call,
// which may flush or replace the buffer. Flushing first means a larger buffer needs no old content
// copied.
char* indented_writer::room(size_t n) {
  if (m_used + n > m_capacity) {
    flush();
    if (n > m_capacity) {
      m_data.reset(new char[n]);
      m_capacity = n;
    }
  }
  return m_data.get() + m_used;
}

void indented_writer::put(std::string_view bytes) {
  std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
  m_used += bytes.size();
}

// Once the sink returns false, m_failed stays set and later bytes are dropped without calling it
// again.
void indented_writer::flush() {
  if (m_used && !m_failed && !m_sink(std::string_view(m_data.get(), m_used))) m_failed = true;
  m_used = 0;
}

void indented_writer::indent(size_t level) {
  put(std::string_view(k_spaces, k_indent_step * std::min(level, k_max_indent_levels)));
}

void indented_writer::write_attributes() {
  for (const auto& [name, value] : m_attributes) {
    // The 4 covers the space, the equals sign and two quotes: id with value 7 takes 2 + 1 + 4 = 7
    // bytes.
    char* p = room(name->size() + value.size() + 4);
    *p++ = ' ';
    p = put_literal(p, name->data(), name->size());
    p = put_literal(p, "=\"", 2);
    p = put_literal(p, value.data(), value.size());
    *p++ = '"';
    m_used = size_t(p - m_data.get());
  }
  m_attributes.clear();
  m_tag_open = false;
}

void indented_writer::close_start_tag(bool text_follows) {
  write_attributes();
  // An element holding text is written on one line, with all it holds.
  if (text_follows && m_format) {
    m_format = false;
    m_open.back().turned_format_off = true;
  }
  put(m_format ? ">\n" : ">");
}

// The first child closes the parent's start tag. Text after child elements is refused while
// formatting is on, because the line breaks and indents already written would mix with it; inside
// an element that began with text, both may alternate.
void indented_writer::begin_child(bool is_text) {
  open_element& parent = m_open.back();
  if (!parent.has_children) {
    close_start_tag(is_text);
    parent.has_children = true;
  } else if (is_text && m_format) {
    throw dom_error(code::fail, "text after child elements");
  }
}

void indented_writer::start_element(std::u16string_view name) {
  // Resolved first, so an invalid name throws before the parent's tag is closed or anything is
  // written.
  const std::string& utf8 = utf8_name(name);
  if (!m_open.empty()) {
    begin_child(false);
    if (m_format) indent(m_open.size());
  }
  char* p = room(utf8.size() + 1);
  *p++ = '<';
  p = put_literal(p, utf8.data(), utf8.size());
  m_used = size_t(p - m_data.get());
  m_open.push_back(open_element{&utf8});
  m_tag_open = true;
}

void indented_writer::attribute(std::u16string_view name, std::u16string_view value) {
  if (!m_tag_open) throw dom_error(code::fail, "an attribute after the element's content");
  const std::string* utf8 = &utf8_name(name);
  std::string escaped;
  escape_attribute(escaped, until_nul(value), m_forbidden);
  // A repeated name keeps its first position and takes the latest value.
  for (auto& [known, held] : m_attributes)
    if (known == utf8) {
      held = std::move(escaped);
      return;
    }
  m_attributes.emplace_back(utf8, std::move(escaped));
}

void indented_writer::text(std::u16string_view text) {
  if (m_open.empty()) throw dom_error(code::fail, "text outside an element");
  // Even an empty text counts as content, so the element gets a separate end tag.
  begin_child(true);
  text = until_nul(text);
  while (!text.empty()) {
    size_t n = std::min(text.size(), k_text_piece);
    // A surrogate pair stays in one piece.
    if (n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) ++n;
    // Five bytes a unit is the worst case, reached by an ampersand or CR; a unit beyond ASCII
    // needs at most three. A piece of 4096 units asks for 20480 bytes, well within the initial
    // buffer.
    char* p = escape_text(room(n * 5), text.data(), n, m_forbidden);
    m_used = size_t(p - m_data.get());
    text.remove_prefix(n);
  }
}

void indented_writer::text_utf8(std::string_view text) {
  if (m_open.empty()) throw dom_error(code::fail, "text outside an element");
  begin_child(true);
  text = until_nul(text);
  std::string cleaned;
  if (may_hold_forbidden_xml_chars(text)) {
    cleaned = text;
    replace_forbidden_xml_chars(cleaned, m_forbidden);
    text = cleaned;
  }
  while (!text.empty()) {
    // A piece may end inside a multi-byte sequence: such bytes are copied unchanged, so the halves
    // join up in the output.
    const size_t n = std::min(text.size(), k_text_piece);
    char* p = escape_text(room(n * 5), text.data(), n);
    m_used = size_t(p - m_data.get());
    text.remove_prefix(n);
  }
}

void indented_writer::end_element() {
  if (m_open.empty()) throw dom_error(code::fail, "no element to end");
  const open_element element = m_open.back();
  if (!element.has_children) {
    write_attributes();
    put("/>");
  } else {
    // The element is still on the stack, so size minus one is the level its start tag had.
    if (m_format) indent(m_open.size() - 1);
    char* p = room(element.name->size() + 3);
    p = put_literal(p, "</", 2);
    p = put_literal(p, element.name->data(), element.name->size());
    *p++ = '>';
    m_used = size_t(p - m_data.get());
  }
  m_open.pop_back();
  // Restored after the end tag, so no indent enters the text, but before the line break, which the
  // parent's layout needs. The outermost element gets no line break after it.
  if (element.turned_format_off) m_format = true;
  if (!m_open.empty() && m_format) put("\n");
}

// The last flush may be the one that fails, so m_failed is read after it. Elements left open also
// give false.
bool indented_writer::finish() {
  flush();
  log_forbidden_xml_chars(m_forbidden);
  m_forbidden = forbidden_chars{};
  return m_open.empty() && !m_failed;
}

}  // namespace Kelo::dom
