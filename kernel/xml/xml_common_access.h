/*
 * Gives the XML classes their typed reads and writes through static downcasts, without virtual
 * calls. A get has the derived class fill a temporary text value, which then parses itself into
 * the caller's variable. A put turns its value into text and passes it down, and the conditional
 * puts first compare and hand back an empty node when they skip the write. Neither template holds
 * data, so the node or attribute map worked on lives in the derived class. The text form of a type
 * is shared by its get and its put, so a change to one side must be matched on the other.
 */
#pragma once
// Typed value operations shared by the XML access classes. Each template is
// the base of the class it is instantiated on and reaches that class through
// one primitive: _Init (value, name) for readers, _PutValue (name, text) for
// writers. Texts are the written forms of xml_value_forms.h.

#include <cstddef>
#include <cstdint>

#include "kernel/dom/dom.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/systime.h"
#include "kernel/foundation/text_utils.h"
#include "kernel/foundation/value_types.h"
#include "kernel/geo/latlon.h"
#include "kernel/xml/xml_value_forms.h"

namespace Kelo {

namespace xml_access_detail {

// The equalities of the conditional puts. Floating point compares as usual,
// so a NaN equals nothing.
inline bool same(const point_2<double>& a, const point_2<double>& b) { return a.x == b.x && a.y == b.y; }
inline bool same(const degree_2<double>& a, const degree_2<double>& b) { return a.value == b.value; }
inline bool same(const angle_2<double>& a, const angle_2<double>& b) { return a.value == b.value; }
inline bool same(const latlonalt& a, const latlonalt& b) {
  return a.lat == b.lat && a.lon == b.lon && a.alt == b.alt;
}
inline bool same(const latlon& a, const latlon& b) { return a.lat == b.lat && a.lon == b.lon; }
template <class T>
bool same(const color_3<T>& a, const color_3<T>& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
template <class T>
bool same(const color_4<T>& a, const color_4<T>& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}
// The color overloads must stay above the two style overloads: these are not templates, so the
// inner call sees just the names declared before it.
inline bool same(const shape_line_style& a, const shape_line_style& b) {
  return a.code1 == b.code1 && a.code2 == b.code2 && same(a.color, b.color);
}
inline bool same(const shape_fill_style& a, const shape_fill_style& b) {
  return a.code1 == b.code1 && a.code2 == b.code2 && same(a.color, b.color);
}
inline bool same(const GUID& a, const GUID& b) { return a == b; }
// Takes the types that bring their own ==, such as the integers, bool and the floating types; for
// the structs above, overload resolution prefers the more specific version. As -0.0 == 0.0,
// putDoubleIfNot(name, -0.0, 0.0) writes nothing.
template <class T>
bool same(const T& a, const T& b) {
  return a == b;
}

}  // namespace xml_access_detail

// Readers derive from this with themselves as argument. Members are instantiated on use, so a
// derived class needs an accessible _Init(textNodeValue&, const char16_t*) const as soon as one
// getter is called.
template <class Derived>
class CXmlCommonReader {
 public:
  // True when the named value exists with a non-empty text; blanks count.
  bool hasValue(const char16_t* name) const {
    xml::textNodeValue v;
    self()._Init(v, name);
    // The null test must come first, because the second test reads through the pointer.
    return v.text() && *v.text();
  }

// KELO_XML_GETTER(Int, int) makes getInt(name, int& v), which calls getInt(v) on the filled text.
// A new entry therefore needs a method of the same name in textNodeValue. The local text is fresh
// on each call, so nothing carries over from an earlier read; whether a missing or malformed value
// fails, and what v then holds, is decided by that method.
#define KELO_XML_GETTER(NAME, T)                       \
  bool get##NAME(const char16_t* name, T& v) const {   \
    xml::textNodeValue text;                           \
    self()._Init(text, name);                          \
    return text.get##NAME(v);                          \
  }
  // The name picks the parser, not the C++ type: Color and ULong both fill a uint32_t, Color4ub
  // and Color4RGB the same color_4. Long and ULong are fixed at 32 bits and do not follow the
  // platform's long.
  KELO_XML_GETTER(Bool, bool)
  KELO_XML_GETTER(Char, char)
  KELO_XML_GETTER(SChar, signed char)
  KELO_XML_GETTER(UChar, unsigned char)
  KELO_XML_GETTER(Short, short)
  KELO_XML_GETTER(UShort, unsigned short)
  KELO_XML_GETTER(Int, int)
  KELO_XML_GETTER(Long, int32_t)
  KELO_XML_GETTER(UInt, unsigned)
  KELO_XML_GETTER(ULong, uint32_t)
  KELO_XML_GETTER(Int64, int64_t)
  KELO_XML_GETTER(UInt64, uint64_t)
  KELO_XML_GETTER(SizeT, size_t)
  KELO_XML_GETTER(Float, float)
  KELO_XML_GETTER(Double, double)
  KELO_XML_GETTER(Color, uint32_t)
  KELO_XML_GETTER(Color3ub, color_3<unsigned char>)
  KELO_XML_GETTER(Color4ub, color_4<unsigned char>)
  KELO_XML_GETTER(Color4RGB, color_4<unsigned char>)
  KELO_XML_GETTER(Color3f, color_3<float>)
  KELO_XML_GETTER(Color4f, color_4<float>)
  KELO_XML_GETTER(LineStyle, shape_line_style)
  KELO_XML_GETTER(FillStyle, shape_fill_style)
  KELO_XML_GETTER(LatLon, latlon)
  KELO_XML_GETTER(LatLonAlt, latlonalt)
  KELO_XML_GETTER(Angle2d, angle_2<double>)
  KELO_XML_GETTER(Degree2d, degree_2<double>)
  KELO_XML_GETTER(Point, point2i)
  KELO_XML_GETTER(Size, size2i)
  KELO_XML_GETTER(Point2d, point_2<double>)
  KELO_XML_GETTER(FontFace, CKeloString)
  KELO_XML_GETTER(Guid, GUID)
  KELO_XML_GETTER(PathName, pathname)
  KELO_XML_GETTER(Url, pathname)
#undef KELO_XML_GETTER

  // The components that mask selects must be the expected ones.
  bool getSysTime(const char16_t* name, systime& v, int mask, int expected) const {
    xml::textNodeValue text;
    self()._Init(text, name);
    return text.getSysTime(v, mask, expected);
  }
  // Same path as the overload above, with the caller's bias handed to the parser; the two are told
  // apart by their argument count.
  bool getSysTime(const char16_t* name, systime& v, milliseconds bias, int mask, int expected) const {
    xml::textNodeValue text;
    self()._Init(text, name);
    return text.getSysTime(v, bias, mask, expected);
  }

 private:
  // Valid only while Derived is the class that really inherits from this base; naming another
  // class there would make the cast undefined behavior.
  const Derived& self() const { return static_cast<const Derived&>(*this); }
};

// A put that writes returns whatever the derived _PutValue returns; one whose condition holds it
// back returns an empty dom::node and leaves the DOM alone.
template <class Derived>
class CXmlCommonWriter {
 public:
  // Texts pass through unchanged; a null text writes an empty value.
  dom::node putString(const char16_t* name, const char16_t* text) { return put(name, text); }
  // Two nulls match, so putStringIf(name, nullptr, nullptr) writes an empty value, while an empty
  // text against a null cond writes nothing.
  dom::node putStringIf(const char16_t* name, const char16_t* text, const char16_t* cond) {
    return streq(text, cond) ? put(name, text) : dom::node();
  }
  // A null text with an empty cond counts as different and is written, although the result is an
  // empty value.
  dom::node putStringIfNot(const char16_t* name, const char16_t* text, const char16_t* cond) {
    return streq(text, cond) ? dom::node() : put(name, text);
  }
  // Null and empty texts are skipped; a text of blanks is written.
  dom::node putNonEmptyString(const char16_t* name, const char16_t* text) {
    return text && *text ? put(name, text) : dom::node();
  }

  dom::node putPathName(const char16_t* name, const pathname& path) { return put(name, path.c_str()); }
  dom::node putUrl(const char16_t* name, const pathname& url) { return put(name, url.c_str()); }
  dom::node putNonEmptyPathName(const char16_t* name, const pathname& path) {
    return path.length() != 0 ? put(name, path.c_str()) : dom::node();
  }

  // The time minus the process-wide bias, or the given one; an undefined
  // format writes an empty value.
  dom::node putSysTime(const char16_t* name, const systime& time, dtfmt format) {
    return put(name, xml::formatSysTime(time, format));
  }
  // The bias comes before the format here but after it in formatSysTime.
  dom::node putSysTime(const char16_t* name, const systime& time, milliseconds bias, dtfmt format) {
    return put(name, xml::formatSysTime(time, format, bias));
  }

  // Points and sizes in integers have just the plain put, without the If and IfNot forms the macro
  // below adds.
  dom::node putPoint(const char16_t* name, const point2i& v) { return put(name, xml::formatPoint(v)); }
  dom::node putSize(const char16_t* name, const size2i& v) { return put(name, xml::formatSize(v)); }

// TEXT is an expression over the parameter named value, so that name must stay. It is evaluated in
// the writing branch alone: putIntIfNot(name, 5, 5) formats nothing, putIntIfNot(name, 5, 0)
// writes formatInt(5). With a NaN on either side the If form skips and the IfNot form writes.
#define KELO_XML_PUTTER(NAME, T, TEXT)                                                         \
  dom::node put##NAME(const char16_t* name, const T& value) { return put(name, TEXT); }        \
  dom::node put##NAME##If(const char16_t* name, const T& value, const T& cond) {               \
    return xml_access_detail::same(value, cond) ? put(name, TEXT) : dom::node();               \
  }                                                                                            \
  dom::node put##NAME##IfNot(const char16_t* name, const T& value, const T& cond) {            \
    return xml_access_detail::same(value, cond) ? dom::node() : put(name, TEXT);               \
  }
  KELO_XML_PUTTER(Guid, GUID, xml::formatGuid(value))
  KELO_XML_PUTTER(Point2d, point_2<double>, xml::formatPoint2d(value))
  KELO_XML_PUTTER(Degree2d, degree_2<double>, xml::formatDegree2d(value))
  KELO_XML_PUTTER(Angle2d, angle_2<double>, xml::formatAngle2d(value))
  KELO_XML_PUTTER(LatLonAlt, latlonalt, xml::formatLatLonAlt(value))
  KELO_XML_PUTTER(LatLon, latlon, xml::formatLatLon(value))
  KELO_XML_PUTTER(LineStyle, shape_line_style, xml::formatLineStyle(value))
  KELO_XML_PUTTER(FillStyle, shape_fill_style, xml::formatFillStyle(value))
  KELO_XML_PUTTER(Color4f, color_4<float>, xml::formatColor4f(value))
  KELO_XML_PUTTER(Color3f, color_3<float>, xml::formatColor3f(value))
  KELO_XML_PUTTER(Color4RGB, color_4<unsigned char>, xml::formatColor4RGB(value))
  KELO_XML_PUTTER(Color3ub, color_3<unsigned char>, xml::formatColor3ub(value))
  KELO_XML_PUTTER(Color4ub, color_4<unsigned char>, xml::formatColor4ub(value))
  KELO_XML_PUTTER(Color, uint32_t, xml::formatColor(value))
  KELO_XML_PUTTER(Double, double, xml::formatDouble(value))
  KELO_XML_PUTTER(Float, float, xml::formatFloat(value))
  KELO_XML_PUTTER(SizeT, size_t, xml::formatUInt(value))
  KELO_XML_PUTTER(UInt64, uint64_t, xml::formatUInt(value))
  KELO_XML_PUTTER(Int64, int64_t, xml::formatInt(value))
  KELO_XML_PUTTER(ULong, uint32_t, xml::formatUInt(value))
  KELO_XML_PUTTER(Long, int32_t, xml::formatInt(value))
  KELO_XML_PUTTER(UInt, unsigned, xml::formatUInt(value))
  KELO_XML_PUTTER(Int, int, xml::formatInt(value))
  KELO_XML_PUTTER(UShort, unsigned short, xml::formatUInt(value))
  KELO_XML_PUTTER(Short, short, xml::formatInt(value))
  KELO_XML_PUTTER(UChar, unsigned char, xml::formatUInt(value))
  KELO_XML_PUTTER(SChar, signed char, xml::formatInt(value))
  // A char is written as the signed number it holds on every platform.
  KELO_XML_PUTTER(Char, char, xml::formatInt(static_cast<signed char>(value)))
  KELO_XML_PUTTER(Bool, bool, xml::formatBool(value))
#undef KELO_XML_PUTTER

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
  dom::node put(const char16_t* name, const char16_t* text) { return self()._PutValue(name, text); }
  // The pointer is borrowed from text, often a temporary that dies when the calling expression
  // ends, so _PutValue may use it during the call but not keep it.
  dom::node put(const char16_t* name, const CKeloString& text) { return self()._PutValue(name, text.GetString()); }

  // Two nulls are equal, a null and a text are not.
  static bool streq(const char16_t* a, const char16_t* b) {
    // With at least one side null, comparing the pointers is true just when both are.
    if (!a || !b) return a == b;
    // Equal texts leave through the shared terminator. For "ab" and "abc" the third step compares
    // the terminator with 'c', which ends the loop and gives false.
    for (; *a == *b; ++a, ++b)
      if (!*a) return true;
    return false;
  }
};

}  // namespace Kelo
