#pragma once
// Time series (piecewise linear in time, with a moving cursor) and the
// three-column lookup table. They hold no reference to any model.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Flowcore {

struct TsPoint {
    float t;
    float v;
};

class CTsRecord {
public:
    virtual ~CTsRecord() = default;

    // Moves the cursor and sets the current value; true only when t lies
    // strictly inside the span of the points.
    virtual bool Update(float t);

    void Append(float t, float v) { points.push_back({t, v}); }
    void Clear();
    // Sorts by time ascending (equal times keep their order).
    void Sort();
    // Cursor to the first point, then Update at the first point's time.
    void Rewind();
    // The loading convention of every user: empty, append in the caller's
    // order, sort, rewind.
    void Load(const float* times, const float* values, size_t n);
    void Load(const TsPoint* pairs, size_t n);

    float Value() const { return value; }

    std::vector<TsPoint> points;
    float value = 0.0f;   // result of the last Update
    size_t cursor = 0;    // first point whose time is greater than the last time asked for

protected:
    // Steps 1-3 of Update: the new cursor position, or false with no points.
    bool Seek(float t);
};

// Extrapolates linearly beyond both ends and clamps to optional limits.
class CTsRecordExtrap : public CTsRecord {
public:
    bool Update(float t) override;

    bool hasLowerLimit = false;
    bool hasUpperLimit = false;
    float lowerLimit = -3.40282347e38f;
    float upperLimit = 3.40282347e38f;
};

struct LookupRow {
    double key;
    double a;
    double b;
};

class LookupTable3 {
public:
    // Cursor to 0, sort by key, drop rows within 0.01 of the last row kept.
    void SortUnique();
    // Upper bound of x among rows [start, sortedCount); appends the row
    // interpolated at x when the two neighbours' keys differ by 0.01 or more.
    // x must lie at or above the key of the start row and below the last
    // sorted key. Returns the upper bound's index.
    size_t Find(double x, size_t start);
    // Index of the last row whose key is at most x; -1 below the first key.
    int FindIndex(double x, int hint) const;
    // Linear interpolation or extrapolation of (a, b) at x. Needs a row;
    // with one row that row's values are returned. False with no rows.
    bool Interpolate(double x, double& a, double& b) const;
    // The point at distance s along the polyline (a, b), moved d to the
    // right. False with fewer than two rows.
    bool InterpolatePair(double s, double d, double& x, double& y);

    void Add(double key, double a, double b) { rows.push_back({key, a, b}); }

    std::vector<LookupRow> rows;
    int cursor = 0;
    int64_t sortedCount = 0;
};

}  // namespace Flowcore
