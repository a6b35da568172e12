/*
 * Works out which legend commands are available, picks unused pattern names, checks typed item
 * values, builds the choice lists and moves a pattern to and from XML. The functions keep no state
 * between calls: each answers from its arguments, from string resources or from the file it is
 * given. Importing runs from the file reader to the in-memory parser, which hands back either a
 * complete pattern or an empty pointer with a reason. The check on typed values also serves the
 * import, so floating values obey the same limits on both ways in.
 */
#include "ui/graph/legend_setting_rules.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <fstream>

#include "kernel/foundation/parse.h"
#include "kernel/xml/xml_document.h"
#include "kernel/xml/xml_node_access.h"
#include "platform/ui/data_exchange.h"
#include "ui/base/keloview_resources.h"

namespace Kelo {

// The conditions build on each other: P needs a field list and a selected tab, and R adds a
// selected row to P. With fields but no tabs, only new and import can be enabled, since they need
// no existing pattern. Each command must also have its bit in the operations mask.
legend_setting_enables legend_setting_enabling(const legend_setting_state& s) {
  const bool F = s.has_fields;
  const bool P = s.tabs > 0 && F && s.tab_selected;
  const bool S = s.row_selected && F;
  const bool R = P && s.rows > 0 && S;
  // New, copy and import each add a pattern, so all three stop at the limit; editing and deleting
  // go on working there.
  const bool room = s.tabs < int(legend_max_patterns);
  const auto op = [&](std::uint32_t bit) { return (s.operations & bit) != 0; };
  legend_setting_enables e;
  e.new_pattern = F && room && op(legend_op_new_pattern);
  e.copy_pattern = P && room && op(legend_op_copy_pattern);
  e.change_pattern = P && op(legend_op_pattern_settings);
  e.delete_pattern = P && op(legend_op_delete_pattern);
  e.add_item = P && op(legend_op_add_item);
  e.edit_item = R && op(legend_op_edit_item);
  e.delete_item = R && op(legend_op_delete_item);
  e.export_pattern = P && op(legend_op_export);
  e.import_pattern = F && room && op(legend_op_import);
  e.information = P;
  // Depends only on the pattern and not on the operations mask; a null pattern gives false.
  e.interpolation = s.pattern && legend_interpolation_applies(s.pattern->get_type(), s.pattern->get_value_type(),
                                                              s.pattern->get_boundary());
  return e;
}

// Needs all three: kind 0, which is the colour entry of legend_kind_choices, a value type that is
// not text, and a boundary other than none.
bool legend_interpolation_applies(KeloLegendType kind, KeloLegendValueType type, KeloLegendBoundary boundary) {
  return kind == 0 && !legend_is_text_type(type) && boundary != 0;
}

// Null entries are skipped, and the first match wins if a name occurs twice. An empty pointer
// means the name is free, which is what the naming functions below rely on.
legend_pattern_ptr legend_find_pattern(const CLegendValue& legend, const CKeloString& name) {
  for (const legend_pattern_ptr& p : legend.patterns())
    if (p && p->get_name() == name) return p;
  return {};
}

namespace {

CKeloString numbered(const CKeloString& base, unsigned long n) {
  CKeloString s;
  // The base goes in as an argument, not as part of the format, so a percent sign in a pattern
  // name stays plain text.
  s.Format(u"%s(%lu)", base.GetString(), n);
  return s;
}

// Counts up until a name is unused. The legend holds finitely many patterns, so the loop ends:
// with "A(2)" and "A(3)" taken, base "A" and counter 2 give "A(4)".
CKeloString first_free(const CLegendValue& legend, const CKeloString& base, unsigned long counter) {
  for (;; ++counter) {
    CKeloString name = numbered(base, counter);
    if (!legend_find_pattern(legend, name)) return name;
  }
}

bool is_c_space(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The C library's unsigned reading: blanks and a sign first; no digits give
// 0 and leave the end at the start; a negative value wraps; overflow
// saturates.
unsigned long read_unsigned(const char16_t* start, const char16_t*& end) {
  const char16_t* p = start;
  while (is_c_space(*p)) ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
  if (*p < u'0' || *p > u'9') {
    end = start;
    return 0;
  }
  unsigned long v = 0;
  bool overflow = false;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    const unsigned long d = static_cast<unsigned long>(*p - u'0');
    // Tested before the multiplication, because unsigned arithmetic would wrap without notice. The
    // loop still runs to the last digit so that end lands behind the whole number.
    if (v > (ULONG_MAX - d) / 10) overflow = true;
    v = v * 10 + d;
  }
  end = p;
  if (overflow) return ULONG_MAX;
  return negative ? 0UL - v : v;
}

}  // namespace

// The bare base is used while it is free; the first clash gives "base(2)", as the unnumbered
// pattern counts as the first.
CKeloString legend_new_pattern_name(const CLegendValue& legend, const CKeloString& base) {
  if (!legend_find_pattern(legend, base)) return base;
  return first_free(legend, base, 2);
}

// Continues an existing number instead of stacking a second one: a copy of "A(3)" tries "A(4)"
// first, while a copy of "A" tries "A(2)".
CKeloString legend_copy_pattern_name(const CLegendValue& legend, const CKeloString& name) {
  const std::u16string s(name.GetString(), size_t(name.GetLength()));
  const size_t open = s.rfind(u'(');
  if (s.size() > 2 && s.back() == u')' && open != std::u16string::npos) {
    const char16_t* digits = name.GetString() + open + 1;
    const char16_t* end = nullptr;
    const unsigned long n = read_unsigned(digits, end);
    // The number must fill the brackets exactly, so "A(3b)" becomes "A(3b)(2)". Empty brackets
    // read as 0 with end on the closing one, so "A()" leads to "A(1)". The upper bound turns away
    // wrapped negatives and saturated values, and keeps n + 1 from overflowing.
    if (n < 0x7FFFFFFFUL && end == name.GetString() + s.size() - 1)
      return first_free(legend, CKeloString(s.substr(0, open).c_str()), n + 1);
  }
  return first_free(legend, name, 2);
}

// Narrow integers are parsed as int and then held to their range, so "300" parses but fails for
// uint8. Types without a case, text among them, accept anything.
bool legend_value_text_valid(KeloLegendValueType type, const CKeloString& text) {
  const char16_t* t = text.GetString();
  int i = 0;
  switch (type) {
    case legend_value_int8: return parse_number(t, i) && i >= -128 && i <= 127;
    case legend_value_uint8: return parse_number(t, i) && i >= 0 && i <= 255;
    case legend_value_int16: return parse_number(t, i) && i >= -32768 && i <= 32767;
    case legend_value_uint16: return parse_number(t, i) && i >= 0 && i <= 65535;
    case legend_value_int32: return parse_number(t, i);
    case legend_value_uint32: {
      unsigned v;
      return parse_number(t, v);
    }
    case legend_value_int64: {
      long long v;
      return parse_number(t, v);
    }
    case legend_value_uint64: {
      unsigned long long v;
      return parse_number(t, v);
    }
    // Infinities have their own buttons; NaN sorts nowhere.
    case legend_value_float: {
      double v;
      // Parsed as double and compared with FLT_MAX, so "1e39" is refused for a float although it
      // is a finite double.
      return parse_number(t, v) && std::isfinite(v) && std::fabs(v) <= double(FLT_MAX);
    }
    case legend_value_double: {
      double v;
      return parse_number(t, v) && std::isfinite(v);
    }
    default: return true;
  }
}

CKeloString legend_value_prompt(KeloLegendValueType type) {
  switch (type) {
    case legend_value_int8: return kwin::IntegerBetweenPrompt(-128, 127);
    case legend_value_uint8: return kwin::IntegerBetweenPrompt(0, 255);
    case legend_value_int16: return kwin::IntegerBetweenPrompt(-32768, 32767);
    case legend_value_uint16: return kwin::IntegerBetweenPrompt(0, 65535);
    case legend_value_int32: return kwin::IntegerBetweenPrompt(INT_MIN, INT_MAX);
    case legend_value_uint32: return kwin::IntegerBetweenPrompt(0, UINT_MAX);
    case legend_value_int64:
    case legend_value_uint64: return kwin::IntegerPrompt();
    case legend_value_float:
    case legend_value_double: return kwin::NumberPrompt();
    default: return CKeloString();
  }
}

// Returns the resource id of the message to show, or 0 when the item may be accepted. Emptiness
// and format are checked only for radio 1, the typed value; the duplicate check covers the other
// classes too.
unsigned legend_check_item(const legend_item_input& in) {
  const bool value = in.radio == 1;
  if (value && in.text.IsEmpty()) return keloview_text::legendItemValueEmpty;
  const KeloLegendValueType type = in.pattern ? in.pattern->get_value_type() : legend_value_none;
  if (value && !legend_value_text_valid(type, in.text)) return keloview_text::legendItemValueInvalid;
  const KeloLegendValueClass cls = legend_class_of_radio(in.radio);
  // A new item is always compared with the pattern. An edited one is compared only if its class or
  // its value text changed, because otherwise it would be found as its own duplicate.
  bool test = !in.editing;
  // A changed text of an infinity item is no change of its value.
  if (in.editing) test = cls != in.previous_class || (cls == 0 && in.text != in.previous_text);
  if (test && in.pattern && in.pattern->is_exists(in.text.GetString(), cls)) return keloview_text::legendItemDuplicate;
  return 0;
}

// The mask bits 1, 2 and 4 become the data values 0, 1 and 2. A mask of 5 gives two entries with
// data 0 and 2, so a list position must not be taken for the kind.
std::vector<legend_choice> legend_kind_choices(std::uint32_t kinds) {
  const resource_mgr& t = keloview_resources();
  std::vector<legend_choice> out;
  if (kinds & 1) out.push_back({t.getString(keloview_text::legendStyleColor), 0});
  if (kinds & 2) out.push_back({t.getString(keloview_text::legendStyleLine), 1});
  if (kinds & 4) out.push_back({t.getString(keloview_text::legendStyleFill), 2});
  return out;
}

std::vector<legend_choice> legend_boundary_choices(bool editing, KeloLegendValueType type) {
  const resource_mgr& t = keloview_resources();
  std::vector<legend_choice> out{{t.getString(keloview_text::legendBoundaryNone), 0}};
  // Only an existing pattern of a text type loses the lower and upper choices; for a new pattern
  // all three are offered whatever type is passed.
  if (!(editing && legend_is_text_type(type))) {
    out.push_back({t.getString(keloview_text::legendBoundaryLower), 1});
    out.push_back({t.getString(keloview_text::legendBoundaryUpper), 2});
  }
  return out;
}

// Editing offers only fields of the pattern's own type, so choosing another field cannot change
// the value type. The data is the type, so fields sharing a type can be told apart only by text.
std::vector<legend_choice> legend_field_choices(const legend_field_names& fields, bool editing,
                                                KeloLegendValueType type) {
  std::vector<legend_choice> out;
  for (const legend_field_name& f : fields)
    if (!editing || f.type == type) out.push_back({f.name, int(f.type)});
  return out;
}

// An unknown value falls back to entry 0, and so does an empty list, so the result is no proof
// that an entry exists.
int legend_choice_index(const std::vector<legend_choice>& choices, int data) {
  for (size_t i = 0; i < choices.size(); ++i)
    if (choices[i].data == data) return int(i);
  return 0;
}

int legend_choice_index(const std::vector<legend_choice>& choices, const CKeloString& text) {
  for (size_t i = 0; i < choices.size(); ++i)
    if (choices[i].text == text) return int(i);
  return 0;
}

// ---- the pattern file -------------------------------------------------------------------

void write_legend_pattern_file(const CLegendPatternImpl& pattern, const pathname& path) {
  dom::document doc = xml::createDocument(u"UTF-8");
  xml::appendRootElement(doc, pattern.save(doc));
  xml::saveDocument(doc, path);
}

namespace {

legend_pattern_ptr refuse(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return {};
}

bool equals_ascii_nocase(const CKeloString& s, const char* ascii) {
  const char16_t* p = s.GetString();
  for (; *ascii; ++ascii, ++p) {
    char16_t c = *p;
    if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    char a = *ascii;
    if (a >= 'a' && a <= 'z') a = char(a - 'a' + 'A');
    // A shorter s stops here, as its terminating zero differs from the next ASCII character, so
    // nothing behind the string is read.
    if (c != char16_t(a)) return false;
  }
  return *p == 0;
}

// The items' value texts must be finite numbers of a floating type.
bool finite_values(const dom::node& root, KeloLegendValueType type) {
  if (type != legend_value_float && type != legend_value_double) return true;
  for (dom::node c = root.first_child(); c; c = c.next_sibling()) {
    if (c.type() != dom::node_element || c.name() != u"item") continue;
    const dom::attribute_map attrs = c.attributes();
    int cls;
    // The class is read as the loader reads it: an unknown class is a value.
    if (!CXmlAttributeReader(attrs).getInt(u"valueClass", cls)) continue;  // the item does not read: counted below
    // Items of another class carry no number to check, so their value text is ignored.
    if (legend_class_from_stored(cls) != 0) continue;
    const std::optional<CKeloString> value = xml::getAttributeText(attrs, u"value");
    if (!value) continue;
    if (!legend_value_text_valid(type, *value)) return false;
  }
  return true;
}

}  // namespace

legend_pattern_ptr read_legend_pattern(const void* data, std::size_t size, std::string* why) {
  dom::document doc = dom::document::create();
  if (!doc.load_memory(data, size)) {
    const dom::parse_error& e = doc.last_parse_error();
    return refuse(why, "not XML (line " + std::to_string(e.line) + ", column " + std::to_string(e.column) + ")");
  }
  // A missing declaration or one without an encoding is accepted; only a stated encoding other
  // than UTF-8 is refused.
  if (doc.has_declaration() && !doc.declaration_encoding().IsEmpty() &&
      !equals_ascii_nocase(doc.declaration_encoding(), "UTF-8"))
    return refuse(why, "not UTF-8");
  const dom::node root = doc.root_element();
  if (!root || root.name() != u"legendPattern") return refuse(why, "the root element is not legendPattern");
  // Counted on the raw XML before loading, so an oversized file is refused before any item is
  // built. The count is needed again afterwards to notice items the loader dropped.
  size_t items = 0;
  for (dom::node c = root.first_child(); c; c = c.next_sibling())
    if (c.type() == dom::node_element && c.name() == u"item" && ++items > legend_max_imported_items)
      return refuse(why, "more than " + std::to_string(legend_max_imported_items) + " items");
  legend_pattern_ptr p(new CLegendPatternImpl);
  if (!p->load(root)) return refuse(why, "a pattern attribute is missing or wrong");
  if (p->get_type() < 0 || p->get_type() > 2) return refuse(why, "unknown style");
  if (p->get_value_type() < legend_value_int8 || p->get_value_type() > legend_value_char)
    return refuse(why, "unknown value type");
  if (p->get_boundary() < 0 || p->get_boundary() > 2) return refuse(why, "unknown boundary");
  if (!finite_values(root, p->get_value_type())) return refuse(why, "a value is not a finite number");
  // An item that did not read, or two with one value, would be lost silently.
  if (p->size() != items) return refuse(why, "an item is incomplete, out of range or repeated");
  // Compares neighbours only, by value text and class together. Starting at 1 leaves patterns with
  // no item or a single one alone.
  for (size_t i = 1; i < p->size(); ++i) {
    CKeloString a, b;
    p->get_value(i - 1, a, false);
    p->get_value(i, b, false);
    if (a == b && p->get_value_class(i - 1) == p->get_value_class(i))
      return refuse(why, "an item is incomplete, out of range or repeated");
  }
  return p;
}

legend_pattern_ptr read_legend_pattern_file(const pathname& path, std::string* why) {
  // Far above any real pattern file; a bigger one is not read into memory.
  constexpr std::streamoff limit = 64 << 20;
  std::ifstream in(path.native(), std::ios::binary | std::ios::ate);
  if (!in) return refuse(why, "cannot be opened");
  // The stream was opened at its end, so the position is the file size. A failed query gives -1
  // and is refused by the next check, before the size is used for the buffer.
  const std::streamoff size = in.tellg();
  if (size < 0 || size > limit) return refuse(why, "too large");
  std::string bytes(size_t(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) return refuse(why, "cannot be read");
  return read_legend_pattern(bytes.data(), bytes.size(), why);
}

}  // namespace Kelo
