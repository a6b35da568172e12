#pragma once
// Angles, geographic positions and boxes, and positions on a line as
// property values. Positions are stored in radians, latitude first, at 15
// significant digits; the degrees-minutes-seconds display is for the user
// only and is never read back.
#include <cstdint>

#include "kernel/geo/latlon.h"
#include "ui/property/property_value_typed.h"

namespace Kelo {

// "sign degrees°minutes′seconds″milliseconds" of an angle in degrees;
// without milliseconds the seconds are cut to the whole second.
KELOVIEW_API CKeloString FormatDegreesMinutesSeconds(const char16_t* prefix, double degrees, bool milliseconds);

// One angle, radians or degrees by its type, at 15 significant digits; the
// largest double stands for no value and shows empty. A refused text
// leaves the value.
template <class Angle>
class KELOVIEW_API CKeloPropertyAngleValue : public CKeloPropertyValueT<Angle> {
 public:
  CKeloPropertyAngleValue(const Angle& v = {}) : CKeloPropertyValueT<Angle>(v) {}  // NOLINT
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  // One number.
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  void Canonicalize() override;
};
extern template class KELOVIEW_API CKeloPropertyAngleValue<angle_2<double>>;
extern template class KELOVIEW_API CKeloPropertyAngleValue<degree_2<double>>;

using CKeloPropertyAngle = CKeloPropertyAngleValue<angle_2<double>>;
using CKeloPropertyDegree = CKeloPropertyAngleValue<degree_2<double>>;

// Radians shown as whole seconds of arc; the raw text shows every value.
class KELOVIEW_API CKeloPropertyLatLonAngle : public CKeloPropertyAngle {
 public:
  CKeloPropertyLatLonAngle(const angle_2<double>& v = {}) : CKeloPropertyAngle(v) {}  // NOLINT
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  const char16_t* GetText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
};

// Degrees shown with milliseconds of arc.
class KELOVIEW_API CKeloPropertyLatLonDegree : public CKeloPropertyDegree {
 public:
  CKeloPropertyLatLonDegree(const degree_2<double>& v = {}) : CKeloPropertyDegree(v) {}  // NOLINT
  const char16_t* GetText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
};

// The multi-field kinds zero every component when a text is refused.
class KELOVIEW_API CKeloPropertyLatLon : public CKeloPropertyValueT<latlon> {
 public:
  CKeloPropertyLatLon(const latlon& v = latlon()) : CKeloPropertyValueT(v) {}  // NOLINT
  // "latitude longitude" in radians.
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  void Canonicalize() override;
};

class KELOVIEW_API CKeloPropertyLatLonAlt : public CKeloPropertyValueT<latlonalt> {
 public:
  CKeloPropertyLatLonAlt(const latlonalt& v = latlonalt()) : CKeloPropertyValueT(v) {}  // NOLINT
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  void Canonicalize() override;
};

// A box. Its raw text holds all four bounds; the user text is the one
// bound the row's low three bits select (1 minimum latitude, 2 minimum
// longitude, 3 maximum latitude, 4 maximum longitude) after its hemisphere.
class KELOVIEW_API CKeloPropertyLatLonRange : public CKeloPropertyValueT<latlon_range> {
 public:
  CKeloPropertyLatLonRange(const latlon_range& v = latlon_range()) : CKeloPropertyValueT(v) {}  // NOLINT
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  const char16_t* GetText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  void Canonicalize() override;

 private:
  static const char16_t* FormatAngle(unsigned id, double radians, CKeloString& out);
  static const char16_t* FormatLat(double radians, CKeloString& out);
  static const char16_t* FormatLon(double radians, CKeloString& out);
};

// "index fraction". A position without an index is written but refused
// when read back; a refused text leaves the value.
class KELOVIEW_API CKeloPropertyLatLonPosition : public CKeloPropertyValueT<latlon_position> {
 public:
  CKeloPropertyLatLonPosition(const latlon_position& v = latlon_position()) : CKeloPropertyValueT(v) {}  // NOLINT
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  void Canonicalize() override;
};

}  // namespace Kelo
