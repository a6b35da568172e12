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

class KELOVIEW_API CKeloPropertyLatLonLine : public CKeloPropertyValueT<latlon_line_t> {
 public:
  CKeloPropertyLatLonLine(const latlon_line_t& v = latlon_line_t()) : CKeloPropertyValueT(v) {}  // NOLINT
  // A summary, empty for no points.
  const char16_t* GetDisplayText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer,
                                 const EllipsisInfo* ellipsis) const override;
  void Canonicalize() override;
  bool Save(const dom::document& doc, const dom::node& element, const dom::attribute_map& attributes,
            const char16_t* name, std::uint32_t flags, std::int64_t extra) const override;
  // Each "coord" holds exactly two numbers; a point that does not, or too
  // few points, empty the line and answer false.
  bool Load(const dom::node& element, const dom::attribute_map& attributes, const char16_t* name,
            std::uint32_t flags, std::int64_t extra) override;
};

class KELOVIEW_API CKeloPropertyLatLonAltLine : public CKeloPropertyValueT<latlonalt_line_t> {
 public:
  CKeloPropertyLatLonAltLine(const latlonalt_line_t& v = latlonalt_line_t()) : CKeloPropertyValueT(v) {}  // NOLINT
  const char16_t* GetDisplayText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer,
                                 const EllipsisInfo* ellipsis) const override;
  void Canonicalize() override;
  bool Save(const dom::document& doc, const dom::node& element, const dom::attribute_map& attributes,
            const char16_t* name, std::uint32_t flags, std::int64_t extra) const override;
  // Two or three numbers per point; a missing altitude is 0.
  bool Load(const dom::node& element, const dom::attribute_map& attributes, const char16_t* name,
            std::uint32_t flags, std::int64_t extra) override;
};

class KELOVIEW_API CKeloPropertyGlsLatLonAltLine : public CKeloPropertyValueT<std::vector<gls_latlon_alt>> {
 public:
  CKeloPropertyGlsLatLonAltLine(const std::vector<gls_latlon_alt>& v = {}) : CKeloPropertyValueT(v) {}  // NOLINT
  const char16_t* GetDisplayText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer,
                                 const EllipsisInfo* ellipsis) const override;
  void Canonicalize() override;
  bool Save(const dom::document& doc, const dom::node& element, const dom::attribute_map& attributes,
            const char16_t* name, std::uint32_t flags, std::int64_t extra) const override;
  // Exactly four numbers per point.
  bool Load(const dom::node& element, const dom::attribute_map& attributes, const char16_t* name,
            std::uint32_t flags, std::int64_t extra) override;
};

}  // namespace Kelo
