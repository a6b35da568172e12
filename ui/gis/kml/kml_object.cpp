/*
 * Carries the reading and writing that KML element classes share. parse and save fix the order of
 * the steps, while derived classes supply the content by overriding parse_element and
 * save_elements. The static append functions turn a value into text and mostly end in
 * append_element, which writes a complete child element; coordinates are written straight to the
 * output instead.
 */
#include "ui/gis/kml/kml_object.h"

#include "kernel/foundation/kelo_format.h"
#include "kernel/xml/xml_value_forms.h"

namespace Kelo::KML {

progress_sink::~progress_sink() = default;

Object::~Object() = default;

void Object::parse(const dom::node& node) {
  xml::textNodeValue value(node.attributes(), u"id");
  // Without an id attribute the present id is left as it was.
  if (value.text()) id = value.text();
  for (dom::node child = node.first_child(); child; child = child.next_sibling()) parse_element(child, child.name());
}

void Object::save(dom::element_writer& out, progress_sink* progress) const {
  out.start_element(TagName());
  save_elements(out, progress);
  out.end_element();
}

// Counts this object as one, to match the single progress step in save_elements. An override has
// to add the objects below it, or the total falls short of the steps taken.
void Object::count_objects(uint64_t& count) const { ++count; }

// Children that no derived class recognises end here and are ignored.
void Object::parse_element(const dom::node&, const CKeloString&) {}

void Object::save_elements(dom::element_writer& out, progress_sink* progress) const {
  // The id belongs to the start tag that save has just opened, so an override must call this
  // before it writes any child element.
  if (!id.IsEmpty()) out.attribute(u"id", id.view());
  if (progress) progress->SetPos(progress->GetPos() + 1);
}

void Object::append_element(dom::element_writer& out, const char16_t* name, const char16_t* text) {
  out.start_element(name);
  // A null text still gives an element, with empty content; append_text is the variant that leaves
  // the element out.
  out.text(view_of(text));
  out.end_element();
}

void Object::append_element(dom::element_writer& out, const char16_t* name, const CKeloString& text) {
  append_element(out, name, text.GetString());
}

void Object::append_element(dom::element_writer& out, const char16_t* name, const char* text) {
  out.start_element(name);
  out.text_utf8(text ? text : "");
  out.end_element();
}

void Object::append_text(dom::element_writer& out, const char16_t* name, const char16_t* text) {
  if (text && *text) append_element(out, name, text);
}

void Object::append_text(dom::element_writer& out, const char16_t* name, const CKeloString& text) {
  if (!text.IsEmpty()) append_element(out, name, text);
}

void Object::append_boolean(dom::element_writer& out, const char16_t* name, bool value) {
  append_element(out, name, value ? u"1" : u"0");
}

void Object::append_integer(dom::element_writer& out, const char16_t* name, int32_t value) {
  // The longest value, "-2147483648", takes 11 characters and the terminator, so 16 bytes are
  // enough.
  char s[16];
  format_to(s, sizeof s, "%d", value);
  append_element(out, name, s);
}

void Object::append_double(dom::element_writer& out, const char16_t* name, double value) {
  append_element(out, name, forms::format_double(value));
}

void Object::append_angle(dom::element_writer& out, const char16_t* name, double radians) {
  append_element(out, name, forms::format_angle(radians));
}

void Object::append_altitude_mode(dom::element_writer& out, int32_t mode) {
  // A mode that has no text gives null, and the element is then left out. The colour mode, display
  // mode, style state and list item type writers below follow the same rule.
  if (const char16_t* text = altitude_mode_text(mode)) append_element(out, u"altitudeMode", text);
}

void Object::append_color(dom::element_writer& out, const color& c, const char16_t* name) {
  append_element(out, name, forms::format_color(c));
}

void Object::append_color_mode(dom::element_writer& out, int32_t mode) {
  if (const char16_t* text = color_mode_text(mode)) append_element(out, u"colorMode", text);
}

void Object::append_display_mode(dom::element_writer& out, int32_t mode) {
  if (const char16_t* text = display_mode_text(mode)) append_element(out, u"displayMode", text);
}

void Object::append_style_state(dom::element_writer& out, int32_t state) {
  if (const char16_t* text = style_state_text(state)) append_element(out, u"key", text);
}

void Object::append_list_item_type(dom::element_writer& out, int32_t type) {
  if (const char16_t* text = list_item_type_text(type)) append_element(out, u"listItemType", text);
}

void Object::append_item_icon_mode(dom::element_writer& out, int32_t bits) {
  CKeloString text = forms::format_item_icon_mode(bits);
  // This form returns a string rather than a pointer, so bits that yield no text show up as an
  // empty string, and no element is written.
  if (!text.IsEmpty()) append_element(out, u"state", text);
}

void Object::append_coordinates(dom::element_writer& out, const latlonalt_line_t& line, bool close,
                                bool first_only) {
  // A line without points writes nothing, not even an empty coordinates element.
  if (line.empty()) return;
  out.start_element(u"coordinates");
  forms::write_coordinates(out, line, close, first_only);
  out.end_element();
}

}  // namespace Kelo::KML
