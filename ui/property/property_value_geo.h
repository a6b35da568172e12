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

// Radians; the largest double stands for no value and shows empty.
class KELOVIEW_API CKeloPropertyAngle : public CKeloPropertyValueT<angle_2<double>> {
 public:
  CKeloPropertyAngle(const angle_2<double>& v = {}) : CKeloPropertyValueT(v) {}  // NOLINT
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  // One number; a refused text leaves the value.
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  void Canonicalize() override;
};

// Degrees; otherwise as the angle.
class KELOVIEW_API CKeloPropertyDegree : public CKeloPropertyValueT<degree_2<double>> {
 public:
  CKeloPropertyDegree(const degree_2<double>& v = {}) : CKeloPropertyValueT(v) {}  // NOLINT
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  void Canonicalize() override;
};

// Radians shown as whole seconds of arc.
class KELOVIEW_API CKeloPropertyLatLonAngle : public CKeloPropertyValueT<angle_2<double>> {
 public:
  CKeloPropertyLatLonAngle(const angle_2<double>& v = {}) : CKeloPropertyValueT(v) {}  // NOLINT
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  const char16_t* GetText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  void Canonicalize() override;
};

// Degrees shown with milliseconds of arc; the largest double shows empty.
class KELOVIEW_API CKeloPropertyLatLonDegree : public CKeloPropertyValueT<degree_2<double>> {
 public:
  CKeloPropertyLatLonDegree(const degree_2<double>& v = {}) : CKeloPropertyValueT(v) {}  // NOLINT
  const char16_t* GetTextRaw(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  const char16_t* GetText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer) const override;
  bool SetTextRaw(std::uint32_t flags, std::int64_t extra, const char16_t* text) override;
  void Canonicalize() override;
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
