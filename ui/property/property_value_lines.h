#pragma once
// Geographic polylines as property values: without altitude, with altitude,
// and the drawing library's 3-D line points. Each is saved as a child
// element named by the map row holding one "coord" element per point
// (radians, latitude first, 15 significant digits); the row's flags AND 3
// is the least number of points a load accepts.
#include <cstdint>
#include <vector>

#include "draw/gls_latlon_alt.h"
#include "kernel/geo/latlon_line.h"
#include "ui/property/property_value_typed.h"

namespace Kelo {

// A line of points, each written as its numbers; the three kinds differ
// only in the numbers of a point.
template <class Line>
class KELOVIEW_API CKeloPropertyCoordLine : public CKeloPropertyValueT<Line> {
 public:
  CKeloPropertyCoordLine(const Line& v = Line()) : CKeloPropertyValueT<Line>(v) {}  // NOLINT
  // A summary, empty for no points.
  const char16_t* GetDisplayText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer,
                                 const EllipsisInfo* ellipsis) const override;
  void Canonicalize() override;
  bool Save(const dom::document& doc, const dom::node& element, const dom::attribute_map& attributes,
            const char16_t* name, std::uint32_t flags, std::int64_t extra) const override;
  // A "coord" whose numbers make no point, or too few points, empty the
  // line and answer false.
  bool Load(const dom::node& element, const dom::attribute_map& attributes, const char16_t* name,
            std::uint32_t flags, std::int64_t extra) override;
};
extern template class KELOVIEW_API CKeloPropertyCoordLine<latlon_line_t>;
extern template class KELOVIEW_API CKeloPropertyCoordLine<latlonalt_line_t>;
extern template class KELOVIEW_API CKeloPropertyCoordLine<std::vector<gls_latlon_alt>>;

// Latitude and longitude; a point reads back from exactly two numbers.
using CKeloPropertyLatLonLine = CKeloPropertyCoordLine<latlon_line_t>;
// With altitude; two or three numbers a point, a missing altitude is 0.
using CKeloPropertyLatLonAltLine = CKeloPropertyCoordLine<latlonalt_line_t>;
// Latitude, longitude and the point's two values; exactly four numbers.
using CKeloPropertyGlsLatLonAltLine = CKeloPropertyCoordLine<std::vector<gls_latlon_alt>>;

}  // namespace Kelo
