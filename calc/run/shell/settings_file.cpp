// The settings file: three layers of values, this is the middle one.
#include "calc/run/shell/settings_file.h"

#include <climits>
#include <initializer_list>
#include <limits>
#include <utility>

#include "calc/run/services/calc_log.h"
#include "calc/run/shell/calc_app.h"
#include "kernel/foundation/log_echo.h"
#include "kernel/foundation/parse.h"
#include "kernel/foundation/syslog.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/xml/config_helper.h"

namespace {

constexpr const char16_t* kRoot = u"TidewellSettings";
constexpr Kelo::dtfmt kReferenceTimeFormat = 27;  // "YYYYMMDDhhmm"

// Both bounds belong to the range, and NaN fails the test.
bool InRange(double v, double lo, double hi) { return v >= lo && v <= hi; }

// The field changes only when the attribute reads and lies in the range. A roughness of 20 against
// the limits 0.001 and 10 leaves the earlier value in place, without a message.
void ReadDouble(const Kelo::xml::attribute_map& map, const char16_t* name, double& field, double lo, double hi) {
  double v = 0;
  if (Kelo::xml::textNodeValue(map, name).getDouble(v) && InRange(v, lo, hi)) field = v;
}

// One "%u" of a scanf-style read: blanks, then digits.
bool ReadUnsigned(const char16_t*& p, uint64_t& value) {
  while (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r' || *p == u'\f' || *p == u'\v') ++p;
  // A sign is not a digit, so "-5" fails here, as does an empty text.
  if (*p < u'0' || *p > u'9') return false;
  value = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    value = value * 10 + uint64_t(*p - u'0');
    // Checking after each digit also protects the 64-bit value: it is at most 4294967295 before
    // the next digit, so ten times that plus nine still fits.
    if (value > std::numeric_limits<uint32_t>::max()) return false;
  }
  return true;
}

// Reads degrees, minutes and seconds parted by slashes into arc seconds: "1/30/15" gives 3600 +
// 1800 + 15 = 5415. Blanks may stand before a number but not before a slash. A failed slash test
// has already moved the pointer on, perhaps past the terminator, so the caller must stop reading
// on false.
bool ReadAngle(const char16_t*& p, uint32_t& seconds) {
  uint64_t d = 0, m = 0, s = 0;
  if (!ReadUnsigned(p, d) || *p++ != u'/') return false;
  if (!ReadUnsigned(p, m) || *p++ != u'/') return false;
  if (!ReadUnsigned(p, s)) return false;
  // Each part is below 2^32, so the sum cannot overflow 64 bits; the next line then checks that it
  // fits the 32-bit result.
  const uint64_t total = d * 3600 + m * 60 + s;
  if (total > std::numeric_limits<uint32_t>::max()) return false;
  seconds = uint32_t(total);
  return true;
}

// A missing or unreadable corner leaves the earlier one. The result is dropped here because
// SayUnreadableValues reads the same text again and reports it.
void ReadCorner(Kelo::xml::CConfiguration& config, const char16_t* key, uint32_t (&corner)[2]) {
  bool found = false;
  const CKeloString text = config.getString(u"ombrix", key, &found, u"");
  if (found) ParseCorner(text.GetString(), corner);
}

// Moves the values of a loaded document into the settings without reporting on them.
// LoadSettingsFile does that around this call: path lengths before it, unknown elements and
// unreadable values after it. A key added here also belongs in kKnownSections and in the check
// that fits its type.
void ApplyDocument(CVelCalcSettings& s, Kelo::xml::CConfiguration& config) {
  Kelo::xml::CConfigHelper io(config, false);
  const char16_t* section = u"settings";
  io.ioPathName(section, u"dataSet", s.dataSet);
  io.ioPathName(section, u"projectFileName", s.projectFileName);
  io.ioPathName(section, u"outputFileName", s.outputFileName);
  io.ioPathName(section, u"dataFolder", s.dataFolder);
  io.ioPathName(section, u"workDataFolder", s.workDataFolder);
  // The current value is passed as the default, so an absent key keeps what the field held before
  // the file.
  s.appLogPrefix = config.getString(section, u"appLogPrefix", s.appLogPrefix.GetString());
  s.appLogFileName = config.getString(section, u"appLogFileName", s.appLogFileName.GetString());
  io.ioPathName(section, u"appLogFolder", s.appLogFolder);
  io.ioInt(section, u"appLogPurgeDays", s.appLogPurgeDays);
  s.simLogFileName = config.getString(section, u"simLogFileName", s.simLogFileName.GetString());
  io.ioPathName(section, u"simLogFolder", s.simLogFolder);
  io.ioPathName(section, u"terrainCacheFolder", s.terrainCacheFolder);
  io.ioPathName(section, u"sourceLogFolder", s.sourceLogFolder);
  io.ioPathName(section, u"alertFileName", s.alertFileName);
  io.ioPathName(section, u"ravlonFolder", s.ravlonFolder);
  io.ioInt(section, u"logInterval", s.logInterval);
  io.ioUInt(section, u"calcTime", s.calcTime);
  io.ioFloat(section, u"meshSize", s.meshSize);
  io.ioFloat(section, u"terrainResolX", s.terrainResolX);
  io.ioFloat(section, u"terrainResolY", s.terrainResolY);
  io.ioInt(section, u"calcLimitMinutes", s.calcLimitMinutes);
  io.ioBool(section, u"calcInitialState", s.calcInitialState);
  io.ioBool(section, u"fromTarvel", s.fromTarvel);
  io.ioFloat(section, u"extraPrecip", s.extraPrecip);
  io.ioInt(section, u"extraHours", s.extraHours);
  io.ioBool(section, u"useLocalSysLog", s.useLocalSysLog);

  section = u"ombrix";
  io.ioPathName(section, u"ombrixFolder", s.ombrixFolder);
  io.ioPathName(section, u"radarFolder", s.radarFolder);
  io.ioSysTime(section, u"referenceTime", s.referenceTime, kReferenceTimeFormat);
  io.ioUInt(section, u"nHours", s.nHours);
  io.ioUInt(section, u"forecastHours", s.forecastHours);
  ReadCorner(config, u"sw", s.sw);
  ReadCorner(config, u"ne", s.ne);
  io.ioBool(section, u"watershedDelineation", s.watershedDelineation);

  for (LandUseTable* table : {&s.landUse.landuse, &s.landUse.glcc}) {
    // The copy must be taken before ReadLandUseRows, which changes the rows in place; afterwards
    // the state before the file would be lost.
    table->rowsBeforeFile = table->rows;
    ReadLandUseRows(table->rows, config, table == &s.landUse.landuse ? u"landuse" : u"glcc");
  }

  section = u"threeLayerParam";
  io.ioDouble(section, u"layer1Depth", s.layer1Depth);
  io.ioDouble(section, u"coefPermeability21", s.coefPermeability21);
  io.ioDouble(section, u"layer2Depth", s.layer2Depth);
  io.ioDouble(section, u"layer2CoefPermeability", s.layer2CoefPermeability);
  io.ioDouble(section, u"layer3Ebot", s.layer3Ebot);
}

// A value the settings give that does not read stops the run, as the
// project file's do: a mistyped mesh size must not compute at the default.
// A blank one is as if not given. `reads` tells whether a text reads.
template <class Reads>
bool SayUnreadable(const Kelo::xml::CConfiguration& config, const Kelo::pathname& path, const char16_t* section,
                   const char16_t* key, Reads reads) {
  // True means there is nothing to report: the key is absent, its text is blank, or it reads. The
  // caller's test runs only on a value that is present and not blank.
  bool found = false;
  const CKeloString text = config.getString(section, key, &found, u"");
  if (!found || !*Kelo::skip_white(text.GetString()) || reads(text)) return true;
  PrintLog(Kelo::syslog_error, u"%s: <%s><%s> \"%s\" is not a value this setting can hold.\n",
           VelShownPath(path).GetString(), section, key, text.GetString());
  return false;
}

// T should be the type of the settings field, since it decides which texts read. The number itself
// is thrown away; ApplyDocument has already stored it.
template <class T>
bool SayUnreadableNumber(const Kelo::xml::CConfiguration& config, const Kelo::pathname& path,
                         const char16_t* section, const char16_t* key) {
  return SayUnreadable(config, path, section, key, [](const CKeloString& text) {
    T value{};
    return Kelo::parse_number(text.GetString(), value);
  });
}

// The check stands to the left of "&& ok" in each line so that it runs even after an earlier
// failure, and the user sees all unreadable values in one run. With ok first, the checks would
// stop at the first bad value.
bool SayUnreadableValues(Kelo::xml::CConfiguration& config, const Kelo::pathname& path) {
  bool ok = true;
  for (const char16_t* key : {u"appLogPurgeDays", u"logInterval", u"calcLimitMinutes", u"extraHours"})
    ok = SayUnreadableNumber<int32_t>(config, path, u"settings", key) && ok;
  ok = SayUnreadableNumber<uint32_t>(config, path, u"settings", u"calcTime") && ok;
  for (const char16_t* key : {u"meshSize", u"terrainResolX", u"terrainResolY", u"extraPrecip"})
    ok = SayUnreadableNumber<float>(config, path, u"settings", key) && ok;
  for (const char16_t* key : {u"nHours", u"forecastHours"})
    ok = SayUnreadableNumber<uint32_t>(config, path, u"ombrix", key) && ok;
  for (const char16_t* key :
       {u"layer1Depth", u"coefPermeability21", u"layer2Depth", u"layer2CoefPermeability", u"layer3Ebot"})
    ok = SayUnreadableNumber<double>(config, path, u"threeLayerParam", key) && ok;
  const std::pair<const char16_t*, const char16_t*> flags[] = {{u"settings", u"calcInitialState"},
                                                               {u"settings", u"fromTarvel"},
                                                               {u"settings", u"useLocalSysLog"},
                                                               {u"ombrix", u"watershedDelineation"}};
  // Structured bindings cannot be captured as they are in C++17, hence the copies in the capture
  // list. The test ignores the text and asks the configuration again, whose flag tells whether the
  // value read as a boolean.
  for (const auto& [section, key] : flags)
    ok = SayUnreadable(config, path, section, key, [&, section = section, key = key](const CKeloString&) {
      bool read = false;
      config.getBool(section, key, &read, false);
      return read;
    }) && ok;
  // Uses the same call and format as ApplyDocument, so check and load agree on what a valid time
  // is. The result goes into a local and leaves the settings alone.
  ok = SayUnreadable(config, path, u"ombrix", u"referenceTime", [&](const CKeloString&) {
    Kelo::xml::CConfigHelper io(config, false);
    Kelo::systime time(-1);
    return io.ioSysTime(u"ombrix", u"referenceTime", time, kReferenceTimeFormat);
  }) && ok;
  for (const char16_t* key : {u"sw", u"ne"})
    ok = SayUnreadable(config, path, u"ombrix", key, [](const CKeloString& text) {
      uint32_t corner[2];
      return ParseCorner(text.GetString(), corner);
    }) && ok;
  return ok;
}

// Bytes of a text in UTF-8, the form the system takes names in, counted
// without making the copy.
size_t Utf8Bytes(const char16_t* p, const char16_t* end) {
  size_t n = 0;
  // Each half of a surrogate pair counts two bytes, which adds up to the four that UTF-8 needs for
  // such a character. Other units take one byte below 0x80, two below 0x800 and three from there
  // on.
  for (; p < end; ++p) n += *p < 0x80 ? 1 : *p < 0x800 ? 2 : (*p >= 0xD800 && *p < 0xE000) ? 2 : 3;
  return n;
}

// A name or path longer than the system takes fails only when the run
// comes to open it, after the whole load, and a value of megabytes is
// copied and printed on its way there: refused before anything takes it.
bool SayTooLongPaths(const Kelo::xml::CConfiguration& config, const Kelo::pathname& path) {
  // These are the names and paths that ApplyDocument reads. A new one there needs an entry here,
  // or its length goes unchecked.
  const std::pair<const char16_t*, const char16_t*> keys[] = {
      {u"settings", u"dataSet"},          {u"settings", u"projectFileName"},    {u"settings", u"outputFileName"},
      {u"settings", u"dataFolder"},       {u"settings", u"workDataFolder"},     {u"settings", u"appLogPrefix"},
      {u"settings", u"appLogFileName"},   {u"settings", u"appLogFolder"},       {u"settings", u"simLogFileName"},
      {u"settings", u"simLogFolder"},     {u"settings", u"terrainCacheFolder"}, {u"settings", u"sourceLogFolder"},
      {u"settings", u"alertFileName"},    {u"settings", u"ravlonFolder"},       {u"ombrix", u"ombrixFolder"},
      {u"ombrix", u"radarFolder"}};
  bool ok = true;
  for (const auto& [section, key] : keys) {
    bool found = false;
    const CKeloString text = config.getString(section, key, &found, u"");
    if (!found) continue;
    const char16_t* const begin = text.GetString();
    const char16_t* const end = begin + text.GetLength();
    // PATH_MAX includes the terminating null, so a text of exactly that many bytes is already too
    // long. NAME_MAX does not include it, which is why the test for a single name below uses
    // "greater than". On Linux the longest accepted are 4095 bytes for a path and 255 for a name.
    bool tooLong = Utf8Bytes(begin, end) >= size_t(PATH_MAX);
    // Measures each name between separators, taking both kinds of slash. The loop is skipped when
    // the whole text is already too long, and it stops at the first name that is.
    for (const char16_t* part = begin; !tooLong && part < end;) {
      const char16_t* next = part;
      while (next < end && *next != u'/' && *next != u'\\') ++next;
      tooLong = Utf8Bytes(part, next) > size_t(NAME_MAX);
      // After the last name this steps one past the end, which the loop condition catches. Two
      // separators in a row give an empty name of zero bytes.
      part = next + 1;
    }
    if (!tooLong) continue;
    PrintLog(Kelo::syslog_error,
             u"%s: <%s><%s> %s is longer than the system takes for a name (%d bytes) or a path (%d bytes).\n",
             VelShownPath(path).GetString(), section, key, VelQuotedValue(text).GetString(), int(NAME_MAX),
             int(PATH_MAX - 1));
    // The loop goes on after a failure so that each value that is too long gets its own line.
    ok = false;
  }
  return ok;
}

// The elements the settings file may hold, by section; a section listed
// without keys holds land-use rows.
struct KnownSection {
  const char16_t* name;
  std::initializer_list<const char16_t*> keys;
};
// Must be kept in step with ApplyDocument: a key read there but absent here would take effect and
// still be reported as left out. Both land-use sections list "landuse" because ReadLandUseRows
// selects elements of that name in either of them.
const KnownSection kKnownSections[] = {
    {u"settings",
     {u"dataSet", u"projectFileName", u"outputFileName", u"dataFolder", u"workDataFolder", u"appLogPrefix",
      u"appLogFileName", u"appLogFolder", u"appLogPurgeDays", u"simLogFileName", u"simLogFolder",
      u"terrainCacheFolder", u"sourceLogFolder", u"alertFileName", u"ravlonFolder", u"logInterval", u"calcTime",
      u"meshSize", u"terrainResolX", u"terrainResolY", u"calcLimitMinutes", u"calcInitialState", u"fromTarvel",
      u"extraPrecip", u"extraHours", u"useLocalSysLog"}},
    {u"ombrix",
     {u"ombrixFolder", u"radarFolder", u"referenceTime", u"nHours", u"forecastHours", u"sw", u"ne",
      u"watershedDelineation"}},
    {u"threeLayerParam",
     {u"layer1Depth", u"coefPermeability21", u"layer2Depth", u"layer2CoefPermeability", u"layer3Ebot"}},
    {u"landuse", {u"landuse"}},
    {u"glcc", {u"landuse"}},
};

// Elements the program does not know are named, with the file, as the
// project file's are: a misspelt key would otherwise leave its default in
// force without a word.
void SayUnknownElements(const Kelo::xml::CConfiguration& config, const Kelo::pathname& path) {
  const Kelo::dom::node root = config.document().root_element();
  if (!root) return;
  // Calls the given function for the direct child elements only; text and comments between them
  // are passed over.
  auto elements = [](const Kelo::dom::node& parent, auto&& each) {
    for (Kelo::dom::node c = parent.first_child(); c; c = c.next_sibling())
      if (c.type() == Kelo::dom::node_element) each(c);
  };
  auto say = [&](const CKeloString& where) {
    PrintLog(Kelo::syslog_warning, u"%s: %s is an element this program does not know; it is left out.\n",
             VelShownPath(path).GetString(), where.GetString());
  };
  elements(root, [&](const Kelo::dom::node& section) {
    const CKeloString name = section.name();
    const KnownSection* known = nullptr;
    for (const KnownSection& k : kKnownSections)
      if (name == k.name) known = &k;
    // An unknown section is named once and its contents are not visited, so one misspelt section
    // does not produce a warning for each key in it.
    if (!known) return say(u"<" + name + u">");
    elements(section, [&](const Kelo::dom::node& key) {
      for (const char16_t* k : known->keys)
        if (key.name() == k) return;
      say(u"<" + name + u"><" + key.name() + u">");
    });
  });
}

// The error's own source is named when it has one, otherwise the settings file.
void LogLoadError(const Kelo::pathname& path, const Kelo::xml::LoadErrorInfo& error) {
  PrintLoadError(error.reason, long(error.line), long(error.position),
                 error.source.IsEmpty() ? path : Kelo::pathname(error.source.GetString()));
}

}  // namespace

// Reads latitude, then longitude, in arc seconds: "35/41/22 139/41/30" gives 128482 and 502890.
// The corner is written only after both have been read, so a failure leaves it whole, and a null
// text counts as a failure.
bool ParseCorner(const char16_t* text, uint32_t (&corner)[2]) {
  if (!text) return false;
  const char16_t* p = text;
  uint32_t lat = 0, lon = 0;
  if (!ReadAngle(p, lat)) return false;
  // The blank between the two angles matches any run of blanks, none included.
  if (!ReadAngle(p, lon)) return false;
  corner[0] = lat;
  corner[1] = lon;
  return true;
}

// Lays the elements of a section over rows that already exist; it does not add rows. Attributes
// that are absent keep the row's values, and when two elements share an index the later one is
// applied on top of the earlier.
void ReadLandUseRows(std::vector<LandUseRow>& table, const Kelo::xml::CConfiguration& config,
                     const char16_t* section) {
  const Kelo::xml::node_list elements = config.selectNodes(section, u"landuse");
  for (const Kelo::xml::node& element : elements.nodes()) {
    try {
      const Kelo::xml::attribute_map map = element.attributes();
      uint32_t index = 0;
      // An element without a readable index, or with one beyond the table, is skipped.
      if (!Kelo::xml::textNodeValue(map, u"index").getULong(index) || index >= table.size()) continue;
      // The changes are made on a copy and written back at the end, so an element that throws
      // halfway leaves its row as it was. The try block sits inside the loop, and the elements
      // after it are still read.
      LandUseRow row = table[index];
      ReadDouble(map, u"roughness", row.roughness, 0.001, 10);
      ReadDouble(map, u"buildingCoverage", row.buildingCoverage, 0, 0.9);
      ReadDouble(map, u"sewageAbility", row.sewageAbility, 0, 10000);
      double v = 0;
      if (Kelo::xml::textNodeValue(map, u"effectiveTime").getDouble(v)) row.effectiveTime = v;
      ReadDouble(map, u"initialAbstraction", row.initialAbstraction, 0, 1000);
      ReadDouble(map, u"channelRoughness", row.channelRoughness, 0.001, 10);
      bool soil = false;
      if (Kelo::xml::textNodeValue(map, u"isSoil").getBool(soil)) row.isSoil = soil;
      table[index] = row;
    } catch (const Kelo::xml::dom_error& e) {
      Kelo::KeloSysLog(Kelo::syslog_error, u"CLanduseParams::Load: %s\n", e.text().GetString());
    }
  }
}

// The order matters. Path lengths are checked before anything is copied into the settings, and a
// failure there leaves them unchanged. Unknown elements only warn. Unreadable values are reported
// last, when the other values have already been applied, so after false the settings may be half
// changed and the caller must not go on with them, as Run does not.
bool CVelCalcApp::LoadSettingsFile(CVelCalcSettings& settings, const Kelo::pathname& path) {
  Kelo::xml::CConfiguration config;
  Kelo::xml::LoadErrorInfo error;
  bool loaded = false;
  {
    // The loader's own line carries a system code; the run says it in words.
    Kelo::log_echo_off quiet;
    loaded = config.loadDocument(path, &error, false, false, kRoot);
  }
  if (!loaded) {
    // The file is looked for only after loading has failed, to choose between the plain message
    // and the parser's position.
    if (VelNoSuchFile(path))
      PrintLog(Kelo::syslog_error, u"Cannot read the settings file %s: there is no such file.\n",
               VelShownPath(path).GetString());
    else
      LogLoadError(path, error);
    return false;
  }
  if (!SayTooLongPaths(config, path)) return false;
  ApplyDocument(settings, config);
  SayUnknownElements(config, path);
  return SayUnreadableValues(config, path);
}

// Takes the same document from memory. A load error is answered with false alone, without a line
// in the log, and leaves the settings untouched.
bool LoadSettingsBuffer(CVelCalcSettings& settings, const void* bytes, size_t size) {
  Kelo::xml::CConfiguration config;
  Kelo::xml::LoadErrorInfo error;
  Kelo::xbuffer buffer;
  buffer.append(bytes, size);
  if (!config.loadDocument(buffer, &error, kRoot)) return false;
  ApplyDocument(settings, config);
  return true;
}
