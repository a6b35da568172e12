/*
 * Turns float tables, point lists and typed strings into document nodes, raw texts or CSV fields,
 * and reads nodes and raw texts back. Saving a table passes each row through EncodeFloatRow and
 * collects the rows as lines; loading hands each row text to DecodeFloatRow, or reads plain
 * numbers when usable counts are missing. The loaders share small helpers that look at direct
 * children only. They find their element before clearing the value, so a missing element leaves
 * the old data in place.
 */
#include "ui/property/property_value_tables.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kernel/foundation/csv_file.h"
#include "kernel/foundation/kelo_format.h"
#include "kernel/foundation/parse.h"
#include "ui/base/keloview_resources.h"
#include "ui/property/property_value_scan.h"

namespace Kelo {

namespace {

// A formatted length of zero or less appends nothing; cast unchecked, a negative one would become
// a huge size.
void append_float(std::string& out, float v) {
  char buf[32];
  const int len = format_to(buf, sizeof(buf), "%.*g", 6, double(v));
  out.append(buf, std::size_t(len > 0 ? len : 0));
}

void append_count(std::string& out, long long c) {
  char buf[24];
  const int len = format_to(buf, sizeof(buf), "%lld", c);
  out.append(buf, std::size_t(len > 0 ? len : 0));
}

// Children are scanned in order up to the first node that is neither an
// element nor a comment (comments stay in loaded documents as nodes).
template <class F>
void for_each_element(const dom::node& parent, F f) {
  // The callback returns false to stop early. A text node between elements also ends the scan, so
  // elements behind it are not visited.
  for (dom::node c = parent.first_child(); c; c = c.next_sibling()) {
    const dom::node_type t = c.type();
    if (t == dom::node_comment) continue;
    if (t != dom::node_element) return;
    if (!f(c)) return;
  }
}

// The first child of that name wins, because the callback stops the scan once found is set.
// Without a match the returned node is null, which callers test.
dom::node find_child(const dom::node& parent, const char16_t* name) {
  dom::node found;
  for_each_element(parent, [&](const dom::node& c) {
    if (c.name() == name) found = c;
    return !found;
  });
  return found;
}

// A missing attribute gives an empty text, the same as an attribute that is present but empty.
CKeloString attribute_text(const dom::node& element, const char16_t* name) {
  CKeloString text;
  const dom::node a = element.attributes().get_named_item(name);
  if (a) a.value(text);
  return text;
}

// The numbers of a row text: floats as parse_number reads them, and the
// texts the encoder writes for values that are not finite, which a float
// number parse refuses. False for anything else or no number at all.
bool read_row_numbers(const char* text, std::vector<float>& numbers) {
  // Cleared here because the caller passes the same vector for row after row; the capacity is
  // kept, the old numbers are not.
  numbers.clear();
  std::string token;
  for (const char* p = skip_white(text); *p; p = skip_white(p)) {
    const char* end = skip_non_white(p);
    token.assign(p, end);
    float v;
    // The sign is put on with copysign because a NaN's sign cannot be set by comparing or
    // multiplying reliably; "-nan" and "nan" so stay distinct.
    if (token == "nan" || token == "-nan")
      v = std::copysign(std::numeric_limits<float>::quiet_NaN(), token[0] == '-' ? -1.0f : 1.0f);
    else if (token == "inf" || token == "-inf")
      v = std::copysign(std::numeric_limits<float>::infinity(), token[0] == '-' ? -1.0f : 1.0f);
    else if (!parse_number(token.c_str(), v))
      return false;
    numbers.push_back(v);
    p = end;
  }
  return !numbers.empty();
}

}  // namespace

// ---- run-length rows ----------------------------------------------------------

void EncodeFloatRow(const float* v, std::size_t n, std::string& out) {
  // Each pass handles v[s..n): it finds the next run of at least three equal values at [j, e),
  // writes what lies before it as a literal block and then the run. For 1 2 5 5 5 5 0 0 0 the
  // first pass gives j = 2 and e = 6 and writes "-2 1 2 4 5"; the second finds only the trailing
  // zeros and stops.
  const std::size_t start = out.size();
  std::size_t s = 0;
  for (;;) {
    // With no run left, j and e both stay n, so the remainder goes out as one literal block and
    // the j == e test ends the loop.
    std::size_t j = n, e = n;
    // Writing k + 2 < n rather than k < n - 2 keeps the unsigned arithmetic from wrapping for rows
    // shorter than three. NaN does not equal itself, so NaNs never form a run and are written as
    // literals.
    for (std::size_t k = s; k + 2 < n; ++k)
      if (v[k] == v[k + 1] && v[k + 1] == v[k + 2]) {
        j = k;
        e = k + 3;
        while (e < n && v[e] == v[j]) ++e;
        break;
      }
    if (j > s) {
      out.push_back(' ');
      append_count(out, -static_cast<long long>(j - s));
      for (std::size_t k = s; k < j; ++k) {
        out.push_back(' ');
        append_float(out, v[k]);
      }
    }
    if (j == e) break;
    // Only a run counts here: 1 0 0 ends in just two zeros and is written in full as "-3 1 0 0".
    if (e == n && v[j] == 0) break;  // a trailing run of zeros is implied
    out.push_back(' ');
    append_count(out, static_cast<long long>(e - j));
    out.push_back(' ');
    append_float(out, v[j]);
    s = e;
  }
  // Only the blank at start is removed, so lines already in out stay as they are. A row of three
  // or more zeros and nothing else appends no text.
  if (out.size() > start) out.erase(start, 1);  // the leading blank
}

// Walks the numbers as blocks, each led by its count, with column as the next free place. In a row
// of nine, "-2 1 2 4 5" copies 1 2 to columns 0 and 1, repeats 5 in columns 2 to 5 and leaves 6 to
// 8 as the caller set them. A blank text leaves the whole row so. A refusal may come after earlier
// blocks were already written.
bool DecodeFloatRow(const char* text, float* row, std::uint32_t columns, std::vector<float>& numbers) {
  if (!text || !*skip_white(text)) return true;
  if (!read_row_numbers(text, numbers)) return false;
  const std::size_t size = numbers.size();
  std::size_t column = 0;
  for (std::size_t i = 0; i < size;) {
    const double c = numbers[i++];
    // NaN is refused here too, since it differs from its own trunc; an infinite count passes this
    // test and fails the width check below, before the cast to an integer.
    if (c == 0 || c != std::trunc(c)) return false;
    const double count = std::fabs(c);
    if (count > double(columns - column)) return false;  // would write beyond the row
    const std::size_t k = std::size_t(count);
    if (c > 0) {
      if (i >= size) return false;  // a repeat without its value
      std::fill_n(row + column, k, numbers[i++]);
    } else {
      // Compared against what is left rather than as i + k > size, so a literal block cannot read
      // past the numbers.
      if (k > size - i) return false;
      std::copy_n(numbers.data() + i, k, row + column);
      i += k;
    }
    column += k;
  }
  return true;
}

// ---- float table --------------------------------------------------------------

void CKeloPropertyFloatArray2::Canonicalize() {
  for (float& v : m_value.values()) canonicalize_number(v);
}

bool CKeloPropertyFloatArray2::Save(const dom::document& doc, const dom::node& element, const dom::attribute_map&,
                                    const char16_t* name, std::uint32_t, std::int64_t) const {
  const dom::node table = element.append_child(doc.create_element(name));
  const dom::attribute_map attributes = table.attributes();
  CKeloString count;
  count.Format(u"%d", int(m_value.rows()));
  attributes.set_named_item(doc.create_attribute(u"nrows", count));
  count.Format(u"%d", int(m_value.columns()));
  attributes.set_named_item(doc.create_attribute(u"ncols", count));
  // All rows go into one string, and the newline is added even when EncodeFloatRow wrote nothing.
  // An all-zero row thus still has its own line, and later rows keep their position.
  std::string lines;
  for (std::uint32_t r = 0; r < m_value.rows(); ++r) {
    EncodeFloatRow(m_value.row(r), m_value.columns(), lines);
    lines.push_back('\n');
  }
  table.append_text_elements(u"row", lines);
  return true;
}

bool CKeloPropertyFloatArray2::Load(const dom::node& element, const dom::attribute_map&, const char16_t* name,
                                    std::uint32_t, std::int64_t) {
  const dom::node table = find_child(element, name);
  if (!table) return false;
  // From here on the old table is gone, whatever the outcome of the load.
  m_value.clear();
  int rows = 0, columns = 0;
  // Both counts must parse and be positive; otherwise the table is read in the older form instead
  // of being refused.
  const bool counted = parse_number(attribute_text(table, u"nrows").GetString(), rows) &&
                       parse_number(attribute_text(table, u"ncols").GetString(), columns) && rows > 0 &&
                       columns > 0;
  std::vector<float> numbers;
  bool ok = true;
  if (counted) {
    // The product is taken in 64 bits: two large 32-bit counts would wrap in 32 bits and slip
    // under the limit.
    if (std::uint64_t(rows) * std::uint64_t(columns) > kMaxValues) return false;
    m_value.resize(std::uint32_t(rows), std::uint32_t(columns));
    std::uint32_t k = 0;
    for_each_element(table, [&](const dom::node& row) {
      if (row.name() != u"row") return true;
      // The row index is tested first, so m_value.row(k) is not asked for a row beyond nrows. A
      // surplus row fails the load, while fewer rows than nrows are accepted.
      if (k >= std::uint32_t(rows) ||
          !DecodeFloatRow(row.text_utf8().c_str(), m_value.row(k), std::uint32_t(columns), numbers))
        ok = false;
      ++k;
      return ok;
    });
    return ok;
  }
  // The older form: the first row's numbers set the column count.
  bool first = true;
  for_each_element(table, [&](const dom::node& row) {
    if (row.name() != u"row") return true;
    const std::string text = row.text_utf8();
    if (first) {
      first = false;
      numbers.clear();
      // Without a number in the first row there is no column count to go by, so the load fails. A
      // table with no row elements at all loads as empty.
      if (parse_numbers(text.c_str(), numbers, std::numeric_limits<std::size_t>::max()) == 0 ||
          numbers.size() > kMaxValues) {
        ok = false;
        return false;
      }
      m_value.resize(1, std::uint32_t(numbers.size()));
      std::copy(numbers.begin(), numbers.end(), m_value.row(0));
      return true;
    }
    const std::uint32_t columns = m_value.columns();
    // Checked before the row is appended, again in 64 bits, so the table does not grow past
    // kMaxValues.
    if ((std::uint64_t(m_value.rows()) + 1) * columns > kMaxValues) {
      ok = false;
      return false;
    }
    float* out = m_value.append_row();
    const char* p = text.c_str();
    // read_float moves p along, and the loop ends at the first number it cannot read. The row then
    // keeps what append_row left in its other columns; numbers beyond the column count are
    // ignored.
    for (std::uint32_t c = 0; c < columns && property_scan::read_float(p, out[c]); ++c) {
    }
    return true;
  });
  return ok;
}

// ---- point lists --------------------------------------------------------------

const char16_t* CKeloPropertyPoints2f::GetTextRaw(std::uint32_t, std::int64_t, CKeloString& buffer) const {
  // The points (1, 2) and (3, 4.5) give "2 1 2 3 4.5", which SetTextRaw reads back.
  std::string text;
  append_count(text, static_cast<long long>(m_value.size()));
  for (const point_2<float>& p : m_value) {
    text.push_back(' ');
    append_float(text, p.x);
    text.push_back(' ');
    append_float(text, p.y);
  }
  buffer = from_utf8(text.c_str());
  return buffer.GetString();
}

const char16_t* CKeloPropertyPoints2f::GetDisplayText(std::uint32_t, std::int64_t, CKeloString& buffer,
                                                      const EllipsisInfo*) const {
  buffer = keloview_resources().getString(m_value.empty() ? keloview_text::pointListEmpty
                                                          : keloview_text::pointListSummary);
  return buffer.GetString();
}

// The list is cleared before the text is examined, so a refused text leaves it empty. read_int32
// moves text behind the count, and the point parser starts from there.
bool CKeloPropertyPoints2f::SetTextRaw(std::uint32_t, std::int64_t, const char16_t* text) {
  m_value.clear();
  std::int32_t count = 0;
  if (!property_scan::read_int32(text, count)) return false;
  if (count == 0) return true;
  // A count with its sign widened; never more points than the text can
  // hold (each takes at least four characters), so nothing is reserved
  // beyond it.
  std::size_t limit = static_cast<std::size_t>(static_cast<std::int64_t>(count));
  // For "2 1 2 3 4" the rest is " 1 2 3 4", 8 characters, giving a bound of 3, and the count of 2
  // holds. A count of -1 widens to a huge value, and then the text length alone sets the limit.
  const std::size_t length = std::char_traits<char16_t>::length(text);
  limit = std::min(limit, length / 4 + 1);
  parse_points(text, m_value, limit);
  return true;
}

void CKeloPropertyPoints2f::Canonicalize() {
  for (point_2<float>& p : m_value) {
    canonicalize_number(p.x);
    canonicalize_number(p.y);
  }
}

bool CKeloPropertyPoints2f::SaveCSV(csv_file_writer& writer, const char16_t* label, std::uint32_t, std::int64_t,
                                    bool lineEnd) const {
  if (!writer.put(label, false)) return false;
  if (m_value.empty()) {
    // An empty list still gets one empty field after its label.
    if (!writer.put_separator()) return false;
  } else {
    CKeloString field;
    for (const point_2<float>& p : m_value)
      for (const float v : {p.x, p.y}) {
        field.Format(u"%.*g", 6, double(v));
        if (!writer.put_separator() || !writer.put(field.GetString(), false)) return false;
      }
  }
  // Without lineEnd the line stays open, so the caller can add more fields to it.
  return !lineEnd || writer.put_newline();
}

// Finds the first point with x strictly greater and interpolates between it and the one before;
// the binary search needs the points ascending in x. Between (0, 0) and (10, 100), x = 2.5 gives
// (2.5 - 10) * (0 - 100) / (0 - 10) + 100 = 25. Where several points share an x, that x yields the
// y of the last of them.
bool CKeloPropertyQuantities::Get(float x, float& out) const {
  if (m_value.empty()) return false;
  const auto above = std::upper_bound(m_value.begin(), m_value.end(), x,
                                      [](float v, const point_2<float>& p) { return v < p.x; });
  if (above == m_value.begin()) return false;
  if (above == m_value.end()) {
    out = m_value.back().y;
    return true;
  }
  const point_2<float>& p0 = *(above - 1);
  const point_2<float>& p1 = *above;
  // Equal x values would make the divisor zero, so that case takes p0.y directly.
  out = p1.x == p0.x ? p0.y : (x - p1.x) * (p0.y - p1.y) / (p0.x - p1.x) + p1.y;
  return true;
}

// ---- typed strings ------------------------------------------------------------

bool CKeloPropertyTypedStringList::Save(const dom::document& doc, const dom::node& element,
                                        const dom::attribute_map&, const char16_t* name, std::uint32_t,
                                        std::int64_t) const {
  const dom::node list = element.append_child(doc.create_element(name));
  for (const auto& [text, type] : m_value) {
    const dom::node e = doc.create_element(m_elementName);
    // An empty string is saved as an element without a text node.
    if (!text.IsEmpty()) e.append_child(doc.create_text(text));
    e.attributes().set_named_item(doc.create_attribute(u"type", type));
    list.append_child(e);
  }
  return true;
}

bool CKeloPropertyTypedStringList::Load(const dom::node& element, const dom::attribute_map&, const char16_t* name,
                                        std::uint32_t, std::int64_t) {
  const dom::node list = find_child(element, name);
  if (!list) return false;
  m_value.clear();
  for_each_element(list, [&](const dom::node& e) {
    // Children with another element name are skipped, so a list loads only with the m_elementName
    // it was saved under. A missing "type" gives an empty type.
    if (e.name() == m_elementName) m_value.emplace_back(e.text(), attribute_text(e, u"type"));
    return true;
  });
  return true;
}

}  // namespace Kelo
