#pragma once
// The text forms of values kept in XML files: what the writers put into an
// attribute or element text, and what the readers accept back. Readers go
// through Kelo::xml::textNodeValue, which holds the text of one node and
// carries the typed parsers; writers use the format* functions.

#include <cstddef>
#include <cstdint>

#include "kernel/dom/dom.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/systime.h"
#include "kernel/foundation/text_utils.h"
#include "kernel/foundation/value_types.h"
#include "kernel/geo/coordinate_system.h"
#include "kernel/geo/latlon.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

// Drawing style of a line or an area: two codes and a colour.
struct shape_line_style {
  int32_t code1;
  int32_t code2;
  color_4<unsigned char> color;
};
struct shape_fill_style {
  int32_t code1;
  int32_t code2;
  color_4<unsigned char> color;
};

namespace xml {

// Decides whether a font face is installed; tests replace it. Returns the
// previous checker; nullptr restores the system's font list.
using font_check_fn = bool (*)(const char16_t* face);
KELOBASE_API font_check_fn set_font_checker(font_check_fn fn);

// The 36-character text of a GUID, in 8-bit characters.
KELOBASE_API std::string guidText(const GUID& guid);

class KELOBASE_API textNodeValue {
 public:
  textNodeValue() = default;
  explicit textNodeValue(const dom::node& node) { init(node); }
  textNodeValue(const dom::attribute_map& map, const char16_t* name) { init(map, name); }

  // Fills from the value of the node's first child, or from the named
  // attribute. True when a text was found.
  bool init(const dom::node& node);
  bool init(const dom::attribute_map& map, const char16_t* name);
  void clear() noexcept;

  operator const char16_t*() const noexcept { return m_text; }  // NOLINT
  const char16_t* text() const noexcept { return m_text; }

  int compare(const char16_t* other) const noexcept;
  int icompare(const char16_t* other) const noexcept;
  bool operator==(const char16_t* other) const noexcept { return compare(other) == 0; }
  bool operator!=(const char16_t* other) const noexcept { return compare(other) != 0; }

  // The text without ASCII white space at either end; null and 0 without text.
  const char16_t* trim(size_t& length) const noexcept;
  CKeloString trimmedString() const;
  bool toBool(bool def) const;

  // Typed getters: false and the target untouched when there is no text or
  // it does not have the kind's form.
  bool getChar(char& v, int base = 10) const;
  bool getSChar(signed char& v, int base = 10) const;
  bool getUChar(unsigned char& v, int base = 10) const;
  bool getShort(short& v, int base = 10) const;
  bool getUShort(unsigned short& v, int base = 10) const;
  bool getInt(int& v, int base = 10) const;
  bool getLong(int32_t& v, int base = 10) const;
  bool getUInt(unsigned& v, int base = 10) const;
  bool getULong(uint32_t& v, int base = 10) const;
  bool getInt64(int64_t& v, int base = 10) const;
  bool getUInt64(uint64_t& v, int base = 10) const;
  bool getSizeT(size_t& v, int base = 10) const;
  bool getFloat(float& v) const;
  bool getDouble(double& v) const;
  bool getBool(bool& v) const;
  bool getPathName(pathname& v) const;
  bool getUrl(pathname& v) const;
  bool getColor(uint32_t& v) const;
  bool getColor3ub(color_3<unsigned char>& v) const;
  bool getColor4ub(color_4<unsigned char>& v) const;
  bool getColor4RGB(color_4<unsigned char>& v) const;
  bool getColor3f(color_3<float>& v) const;
  bool getColor4f(color_4<float>& v) const;
  bool getLineStyle(shape_line_style& v) const;
  bool getFillStyle(shape_fill_style& v) const;
  bool getLatLon(latlon& v) const;
  bool getLatLonAlt(latlonalt& v) const;
  bool getAngle2d(angle_2<double>& v) const;
  bool getDegree2d(degree_2<double>& v) const;
  bool getCoordinateSystem(CoordinateSystem& v) const;
  bool getPoint(point2i& v) const;
  bool getSize(size2i& v) const;
  bool getPoint2d(point_2<double>& v) const;
  bool getFontFace(CKeloString& face) const;
  bool getGuid(GUID& v) const;
  // The parse must have recognised the components that mask selects as
  // expected; the time is read against the process-wide bias or the given one.
  bool getSysTime(systime& v, int mask, int expected) const;
  bool getSysTime(systime& v, milliseconds bias, int mask, int expected) const;

 private:
  CKeloString m_value;
  const char16_t* m_text = nullptr;
};

// Written forms.
KELOBASE_API const char16_t* formatBool(bool v);
KELOBASE_API CKeloString formatInt(int64_t v);     // "%d", "%ld", "%I64d"
KELOBASE_API CKeloString formatUInt(uint64_t v);   // "%u", "%lu", "%I64u", "%Iu"
KELOBASE_API CKeloString formatDouble(double v);   // "%.*g", 15 digits
KELOBASE_API CKeloString formatFloat(float v);     // "%.*g", 6 digits
KELOBASE_API CKeloString formatColor(uint32_t v);
KELOBASE_API CKeloString formatColor3ub(const color_3<unsigned char>& v);
KELOBASE_API CKeloString formatColor4ub(const color_4<unsigned char>& v);
KELOBASE_API CKeloString formatColor4RGB(const color_4<unsigned char>& v);
KELOBASE_API CKeloString formatColor3f(const color_3<float>& v);
KELOBASE_API CKeloString formatColor4f(const color_4<float>& v);
KELOBASE_API CKeloString formatLineStyle(const shape_line_style& v);
KELOBASE_API CKeloString formatFillStyle(const shape_fill_style& v);
KELOBASE_API CKeloString formatLatLon(const latlon& v);
KELOBASE_API CKeloString formatLatLonAlt(const latlonalt& v);
KELOBASE_API CKeloString formatAngle2d(const angle_2<double>& v);
KELOBASE_API CKeloString formatDegree2d(const degree_2<double>& v);
KELOBASE_API CKeloString formatPoint2d(const point_2<double>& v);
KELOBASE_API CKeloString formatPoint(const point2i& v);
KELOBASE_API CKeloString formatSize(const size2i& v);
KELOBASE_API CKeloString formatGuid(const GUID& v);
// The time minus the bias in the named format; empty for an undefined format.
KELOBASE_API CKeloString formatSysTime(const systime& v, dtfmt format);
KELOBASE_API CKeloString formatSysTime(const systime& v, dtfmt format, milliseconds bias);
// The zone is written for the plane kinds only, 0 for the geographic ones.
KELOBASE_API CKeloString formatCoordinateSystem(const CoordinateSystem& v);

// ASCII white space only: no character above 127 counts.
inline constexpr bool is_xml_white(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

}  // namespace xml
}  // namespace Kelo
