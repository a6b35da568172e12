/*
 * Moves settings between variables and a configuration, in the direction chosen when the helper is
 * built. A write goes to the main configuration alone; a read asks that one first and then the
 * fallback, if one was kept, and ends with the default. One macro generates the typed io members
 * from the list of kinds, while times have their own members because they also need a format and a
 * bias.
 */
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
  // The same flags serve as mask and as expected value, so a date without a time of day is refused
  // when format has both.
  const int flags = int(systime::get_dtfmt_spec(format));
  return text.getSysTime(out, bias, flags, flags);
}

}  // namespace

// In the initialisers, fallback is the parameter. It is tested once, here, so a document loaded
// later into a fallback that was empty is not consulted.
CConfigHelper::CConfigHelper(CConfiguration& config, const CConfiguration& fallback, bool write)
    : config(&config), fallback(fallback ? &fallback : nullptr), write(write) {}

// The node may belong to the fallback's document, and the caller is not told which one supplied
// it.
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

// Writing stores the variable and reports success whatever the put did (a
// failed put is logged by the configuration): false keeps meaning "the
// variable holds the default". Paths are put as their text.
#define KELO_CONFIG_IO(NAME, T)                                                                   \
  bool CConfigHelper::io##NAME(const char16_t* section, const char16_t* key, T& v, const T& def) { \
    if (write) {                                                                                  \
      config->put##NAME(section, key, v);                                                         \
      return true;                                                                                \
    }                                                                                             \
    bool found = false;                                                                           \
    v = config->get##NAME(section, key, &found, def);                                             \
    if (!found && fallback) v = fallback->get##NAME(section, key, &found, def);                   \
    return found;                                                                                 \
  }
// When the first read finds nothing, v already holds def; the fallback's read then sets both v and
// found again, so a miss in both still ends with def and false.
KELO_CONFIG_HELPER_KINDS(KELO_CONFIG_IO)
#undef KELO_CONFIG_IO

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
  // Both reads parse into out, and v is assigned once at the end, so a refused text cannot leave a
  // half-read time in v.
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
