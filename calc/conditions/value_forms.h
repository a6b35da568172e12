#pragma once
// The attribute forms of the project file. Every form has one operation that
// writes the cell's value as an attribute when the context is storing and
// reads it back otherwise; a missing attribute never fails. Texts: doubles
// "%.*g" at 15 digits, floats at 6, booleans "True"/"False".
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "calc/conditions/xml_context.h"
#include "kernel/foundation/kelo_string.h"

// An attribute cell: the attribute's name and its value.
template <class T>
struct CVelAttr {
  const char16_t* name;
  T value;

  explicit CVelAttr(const char16_t* n, T v = T()) : name(n), value(std::move(v)) {}
  operator const T&() const { return value; }  // NOLINT: a cell reads as its value
  CVelAttr& operator=(const T& v) {
    value = v;
    return *this;
  }
};

// A cell whose value may be absent: has tells whether it is set.
template <class T>
struct CVelOptAttr {
  const char16_t* name;
  T value;
  bool has;

  CVelOptAttr(const char16_t* n, T v, bool set) : name(n), value(std::move(v)), has(set) {}
  void Set(const T& v) {
    value = v;
    has = true;
  }
  void Reset() {
    value = T();
    has = false;
  }
};

// One row of a time series: (time, value).
struct CVelTableRow {
  float first;
  float second;
  friend bool operator==(const CVelTableRow&, const CVelTableRow&) = default;
};
using CVelPairTable = std::vector<CVelTableRow>;

struct CVelCountDouble {
  uint64_t count = 0;
  double value = 0;
  friend bool operator==(const CVelCountDouble&, const CVelCountDouble&) = default;
};

using CVelDoublePair = std::pair<double, double>;
using CVelUIntPair = std::pair<uint32_t, uint32_t>;
using CVelIntPair = std::pair<int32_t, int32_t>;
using CVelFiveDoubles = std::array<double, 5>;

// The text of the named attribute; nullopt when it is absent (an empty
// attribute gives an empty text).
std::optional<CKeloString> GetXmlAttribute(const char16_t* name, const Kelo::dom::attribute_map& attrs);

using Kelo::dom::attribute_map;
void ExchangeStringAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<CKeloString>& cell);
void ExchangeBoolAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<bool>& cell);
void ExchangeOptionalBoolAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelOptAttr<bool>& cell);
void ExchangeIntAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<int32_t>& cell);
void ExchangeUIntAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<uint32_t>& cell);
void ExchangeOptionalUIntAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelOptAttr<uint32_t>& cell);
void ExchangeInt64Attribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<int64_t>& cell);
void ExchangeOptionalInt64Attribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelOptAttr<int64_t>& cell);
void ExchangeDoubleAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<double>& cell);
void ExchangeOptionalDoubleAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelOptAttr<double>& cell);
void ExchangeFloatAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<float>& cell);
void ExchangeOptionalFloatAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelOptAttr<float>& cell);
void ExchangeDoublePairAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<CVelDoublePair>& cell);
void ExchangeUIntPairAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<CVelUIntPair>& cell);
void ExchangeIntPairAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<CVelIntPair>& cell);
void ExchangeCountDoubleAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<CVelCountDouble>& cell);
void ExchangeFiveDoublesAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<CVelFiveDoubles>& cell);
void ExchangePairTableAttribute(CVelXmlContext& ctx, const attribute_map& attrs, CVelAttr<CVelPairTable>& cell);

// After a table is read from the file: refuses it, saying why, when a row's
// value (its second member) lies outside [least, most]. Nothing when storing.
void RefuseTableValuesOutside(const CVelXmlContext& ctx, const attribute_map& attrs, const CVelAttr<CVelPairTable>& cell,
                              float least, float most, const char16_t* why);
// The same for a table whose values can never be below 0.
void RefuseNegativeTableValues(const CVelXmlContext& ctx, const attribute_map& attrs,
                               const CVelAttr<CVelPairTable>& cell, const char16_t* why);

// A single value that can never be below 0 (a distance along a river).
void RefuseNegativeValue(const CVelXmlContext& ctx, const attribute_map& attrs, const CVelAttr<double>& cell,
                         const char16_t* why);
// A time series whose times run backwards: refused, naming the first row
// whose time comes before the one above it. Nothing when storing.
void RefuseBackwardTimes(const CVelXmlContext& ctx, const attribute_map& attrs, const CVelAttr<CVelPairTable>& cell);

// What a pair table's text held beside its rows: a table and nothing more,
// fewer rows than its count (the table ends at its last whole row), more
// than its count (the rest is left out), or no table.
struct CVelTableShape {
  enum Kind { kUnreadable, kWhole, kCutShort, kSurplus };
  Kind kind = kUnreadable;
  int32_t count = 0;  // the count the text gave
};
// Reading a pair table's text on its own: the rows it gives (see the form)
// and, when asked, the text's shape.
CVelPairTable ParsePairTable(const char16_t* text, CVelTableShape* shape = nullptr);
