// Legend patterns: items, their order and text forms, and the lookups by value
// (see legend_pattern.h). The XML form is in legend_xml.cpp.
#include "kernel/data/legend_pattern.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "kernel/foundation/message_box.h"
#include "kernel/foundation/parse.h"

namespace Kelo {

namespace {

using value_slot = CLegendPatternImpl::value_slot;

// Result of find_entry when no item matches; the public lookups turn it into the caller's default,
// false or an empty string.
constexpr size_t npos = size_t(-1);

const char16_t* text_or_empty(const char16_t* s) { return s ? s : u""; }

// Compares UTF-16 code units, with no locale or case folding, and treats null as empty text. A
// prefix sorts first because its terminator is the smaller unit: "ab" against "abc" gives -1.
int compare_text(const char16_t* a, const char16_t* b) {
  a = text_or_empty(a);
  b = text_or_empty(b);
  for (;; ++a, ++b) {
    if (*a != *b) return uint16_t(*a) < uint16_t(*b) ? -1 : 1;
    if (!*a) return 0;
  }
}

// Two equal bounds leave no distance to divide by, so the ratio falls back to the midpoint.
double ratio_of(double num, double den) { return den == 0 ? 0.5 : num / den; }

// Null text counts as a failed parse, so callers need no check of their own.
template <class T>
bool parse_into(const char16_t* text, T& out) {
  return text && parse_number(text, out, 10);
}

}  // namespace

// What each key type reads from a slot, how it compares and how the blend
// ratio is taken (in the value type's own arithmetic, then as double).
template <class K>
struct legend_key;

// FIELD is the slot member that holds the type: i for signed keys, u for unsigned ones, matching
// what set_value stores. The ratio widens to 32 bits before subtracting, so a span such as 100 -
// (-100) = 200 does not overflow a signed char.
#define KELO_SMALL_INT_KEY(K, CODE, FIELD)                                                     \
  template <>                                                                                  \
  struct legend_key<K> {                                                                       \
    static constexpr KeloLegendValueType type = CODE;                                          \
    static K get(const value_slot& s) { return static_cast<K>(s.FIELD); }                                   \
    static bool eq(K a, K b) { return a == b; }                                                \
    static bool lt(K a, K b) { return a < b; }                                                 \
    static double ratio(K v, K a, K b) { return ratio_of(int32_t(v) - int32_t(a), int32_t(b) - int32_t(a)); } \
  };
KELO_SMALL_INT_KEY(signed char, legend_value_int8, i)
KELO_SMALL_INT_KEY(unsigned char, legend_value_uint8, u)
KELO_SMALL_INT_KEY(short, legend_value_int16, i)
KELO_SMALL_INT_KEY(unsigned short, legend_value_uint16, u)
#undef KELO_SMALL_INT_KEY

template <>
struct legend_key<int> {
  static constexpr KeloLegendValueType type = legend_value_int32;
  static int get(const value_slot& s) { return int(s.i); }
  static bool eq(int a, int b) { return a == b; }
  static bool lt(int a, int b) { return a < b; }
  // 32-bit differences, wrapping as the type does.
  static int32_t diff(int a, int b) { return int32_t(uint32_t(a) - uint32_t(b)); }
  static double ratio(int v, int a, int b) { return ratio_of(diff(v, a), diff(b, a)); }
};

template <>
struct legend_key<unsigned int> {
  static constexpr KeloLegendValueType type = legend_value_uint32;
  static unsigned get(const value_slot& s) { return unsigned(s.u); }
  static bool eq(unsigned a, unsigned b) { return a == b; }
  static bool lt(unsigned a, unsigned b) { return a < b; }
  // With the items in order, a is at most v and at most b, so the unsigned differences do not
  // wrap: 15 between 10 and 20 gives 5 / 10 = 0.5.
  static double ratio(unsigned v, unsigned a, unsigned b) { return ratio_of(double(v - a), double(b - a)); }
};

template <>
struct legend_key<long long> {
  static constexpr KeloLegendValueType type = legend_value_int64;
  static long long get(const value_slot& s) { return s.i; }
  static bool eq(long long a, long long b) { return a == b; }
  static bool lt(long long a, long long b) { return a < b; }
  // Subtracting as unsigned avoids the undefined behaviour of signed overflow.
  static int64_t diff(long long a, long long b) { return int64_t(uint64_t(a) - uint64_t(b)); }
  static double ratio(long long v, long long a, long long b) { return ratio_of(double(diff(v, a)), double(diff(b, a))); }
};

template <>
struct legend_key<unsigned long long> {
  static constexpr KeloLegendValueType type = legend_value_uint64;
  static unsigned long long get(const value_slot& s) { return s.u; }
  static bool eq(unsigned long long a, unsigned long long b) { return a == b; }
  static bool lt(unsigned long long a, unsigned long long b) { return a < b; }
  static double ratio(unsigned long long v, unsigned long long a, unsigned long long b) {
    return ratio_of(double(v - a), double(b - a));
  }
};

// A NaN key, here and for double, is neither equal to nor below anything, so in a range pattern
// only a maximum item can match it.
template <>
struct legend_key<float> {
  static constexpr KeloLegendValueType type = legend_value_float;
  static float get(const value_slot& s) { return s.f; }
  static bool eq(float a, float b) { return a == b; }
  static bool lt(float a, float b) { return a < b; }
  static double ratio(float v, float a, float b) { return ratio_of(double(v - a), double(b - a)); }
};

template <>
struct legend_key<double> {
  static constexpr KeloLegendValueType type = legend_value_double;
  static double get(const value_slot& s) { return s.d; }
  static bool eq(double a, double b) { return a == b; }
  static bool lt(double a, double b) { return a < b; }
  static double ratio(double v, double a, double b) { return ratio_of(v - a, b - a); }
};

template <>
struct legend_key<const char16_t*> {
  static constexpr KeloLegendValueType type = legend_value_string;
  static const char16_t* get(const value_slot& s) { return s.s; }
  static bool eq(const char16_t* a, const char16_t* b) { return compare_text(a, b) == 0; }
  static bool lt(const char16_t* a, const char16_t* b) { return compare_text(a, b) < 0; }
  // Text has no distance to measure, hence the constant. value_color has its own branch for text
  // and does not call this.
  static double ratio(const char16_t*, const char16_t*, const char16_t*) { return 0.5; }
};

template <>
struct legend_key<Char_t> {
  static constexpr KeloLegendValueType type = legend_value_char;
  // Narrows to the 16 bits that set_value stored for a single code unit.
  static Char_t get(const value_slot& s) { return Char_t{char16_t(s.u)}; }
  static bool eq(Char_t a, Char_t b) { return a.ch == b.ch; }
  static bool lt(Char_t a, Char_t b) { return uint16_t(a.ch) < uint16_t(b.ch); }
  static double ratio(Char_t v, Char_t a, Char_t b) {
    return ratio_of(int32_t(v.ch) - int32_t(a.ch), int32_t(b.ch) - int32_t(a.ch));
  }
};

namespace {

// Item order and equality of two values of one type (class 0 both).
int compare_values(KeloLegendValueType type, const value_slot& a, const value_slot& b, bool& unordered) {
  unordered = false;
  // Gives 0 when either side is NaN, because neither is less than the other; the unordered flag
  // lets the callers tell that case from real equality.
  auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  switch (type) {
    case legend_value_int8:
    case legend_value_int16:
    case legend_value_int32:
    case legend_value_int64:
      return cmp(a.i, b.i);
    case legend_value_uint8:
    case legend_value_uint16:
    case legend_value_uint32:
    case legend_value_uint64:
    case legend_value_char:
      return cmp(a.u, b.u);
    case legend_value_float:
      unordered = std::isnan(a.f) || std::isnan(b.f);
      return cmp(a.f, b.f);
    case legend_value_double:
      unordered = std::isnan(a.d) || std::isnan(b.d);
      return cmp(a.d, b.d);
    case legend_value_string:
      return compare_text(a.s, b.s);
    // Without a value type there is nothing to compare, so all plain values count as equal.
    default:
      return 0;
  }
}

}  // namespace

// ---- value_item ----

CLegendPatternImpl::value_item::value_item(const CLegendPatternImpl* o) : owner(o) { value.raw = 0; }

// For string patterns the slot owns a heap array, and whether to delete it is decided by the
// owner's current type. The type must therefore not change while an item still holds text. Zeroing
// the slot afterwards makes a second call harmless.
void CLegendPatternImpl::value_item::clear_value() {
  if (owner && owner->m_value_type == legend_value_string) delete[] value.s;
  value.raw = 0;
  value_class = 0;
}

// Replaces the value with an uninitialised text buffer. count is in code units and has to include
// the terminator. Use it only when the owner's type is string, since clear_value deletes the array
// for that type alone.
void CLegendPatternImpl::value_item::allocate(size_t count) {
  clear_value();
  value.s = new char16_t[count];
}

// Parses text by the owner's value type. The old value is dropped first, so after a failed parse
// the item holds a zero value of class 0 rather than its former content.
bool CLegendPatternImpl::value_item::set_value(const char16_t* text, KeloLegendValueClass cls) {
  clear_value();
  // An open end, minimum or maximum, has no number or text of its own; the text argument is
  // ignored and the slot stays zero.
  if (cls != 0) {
    value_class = cls;
    return true;
  }
  switch (owner ? owner->m_value_type : legend_value_none) {
    case legend_value_int8: {
      signed char v;
      if (!parse_into(text, v)) return false;
      // Signed types are widened with their sign into i, and unsigned ones into u, so
      // compare_values can compare the whole member whatever the narrow type was.
      value.i = v;
      return true;
    }
    case legend_value_uint8: {
      unsigned char v;
      if (!parse_into(text, v)) return false;
      value.u = v;
      return true;
    }
    case legend_value_int16: {
      short v;
      if (!parse_into(text, v)) return false;
      value.i = v;
      return true;
    }
    case legend_value_uint16: {
      unsigned short v;
      if (!parse_into(text, v)) return false;
      value.u = v;
      return true;
    }
    case legend_value_int32: {
      int v;
      if (!parse_into(text, v)) return false;
      value.i = v;
      return true;
    }
    case legend_value_uint32: {
      unsigned v;
      if (!parse_into(text, v)) return false;
      value.u = v;
      return true;
    }
    case legend_value_int64: {
      long long v;
      if (!parse_into(text, v)) return false;
      value.i = v;
      return true;
    }
    case legend_value_uint64: {
      unsigned long long v;
      if (!parse_into(text, v)) return false;
      value.u = v;
      return true;
    }
    case legend_value_float: {
      float v;
      if (!parse_into(text, v)) return false;
      value.raw = 0;
      value.f = v;
      return true;
    }
    case legend_value_double: {
      double v;
      if (!parse_into(text, v)) return false;
      value.d = v;
      return true;
    }
    case legend_value_string: {
      const char16_t* t = text_or_empty(text);
      const size_t n = std::char_traits<char16_t>::length(t);
      // The item keeps its own copy, terminator included, so the caller's buffer may go away. Null
      // text is stored as an empty string. The array is released by clear_value or free_value.
      char16_t* copy = new char16_t[n + 1];
      std::memcpy(copy, t, (n + 1) * sizeof(char16_t));
      value.s = copy;
      return true;
    }
    case legend_value_char:
      // Exactly one UTF-16 unit is accepted: empty text, "ab" and a character that needs a
      // surrogate pair are all refused.
      if (!text || !text[0] || text[1]) return false;
      value.u = uint16_t(text[0]);
      return true;
    default:
      // With no owner or no value type, any text is accepted and nothing is stored.
      return true;
  }
}

// Text form of a plain value, in a shape that set_value can parse again; modify_value and copy_to
// depend on that. Open ends and items without an owner give an empty string.
CKeloString CLegendPatternImpl::value_item::get_value() const {
  CKeloString out;
  if (value_class != 0 || !owner) return out;
  switch (owner->m_value_type) {
    case legend_value_int8:
    case legend_value_int16:
    case legend_value_int32:
      out.Format(u"%d", int(value.i));
      break;
    case legend_value_uint8:
    case legend_value_uint16:
    case legend_value_uint32:
      out.Format(u"%u", unsigned(value.u));
      break;
    case legend_value_int64:
      out.Format(u"%I64d", (long long)value.i);
      break;
    case legend_value_uint64:
      out.Format(u"%I64u", (unsigned long long)value.u);
      break;
    case legend_value_float:
      // The largest float is shown as empty text, like an open end. Other values get 6 significant
      // digits, so 0.1234567 becomes 0.123457.
      if (value.f != FLT_MAX) out.Format(u"%.*g", 6, double(value.f));
      break;
    case legend_value_double:
      // Same rule as for float, with DBL_MAX as the empty case and 15 significant digits.
      if (value.d != DBL_MAX) out.Format(u"%.*g", 15, value.d);
      break;
    case legend_value_string:
      if (value.s) out = value.s;
      break;
    case legend_value_char:
      out.Format(u"%c", unsigned(value.u));
      break;
    default:
      break;
  }
  return out;
}

// The class decides first, which puts a minimum item (-1) before all plain values (0) and a
// maximum item (1) after them. Two items of the same open class are equivalent, so neither is
// less.
bool CLegendPatternImpl::value_item::operator<(const value_item& other) const {
  if (value_class != other.value_class) return value_class < other.value_class;
  if (value_class != 0 || !owner) return false;
  bool unordered;
  const int c = compare_values(owner->m_value_type, value, other.value, unordered);
  // A NaN is not less than any value, and no value is less than it.
  return !unordered && c < 0;
}

// Two open ends of the same class are equal whatever their slots hold. A NaN value is not equal
// even to itself, so index_of_equal cannot find it.
bool CLegendPatternImpl::value_item::operator==(const value_item& other) const {
  if (value_class != other.value_class) return false;
  if (value_class != 0 || !owner) return true;
  bool unordered;
  const int c = compare_values(owner->m_value_type, value, other.value, unordered);
  return !unordered && c == 0;
}

// ---- pattern ----

CLegendPatternImpl::CLegendPatternImpl() = default;

// String items hold heap arrays that the pattern has to release explicitly, which clear does.
CLegendPatternImpl::~CLegendPatternImpl() { clear(); }

// Goes by the pattern's own type instead of the item's owner, so it must run before m_value_type
// changes. The zeroed slot keeps the array from being deleted twice.
void CLegendPatternImpl::free_value(value_item& item) const {
  if (m_value_type == legend_value_string) delete[] item.value.s;
  item.value.raw = 0;
}

// Setting the current type again changes nothing. A new type keeps the items with their display
// texts and styles but resets each value to zero and each class to 0, because the old slots cannot
// be read as the new type.
bool CLegendPatternImpl::set_value_type(KeloLegendValueType type) {
  if (type != m_value_type) {
    // The old values are freed while m_value_type still has the old type; after the assignment
    // free_value would no longer know that the slots hold text.
    for (value_item& item : m_items) {
      free_value(item);
      item.value_class = 0;
    }
    m_value_type = type;
  }
  return true;
}

// With boundary 0 each item is a legend of its own. Otherwise the items are bounds and each
// neighbouring pair encloses one range, so 4 bounds give 3 legends. The empty case is handled
// first, as 0 - 1 would wrap to a huge count.
size_t CLegendPatternImpl::legend_count() const {
  if (m_items.empty()) return 0;
  return m_boundary == 0 ? m_items.size() : m_items.size() - 1;
}

// Being stable, the sort leaves items of equal value in the order in which they stood before.
void CLegendPatternImpl::sort_items() {
  // A merge sort stays in bounds even when NaNs break the ordering.
  std::stable_sort(m_items.begin(), m_items.end());
}

// Returns the first match, or the item count when there is none; callers test against that size,
// not npos.
size_t CLegendPatternImpl::index_of_equal(const value_item& item) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i] == item) return i;
  return m_items.size();
}

// Returns where the item stands after sorting: adding 20 to 10 and 30 gives 1. If the value was
// already there, the result is the position of the earlier item, because the search takes the
// first match.
size_t CLegendPatternImpl::append(const value_item& item) {
  m_items.push_back(item);
  // Comparisons read the value type through the owner, so the stored item has to point at this
  // pattern before it is sorted.
  m_items.back().owner = this;
  sort_items();
  return index_of_equal(item);
}

// One colour serves both the line and the fill.
size_t CLegendPatternImpl::append(const char16_t* value, const char16_t* display, color_type color,
                                  KeloLegendValueClass cls) {
  return append(value, display, shape_line_style{0, 1, color}, shape_fill_style{0, 0, color}, cls);
}

// The fill takes its colour from the line style.
size_t CLegendPatternImpl::append(const char16_t* value, const char16_t* display, const shape_line_style& line,
                                  KeloLegendValueClass cls) {
  return append(value, display, line, shape_fill_style{0, 0, line.color}, cls);
}

size_t CLegendPatternImpl::append(const char16_t* value, const char16_t* display, const shape_line_style& line,
                                  const shape_fill_style& fill, KeloLegendValueClass cls) {
  value_item item(this);
  // Text that does not parse adds nothing, and SIZE_MAX tells the caller so.
  if (!item.set_value(value, cls)) return SIZE_MAX;
  item.display_text = text_or_empty(display);
  item.line_style = line;
  item.fill_style = fill;
  return append(item);
}

// Sorting may move the changed item, so its new place is searched for by value: with 10, 20 and
// 30, changing the first to 25 returns 1. The probe is built from the value's text, holds its own
// copy and is therefore freed before returning.
size_t CLegendPatternImpl::modify_value(size_t index, const char16_t* value, KeloLegendValueClass cls) {
  m_items[index].set_value(value, cls);
  const value_item changed = m_items[index];
  sort_items();
  value_item probe(this);
  probe.set_value(changed.get_value().GetString(), changed.value_class);
  const size_t found = index_of_equal(probe);
  free_value(probe);
  return found;
}

bool CLegendPatternImpl::modify_display_text(size_t index, const CKeloString& text) {
  if (index >= m_items.size()) return false;
  m_items[index].display_text = text;
  return true;
}

// Line and fill are recoloured together, as when an item is appended with a single colour.
bool CLegendPatternImpl::modify_color(size_t index, color_type color) {
  if (index >= m_items.size()) return false;
  m_items[index].line_style.color = color;
  m_items[index].fill_style.color = color;
  return true;
}

bool CLegendPatternImpl::modify_line_style(size_t index, const shape_line_style& style) {
  if (index >= m_items.size()) return false;
  m_items[index].line_style = style;
  return true;
}

bool CLegendPatternImpl::modify_fill_style(size_t index, const shape_fill_style& style) {
  if (index >= m_items.size()) return false;
  m_items[index].fill_style = style;
  return true;
}

void CLegendPatternImpl::remove(size_t index) {
  if (index >= m_items.size()) return;
  // The text has to go before the erase, which would otherwise drop the last pointer to it.
  free_value(m_items[index]);
  m_items.erase(m_items.begin() + std::ptrdiff_t(index));
}

void CLegendPatternImpl::clear() {
  for (value_item& item : m_items) free_value(item);
  m_items.clear();
}

// Builds a temporary item so that the search follows the same equality as the stored items. With a
// class other than 0 the text is ignored and the first item of that class counts as a match. The
// probe owns its text, hence the free_value.
bool CLegendPatternImpl::is_exists(const char16_t* value, KeloLegendValueClass cls) const {
  value_item probe(this);
  probe.set_value(value, cls);
  const bool found = index_of_equal(probe) < m_items.size();
  free_value(probe);
  return found;
}

// Open ends have no text of their own; for_display replaces them with a label from the kernel
// texts, and without it they come back empty.
bool CLegendPatternImpl::get_value(size_t index, CKeloString& out, bool for_display) const {
  if (index >= m_items.size()) return false;
  const value_item& item = m_items[index];
  if (for_display && item.value_class == -1)
    out = kernel_text(10, u"minVal");
  else if (for_display && item.value_class == 1)
    out = kernel_text(9, u"maxVal");
  else
    out = item.get_value();
  return true;
}

// An index out of range gives 0, which is also the class of a plain value, so the result does not
// show whether the item exists.
KeloLegendValueClass CLegendPatternImpl::get_value_class(size_t index) const {
  return index < m_items.size() ? m_items[index].value_class : 0;
}

bool CLegendPatternImpl::get_display_text(size_t index, CKeloString& out) const {
  if (index >= m_items.size()) return false;
  out = m_items[index].display_text;
  return true;
}

// An item's own display text wins. Otherwise a label is built from the value and the unit, or from
// two neighbouring bounds in a range pattern.
bool CLegendPatternImpl::get_formatted_display_text(size_t index, CKeloString& out) const {
  if (index >= m_items.size()) return false;
  const value_item& item = m_items[index];
  if (!item.display_text.IsEmpty()) {
    out = item.display_text;
    return true;
  }
  const CKeloString text = item.get_value();
  if (m_boundary == 0) {
    out.Format(u"%s%s", text.GetString(), m_unit.GetString());
    return true;
  }
  // The first bound has no lower neighbour and so closes no range.
  if (index == 0) return false;
  const CKeloString previous = m_items[index - 1].get_value();
  const CKeloString mark = kernel_text(11, u"rangeMark");
  // The unit is left out beside an empty bound. With unit "m" and mark "~", bounds 10 and 20 give
  // "10m ~ 20m", and an open lower end gives " ~ 20m".
  out.Format(u"%s%s %s %s%s", previous.GetString(), previous.IsEmpty() ? u"" : m_unit.GetString(), mark.GetString(),
             text.GetString(), text.IsEmpty() ? u"" : m_unit.GetString());
  return true;
}

// The fill colour stands for the item's colour; the line style may have a different one.
bool CLegendPatternImpl::get_color(size_t index, color_type& out) const {
  if (index >= m_items.size()) return false;
  out = m_items[index].fill_style.color;
  return true;
}

bool CLegendPatternImpl::get_line_style(size_t index, shape_line_style& out) const {
  if (index >= m_items.size()) return false;
  out = m_items[index].line_style;
  return true;
}

bool CLegendPatternImpl::get_fill_style(size_t index, shape_fill_style& out) const {
  if (index >= m_items.size()) return false;
  out = m_items[index].fill_style;
  return true;
}

// ---- lookups by value ----

template <class K>
size_t CLegendPatternImpl::find_entry(K key) const {
  using traits = legend_key<K>;
  // The key's type must be exactly the pattern's type: an int key finds nothing in an int16
  // pattern, even if the number is there.
  if (m_value_type != traits::type) return npos;
  // Boundary 0 means exact matching. Open ends are passed over, since their zero slot would
  // otherwise match a key of 0.
  if (m_boundary == 0) {
    for (size_t i = 0; i < m_items.size(); ++i)
      if (m_items[i].value_class == 0 && traits::eq(traits::get(m_items[i].value), key)) return i;
    return npos;
  }
  if (m_boundary != 1 && m_boundary != 2) return npos;
  // Text keys have no range lookup; they match only with boundary 0.
  if constexpr (std::is_same_v<K, const char16_t*>) return npos;
  // The first item above the key: the boundary test is chosen once, outside
  // the scan.
  auto first_above = [&](auto above) -> size_t {
    const value_item* items = m_items.data();
    const size_t n = m_items.size();
    for (size_t i = 0; i < n; ++i) {
      // A maximum item is above every key, a minimum item above none.
      const KeloLegendValueClass cls = items[i].value_class;
      if (cls == 1 || (cls != -1 && above(traits::get(items[i].value)))) return i;
    }
    return npos;
  };
  // Boundary 2 includes the upper bound in its range, boundary 1 does not. With bounds 10, 20 and
  // 30, key 20 gives index 1 under boundary 2 and index 2 under boundary 1. The scan relies on the
  // items being sorted.
  const size_t i = m_boundary == 2 ? first_above([&](K v) { return traits::lt(key, v) || traits::eq(key, v); })
                                   : first_above([&](K v) { return traits::lt(key, v); });
  // A hit on the first item means that the key lies before the lowest bound, outside every range.
  // With 10 first, key 5 finds nothing; with a minimum item in front of 10, it gets index 1.
  return i == 0 ? npos : i;
}

// Blend ratio when at least one neighbour is an open end, where no distance can be measured. A
// plain previous item means that the entry is open, and 1.0 yields the entry's colour. An open
// previous item with a plain entry gives 0.0, the previous colour, and two open ends meet halfway.
double CLegendPatternImpl::calc_ratio(const value_item& previous, const value_item& entry) {
  if (previous.value_class == 0) return 1.0;
  return entry.value_class != 0 ? 0.5 : 0.0;
}

// Colour for a key, blended between the matching item and the one before it when interpolation is
// on. For a range from 10 with red 0 to 20 with red 200, key 15 has ratio 0.5 and gets red 100.
template <class K>
CLegendPatternImpl::color_type CLegendPatternImpl::value_color(K key, color_type def) const {
  using traits = legend_key<K>;
  const size_t i = find_entry(key);
  if (i == npos) return def;
  const value_item& entry = m_items[i];
  // Index 0 can only come from an exact match, as find_entry rejects it for ranges; there is no
  // previous item to blend with.
  if (!m_interpolation || i == 0) return entry.fill_style.color;
  const value_item& previous = m_items[i - 1];
  double r;
  if constexpr (std::is_same_v<K, const char16_t*>)
    r = previous.value_class != 0 ? 0.0 : 0.5;
  else if (previous.value_class != 0 || entry.value_class != 0)
    r = calc_ratio(previous, entry);
  else
    r = traits::ratio(key, traits::get(previous.value), traits::get(entry.value));
  const color_type a = previous.fill_style.color, b = entry.fill_style.color;
  auto blend = [r](unsigned char x, unsigned char y) {
    // The cast cuts off the fraction: halfway between 0 and 255 is 127.5, which becomes 127.
    return static_cast<unsigned char>(static_cast<int>(double(x) + (double(y) - double(x)) * r));
  };
  return {blend(a.red, b.red), blend(a.green, b.green), blend(a.blue, b.blue), blend(a.alpha, b.alpha)};
}

// Defines the public lookups for one key type on top of find_entry. When nothing matches, the
// style getters return false and leave their outputs untouched. Only the colour lookup
// interpolates; styles and display text come from the matching item as stored, without the label
// that get_formatted_display_text would build.
#define KELO_LEGEND_LOOKUPS(K)                                                                       \
  size_t CLegendPatternImpl::get_value_index(K key, size_t def) const {                              \
    const size_t i = find_entry<K>(key);                                                             \
    return i == npos ? def : i;                                                                      \
  }                                                                                                  \
  CLegendPatternImpl::color_type CLegendPatternImpl::get_value_color(K key, color_type def) const {  \
    return value_color<K>(key, def);                                                                 \
  }                                                                                                  \
  bool CLegendPatternImpl::get_value_line_style(K key, shape_line_style& line) const {               \
    const size_t i = find_entry<K>(key);                                                             \
    if (i == npos) return false;                                                                     \
    line = m_items[i].line_style;                                                                    \
    return true;                                                                                     \
  }                                                                                                  \
  bool CLegendPatternImpl::get_value_line_fill_style(K key, shape_line_style& line,                  \
                                                     shape_fill_style& fill) const {                 \
    const size_t i = find_entry<K>(key);                                                             \
    if (i == npos) return false;                                                                     \
    line = m_items[i].line_style;                                                                    \
    fill = m_items[i].fill_style;                                                                    \
    return true;                                                                                     \
  }                                                                                                  \
  CKeloString CLegendPatternImpl::get_value_display_text(K key) const {                              \
    const size_t i = find_entry<K>(key);                                                             \
    return i == npos ? CKeloString() : m_items[i].display_text;                                      \
  }
// These lines also instantiate find_entry and value_color, whose bodies are in this file. A
// further key type needs a legend_key specialisation as well as a line here.
KELO_LEGEND_LOOKUPS(signed char)
KELO_LEGEND_LOOKUPS(unsigned char)
KELO_LEGEND_LOOKUPS(short)
KELO_LEGEND_LOOKUPS(unsigned short)
KELO_LEGEND_LOOKUPS(int)
KELO_LEGEND_LOOKUPS(unsigned int)
KELO_LEGEND_LOOKUPS(long long)
KELO_LEGEND_LOOKUPS(unsigned long long)
KELO_LEGEND_LOOKUPS(float)
KELO_LEGEND_LOOKUPS(double)
KELO_LEGEND_LOOKUPS(const char16_t*)
KELO_LEGEND_LOOKUPS(Char_t)
#undef KELO_LEGEND_LOOKUPS

// ---- whole pattern ----

void CLegendPatternImpl::copy_to(CLegendPatternImpl& target) const {
  // The type is set before any item is copied, because set_value parses by the type of the item's
  // owner, which is the target.
  target.m_value_type = m_value_type;
  target.m_type = m_type;
  target.m_boundary = m_boundary;
  target.m_name = m_name;
  target.m_unit = m_unit;
  target.m_fieldname = m_fieldname;
  target.m_interpolation = m_interpolation;
  // Copied items go behind those the target already holds, in their source order and without a
  // sort.
  target.m_items.reserve(target.m_items.size() + m_items.size());
  for (const value_item& source : m_items) {
    value_item item(&target);
    // The value travels as text, so a string item in the target gets an array of its own instead
    // of sharing the source's. For an open end the text is empty and the class alone carries the
    // meaning.
    item.set_value(source.get_value().GetString(), source.value_class);
    item.display_text = source.display_text;
    item.line_style = source.line_style;
    item.fill_style = source.fill_style;
    target.m_items.push_back(item);
  }
}

namespace {
bool same_color(const color_4<unsigned char>& a, const color_4<unsigned char>& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}
}  // namespace

// Items are compared pairwise by position, so the same items in another order make the patterns
// differ. A NaN value also makes the result false, even when a pattern is compared with itself.
bool CLegendPatternImpl::equals(const CLegendPatternImpl& other, bool ignore_interpolation) const {
  // The sizes are compared first, which keeps the index into other.m_items valid in the loop
  // below.
  if (m_items.size() != other.m_items.size() || m_value_type != other.m_value_type || m_type != other.m_type ||
      m_boundary != other.m_boundary || m_name != other.m_name || m_unit != other.m_unit ||
      m_fieldname != other.m_fieldname)
    return false;
  // ignore_interpolation leaves out just this flag; the items and all other settings still have to
  // match.
  if (!ignore_interpolation && m_interpolation != other.m_interpolation) return false;
  for (size_t i = 0; i < m_items.size(); ++i) {
    const value_item& a = m_items[i];
    const value_item& b = other.m_items[i];
    if (a != b || a.display_text != b.display_text) return false;
    if (a.line_style.code1 != b.line_style.code1 || a.line_style.code2 != b.line_style.code2 ||
        !same_color(a.line_style.color, b.line_style.color))
      return false;
    if (a.fill_style.code1 != b.fill_style.code1 || a.fill_style.code2 != b.fill_style.code2 ||
        !same_color(a.fill_style.color, b.fill_style.color))
      return false;
  }
  return true;
}

}  // namespace Kelo
