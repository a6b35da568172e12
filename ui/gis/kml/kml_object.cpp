#include "ui/gis/kml/kml_object.h"

#include "kernel/xml/xml_value_forms.h"

namespace Kelo::KML {

progress_sink::~progress_sink() = default;

Object::~Object() = default;

void Object::parse(const dom::node& node) {
  xml::textNodeValue value(node.attributes(), u"id");
  if (value.text()) id = value.text();
  for (dom::node child = node.first_child(); child; child = child.next_sibling()) parse_element(child, child.name());
}

void Object::save(const dom::document& doc, const dom::node& parent, progress_sink* progress) const {
  dom::node element = doc.create_element(TagName());
  parent.append_child(element);
  save_elements(doc, element, progress);
}

void Object::count_objects(uint64_t& count) const { ++count; }

void Object::parse_element(const dom::node&, const CKeloString&) {}

void Object::save_elements(const dom::document& doc, const dom::node& element, progress_sink* progress) const {
  if (!id.IsEmpty()) element.attributes().set_named_item(doc.create_attribute(u"id", id));
  if (progress) progress->SetPos(progress->GetPos() + 1);
}

dom::node Object::append_element(const dom::document& doc, const dom::node& parent, const char16_t* name,
                                 const char16_t* text) {
  return append_element(doc, parent, name, CKeloString(text ? text : u""));
}

dom::node Object::append_element(const dom::document& doc, const dom::node& parent, const char16_t* name,
                                 const CKeloString& text) {
  dom::node element = doc.create_element(name);
  element.append_child(doc.create_text(text));
  parent.append_child(element);
  return element;
}

dom::node Object::append_element(const dom::document& doc, const dom::node& parent, const char16_t* name,
                                 const char* text) {
  return append_element(doc, parent, name, from_utf8(text ? text : ""));
}

void Object::append_text(const dom::document& doc, const dom::node& parent, const char16_t* name,
                         const char16_t* text) {
  if (text && *text) append_element(doc, parent, name, text);
}

void Object::append_text(const dom::document& doc, const dom::node& parent, const char16_t* name,
                         const CKeloString& text) {
  if (!text.IsEmpty()) append_element(doc, parent, name, text);
}

void Object::append_boolean(const dom::document& doc, const dom::node& parent, const char16_t* name, bool value) {
  append_element(doc, parent, name, value ? u"1" : u"0");
}

void Object::append_integer(const dom::document& doc, const dom::node& parent, const char16_t* name, int32_t value) {
  CKeloString s;
  s.Format(u"%d", value);
  append_element(doc, parent, name, s);
}

void Object::append_double(const dom::document& doc, const dom::node& parent, const char16_t* name, double value) {
  append_element(doc, parent, name, forms::format_double(value));
}

void Object::append_altitude_mode(const dom::document& doc, const dom::node& parent, int32_t mode) {
  if (const char16_t* text = altitude_mode_text(mode)) append_element(doc, parent, u"altitudeMode", text);
}

void Object::append_color(const dom::document& doc, const dom::node& parent, const color& c, const char16_t* name) {
  append_element(doc, parent, name, forms::format_color(c));
}

void Object::append_color_mode(const dom::document& doc, const dom::node& parent, int32_t mode) {
  if (const char16_t* text = color_mode_text(mode)) append_element(doc, parent, u"colorMode", text);
}

void Object::append_display_mode(const dom::document& doc, const dom::node& parent, int32_t mode) {
  if (const char16_t* text = display_mode_text(mode)) append_element(doc, parent, u"displayMode", text);
}

void Object::append_style_state(const dom::document& doc, const dom::node& parent, int32_t state) {
  if (const char16_t* text = style_state_text(state)) append_element(doc, parent, u"key", text);
}

void Object::append_list_item_type(const dom::document& doc, const dom::node& parent, int32_t type) {
  if (const char16_t* text = list_item_type_text(type)) append_element(doc, parent, u"listItemType", text);
}

void Object::append_item_icon_mode(const dom::document& doc, const dom::node& parent, int32_t bits) {
  CKeloString text = forms::format_item_icon_mode(bits);
  if (!text.IsEmpty()) append_element(doc, parent, u"state", text.GetString());
}

void Object::append_coordinates(const dom::document& doc, const dom::node& parent, const latlonalt_line_t& line,
                                bool close, bool first_only) {
  if (line.empty()) return;
  append_element(doc, parent, u"coordinates", forms::format_coordinates(line, close, first_only));
}

dom::node Object::create_attribute(const dom::document& doc, const char16_t* name, const char16_t* value) {
  return doc.create_attribute(name, value ? value : u"");
}

dom::node Object::create_attribute(const dom::document& doc, const char16_t* name, const char* value) {
  return doc.create_attribute(name, from_utf8(value ? value : ""));
}

}  // namespace Kelo::KML
