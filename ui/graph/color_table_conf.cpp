/*
 * Reads and writes one use of a colour table as XML attributes. Load looks the table up by name
 * through the finder, merges its range with the attributes and ends in SetImage, which picks the
 * plain or the mirrored image. Whether a use is mirrored is not stored as a flag: it follows from
 * which of the table's buffers image holds, and saving and comparing depend on that.
 */
#include "ui/graph/color_table_conf.h"

namespace Kelo {

namespace {

// The trimmed attribute into target when it is present.
void take_text(const CXmlAttributeReader& reader, const char16_t* name, CKeloString& target) {
  xml::textNodeValue value;
  reader._Init(value, name);
  if (value.text()) target = value.trimmedString();
}

}  // namespace

bool CKeloColorTableConf::Load(const CXmlAttributeReader& reader, const IKeloColorTableDefFinder& finder,
                               bool prefer_definition) {
  CKeloColorTableDefPtr def;
  xml::textNodeValue table;
  reader._Init(table, u"colorTable");
  if (table.text()) def = finder.Find(table.trimmedString());

  // With a table minimum of 0 and an attribute of 10, the result is 0 when prefer_definition is
  // set and 10 otherwise. An empty table value lets the attribute through.
  if (prefer_definition && def && !def->minValue.IsEmpty())
    minValue = def->minValue;
  else
    take_text(reader, u"minValue", minValue);
  if (prefer_definition && def && !def->maxValue.IsEmpty())
    maxValue = def->maxValue;
  else
    take_text(reader, u"maxValue", maxValue);
  // getBool runs first, and the table's flag is used only when it returns false.
  if (!reader.getBool(u"discrete", discrete) && prefer_definition && def) discrete = def->discrete;
  reader.getBool(u"logScale", logScale);
  reader.getBool(u"clampToMinValue", clampToMinValue);
  reader.getBool(u"clampToMaxValue", clampToMaxValue);
  // With no table found, definition and image keep what they held, and the values read above still
  // count.
  if (def) {
    bool reverse = false;
    reader.getBool(u"reverse", reverse);
    SetImage(def, reverse);
  }
  return true;
}

namespace {

// What differs from the defaults.
template <class Writer>
void save_values(const CKeloColorTableConf& c, Writer& w) {
  const CKeloString& minValue = c.minValue;
  const CKeloString& maxValue = c.maxValue;
  const bool discrete = c.discrete, logScale = c.logScale;
  const bool clampToMinValue = c.clampToMinValue, clampToMaxValue = c.clampToMaxValue;
  w.putNonEmptyString(u"minValue", minValue.GetString());
  w.putNonEmptyString(u"maxValue", maxValue.GetString());
  if (discrete) w.putBool(u"discrete", true);
  if (logScale) w.putBool(u"logScale", true);
  // The clamps start out true, so here false is the value worth writing.
  if (!clampToMinValue) w.putBool(u"clampToMinValue", false);
  if (!clampToMaxValue) w.putBool(u"clampToMaxValue", false);
}

}  // namespace

bool CKeloColorTableConf::Save(const CXmlAttributeWriter& writer) const {
  // This overload writes "colorTable", the name Load looks up; the node overload writes "name" and
  // "filename" instead.
  if (definition) definition->SaveActual(writer, image);
  CXmlAttributeWriter w(writer);
  save_values(*this, w);
  return true;
}

void CKeloColorTableConf::Save(const CXmlNodeWriter& writer) const {
  if (definition) definition->SaveActual(writer, image);
  CXmlNodeWriter w(writer);
  save_values(*this, w);
}

bool CKeloColorTableConf::SetImage(const CKeloColorTableDefPtr& def, bool reverse) {
  definition = def;
  if (!def)
    image.clear();
  else
    image = reverse ? def->reverseImage : def->image;
  return !image.empty();
}

bool CKeloColorTableConf::operator==(const CKeloColorTableConf& o) const {
  // Tables and images are compared by identity, so two separately loaded tables with equal
  // contents differ, and so do a table's plain and mirrored images.
  return definition.get() == o.definition.get() && image.buffer() == o.image.buffer() &&
         minValue == o.minValue && maxValue == o.maxValue && discrete == o.discrete && logScale == o.logScale &&
         clampToMinValue == o.clampToMinValue && clampToMaxValue == o.clampToMaxValue;
}

}  // namespace Kelo
