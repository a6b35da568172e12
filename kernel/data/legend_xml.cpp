// The XML form of legend patterns ("legendPattern" with "item" children) and
// of legend values (an element of the caller's name holding patterns).
#include <cfloat>

#include "kernel/data/legend_pattern.h"
#include "kernel/data/legend_value.h"
#include "kernel/xml/xml_document.h"
#include "kernel/xml/xml_node_access.h"

namespace Kelo {

namespace {

// Children are walked past comments and text between elements: stopping at
// them would lose the items after them and drop them on the next save.
template <class F>
void for_each_legend_child(const dom::node& parent, F&& visit) {
  // The visitor runs in document order, and the next sibling is fetched only after it returns, so
  // it must not detach the node it is given.
  for (dom::node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == dom::node_element) visit(c);
}

// When there is no text the result is false and the output keeps its former value.
bool read_text(const dom::attribute_map& map, const char16_t* name, CKeloString& out) {
  xml::textNodeValue v(map, name);
  if (!v.text()) return false;
  out = v.text();
  return true;
}

// The largest finite values have an empty text form; written in full they read
// back exactly.
CKeloString value_text(const CLegendPatternImpl& pattern, const CLegendPatternImpl::value_item& item) {
  // Only items of class 0 get the long form; those below or above every value keep whatever text
  // get_value gives. Nine significant digits are enough to restore any float, and seventeen any
  // double.
  CKeloString text = item.get_value();
  if (item.value_class == 0 && text.IsEmpty()) {
    if (pattern.get_value_type() == legend_value_float && item.value.f == FLT_MAX)
      text.Format(u"%.*g", 9, double(item.value.f));
    else if (pattern.get_value_type() == legend_value_double && item.value.d == DBL_MAX)
      text.Format(u"%.*g", 17, item.value.d);
  }
  return text;
}

}  // namespace

// Builds the element and returns it without attaching it; the caller places it in the document.
// Items are written in list order, each with its class beside the value, because the text alone
// does not tell an open end from a value.
dom::node CLegendPatternImpl::save(const dom::document& doc) const {
  dom::node element = doc.create_element(u"legendPattern");
  CXmlAttributeWriter attributes(doc, element);
  attributes.putString(u"name", m_name.GetString());
  attributes.putInt(u"style", m_type);
  attributes.putInt(u"valueType", m_value_type);
  attributes.putString(u"unit", m_unit.GetString());
  attributes.putString(u"fieldName", m_fieldname.GetString());
  attributes.putInt(u"boundary", m_boundary);
  attributes.putBool(u"interpolation", m_interpolation);
  for (const value_item& item : m_items) {
    dom::node child = element.append_child(doc.create_element(u"item"));
    CXmlAttributeWriter w(doc, child);
    w.putString(u"value", value_text(*this, item).GetString());
    w.putString(u"displayText", item.display_text.GetString());
    w.putLineStyle(u"lineStyle", item.line_style);
    w.putFillStyle(u"fillStyle", item.fill_style);
    w.putInt(u"valueClass", item.value_class);
  }
  return element;
}

// Every header attribute is required, and each is stored as soon as it is read. A false return can
// therefore leave the pattern partly changed, so load into a new pattern and drop it on failure.
bool CLegendPatternImpl::load(const dom::node& element) {
  const dom::attribute_map map = element.attributes();
  CXmlAttributeReader reader(map);
  int number;
  bool flag;
  if (!read_text(map, u"name", m_name)) return false;
  if (!reader.getInt(u"style", number)) return false;
  m_type = number;
  if (!reader.getInt(u"valueType", number)) return false;
  // The type has to be known before the items are read, as their text is converted to a value of
  // this type.
  m_value_type = KeloLegendValueType(number);
  if (!read_text(map, u"unit", m_unit)) return false;
  if (!read_text(map, u"fieldName", m_fieldname)) return false;
  if (!reader.getInt(u"boundary", number)) return false;
  m_boundary = number;
  if (!reader.getBool(u"interpolation", flag)) return false;
  m_interpolation = flag;

  // Items are added to those already present. One that is incomplete or has a value that cannot be
  // set is skipped, and the load still succeeds with the others.
  for_each_legend_child(element, [&](const dom::node& child) {
    if (child.name() != u"item") return;
    const dom::attribute_map attrs = child.attributes();
    CXmlAttributeReader r(attrs);
    CKeloString value, display;
    shape_line_style line{};
    shape_fill_style fill{};
    int cls;
    // The tests stop at the first failure, so the class number, which has no initial value, is
    // used only after it has been read.
    if (!read_text(attrs, u"value", value) || !read_text(attrs, u"displayText", display) ||
        !r.getLineStyle(u"lineStyle", line) || !r.getFillStyle(u"fillStyle", fill) || !r.getInt(u"valueClass", cls))
      return;
    value_item item(this);
    item.display_text = display;
    item.line_style = line;
    item.fill_style = fill;
    if (!item.set_value(value.GetString(), legend_class_from_stored(cls))) return;
    append(item);
  });
  return true;
}

// An unreadable file or a different root element is refused before any member changes.
bool CLegendPatternImpl::load(const pathname& path) {
  dom::document doc = xml::createDocument(u"UTF-8");
  if (!doc.load_file(to_utf8(path.c_str()))) return false;
  dom::node root = doc.root_element();
  if (!root || root.name() != u"legendPattern") return false;
  return load(root);
}

// Null entries have no XML form and are passed over.
bool CLegendValue::save(const dom::document& doc, const dom::node& parent, const char16_t* name) const {
  CXmlNodeWriter writer(doc, parent, name);
  CXmlAttributeWriter attributes(writer);
  attributes.putSizeT(u"active", m_active);
  attributes.putBool(u"hasBorders", m_borders);
  for (const legend_pattern_ptr& pattern : m_patterns)
    if (pattern) writer.node().append_child(pattern->save(doc));
  return true;
}

// A null argument or a missing element returns false with this object unchanged. Once the element
// is found the old patterns are dropped, whatever it contains.
bool CLegendValue::load(const dom::node& parent, const char16_t* name) {
  if (!parent || !name) return false;
  dom::node element;
  for_each_legend_child(parent, [&](const dom::node& child) {
    // If several children bear the name, the first one is used.
    if (!element && child.name() == name) element = child;
  });
  if (!element) return false;
  m_patterns.clear();
  CXmlAttributeReader reader(element.attributes());
  size_t active;
  // A missing attribute keeps the present setting, for the index as for the borders flag.
  if (reader.getSizeT(u"active", active)) m_active = active;
  bool borders;
  if (reader.getBool(u"hasBorders", borders)) m_borders = borders;
  for_each_legend_child(element, [&](const dom::node& child) {
    if (child.name() != u"legendPattern") return;
    legend_pattern_ptr pattern(new CLegendPatternImpl);
    // A pattern that fails to load is left out, and the rest are still read.
    if (pattern->load(child)) m_patterns.push_back(pattern);
  });
  // The stored index may exceed what was loaded: with 2 patterns and a stored 5 it becomes 1.
  if (m_patterns.empty())
    m_active = 0;
  else if (m_active >= m_patterns.size())
    m_active = m_patterns.size() - 1;
  return true;
}

}  // namespace Kelo
