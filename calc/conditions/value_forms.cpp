// The attribute forms of the project file (see value_forms.h).
#include "calc/conditions/value_forms.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "calc/conditions/read_audit.h"
#include "kernel/foundation/parse.h"
#include "kernel/xml/xml_document.h"
#include "kernel/xml/xml_value_forms.h"

namespace xml = Kelo::xml;

namespace {

// A null text is stored as an empty attribute. Setting an attribute whose name already exists
// replaces it, so storing twice leaves one copy.
void Put(CVelXmlContext& ctx, const attribute_map& attrs, const char16_t* name, const char16_t* text) {
  attrs.set_named_item(xml::createAttribute(ctx.document, name, text ? text : u""));
}
void Put(CVelXmlContext& ctx, const attribute_map& attrs, const char16_t* name, const CKeloString& text) {
  Put(ctx, attrs, name, text.GetString());
}

// An empty text counts as blank too, since skipping white space ends at once on the terminator.
bool IsBlank(const CKeloString& text) { return *Kelo::skip_white(text.GetString()) == 0; }

// "true" or "false" in any mix of case, nothing around them.
bool ParseBoolWord(const CKeloString& text, bool& out) {
  // The result is written only on a match, so a word such as "yes" leaves the caller's value
  // alone.
  if (text.CompareNoCase(u"true") == 0) {
    out = true;
    return true;
  }
  if (text.CompareNoCase(u"false") == 0) {
    out = false;
    return true;
  }
  return false;
}

// The named attribute's text, noted as read by the audit when one is installed.
std::optional<CKeloString> ReadAttribute(const attribute_map& attrs, const char16_t* name) {
  // An absent attribute gives no value and no audit call, so callers can tell it from an attribute
  // that is present but empty.
  auto text = GetXmlAttribute(name, attrs);
  if (text) VelAuditAttribute(attrs, name, true);
  return text;
}
// A text the form cannot read: the audit refuses it.
void Unreadable(const attribute_map& attrs, const char16_t* name) { VelAuditAttribute(attrs, name, false); }

// Three outcomes for a present text: "12" sets the value, a blank text is passed over in silence,
// and "abc" goes to the audit as unreadable.
template <class T>
void ReadNumber(const attribute_map& attrs, CVelAttr<T>& cell) {
  // A blank text keeps the value like an absent one.
  if (auto text = ReadAttribute(attrs, cell.name))
    if (!Kelo::parse_number(text->GetString(), cell.value) && !IsBlank(*text)) Unreadable(attrs, cell.name);
}

// The optional forms: absent or blank is "not set" with value 0; any other
// text sets the cell, and a text that does not parse keeps the old value.
template <class T>
void ReadOptionalNumber(const attribute_map& attrs, CVelOptAttr<T>& cell) {
  auto text = ReadAttribute(attrs, cell.name);
  if (!text || IsBlank(*text)) {
    cell.value = T();
    cell.has = false;
    return;
  }
  // Set before parsing, so the cell counts as set even when its text turns out to be unreadable.
  cell.has = true;
  if (!Kelo::parse_number(text->GetString(), cell.value)) Unreadable(attrs, cell.name);
}

// Exactly N numbers or nothing.
template <class T, size_t N>
bool ParseExactly(const CKeloString& text, std::array<T, N>& out) {
  // Parsing goes into a local array, so a text with too few numbers, such as "1" where two are
  // needed, leaves the caller's array untouched.
  std::array<T, N> values{};
  if (Kelo::parse_numbers(text.GetString(), values.data(), N) != N) return false;
  out = values;
  return true;
}

}  // namespace

// Looks the text up without telling the audit; the exchange functions go through ReadAttribute,
// which adds that step.
std::optional<CKeloString> GetXmlAttribute(const char16_t* name, const attribute_map& attrs) {
  return xml::getAttributeText(attrs, name);
}

// Like the other exchange functions this works both ways: ctx.storing writes the cell to the
// attribute, otherwise the attribute fills the cell. An empty text is a valid string and replaces
// the value, while an absent attribute keeps it.
void ExchangeStringAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<CKeloString>& cell) {
  if (ctx.storing) return Put(ctx, attrs, cell.name, cell.value);
  if (auto text = ReadAttribute(attrs, cell.name)) cell.value = *text;
}

// Saved with a capital letter and read in any case, so saved words read back. Blank and unreadable
// texts both keep the old value, but only the unreadable one is refused.
void ExchangeBoolAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<bool>& cell) {
  if (ctx.storing) return Put(ctx, attrs, cell.name, cell.value ? u"True" : u"False");
  if (auto text = ReadAttribute(attrs, cell.name))
    if (!ParseBoolWord(*text, cell.value) && !IsBlank(*text)) Unreadable(attrs, cell.name);
}

// A cell that is not set is saved as an empty attribute, which the reading side takes as "not set"
// again. This keeps it distinct from a cell set to false.
void ExchangeOptionalBoolAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelOptAttr<bool>& cell) {
  if (ctx.storing) return Put(ctx, attrs, cell.name, cell.has ? (cell.value ? u"True" : u"False") : u"");
  auto text = ReadAttribute(attrs, cell.name);
  if (!text || IsBlank(*text)) {
    cell.value = false;
    cell.has = false;
    return;
  }
  cell.has = true;
  if (!ParseBoolWord(*text, cell.value)) Unreadable(attrs, cell.name);
}

// On reading, an absent or blank attribute keeps the value the cell already has, so defaults must
// be in place before the call.
void ExchangeIntAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<int32_t>& cell) {
  if (ctx.storing) return Put(ctx, attrs, cell.name, xml::formatInt(cell.value));
  ReadNumber(attrs, cell);
}

void ExchangeUIntAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<uint32_t>& cell) {
  if (ctx.storing) return Put(ctx, attrs, cell.name, xml::formatUInt(cell.value));
  ReadNumber(attrs, cell);
}

// The empty text stands for "not set", so a set 0 is saved as a number and stays distinct from it.
void ExchangeOptionalUIntAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelOptAttr<uint32_t>& cell) {
  if (ctx.storing) return Put(ctx, attrs, cell.name, cell.has ? xml::formatUInt(cell.value) : CKeloString());
  ReadOptionalNumber(attrs, cell);
}

void ExchangeInt64Attribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<int64_t>& cell) {
  if (ctx.storing) return Put(ctx, attrs, cell.name, xml::formatInt(cell.value));
  ReadNumber(attrs, cell);
}

// Unlike the other optional forms, a cell that is not set leaves no attribute at all. Reading
// treats absent and blank alike, so the cell still comes back as not set.
void ExchangeOptionalInt64Attribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelOptAttr<int64_t>& cell) {
  if (ctx.storing) {
    if (cell.has) Put(ctx, attrs, cell.name, xml::formatInt(cell.value));
    return;
  }
  ReadOptionalNumber(attrs, cell);
}

void ExchangeDoubleAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<double>& cell) {
  if (ctx.storing) return Put(ctx, attrs, cell.name, xml::formatDouble(cell.value));
  ReadNumber(attrs, cell);
}

// Only the flag decides what is saved: a value left in a cell that is not set is lost, and reads
// back as 0.
void ExchangeOptionalDoubleAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelOptAttr<double>& cell) {
  if (ctx.storing) return Put(ctx, attrs, cell.name, cell.has ? xml::formatDouble(cell.value) : CKeloString());
  ReadOptionalNumber(attrs, cell);
}

void ExchangeFloatAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<float>& cell) {
  if (ctx.storing) return Put(ctx, attrs, cell.name, xml::formatFloat(cell.value));
  ReadNumber(attrs, cell);
}

void ExchangeOptionalFloatAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelOptAttr<float>& cell) {
  if (ctx.storing) return Put(ctx, attrs, cell.name, cell.has ? xml::formatFloat(cell.value) : CKeloString());
  ReadOptionalNumber(attrs, cell);
}

// An absent attribute keeps the pair, but a present text that does not hold exactly two numbers
// sets it to (0, 0). Of those, a blank text is accepted quietly and any other is refused.
void ExchangeDoublePairAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<CVelDoublePair>& cell) {
  if (ctx.storing)
    return Put(ctx, attrs, cell.name, xml::formatDouble(cell.value.first) + u" " + xml::formatDouble(cell.value.second));
  auto text = ReadAttribute(attrs, cell.name);
  if (!text) return;
  std::array<double, 2> v{0, 0};
  if (!ParseExactly(*text, v)) {
    v = {0, 0};
    if (!IsBlank(*text)) Unreadable(attrs, cell.name);
  }
  cell.value = {v[0], v[1]};
}

// Follows the rules of the double pair: "3 5" gives (3, 5), and a text with one number gives (0,
// 0) and a refusal.
void ExchangeUIntPairAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<CVelUIntPair>& cell) {
  if (ctx.storing)
    return Put(ctx, attrs, cell.name, xml::formatUInt(cell.value.first) + u" " + xml::formatUInt(cell.value.second));
  auto text = ReadAttribute(attrs, cell.name);
  if (!text) return;
  std::array<unsigned, 2> v{0, 0};
  if (!ParseExactly(*text, v)) {
    v = {0, 0};
    if (!IsBlank(*text)) Unreadable(attrs, cell.name);
  }
  cell.value = {v[0], v[1]};
}

// Same rules again for signed numbers; a failed read does not keep the old pair.
void ExchangeIntPairAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<CVelIntPair>& cell) {
  if (ctx.storing)
    return Put(ctx, attrs, cell.name, xml::formatInt(cell.value.first) + u" " + xml::formatInt(cell.value.second));
  auto text = ReadAttribute(attrs, cell.name);
  if (!text) return;
  std::array<int, 2> v{0, 0};
  if (!ParseExactly(*text, v)) {
    v = {0, 0};
    if (!IsBlank(*text)) Unreadable(attrs, cell.name);
  }
  cell.value = {v[0], v[1]};
}

void ExchangeCountDoubleAttribute(CVelXmlContext& ctx, const attribute_map& attrs,
                                  CVelAttr<CVelCountDouble>& cell) {
  if (ctx.storing)
    return Put(ctx, attrs, cell.name, xml::formatUInt(cell.value.count) + u" " + xml::formatDouble(cell.value.value));
  auto text = ReadAttribute(attrs, cell.name);
  if (!text) return;
  // Reset before parsing, so every early return below leaves the default pair, never a mix of old
  // and new parts.
  cell.value = CVelCountDouble{};
  // An unsigned decimal count of 32 bits, then a double; blanks before each
  // and after the last. The all-ones count, which is what a position that
  // was never set saves, reads back as itself.
  const char16_t* p = Kelo::skip_white(text->GetString());
  // A leading digit is required, which rules out signs and blank texts.
  if (*p < u'0' || *p > u'9') return;
  constexpr std::u16string_view kNone = u"18446744073709551615";
  uint64_t count = 0;
  // The all-ones count has more than 32 bits and would fail the range check below, so it is
  // matched as a whole first. The character after it must not be a digit, or a longer number would
  // be cut in two.
  if (std::u16string_view(p).substr(0, kNone.size()) == kNone &&
      (p[kNone.size()] < u'0' || p[kNone.size()] > u'9')) {
    count = UINT64_MAX;
    p += kNone.size();
  }
  // Does nothing after the all-ones match, as p then stands on a character that is no digit.
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    count = count * 10 + uint64_t(*p - u'0');
    // Tested after each digit, so count is at most 4294967295 before the next multiplication and
    // cannot overflow 64 bits. 4294967295 passes and 4294967296 returns.
    if (count > 0xFFFFFFFFull) return;
  }
  double value = 0;
  if (!Kelo::parse_number(p, value)) return;
  // Both parts are stored together only once both have parsed: "7 2.5" gives count 7 and value
  // 2.5.
  cell.value = {count, value};
}

// Saves the five numbers parted by single blanks. On reading, anything but exactly five numbers
// sets all five to -9999, a blank text included, while an absent attribute keeps the old values.
void ExchangeFiveDoublesAttribute(CVelXmlContext& ctx, const attribute_map& attrs,
                                  CVelAttr<CVelFiveDoubles>& cell) {
  if (ctx.storing) {
    CKeloString text;
    for (size_t i = 0; i < cell.value.size(); ++i) {
      if (i) text += u" ";
      text += xml::formatDouble(cell.value[i]);
    }
    return Put(ctx, attrs, cell.name, text);
  }
  auto text = ReadAttribute(attrs, cell.name);
  if (!text) return;
  CVelFiveDoubles v{};
  if (!ParseExactly(*text, v)) {
    v.fill(-9999);
    if (!IsBlank(*text)) Unreadable(attrs, cell.name);
  }
  cell.value = v;
}

namespace {

// One float of a table: a decimal number ending at white space or the end
// of the text, finite as a float.
bool NextTableFloat(const char16_t*& p, float& out) {
  // Blanks are skipped even when the read then fails, but p moves past a number only on success. A
  // failed call thus leaves p on the offending text or on the terminator, which ParsePairTable
  // uses to tell the two apart.
  p = Kelo::skip_white(p);
  const char16_t* end = nullptr;
  errno = 0;
  double d = Kelo::xstrtod(p, &end);
  if (end == p) return false;
  // Refuses a number with something attached: "1,5" stops at the comma and is no float here.
  if (*end && !Kelo::is_blank(*end)) return false;
  float f = float(d);
  // Tested after the narrowing, because 1e39 is finite as a double but infinite as a float.
  if (!std::isfinite(f)) return false;
  out = f;
  p = end;
  return true;
}

}  // namespace

// Reads a row count followed by that many (first, second) pairs, and tells through shape how well
// the two agree. A null text or a bad count gives no rows and leaves kind at its default.
CVelPairTable ParsePairTable(const char16_t* text, CVelTableShape* shape) {
  CVelPairTable rows;
  CVelTableShape ignored;
  // A caller that passes no shape gets a local one filled instead, so the code below needs no null
  // tests.
  CVelTableShape& out = shape ? *shape : ignored;
  out = CVelTableShape{};
  if (!text) return rows;
  const char16_t* p = Kelo::skip_white(text);
  // An empty table is a table.
  if (!*p) {
    out.kind = CVelTableShape::kWhole;
    return rows;
  }
  const char16_t* end = nullptr;
  int32_t count = Kelo::xstrtol(p, &end);
  // A table must begin with a count of zero or more; the next test refuses one with something
  // attached, such as "3.5".
  if (end == p || count < 0) return rows;
  if (*end && !Kelo::is_blank(*end)) return rows;
  out.count = count;
  p = end;
  // The count is only a promise: room is taken for the rows as they come.
  for (int32_t i = 0; i < count; ++i) {
    CVelTableRow row{};
    // A row is added only when both numbers were read. "2 0 1 5" gives the row (0, 1) and is cut
    // short, as the lone 5 is no whole row. A word in place of a number leaves kind at its
    // default, yet the rows before it are still returned.
    if (!NextTableFloat(p, row.first) || !NextTableFloat(p, row.second)) {
      // Running out of rows ends the table at its last whole row; a text
      // that is not a number is no table.
      if (!*Kelo::skip_white(p)) out.kind = CVelTableShape::kCutShort;
      return rows;
    }
    rows.push_back(row);
  }
  // With the text "1 0 5 9" the count is met by the row (0, 5), and the 9 left over makes it a
  // surplus.
  out.kind = *Kelo::skip_white(p) ? CVelTableShape::kSurplus : CVelTableShape::kWhole;
  return rows;
}

// Checks the second number of each row, with both bounds allowed. It works on the cell, so it must
// come after the exchange that fills it. Only the first row outside is refused, which gives one
// message per table.
void RefuseTableValuesOutside(const CVelXmlContext& ctx, const attribute_map& attrs, const CVelAttr<CVelPairTable>& cell,
                              float least, float most, const char16_t* why) {
  if (ctx.storing) return;
  for (const CVelTableRow& row : cell.value)
    if (row.second < least || row.second > most) return VelRefuseAttribute(attrs, cell.name, why);
}

void RefuseNegativeTableValues(const CVelXmlContext& ctx, const attribute_map& attrs,
                               const CVelAttr<CVelPairTable>& cell, const char16_t* why) {
  // No finite float exceeds infinity, so only the lower bound has an effect; a value of 0 passes.
  RefuseTableValuesOutside(ctx, attrs, cell, 0, std::numeric_limits<float>::infinity(), why);
}

// Saves the row count and then the rows, the layout that ParsePairTable reads. On reading, a
// present text replaces the table even if it is faulty, while an absent attribute keeps it.
void ExchangePairTableAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<CVelPairTable>& cell) {
  if (ctx.storing) {
    CKeloString text = xml::formatInt(int64_t(cell.value.size()));
    for (const CVelTableRow& row : cell.value) {
      text += u" ";
      text += xml::formatFloat(row.first);
      text += u" ";
      text += xml::formatFloat(row.second);
    }
    return Put(ctx, attrs, cell.name, text);
  }
  auto text = ReadAttribute(attrs, cell.name);
  if (!text) return;
  CVelTableShape shape;
  cell.value = ParsePairTable(text->GetString(), &shape);
  CKeloString why;
  // Unreadable and whole tables are finished inside the switch. The other two kinds only build a
  // message and go on to the note after it.
  switch (shape.kind) {
    case CVelTableShape::kUnreadable:
      // The cell keeps the rows that were read before the bad number.
      return Unreadable(attrs, cell.name);
    case CVelTableShape::kWhole:
      return;
    case CVelTableShape::kCutShort:
      // For "3 0 1 5 2" the message names 2 whole rows against a count of 3.
      why.Format(u"holds %d whole rows where its count gives %d; the table ends at its last whole row",
                 int(cell.value.size()), int(shape.count));
      break;
    case CVelTableShape::kSurplus:
      why.Format(u"holds more than the %d rows its count gives; what follows them is left out", int(shape.count));
      break;
  }
  // A wrong count is noted and not refused, as the whole rows that were read remain usable.
  VelNoteAttribute(attrs, cell.name, why.GetString());
}

// Checks on reading only, after the cell has been filled; 0 passes. A default that an absent
// attribute left in place is checked as well.
void RefuseNegativeValue(const CVelXmlContext& ctx, const attribute_map& attrs, const CVelAttr<double>& cell,
                         const char16_t* why) {
  if (!ctx.storing && cell.value < 0) VelRefuseAttribute(attrs, cell.name, why);
}

// Compares each time with the one before it, so a table of fewer than two rows passes. The check
// belongs before RewindTimeSeries, whose sort would hide the backward step.
void RefuseBackwardTimes(const CVelXmlContext& ctx, const attribute_map& attrs, const CVelAttr<CVelPairTable>& cell) {
  if (ctx.storing) return;
  for (size_t i = 1; i < cell.value.size(); ++i)
    if (cell.value[i].first < cell.value[i - 1].first) {
      // Equal times make a sudden change; only a time before the one above
      // runs backwards.
      CKeloString why;
      // Rows are counted from 1 in the message: times 0, 10, 5 fail at i = 2, reported as row 3
      // with 5 before 10. The return stops at the first such row.
      why.Format(u"runs backwards in time: row %d's time %s comes before %s of the row above", int(i + 1),
                 xml::formatFloat(cell.value[i].first).GetString(),
                 xml::formatFloat(cell.value[i - 1].first).GetString());
      return VelRefuseAttribute(attrs, cell.name, why.GetString());
    }
}
