/*
 * Converts between dialog_template and the bytes of a dialog resource. serialize_template appends
 * the fields through a template_writer, and parse_template takes them back through a
 * template_reader in the same order, so a change of layout has to be made in both. The reader
 * keeps its position within the size, and a failed read travels up as false until parse_template
 * turns it into a reason. The caller's template is replaced only after the whole parse succeeds.
 */
#include "platform/ui/dialog_template.h"

#include "platform/ui/win_types.h"

namespace kwin {

bool template_reader::u8(std::uint8_t& v) {
  // The position never passes the size, so this subtraction cannot wrap, while adding a large
  // count to the position, as in skip, could overflow.
  if (m_size - m_pos < 1) return false;
  v = m_data[m_pos++];
  return true;
}

bool template_reader::u16(std::uint16_t& v) {
  if (m_size - m_pos < 2) return false;
  v = static_cast<std::uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
  m_pos += 2;
  return true;
}

bool template_reader::u32(std::uint32_t& v) {
  if (m_size - m_pos < 4) return false;
  v = std::uint32_t(m_data[m_pos]) | (std::uint32_t(m_data[m_pos + 1]) << 8) |
      (std::uint32_t(m_data[m_pos + 2]) << 16) | (std::uint32_t(m_data[m_pos + 3]) << 24);
  m_pos += 4;
  return true;
}

bool template_reader::skip(std::size_t n) {
  if (m_size - m_pos < n) return false;
  m_pos += n;
  return true;
}

bool template_reader::align4() {
  // Rounds up by adding 3 and clearing the low two bits: 18 becomes 20, and 20 stays 20.
  const std::size_t next = (m_pos + 3) & ~std::size_t(3);
  // Padding at the very end may be missing; the next read then fails.
  m_pos = next <= m_size ? next : m_size;
  return true;
}

bool template_reader::text(std::u16string& s) {
  const std::size_t start = m_pos;
  s.clear();
  std::uint16_t c = 0;
  for (;;) {
    if (!u16(c)) {
      // The units already read have moved the cursor, so it goes back to keep the rule that a
      // failed read consumes nothing.
      m_pos = start;
      return false;
    }
    if (c == 0) return true;
    s.push_back(static_cast<char16_t>(c));
  }
}

bool template_reader::field(sz_or_ord& f) {
  const std::size_t start = m_pos;
  std::uint16_t first = 0;
  if (!u16(first)) return false;
  // 0xFFFF announces an ordinal in the next word. Any other value is already the first unit of a
  // text, or its terminator when it is 0, so the cursor goes back before the text is read.
  if (first == 0xFFFF) {
    std::uint16_t ord = 0;
    if (!u16(ord)) {
      m_pos = start;
      return false;
    }
    f = sz_or_ord::of(ord);
    return true;
  }
  m_pos = start;
  std::u16string s;
  if (!text(s)) return false;
  f = sz_or_ord::of(std::move(s));
  return true;
}

bool template_reader::field_span(std::size_t& begin, std::size_t& length) {
  begin = m_pos;
  sz_or_ord ignored;
  if (!field(ignored)) return false;
  length = m_pos - begin;
  return true;
}

void template_writer::u16(std::uint16_t v) {
  m_out.push_back(static_cast<std::uint8_t>(v));
  m_out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void template_writer::u32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) m_out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void template_writer::text(const std::u16string& s) {
  for (char16_t c : s) u16(static_cast<std::uint16_t>(c));
  u16(0);
}

void template_writer::field(const sz_or_ord& f) {
  if (f.is_ordinal) {
    u16(0xFFFF);
    u16(f.ordinal);
  } else {
    text(f.text);
  }
}

void template_writer::pad4() {
  while (m_out.size() % 4) m_out.push_back(0);
}

void template_writer::pad2() {
  if (m_out.size() % 2) m_out.push_back(0);
}

// Overwrites a word written earlier without growing the output; pos and pos + 1 must already lie
// inside it.
void template_writer::put_u16_at(std::size_t pos, std::uint16_t v) {
  m_out[pos] = static_cast<std::uint8_t>(v);
  m_out[pos + 1] = static_cast<std::uint8_t>(v >> 8);
}

std::vector<std::uint8_t> serialize_template(const dialog_template& t) {
  std::vector<std::uint8_t> out;
  template_writer w(out);
  const auto count = static_cast<std::uint16_t>(t.items.size());
  if (t.extended) {
    w.u16(1);
    // parse_template recognises the extended form by this second word; in the classic form the
    // same two bytes are the upper half of the style.
    w.u16(0xFFFF);
    w.u32(t.help_id);
    w.u32(t.ex_style);
    w.u32(t.style);
  } else {
    w.u32(t.style);
    w.u32(t.ex_style);
  }
  w.u16(count);
  w.u16(static_cast<std::uint16_t>(t.x));
  w.u16(static_cast<std::uint16_t>(t.y));
  w.u16(static_cast<std::uint16_t>(t.cx));
  w.u16(static_cast<std::uint16_t>(t.cy));
  w.field(t.menu);
  w.field(t.window_class);
  w.text(t.title);
  if (t.style & DS_SETFONT) {
    const dialog_font f = t.font.value_or(dialog_font{});
    w.u16(f.point_size);
    if (t.extended) {
      w.u16(f.weight);
      w.u8(f.italic);
      w.u8(f.charset);
    }
    w.text(f.face);
  }
  for (const dialog_item& item : t.items) {
    // The texts before an item vary in length, so each item is aligned here, counted from the
    // start of the output.
    w.pad4();
    if (t.extended) {
      w.u32(item.help_id);
      w.u32(item.ex_style);
      w.u32(item.style);
    } else {
      w.u32(item.style);
      w.u32(item.ex_style);
    }
    w.u16(static_cast<std::uint16_t>(item.x));
    w.u16(static_cast<std::uint16_t>(item.y));
    w.u16(static_cast<std::uint16_t>(item.cx));
    w.u16(static_cast<std::uint16_t>(item.cy));
    if (t.extended)
      w.u32(item.id);
    else
      w.u16(static_cast<std::uint16_t>(item.id));
    w.field(item.window_class);
    w.field(item.title);
    if (t.extended) {
      w.u16(static_cast<std::uint16_t>(item.creation_data.size()));
    } else {
      // The classic size word counts itself; no data is a word of 0.
      w.u16(item.creation_data.empty() ? 0 : static_cast<std::uint16_t>(item.creation_data.size() + 2));
    }
    w.bytes(item.creation_data.data(), item.creation_data.size());
    w.pad2();
  }
  w.pad4();
  return out;
}

namespace {

bool fail(std::string* reason, const char* text) {
  if (reason) *reason = text;
  return false;
}

}  // namespace

bool parse_template(const std::uint8_t* data, std::size_t size, dialog_template& out, std::string* reason) {
  // 18 bytes are the fixed part of a classic header: two 4-byte styles, the item count and four
  // coordinates. With them present, the reads of w0 and w1 cannot fail and go unchecked.
  if (size < 18) return fail(reason, "shorter than a template header");
  template_reader r(data, size);
  dialog_template t;
  std::uint16_t w0 = 0, w1 = 0;
  r.u16(w0);
  r.u16(w1);
  // 26 is the fixed part of the extended header, 8 bytes more for the two leading words and the
  // help id.
  t.extended = size >= 26 && w1 == 0xFFFF;
  std::uint16_t count = 0, x = 0, y = 0, cx = 0, cy = 0;
  if (t.extended) {
    if (!r.u32(t.help_id) || !r.u32(t.ex_style) || !r.u32(t.style)) return fail(reason, "truncated header");
  } else {
    // The two words just read belong to the style here, so reading restarts at offset 0.
    r = template_reader(data, size);
    if (!r.u32(t.style) || !r.u32(t.ex_style)) return fail(reason, "truncated header");
  }
  if (!r.u16(count) || !r.u16(x) || !r.u16(y) || !r.u16(cx) || !r.u16(cy)) return fail(reason, "truncated header");
  // Coordinates are read as unsigned words and reinterpreted as signed, so 0xFFFF becomes -1.
  t.x = static_cast<std::int16_t>(x);
  t.y = static_cast<std::int16_t>(y);
  t.cx = static_cast<std::int16_t>(cx);
  t.cy = static_cast<std::int16_t>(cy);
  if (!r.field(t.menu) || !r.field(t.window_class) || !r.text(t.title)) return fail(reason, "truncated title fields");
  if (t.style & DS_SETFONT) {
    dialog_font f;
    if (!r.u16(f.point_size)) return fail(reason, "truncated font");
    if (t.extended && (!r.u16(f.weight) || !r.u8(f.italic) || !r.u8(f.charset)))
      return fail(reason, "truncated font");
    if (!r.text(f.face)) return fail(reason, "truncated font face");
    t.font = f;
  }
  for (unsigned i = 0; i < count; ++i) {
    r.align4();
    dialog_item item;
    std::uint16_t ix = 0, iy = 0, icx = 0, icy = 0;
    bool ok = t.extended ? r.u32(item.help_id) && r.u32(item.ex_style) && r.u32(item.style)
                         : r.u32(item.style) && r.u32(item.ex_style);
    ok = ok && r.u16(ix) && r.u16(iy) && r.u16(icx) && r.u16(icy);
    if (t.extended) {
      ok = ok && r.u32(item.id);
    } else {
      std::uint16_t id16 = 0;
      ok = ok && r.u16(id16);
      item.id = id16;
    }
    if (!ok) return fail(reason, "truncated item header");
    item.x = static_cast<std::int16_t>(ix);
    item.y = static_cast<std::int16_t>(iy);
    item.cx = static_cast<std::int16_t>(icx);
    item.cy = static_cast<std::int16_t>(icy);
    if (!r.field(item.window_class) || !r.field(item.title)) return fail(reason, "truncated item class or title");
    std::uint16_t extra = 0;
    if (!r.u16(extra)) return fail(reason, "truncated creation data");
    std::size_t n = extra;
    // The classic word includes its own 2 bytes: 8 means 6 bytes of data, while 0 and 1 both mean
    // none.
    if (!t.extended) n = extra < 2 ? 0 : extra - 2u;
    // Checked before assign, which copies straight from the buffer without the reader's own bounds
    // check.
    if (r.size() - r.offset() < n) return fail(reason, "creation data past the end");
    item.creation_data.assign(r.at(r.offset()), r.at(r.offset()) + n);
    r.skip(n);
    // The result is ignored because the pad byte may be absent after the last item.
    if (r.offset() % 2) r.skip(1);
    t.items.push_back(std::move(item));
  }
  out = std::move(t);
  return true;
}

}  // namespace kwin
