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

// The kinds with an io member, each as X(name, variable type).
#define KELO_CONFIG_HELPER_KINDS(X) \
  X(PathName, pathname) \
  X(Url, pathname) \
  X(Bool, bool) \
  X(Char, char) \
  X(SChar, signed char) \
  X(UChar, unsigned char) \
  X(Short, short) \
  X(UShort, unsigned short) \
  X(Int, int) \
  X(UInt, unsigned) \
  X(Long, int32_t) \
  X(ULong, uint32_t) \
  X(Int64, int64_t) \
  X(UInt64, uint64_t) \
  X(Float, float) \
  X(Double, double) \
  X(Color, uint32_t) \
  X(Color3ub, color_3<unsigned char>) \
  X(Color4ub, color_4<unsigned char>) \
  X(Color4RGB, color_4<unsigned char>) \
  X(Color3f, color_3<float>) \
  X(Color4f, color_4<float>) \
  X(LineStyle, shape_line_style) \
  X(FillStyle, shape_fill_style) \
  X(LatLon, latlon) \
  X(LatLonAlt, latlonalt) \
  X(Angle2d, angle_2<double>) \
  X(Degree2d, degree_2<double>) \
  X(CoordinateSystem, CoordinateSystem) \
  X(Point, point2i) \
  X(Size, size2i) \
  X(Point2d, point_2<double>) \
  X(Guid, GUID)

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
  KELO_CONFIG_HELPER_KINDS(KELO_CONFIG_IO)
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
