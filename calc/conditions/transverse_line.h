#pragma once
// A river cross section: its place along the river and on the map, the
// profile across the channel and the data of its discharge rating. Shared by
// the river conditions and the run's river adapters through counted
// references.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/value_types.h"
#include "kernel/geo/latlon.h"
#include "kernel/xml/xml_node_access.h"

struct CVelTransverseLineData {
  static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  std::string id;
  double distance = 0;
  Kelo::latlon left;
  Kelo::latlon right;
  bool interpolated = false;
  double hqCoefA = kNaN, hqCoefB = kNaN, hqLimitQ = kNaN, hqUpperLimitQ = kNaN;
  std::vector<Kelo::point_2<float>> hqTable;
  bool useHQTable = false;
  double dischargeCoefTheta = kNaN;
  double dischargeCoefAlpha = 1.0;
  double invDesignedGradient = kNaN;

  // The attributes of a "transverseLine" element; NaN values are left out.
  void Write(Kelo::CXmlAttributeWriter& writer) const;
  // False when "id", "distance", "left" or "right" is missing or unreadable.
  // An unparsable "HQTable" gives an empty table, and a table of fewer than
  // two pairs switches "useHQTable" off.
  bool Read(const Kelo::CXmlAttributeReader& reader);
};

// A profile point; type 1 marks the left bank, type 2 the right bank.
struct VelProfilePoint {
  double offset = 0;
  double elevation = 0;
  int32_t type = 0;
  float roughness = 0.03f;
};

using VelProfileXY = Kelo::point_2<double>;  // (offset, elevation)

// Blends two polylines by normalised arc length at ratio r (0 gives a, 1
// gives b); false when a roughness list is not as long as its points.
bool InterpolateProfile(const std::vector<VelProfileXY>& a, const std::vector<float>& roughA,
                        const std::vector<VelProfileXY>& b, const std::vector<float>& roughB, double r,
                        std::vector<VelProfileXY>& out, std::vector<float>& outRough);

class CVelTransverseLine : public Kelo::reference_counter_impl<CVelTransverseLine> {
 public:
  CVelTransverseLine() = default;
  explicit CVelTransverseLine(const CVelTransverseLineData& data) : m_data(data) {}

  CVelTransverseLineData& Data() { return m_data; }
  const CVelTransverseLineData& Data() const { return m_data; }
  std::vector<VelProfilePoint>& Points() { return m_points; }
  const std::vector<VelProfilePoint>& Points() const { return m_points; }

  // The element data, then the "point" children; false (the line to be
  // dropped) when the data or any point is incomplete.
  bool Read(const Kelo::CXmlNodeReader& reader);

  // This line's points from the profiles of a and b at this line's distance.
  void Interpolate(const CVelTransverseLine& a, const CVelTransverseLine& b);
  // The lowest point from start on (the first on ties); -1 past the end.
  int64_t LowestPointIndex(int64_t start) const;

 private:
  void InterpolatePart(const std::vector<VelProfilePoint>& a, size_t a0, size_t a1,
                       const std::vector<VelProfilePoint>& b, size_t b0, size_t b1, double r, int32_t type,
                       bool keepLast);
  void Simplify();

  CVelTransverseLineData m_data;
  std::vector<VelProfilePoint> m_points;
};

using CVelTransverseLinePtr = Kelo::intrusive_ptr<CVelTransverseLine>;
using CVelTransverseLineList = std::vector<CVelTransverseLinePtr>;

// Appends the element name under parent with one "transverseLine" child per
// line, in list order. Always true; document errors raise dom_error.
bool SaveTransverseLines(const CVelTransverseLineList& lines, const Kelo::dom::document& doc,
                         const Kelo::dom::node& parent, const char16_t* name);
// Replaces the list by the lines of name/transverseLine below parent, in
// document order; incomplete lines are dropped. Always true.
bool LoadTransverseLines(CVelTransverseLineList& lines, const Kelo::dom::node& parent, const char16_t* name);
