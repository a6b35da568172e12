#pragma once
// Kelo::xml::CConfigHelper: one routine reads and writes a set of settings.
// Each io call either reads the value from the configuration into the
// variable or writes the variable into it, by the helper's direction. For
// reading, a read-only fallback configuration can supply what the first one
// lacks. Neither configuration is owned; both must outlive the helper.

#include <cstdint>

#include "kernel/foundation/pathname.h"
#include "kernel/foundation/systime.h"
#include "kernel/kelobase_export.h"
#include "kernel/xml/configuration.h"

namespace Kelo::xml {

class KELOBASE_API CConfigHelper {
 public:
  CConfigHelper(CConfiguration& config, bool write) : config(&config), write(write) {}
  // The fallback is used only when it holds a document now.
  CConfigHelper(CConfiguration& config, const CConfiguration& fallback, bool write);

  bool isWrite() const noexcept { return write; }

  dom::node selectNode(const char16_t* section) const;
  dom::node selectNode(const char16_t* section, const char16_t* key) const;

  // Reading: true when a value was found; false leaves the default in v.
  // Writing: always true. The forms without a default use v's own value.
#define KELO_CONFIG_IO(NAME, T)                                                            \
  bool io##NAME(const char16_t* section, const char16_t* key, T& v, const T& def);         \
  bool io##NAME(const char16_t* section, const char16_t* key, T& v) {                      \
    const T def = v;                                                                       \
    return io##NAME(section, key, v, def);                                                 \
  }
  KELO_CONFIG_IO(PathName, pathname)
  KELO_CONFIG_IO(Url, pathname)
  KELO_CONFIG_IO(Bool, bool)
  KELO_CONFIG_IO(Char, char)
  KELO_CONFIG_IO(SChar, signed char)
  KELO_CONFIG_IO(UChar, unsigned char)
  KELO_CONFIG_IO(Short, short)
  KELO_CONFIG_IO(UShort, unsigned short)
  KELO_CONFIG_IO(Int, int)
  KELO_CONFIG_IO(UInt, unsigned)
  KELO_CONFIG_IO(Long, int32_t)
  KELO_CONFIG_IO(ULong, uint32_t)
  KELO_CONFIG_IO(Int64, int64_t)
  KELO_CONFIG_IO(UInt64, uint64_t)
  KELO_CONFIG_IO(Float, float)
  KELO_CONFIG_IO(Double, double)
  KELO_CONFIG_IO(Color, uint32_t)
  KELO_CONFIG_IO(Color3ub, color_3<unsigned char>)
  KELO_CONFIG_IO(Color4ub, color_4<unsigned char>)
  KELO_CONFIG_IO(Color4RGB, color_4<unsigned char>)
  KELO_CONFIG_IO(Color3f, color_3<float>)
  KELO_CONFIG_IO(Color4f, color_4<float>)
  KELO_CONFIG_IO(LineStyle, shape_line_style)
  KELO_CONFIG_IO(FillStyle, shape_fill_style)
  KELO_CONFIG_IO(LatLon, latlon)
  KELO_CONFIG_IO(LatLonAlt, latlonalt)
  KELO_CONFIG_IO(Angle2d, angle_2<double>)
  KELO_CONFIG_IO(Degree2d, degree_2<double>)
  KELO_CONFIG_IO(CoordinateSystem, CoordinateSystem)
  KELO_CONFIG_IO(Point, point2i)
  KELO_CONFIG_IO(Size, size2i)
  KELO_CONFIG_IO(Point2d, point_2<double>)
  KELO_CONFIG_IO(Guid, GUID)
#undef KELO_CONFIG_IO

  // Written in format with the process-wide bias, or the given one. Read
  // back only when the stored text holds every component format has.
  bool ioSysTime(const char16_t* section, const char16_t* key, systime& v, dtfmt format, const systime& def);
  bool ioSysTime(const char16_t* section, const char16_t* key, systime& v, dtfmt format);
  bool ioSysTime(const char16_t* section, const char16_t* key, systime& v, milliseconds bias, dtfmt format,
                 const systime& def);
  bool ioSysTime(const char16_t* section, const char16_t* key, systime& v, milliseconds bias, dtfmt format);

 private:
  CConfiguration* config;
  const CConfiguration* fallback = nullptr;
  bool write;
};

}  // namespace Kelo::xml
