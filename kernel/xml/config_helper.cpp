#include "kernel/xml/config_helper.h"

namespace Kelo::xml {

namespace {

// The key's time, accepted only when the recognised text form carries every
// component flag of format.
bool read_time(const CConfiguration& cfg, const char16_t* section, const char16_t* key, milliseconds bias,
               dtfmt format, systime& out) {
  if (!cfg) return false;
  textNodeValue text(cfg.selectNode(section, key));
  if (!text.text() || !*text.text()) return false;
  const int flags = int(systime::get_dtfmt_spec(format));
  return text.getSysTime(out, bias, flags, flags);
}

}  // namespace

CConfigHelper::CConfigHelper(CConfiguration& config, const CConfiguration& fallback, bool write)
    : config(&config), fallback(fallback ? &fallback : nullptr), write(write) {}

dom::node CConfigHelper::selectNode(const char16_t* section) const {
  dom::node n = config->selectNode(section);
  if (!n && fallback) n = fallback->selectNode(section);
  return n;
}

dom::node CConfigHelper::selectNode(const char16_t* section, const char16_t* key) const {
  dom::node n = config->selectNode(section, key);
  if (!n && fallback) n = fallback->selectNode(section, key);
  return n;
}

#define KELO_CONFIG_IO_WITH(NAME, T, PUT)                                                          \
  bool CConfigHelper::io##NAME(const char16_t* section, const char16_t* key, T& v, const T& def) { \
    if (write) {                                                                                  \
      PUT;                                                                                        \
      return true;                                                                                \
    }                                                                                             \
    bool found = false;                                                                           \
    v = config->get##NAME(section, key, &found, def);                                             \
    if (!found && fallback) v = fallback->get##NAME(section, key, &found, def);                   \
    return found;                                                                                 \
  }
#define KELO_CONFIG_IO(NAME, T) KELO_CONFIG_IO_WITH(NAME, T, config->put##NAME(section, key, v))

KELO_CONFIG_IO_WITH(PathName, pathname, config->putString(section, key, v.c_str()))
KELO_CONFIG_IO_WITH(Url, pathname, config->putString(section, key, v.c_str()))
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
#undef KELO_CONFIG_IO_WITH

bool CConfigHelper::ioSysTime(const char16_t* section, const char16_t* key, systime& v, dtfmt format,
                              const systime& def) {
  return ioSysTime(section, key, v, systime::g_timezone, format, def);
}

bool CConfigHelper::ioSysTime(const char16_t* section, const char16_t* key, systime& v, dtfmt format) {
  const systime def = v;
  return ioSysTime(section, key, v, systime::g_timezone, format, def);
}

bool CConfigHelper::ioSysTime(const char16_t* section, const char16_t* key, systime& v, milliseconds bias,
                              dtfmt format, const systime& def) {
  if (write) {
    config->putSysTime(section, key, v, bias, format);
    return true;
  }
  systime out(milliseconds(0));
  bool found = read_time(*config, section, key, bias, format, out);
  if (!found && fallback) found = read_time(*fallback, section, key, bias, format, out);
  v = found ? out : def;
  return found;
}

bool CConfigHelper::ioSysTime(const char16_t* section, const char16_t* key, systime& v, milliseconds bias,
                              dtfmt format) {
  const systime def = v;
  return ioSysTime(section, key, v, bias, format, def);
}

}  // namespace Kelo::xml
