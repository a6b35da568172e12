#pragma once
// The table of hydraulic properties by depth that every river cross section
// answers from: uniformly spaced rows from the bed upwards, with the area
// index used to turn a flow area back into a depth.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

namespace RiverOne {

inline constexpr float kGravity = 9.80665f;

// Far more rows than any valid shape needs (100 m at 1 mm); a table never
// grows beyond it, whatever elevations it is given.
inline constexpr int kMaxTableRows = 1000000;

// A row number from a float that may be out of range or not a number.
inline int ClampToRow(double v, int lo, int hi) {
  if (std::isnan(v)) return lo;
  return static_cast<int>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
}

// Where a depth or an area falls in a table. mode 0: between row and row+1
// (0 <= fraction < 1); mode 1: above the top row (fraction in depth steps);
// mode -1: below the first row (row 0, fraction 0).
struct TablePos {
  int row = 0;
  int mode = 0;
  float fraction = 0.0f;
};

// Index over one monotone-in-pieces column (the area column of a table, or
// the circle's extra columns). Holds pointers into the column, not a copy.
struct AreaIndex {
  float firstDepth = 0.0f;
  float endDepth = 0.0f;
  int rowCount = 0;
  float depthStep = 0.0f;
  float inverseDepthStep = 0.0f;
  const float* columnBegin = nullptr;
  const float* columnEnd = nullptr;
  std::vector<int> breakpoints;  // rows where the column changes direction, then N-1
  bool valid = false;

  void Build(float first, int rows, float step, const float* begin, const float* end);
  // Walks one row at a time from `start`, kept within first..last row.
  TablePos FindArea(float area, int start, int firstRow, int lastRow) const;
  // The same walk over a column whose rows lie `Stride` floats apart.
  template <int Stride>
  static TablePos Walk(const float* column, float area, int start, int firstRow, int lastRow);
};

class SectionTable {
 public:
  explicit SectionTable(int rowCount, float roughness = 0.03f);

  void SetRow(int j, float depth, float area, float width, float perimeter, float radius,
              float friction);
  void Finish();

  int RowCount() const { return rowCount_; }
  bool IsFinished() const { return finished_; }
  float DepthStep() const { return depthStep_; }
  float Roughness() const { return roughness_; }
  void SetRoughness(float n) { roughness_ = n; }
  bool IsOwner() const { return owner_; }

  const float* Depths() const { return depth_; }
  const float* Areas() const { return area_; }
  const float* Widths() const { return width_; }
  const float* Perimeters() const { return perimeter_; }
  const float* Radii() const { return radius_; }
  const float* Frictions() const { return friction_; }
  const AreaIndex& Index() const { return *index_; }

  // Composite Manning n per row, only for sections with distributed roughness.
  std::vector<float>& RowRoughness() { return rowRoughness_; }
  const std::vector<float>& RowRoughness() const { return rowRoughness_; }

  TablePos FindDepth(float depth, int start) const;
  TablePos FindArea(float area, int start) const;

  float AreaAt(const TablePos& p) const;
  float WidthAt(const TablePos& p) const;
  float PerimeterAt(const TablePos& p) const;
  float RadiusAt(const TablePos& p) const;
  float FrictionAt(const TablePos& p) const;
  float DepthAt(const TablePos& p) const;
  // Manning n at a position: the row roughness where there is one, else the
  // table's single n.
  float RoughnessAt(const TablePos& p) const;

  // A view sharing this table's rows and index; it has no row roughness.
  std::unique_ptr<SectionTable> ShallowCopy() const;
  // Row by row blend a + x (b - a) of two tables at the depths of a new table
  // with the smaller depth step, reaching as deep as the deeper of the two.
  static std::unique_ptr<SectionTable> Interpolate(const SectionTable& t0, const SectionTable& t1,
                                                   float x);

 private:
  struct Columns {
    std::vector<float> depth, area, width, perimeter, radius, friction;
    // Area, width and friction of each row side by side (kPackedStride
    // floats a row), made by Finish: the step's lookups of one row then
    // meet one cache line where the three columns would be three.
    std::vector<float> packed;
    AreaIndex index;
  };
  static constexpr int kPackedStride = 4;
  static constexpr int kPackedArea = 0, kPackedWidth = 1, kPackedFriction = 2;

  int rowCount_;
  bool finished_ = false;
  float roughness_;
  float depthStep_ = 0.0f;
  // Shared between a table and its views; the views never write to it.
  std::shared_ptr<Columns> cols_;
  // The columns' addresses, so that a lookup reaches the rows without first
  // loading the shared block; set whenever the columns are (re)allocated.
  void BindColumns();
  const float* depth_ = nullptr;
  const float* area_ = nullptr;
  const float* width_ = nullptr;
  const float* perimeter_ = nullptr;
  const float* radius_ = nullptr;
  const float* friction_ = nullptr;
  const float* packed_ = nullptr;  // null until Finish
  const AreaIndex* index_ = nullptr;
  std::vector<float> rowRoughness_;
  bool owner_ = true;
};

struct WettedGeometry {
  float area = 0.0f;
  float width = 0.0f;
  float perimeter = 0.0f;
  float roughness = 0.03f;  // composite n; only meaningful when asked for
};

// Measures the polyline of `count` (offset, elevation) points at a water
// level. dx/dz hold the count-1 segment differences; segmentRoughness, when
// given, one Manning n per segment for the composite roughness.
WettedGeometry CalcWettedGeometry(float level, const float* points, const float* dx,
                                  const float* dz, const float* segmentRoughness, int count);

}  // namespace RiverOne
