/*
 * Keeps what text labels and placed part models show, hides drawings for the length of a scope,
 * and looks up the fonts of font roles. Setters store their values and log them; set_text and
 * set_place also attach the drawable to a view, and clear takes it out again. After clear a part
 * model keeps its bounds and place, and a text its font and colours.
 */
#include <cmath>

#include "draw/describe.h"
#include "draw/gls_parts.h"
#include "draw/gls_text.h"
#include "draw/gls_visibility.h"
#include "draw/shape_fonts.h"

namespace Kelo {

namespace {
// Encodes unit by unit into one, two or three bytes: U+00E9 becomes C3 A9 and U+3042 becomes E3 81
// 82.
std::string utf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}
std::string view_arg(view3d* view) { return draw::arg(static_cast<const void*>(view)); }
}  // namespace

// ---- gls_text

intrusive_ptr<gls_text> gls_text::create(glsRenderOrder order) {
  intrusive_ptr<gls_text> shape(new gls_text);
  shape->m_log.add("create", std::to_string(int(order)));
  return shape;
}

bool gls_text::set_text(view3d* view, const latlonalt& position, const char16_t* text, const point2i& offset) {
  attach(view);
  // A null text is stored as an empty one, since a string cannot be built from a null pointer.
  m_text = text ? text : u"";
  m_position = position;
  m_offset = offset;
  m_log.add("set_text", view_arg(view) + " " + draw::describe(position) + " " + std::to_string(offset.x) + " " +
                            std::to_string(offset.y) + " [" + utf8(m_text) + "]");
  return true;
}

void gls_text::set_font(const char16_t* face, int32_t size, bool bold) {
  m_face = face ? face : u"";
  m_size = size;
  m_bold = bold;
  m_log.add("set_font", "[" + utf8(m_face) + "] " + std::to_string(size) + " " + std::to_string(int(bold)));
}

void gls_text::set_text_color(const color_4<unsigned char>& color) {
  m_color = color;
  m_log.add("set_text_color", draw::describe(color));
}

void gls_text::set_back_color(const color_4<unsigned char>& color) {
  m_back = color;
  m_log.add("set_back_color", draw::describe(color));
}

void gls_text::clear() {
  m_text.clear();
  attach(nullptr);
  m_log.add("clear");
}

// ---- gls_parts

intrusive_ptr<gls_parts> gls_parts::create(const std::u16string& model, const gls_parts_bounds& bounds,
                                           glsRenderOrder order) {
  intrusive_ptr<gls_parts> shape(new gls_parts);
  shape->m_model = model;
  shape->m_bounds = bounds;
  shape->m_log.add("create", "[" + utf8(model) + "] " + std::to_string(int(order)));
  return shape;
}

bool gls_parts::get_bounds(gls_parts_bounds& bounds) const {
  bounds = m_bounds;
  return true;
}

bool gls_parts::get_place(gls_parts_place& place) const {
  place = m_place;
  return true;
}

bool gls_parts::set_place(view3d* view, const gls_parts_place& place) {
  // Logged before the check, so the log shows refused placements too.
  m_log.add("set_place", view_arg(view) + " " + draw::describe(place.position) + " " + draw::arg(place.heading) +
                             " " + draw::arg(place.tilt) + " " + draw::arg(place.scale));
  // NaN and infinity fail the first test, zero and negative scales the second. A refused call
  // leaves the former place and view as they were.
  if (!(std::isfinite(place.scale) && place.scale > 0)) return false;
  attach(view);
  m_place = place;
  return true;
}

void gls_parts::clear() {
  attach(nullptr);
  m_log.add("clear");
}

// ---- visibility

glsVisibilityObject::~glsVisibilityObject() = default;

bool glsShapeVisibility::is_visible() const { return m_shape.is_visible(); }
void glsShapeVisibility::set_visible(bool visible) { m_shape.set_visible(visible); }
// The clone refers to the same drawable without counting a reference, so the drawable must outlive
// both.
std::unique_ptr<glsVisibilityObject> glsShapeVisibility::clone() const {
  return std::make_unique<glsShapeVisibility>(m_shape);
}

// Hides the object only if it is visible now. A second guard nested inside finds it hidden and
// does nothing, so the outer one restores it.
glsSaveVisible::glsSaveVisible(glsVisibilityObject* object) : m_object(object) {
  if (!m_object) return;
  m_was_visible = m_object->is_visible();
  if (m_was_visible) m_object->set_visible(false);
}

glsSaveVisible::~glsSaveVisible() {
  // The object is not owned and must still exist here.
  if (m_object && m_was_visible) m_object->set_visible(true);
}

// ---- fonts

namespace {
struct shape_font {
  int32_t size;
  bool bold;
  const char16_t* name;
};
constexpr shape_font shape_fonts[] = {
    {8, false, u"Noto Sans CJK JP"},
    {10, false, u"Noto Sans CJK JP"},
    {14, true, u"Noto Sans CJK JP"},
    {18, true, u"Noto Sans CJK JP"},
};
// Role 2 gives the bold size 14; -1 and 4 lie outside the table and give entry 1, size 10.
const shape_font& font_of(font_type type) { return type >= 0 && type < 4 ? shape_fonts[type] : shape_fonts[1]; }
}  // namespace

int32_t get_shape_font_size(font_type type) { return font_of(type).size; }
bool get_shape_font_bold(font_type type) { return font_of(type).bold; }
CKeloString get_shape_font_name(font_type type) { return CKeloString(font_of(type).name); }

}  // namespace Kelo
