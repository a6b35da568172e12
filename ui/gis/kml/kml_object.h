#pragma once
// Kelo::KML::Object: the base of every KML element class. It reads an
// element from a DOM node (the id attribute, then every child node handed to
// parse_element with its qualified name) and writes one through an element
// writer (an element named TagName() with the id attribute, then
// save_elements). DOM and writer failures raise Kelo::dom::dom_error; only
// the document's load and save catch it.
#include <cstdint>
#include <string_view>

#include "kernel/dom/dom.h"
#include "kernel/dom/element_writer.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/geo/latlon_line.h"
#include "kernel/xml/xml_value_forms.h"
#include "ui/gis/kml/kml_value_forms.h"
#include "ui/graph/shape_item.h"
#include "ui/keloview_export.h"

namespace Kelo::KML {

class Geometry;

// The frame's progress bar as the writer steps it.
class KELOVIEW_API progress_sink {
 public:
  virtual ~progress_sink();
  virtual int32_t GetPos() const = 0;
  virtual void SetPos(int32_t pos) = 0;
};

class KELOVIEW_API Object : public CKeloShapeItemImpl {
 public:
  ~Object() override;

  CKeloString id;  // the element's id attribute

  void parse(const dom::node& node);
  void save(dom::element_writer& out, progress_sink* progress) const;

  // Adds the number of objects of this subtree.
  virtual void count_objects(uint64_t& count) const;

  // Writers of child elements; each makes one element holding one text.
  static void append_element(dom::element_writer& out, const char16_t* name, const char16_t* text);
  static void append_element(dom::element_writer& out, const char16_t* name, const char* text);
  static void append_element(dom::element_writer& out, const char16_t* name, const CKeloString& text);
  // Nothing when the text is null or empty.
  static void append_text(dom::element_writer& out, const char16_t* name, const char16_t* text);
  static void append_text(dom::element_writer& out, const char16_t* name, const CKeloString& text);
  static void append_boolean(dom::element_writer& out, const char16_t* name, bool value);
  static void append_integer(dom::element_writer& out, const char16_t* name, int32_t value);
  static void append_double(dom::element_writer& out, const char16_t* name, double value);
  // Radians written as degrees that read back to them.
  static void append_angle(dom::element_writer& out, const char16_t* name, double radians);
  static void append_altitude_mode(dom::element_writer& out, int32_t mode);
  static void append_color(dom::element_writer& out, const color& c, const char16_t* name);
  static void append_color_mode(dom::element_writer& out, int32_t mode);
  static void append_display_mode(dom::element_writer& out, int32_t mode);
  static void append_style_state(dom::element_writer& out, int32_t state);
  static void append_list_item_type(dom::element_writer& out, int32_t type);
  static void append_item_icon_mode(dom::element_writer& out, int32_t bits);
  static void append_coordinates(dom::element_writer& out, const latlonalt_line_t& line, bool close,
                                 bool first_only);
  // The text, empty for null.
  static std::u16string_view view_of(const char16_t* text) { return text ? text : u""; }

 protected:
  Object() = default;

  virtual void parse_element(const dom::node& child, const CKeloString& name);
  virtual void save_elements(dom::element_writer& out, progress_sink* progress) const;

  // A geometry of the class the name gives, parsed from the node; null for
  // any other name.
  static intrusive_ptr<Geometry> parse_geometry(const dom::node& node, const CKeloString& name);

  static bool parse_boolean(bool& t, const char16_t* s) { return forms::parse_boolean(t, s); }
  static bool parse_integer(int32_t& t, const char16_t* s) { return forms::parse_integer(t, s); }
  static bool parse_double(double& t, const char16_t* s) { return forms::parse_double(t, s); }
  static bool parse_float(float& t, const char16_t* s) { return forms::parse_float(t, s); }
  static bool parse_angle180(double& t, const char16_t* s) { return forms::parse_angle180(t, s); }
  static bool parse_angle90(double& t, const char16_t* s) { return forms::parse_angle90(t, s); }
  static bool parse_angle360(double& t, const char16_t* s) { return forms::parse_angle360(t, s); }
  static bool parse_anglepos90(double& t, const char16_t* s) { return forms::parse_anglepos90(t, s); }
  static bool parse_altitude_mode(int32_t& t, const char16_t* s) { return forms::parse_altitude_mode(t, s); }
  static bool parse_color(color& t, const char16_t* s) { return forms::parse_color(t, s); }
  static bool parse_color_mode(int32_t& t, const char16_t* s) { return forms::parse_color_mode(t, s); }
  static bool parse_display_mode(int32_t& t, const char16_t* s) { return forms::parse_display_mode(t, s); }
  static bool parse_style_state(int32_t& t, const char16_t* s) { return forms::parse_style_state(t, s); }
  static bool parse_units(int32_t& t, const char16_t* s) { return forms::parse_units(t, s); }
  static bool parse_list_item_type(int32_t& t, const char16_t* s) { return forms::parse_list_item_type(t, s); }
  static bool parse_item_icon_mode(int32_t& t, const char16_t* s) { return forms::parse_item_icon_mode(t, s); }
  static bool parse_coordinates(latlonalt_line_t& t, const char16_t* s) { return forms::parse_coordinates(t, s); }
};

}  // namespace Kelo::KML
