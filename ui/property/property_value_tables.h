#pragma once
// Tables and lists as property values: a float table saved row by row in a
// run-length form, a counted list of plane points (also a lookup table of
// quantities), and a list of strings each with a type.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kernel/foundation/array_2.h"
#include "ui/property/property_value_typed.h"

namespace Kelo {

// The run-length text of one table row, appended to out: "-c v1 .. vc"
// copies c values, "c v" repeats v c times (c >= 3); a trailing run of
// zeros is left out. Values at 6 significant digits; values that are not
// finite as "nan", "-nan", "inf" and "-inf".
KELOVIEW_API void EncodeFloatRow(const float* values, std::size_t n, std::string& out);
// Decodes a row text into the columns of row (which the caller zeroed);
// false for a text that is not the form or holds more than columns values.
// numbers is scratch space kept between rows.
KELOVIEW_API bool DecodeFloatRow(const char* text, float* row, std::uint32_t columns, std::vector<float>& numbers);

class KELOVIEW_API CKeloPropertyFloatArray2 : public CKeloPropertyValueT<array_2<float>> {
 public:
  // Larger tables are refused when loading: counts are read as floats,
  // exact integers only up to this.
  static constexpr std::uint64_t kMaxValues = std::uint64_t(1) << 24;

  CKeloPropertyFloatArray2(const array_2<float>& v = array_2<float>()) : CKeloPropertyValueT(v) {}  // NOLINT
  void Canonicalize() override;
  // A child element with "nrows", "ncols" and one "row" per table row.
  bool Save(const dom::document& doc, const dom::node& element, const dom::attribute_map& attributes,
            const char16_t* name, std::uint32_t flags, std::int64_t extra) const override;
  // Also reads the older form without counts, whose first row sets the
  // column count. A failed load keeps the rows decoded before the failure.
  bool Load(const dom::node& element, const dom::attribute_map& attributes, const char16_t* name,
            std::uint32_t flags, std::int64_t extra) override;
};

using point2f_vector = std::vector<point_2<float>>;

class KELOVIEW_API CKeloPropertyPoints2f : public CKeloPropertyValueT<point2f_vector> {
 public:
  CKeloPropertyPoints2f(const point2f_vector& v = {}) : CKeloPropertyValueT(v) {}  // NOLINT
  // "count x1 y1 x2 y2 ...", 6 significant digits.
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  // A summary of the list.
  const char16_t* GetDisplayText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer,
                                 const EllipsisInfo* ellipsis) const override;
  // Refused only without a count; at most count points are taken, and
  // points that do not follow are not.
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  void Canonicalize() override;
  // The label, then x and y of every point as fields of their own.
  bool SaveCSV(csv_file_writer& writer, const char16_t* label, std::uint32_t flags, std::int64_t extra,
               bool lineEnd) const override;
};

// Points ascending in x, read as a table by linear interpolation.
class KELOVIEW_API CKeloPropertyQuantities : public CKeloPropertyPoints2f {
 public:
  CKeloPropertyQuantities(const point2f_vector& v = {}) : CKeloPropertyPoints2f(v) {}  // NOLINT
  // False (out unchanged) for an empty table or x below its first point;
  // at or beyond the last point, its y.
  bool Get(float x, float& out) const;
};

using typed_string_list = std::vector<std::pair<CKeloString, CKeloString>>;  // text, type

class KELOVIEW_API CKeloPropertyTypedStringList : public CKeloPropertyValueT<typed_string_list> {
 public:
  // elementName is not copied: it must outlive the value.
  CKeloPropertyTypedStringList(const typed_string_list& v = {}, const char16_t* elementName = u"value")
      : CKeloPropertyValueT(v), m_elementName(elementName) {}
  const char16_t* element_name() const { return m_elementName; }
  // A child element with one element per string, its type in "type".
  bool Save(const dom::document& doc, const dom::node& element, const dom::attribute_map& attributes,
            const char16_t* name, std::uint32_t flags, std::int64_t extra) const override;
  // False, the list unchanged, only when the named element is missing.
  bool Load(const dom::node& element, const dom::attribute_map& attributes, const char16_t* name,
            std::uint32_t flags, std::int64_t extra) override;

 private:
  const char16_t* m_elementName;
};

}  // namespace Kelo
